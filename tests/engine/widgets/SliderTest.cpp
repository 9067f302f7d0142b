// Sliders on the real GL view: the ball and the progress image at 0, 50 and 100 per cent,
// the percent from where a touch lies along the bar, and dragging beyond its ends.
#include "engine/widgets/Slider.h"

#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::Slider;
using gui::Widget;

class SliderTest : public ControlSceneTest {
protected:
    // A gray bar 200 x 10 centred on (450, 320) with a green progress image and a 10 x 10
    // red ball (blue while pressed).
    Slider* slider()
    {
        Slider* s = Slider::create();
        s->loadBarImage(png("bar.png", Picture(200, 10, ColorRGBA::gray)));
        s->loadProgressImage(png("progress.png", Picture(200, 10, ColorRGBA::green)));
        s->loadBallNormalImage(png("ball.png", Picture(10, 10, ColorRGBA::red)));
        s->loadBallPressedImage(png("ballPressed.png", Picture(10, 10, ColorRGBA::blue)));
        s->setTouchable(true);
        s->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
        s->setPercentReceiver(percents.get(), &CodeRecorder::onControl<Slider>);
        return place(s, 450, 320);
    }

    RefPtr<CodeRecorder> percents = RefPtr<CodeRecorder>::adopt(new CodeRecorder());
};

TEST_F(SliderTest, TheBallAndTheProgressShowThePercent)
{
    Slider* s = slider();
    EXPECT_EQ(s->describe(), "Slider");
    EXPECT_EQ(s->size(), Size(200, 10));
    EXPECT_FLOAT_EQ(s->barLength(), 200.0f);
    struct Case {
        int32_t percent;
        int ballX;
    };
    for (const Case& c : {Case{0, 350}, Case{50, 450}, Case{100, 550}}) {
        SCOPED_TRACE(c.percent);
        s->setPercent(c.percent);
        const vntest::FrameImage f = frame();
        EXPECT_EQ(f.pixel(c.ballX, 320), ColorRGBA::red);
        EXPECT_EQ(f.pixel(c.ballX - 7, 320), c.percent == 0 ? ColorRGBA::black : ColorRGBA::green);
        EXPECT_EQ(f.pixel(c.ballX + 7, 320), c.percent == 100 ? ColorRGBA::black : ColorRGBA::gray);
        EXPECT_EQ(f.countPixels(ColorRGBA::red), 100);
    }
    s->setPercent(150); // clamped
    EXPECT_EQ(s->percent(), 100);
    s->setPercent(-3);
    EXPECT_EQ(s->percent(), 0);
}

TEST_F(SliderTest, ATouchSetsThePercentWhereItLiesAndADragIsClampedToTheBar)
{
    Slider* s = slider();
    mouse().press(350, 320); // the left end
    EXPECT_EQ(s->percent(), 0);
    EXPECT_EQ(frame().pixel(350, 320), ColorRGBA::blue); // the pressed ball, at the left end
    mouse().release();
    mouse().press(450, 322);
    EXPECT_EQ(s->percent(), 50);
    mouse().moveTo(700, 500); // far beyond the right end and off the bar
    EXPECT_EQ(s->percent(), 100);
    EXPECT_EQ(s->ballNode()->position(), Point(100, 0));
    EXPECT_EQ(frame().pixel(550, 320), ColorRGBA::blue);
    mouse().moveTo(100, 0);
    EXPECT_EQ(s->percent(), 0);
    mouse().moveTo(500, 320);
    EXPECT_EQ(s->percent(), 75);
    mouse().release();
    EXPECT_EQ(frame().pixel(500, 320), ColorRGBA::red);

    EXPECT_EQ(percents->codes, (std::vector<int32_t>(5, Slider::percentChanged)));
    // No moved codes while dragging; released at 500 over the bar.
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchEnded,
                                                     Widget::touchBegan, Widget::touchEnded}));

    // A touch beside the bar is not claimed and changes nothing.
    mouse().click(450, 340);
    EXPECT_EQ(s->percent(), 75);
    EXPECT_EQ(percents->codes.size(), 5u);

    // A bar far shorter than a point: a drag beyond either end is clamped all the same.
    s->setSizeIgnored(false);
    s->setSize(Size(1e-7f, 10));
    mouse().press(450, 320);
    mouse().moveTo(800, 320);
    EXPECT_EQ(s->percent(), 100);
    mouse().moveTo(100, 320);
    EXPECT_EQ(s->percent(), 0);
    mouse().release();
}

TEST_F(SliderTest, WhateverItsAnchorTheBarAsDrawnTakesTheTouches)
{
    Slider* s = slider(); // drawn centred on (450, 320) whatever the anchor: 350..549
    for (const Point& a : {Point(0.0f, 0.5f), Point(1.0f, 0.0f), Point(0.5f, 0.5f)}) {
        SCOPED_TRACE(a.x);
        s->setAnchor(a);
        s->setPercent(50);
        mouse().click(360, 320);
        EXPECT_EQ(s->percent(), 5);
        mouse().click(540, 323);
        EXPECT_EQ(s->percent(), 95);
        mouse().click(640, 320); // beside the bar: not claimed
        EXPECT_EQ(s->percent(), 95);
        mouse().click(450, 330);
        EXPECT_EQ(s->percent(), 95);
    }
}

TEST_F(SliderTest, DisabledDuringADragItKeepsItsPercent)
{
    Slider* s = slider();
    mouse().press(450, 320);
    EXPECT_EQ(s->percent(), 50);
    s->setEnabled(false);
    mouse().moveTo(600, 320);
    EXPECT_EQ(s->percent(), 50);
    mouse().release();
    EXPECT_EQ(percents->codes.size(), 1u);
    s->setEnabled(true);
    mouse().press(450, 320);
    mouse().moveTo(600, 320);
    EXPECT_EQ(s->percent(), 100);
    mouse().release();
}

TEST_F(SliderTest, AProgressImageThatCannotBeHadLeavesTheWholeImageItHad)
{
    Slider* s = slider();
    Picture halves(200, 10, ColorRGBA::green);
    halves.fill(100, 0, 200, 10, ColorRGBA::yellow);
    s->loadProgressImage(png("halves.png", halves));
    s->setPercent(25);
    {
        ScopedLogCapture log;
        s->loadProgressImage(path("absent.png"));
        EXPECT_TRUE(log.contains("Slider: no progress image from the file"));
    }
    s->setPercent(100); // the whole image again, not its first quarter stretched
    const vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(400, 320), ColorRGBA::green);
    EXPECT_EQ(f.pixel(500, 320), ColorRGBA::yellow);
}

TEST_F(SliderTest, WithoutImagesItIsUsableAndACloneKeepsThePercent)
{
    Slider* bare = Slider::create();
    bare->setTouchable(true);
    place(bare, 200, 200);
    mouse().click(200, 200); // a bar of no length: the percent stays
    EXPECT_EQ(bare->percent(), 0);
    bare->setPercent(40);
    EXPECT_EQ(bare->percent(), 40);

    Slider* model = slider();
    model->setPercent(30);
    auto* copy = dynamic_cast<Slider*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->percent(), 30);
    EXPECT_FLOAT_EQ(copy->barLength(), 200.0f);
    model->removeFromParent();
    place(copy, 450, 320);
    EXPECT_EQ(frame().pixel(410, 320), ColorRGBA::red);

    // Stretched to 400 x 10: the ball follows the longer bar.
    copy->setSizeIgnored(false);
    copy->setSize(Size(400, 10));
    EXPECT_FLOAT_EQ(copy->barLength(), 400.0f);
    EXPECT_NEAR(copy->ballNode()->position().x, -80.0f, 1e-3f);
    EXPECT_EQ(frame().pixel(330, 320), ColorRGBA::green);
}

} // namespace
} // namespace vn::testing
