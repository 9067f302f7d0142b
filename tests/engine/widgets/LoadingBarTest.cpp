// Loading bars on the real GL view: the part of the image shown for a percent in each
// direction, refused percents, stretching and cloning.
#include "engine/widgets/LoadingBar.h"

#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::LoadingBar;

class LoadingBarTest : public ControlSceneTest {
protected:
    // 100 x 20 in four stripes of 25: red, green, blue, yellow from the left.
    std::string stripes()
    {
        Picture picture(100, 20, ColorRGBA::red);
        picture.fill(25, 0, 50, 20, ColorRGBA::green);
        picture.fill(50, 0, 75, 20, ColorRGBA::blue);
        picture.fill(75, 0, 100, 20, ColorRGBA::yellow);
        return png("stripes.png", picture);
    }
    // Centred on (450, 320): the bar spans 400..500.
    LoadingBar* bar(int32_t direction)
    {
        LoadingBar* b = LoadingBar::create();
        b->setDirection(direction);
        b->loadImage(stripes());
        return place(b, 450, 320);
    }
};

TEST_F(LoadingBarTest, AQuarterShowsTheFirstQuarterOfTheImageFromEitherEnd)
{
    LoadingBar* left = bar(LoadingBar::fromLeft);
    EXPECT_EQ(left->describe(), "LoadingBar");
    EXPECT_EQ(left->percent(), 100);
    vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(402, 320), ColorRGBA::red);
    EXPECT_EQ(f.pixel(498, 320), ColorRGBA::yellow);

    left->setPercent(25);
    f = frame();
    EXPECT_EQ(f.pixel(402, 320), ColorRGBA::red);
    EXPECT_EQ(f.pixel(423, 320), ColorRGBA::red);
    EXPECT_TRUE(near(f.pixel(427, 320), ColorRGBA::black));
    EXPECT_EQ(f.countPixels(ColorRGBA::red), 25 * 20);
    left->removeFromParent();

    // Direction 1: anchored at the right end, mirrored: the first quarter (red) at the right.
    LoadingBar* right = bar(LoadingBar::fromRight);
    right->setPercent(25);
    f = frame();
    EXPECT_EQ(f.pixel(498, 320), ColorRGBA::red);
    EXPECT_EQ(f.pixel(477, 320), ColorRGBA::red);
    EXPECT_TRUE(near(f.pixel(473, 320), ColorRGBA::black));
    EXPECT_EQ(f.countPixels(ColorRGBA::red), 25 * 20);

    // Switching direction moves the shown part to the other end.
    right->setDirection(LoadingBar::fromLeft);
    f = frame();
    EXPECT_EQ(f.pixel(402, 320), ColorRGBA::red);
    EXPECT_TRUE(near(f.pixel(498, 320), ColorRGBA::black));
}

TEST_F(LoadingBarTest, PercentsOutside0To100AreRefusedAndNothingChanges)
{
    LoadingBar* b = bar(LoadingBar::fromLeft);
    b->setPercent(40);
    for (int32_t refused : {101, -1, 1000}) {
        SCOPED_TRACE(refused);
        ScopedLogCapture log;
        b->setPercent(refused);
        EXPECT_EQ(b->percent(), 40);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("LoadingBar: percent " + std::to_string(refused) + " refused"));
    }
    EXPECT_EQ(frame().countPixels(ColorRGBA::green), 15 * 20);

    // A percent set before the image is shown once it comes.
    LoadingBar* early = LoadingBar::create();
    early->setPercent(50);
    early->loadImage(stripes());
    place(early, 450, 200);
    const vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(448, 200), ColorRGBA::green);
    EXPECT_TRUE(near(f.pixel(452, 200), ColorRGBA::black));
}

TEST_F(LoadingBarTest, AnImageThatCannotBeHadLeavesTheWholeImageItHad)
{
    LoadingBar* b = bar(LoadingBar::fromLeft);
    b->setPercent(50);
    {
        ScopedLogCapture log;
        b->loadImage(path("absent.png"));
        EXPECT_TRUE(log.contains("LoadingBar: no bar image from the file"));
    }
    EXPECT_EQ(b->size(), Size(100, 20)); // not the half that was showing
    b->setPercent(100);
    const vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(402, 320), ColorRGBA::red);
    EXPECT_EQ(f.pixel(498, 320), ColorRGBA::yellow);
}

TEST_F(LoadingBarTest, StretchedTheBarKeepsItsPercentAndACloneKeepsItsDirection)
{
    LoadingBar* b = bar(LoadingBar::fromRight);
    b->setPercent(50);
    b->setSizeIgnored(false);
    b->setSize(Size(200, 20));
    EXPECT_FLOAT_EQ(b->barLength(), 200.0f);
    vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(548, 320), ColorRGBA::red); // 350..550, the right half shown
    EXPECT_EQ(f.pixel(452, 320), ColorRGBA::green);
    EXPECT_TRUE(near(f.pixel(448, 320), ColorRGBA::black));

    auto* copy = dynamic_cast<LoadingBar*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->direction(), LoadingBar::fromRight);
    EXPECT_EQ(copy->percent(), 50);
    EXPECT_EQ(copy->size(), Size(200, 20));
    b->removeFromParent();
    place(copy, 450, 320);
    f = frame();
    EXPECT_EQ(f.pixel(548, 320), ColorRGBA::red);
    EXPECT_TRUE(near(f.pixel(448, 320), ColorRGBA::black));

    // Without an image: usable, draws nothing, and its percent is kept.
    LoadingBar* bare = LoadingBar::create();
    bare->setPercent(10);
    place(bare, 100, 100);
    EXPECT_EQ(bare->percent(), 10);
    EXPECT_EQ(bare->size(), Size::zero);
}

} // namespace
} // namespace vn::testing
