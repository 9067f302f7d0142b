// Buttons on the real GL view: the three looks as drawn, the pressed zoom over the
// scheduler's frames, the title, cloning, and images that cannot be had.
#include "engine/widgets/Button.h"

#include <gtest/gtest.h>

#include "engine/render/TextureCache.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::Button;
using gui::Widget;

// Writes three 40 x 20 pictures, one colour per look, and builds buttons that report their touches
// to recorder. The tests read a pixel at the button's middle to learn which image is drawn, and
// watch the action count of a renderer to learn when a zoom has ended. A button comes back from
// button() unplaced, so that a test can still change it before place() puts it on the scene.
class ButtonTest : public ControlSceneTest {
protected:
    void SetUp() override
    {
        ControlSceneTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the pictures would be written for a scene that was never set up.
        if (HasFatalFailure())
            return;
        normalFile = png("normal.png", Picture(40, 20, ColorRGBA::green));
        pressedFile = png("pressed.png", Picture(40, 20, ColorRGBA::red));
        disabledFile = png("disabled.png", Picture(40, 20, ColorRGBA::gray));
    }
    // With withPressed false the pressed image is left out, which makes a press zoom the normal
    // image instead of swapping it for another.
    Button* button(bool withPressed = true)
    {
        Button* b = Button::create();
        b->loadNormalImage(normalFile);
        if (withPressed)
            b->loadPressedImage(pressedFile);
        b->loadDisabledImage(disabledFile);
        b->setTouchable(true);
        b->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
        return b;
    }
    // Zero means that no zoom is under way on this node, which is the condition the tests hand to
    // framesUntil before they read a final scale.
    std::size_t runningActions(Node* node) { return director()->actionManager()->runningActionCount(node); }

    std::string normalFile, pressedFile, disabledFile;
};

TEST_F(ButtonTest, ShowsItsNormalPressedAndDisabledImages)
{
    Button* b = place(button(), 200, 200);
    EXPECT_EQ(b->describe(), "Button");
    EXPECT_EQ(b->size(), Size(40, 20)); // the size is ignored: the normal image's
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::green);

    // The press is off the middle but inside the button, which covers 180..220 x 190..210.
    mouse().press(210, 205);
    EXPECT_EQ(b->renderNode(), b->pressedRenderer());
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::red);
    mouse().release();
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchEnded}));
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::green);

    b->setBright(false);
    EXPECT_EQ(b->renderNode(), b->disabledRenderer());
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::gray);
    mouse().press(200, 200); // still takes touches, and keeps its disabled look
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::gray);
    mouse().release();

    // Stretched to a size, every image fills it.
    b->setBright(true);
    // While the size is ignored the button is as large as its normal image, so the flag goes off
    // before 80 x 40 is set.
    b->setSizeIgnored(false);
    b->setSize(Size(80, 40));
    vntest::FrameImage shown = frame();
    // At 80 x 40 the button spans 160..240 x 180..220: (162, 182) is two pixels inside a corner
    // and (158, 200) two pixels outside the left edge. The scale is 80 / 40 and 40 / 20, so 2 both
    // ways.
    EXPECT_EQ(shown.pixel(162, 182), ColorRGBA::green);
    EXPECT_TRUE(near(shown.pixel(158, 200), ColorRGBA::black));
    EXPECT_EQ(b->normalScale(), Point(2.0f, 2.0f));
}

TEST_F(ButtonTest, WithoutAPressedImageTheNormalOneZoomsOverTheFramesAndBack)
{
    Button* b = place(button(false), 200, 200);
    Node* normal = b->normalRenderer();
    framesUntil([&] { return runningActions(normal) == 0; }); // init's settle to the fitted scale

    mouse().press(200, 200);
    EXPECT_EQ(runningActions(normal), 1u);
    EXPECT_FLOAT_EQ(normal->scaleX(), 1.0f); // nothing before the next frame
    // The pressed renderer is switched on although no image was loaded into it; the normal one
    // goes on showing the picture.
    EXPECT_TRUE(b->pressedRenderer()->isVisible());
    frame(); // the action's first step starts the clock
    EXPECT_FLOAT_EQ(normal->scaleX(), 1.0f);
    frame();
    EXPECT_NEAR(normal->scaleX(), 1.0f + 0.1f / 3.0f, 1e-4f); // 1/60 s into 0.05 s
    // Covering 0.05 s takes three steps of 1/60 s after the frame that starts the clock, so four
    // frames in all. Two of them ran above, which leaves two for framesUntil.
    const int frames = 2 + framesUntil([&] { return runningActions(normal) == 0; });
    EXPECT_EQ(frames, 4);
    EXPECT_FLOAT_EQ(normal->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(normal->scaleY(), 1.1f);
    vntest::FrameImage zoomed = frame();
    EXPECT_EQ(zoomed.pixel(221, 200), ColorRGBA::green); // 44 wide now: 178..222

    mouse().release();
    framesUntil([&] { return runningActions(normal) == 0; });
    EXPECT_FLOAT_EQ(normal->scaleX(), 1.0f);
    // Unzoomed, the button ends at 220, so black at 221 shows that the drawn image shrank back and
    // not just the scale value.
    EXPECT_TRUE(near(frame().pixel(221, 200), ColorRGBA::black));

    // Fitted to twice its image, it grows from its fitted scale rather than shrinking.
    b->setSizeIgnored(false);
    b->setSize(Size(80, 40));
    mouse().press(200, 200);
    framesUntil([&] { return runningActions(normal) == 0; });
    // The zoom adds 0.1 to the fitted scale of 80 / 40 = 2 and does not multiply it, which would
    // give 2.2.
    EXPECT_FLOAT_EQ(normal->scaleX(), 2.1f);
    mouse().release();
    framesUntil([&] { return runningActions(normal) == 0; });
    EXPECT_FLOAT_EQ(normal->scaleX(), 2.0f);
}

TEST_F(ButtonTest, ATouchTakenAwayWhilePressedLeavesTheNormalLook)
{
    // Touch switched off halfway through the zoom: back to the fitted scale.
    Button* zooming = place(button(false), 200, 200);
    Node* normal = zooming->normalRenderer();
    framesUntil([&] { return runningActions(normal) == 0; });
    mouse().press(200, 200);
    // Two frames, because the first only starts the action's clock; after the second the zoom is a
    // third of the way, and the assertion below makes sure of that.
    frame();
    frame();
    ASSERT_GT(normal->scaleX(), 1.0f);
    // The switch comes before the mouse release, so the way back to the normal look cannot depend
    // on a release reaching the button.
    zooming->setTouchable(false);
    mouse().release();
    framesUntil([&] { return runningActions(normal) == 0; });
    EXPECT_FLOAT_EQ(normal->scaleX(), 1.0f);
    EXPECT_EQ(zooming->brightStyle(), Widget::brightNormal);
    // The next button goes to the same spot and must be alone there to get the press.
    zooming->removeFromParent();

    // Taken off the scene while pressed and shown again later: the normal image.
    Button* swapping = place(button(), 200, 200);
    // Removing the button drops its parent's reference. This one keeps it alive until the scene
    // holds it again, and the release() after addChild gives it back.
    swapping->retain();
    mouse().press(200, 200);
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::red);
    swapping->removeFromParent();
    mouse().release();
    scene()->addChild(swapping);
    swapping->release();
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::green);
    EXPECT_FALSE(swapping->isFocused());
    // Both buttons report to the same recorder, so there is one began code from each, and neither
    // press was followed by an ended code.
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchBegan})); // no release
    recorder->codes.clear();
    // A complete click afterwards gives both codes again, so the press that was broken off left
    // nothing behind.
    mouse().click(200, 200);
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchEnded}));
}

TEST_F(ButtonTest, WithAPressedImagePressingSwapsImagesWithoutZoomUnlessAsked)
{
    Button* b = place(button(), 200, 200);
    // The action started at creation has to finish first, or the counts and scales below would mix
    // with it.
    framesUntil([&] { return runningActions(b->normalRenderer()) == 0; });
    mouse().press(200, 200);
    EXPECT_EQ(runningActions(b->pressedRenderer()), 0u);
    EXPECT_FALSE(b->normalRenderer()->isVisible());
    EXPECT_TRUE(b->pressedRenderer()->isVisible());
    frame();
    EXPECT_FLOAT_EQ(b->pressedRenderer()->scaleX(), 1.0f);
    mouse().release();

    // With the action enabled the two effects combine: the pressed image is swapped in and also
    // grows to 1.1.
    b->setPressedActionEnabled(true);
    mouse().press(200, 200);
    framesUntil([&] { return runningActions(b->pressedRenderer()) == 0; });
    EXPECT_FLOAT_EQ(b->pressedRenderer()->scaleX(), 1.1f);
    mouse().release();
    framesUntil([&] { return runningActions(b->normalRenderer()) == 0; });
    EXPECT_FLOAT_EQ(b->normalRenderer()->scaleX(), 1.0f);
    // The pressed renderer was the one enlarged, so it has to be back at 1 as well as the normal
    // one now on show.
    EXPECT_FLOAT_EQ(b->pressedRenderer()->scaleX(), 1.0f);
}

TEST_F(ButtonTest, TheTitleStaysCentredAndKeepsItsColour)
{
    Button* b = button();
    b->setTitleText("Go");
    b->setTitleFontSize(14);
    b->setTitleColor(ColorRGB::yellow);
    for (const Point& a : {Point(0, 0), Point(1, 1), Point(0.25f, 0.75f)}) {
        b->setAnchor(a);
        b->setSizeIgnored(false);
        b->setSize(Size(100, 60)); // after the anchor: the title follows the size too
        // Renderer positions count from the anchor point. For anchor (0.25, 0.75) and size 100 x
        // 60 the title sits at (0.25 * 100, -0.25 * 60) = (25, -15).
        EXPECT_EQ(b->titleRenderer()->position(), Point((0.5f - a.x) * 100, (0.5f - a.y) * 60));
        // The same centre worked out from the image: 40 x 20 scaled by 2.5 and 3 is 100 x 60
        // again, so both points must agree.
        const Point imageCentre((0.5f - a.x) * 40 * b->normalScale().x,
                                (0.5f - a.y) * 20 * b->normalScale().y);
        EXPECT_EQ(imageCentre, b->titleRenderer()->position());
    }
    const ColorRGB tint{128, 128, 255};
    // The button's colour reaches the image renderers and passes over the title, which has a
    // colour of its own.
    b->setColor(tint);
    EXPECT_EQ(b->titleRenderer()->displayedColor(), ColorRGB::yellow);
    EXPECT_EQ(b->normalRenderer()->displayedColor(), tint);
    b->loadNormalImage(pressedFile); // a load re-applies the button's colour to its renderers
    EXPECT_EQ(b->titleRenderer()->displayedColor(), ColorRGB::yellow);
    EXPECT_EQ(b->titleText(), "Go");

    // Drawn over the images, in its own colour.
    b->setColor(ColorRGB::white);
    b->setAnchor(Point(0.5f, 0.5f));
    place(b, 450, 320);
    // The normal image is the red one since the load above, so yellow can come only from the
    // title. Emptying the text then has to bring the count to zero.
    EXPECT_GT(frame().countPixels(ColorRGBA::yellow, 40), 0);
    b->setTitleText("");
    EXPECT_EQ(frame().countPixels(ColorRGBA::yellow, 40), 0);
}

TEST_F(ButtonTest, ImagesComeFromSpriteFramesToo)
{
    Picture sheet(80, 20, ColorRGBA::blue);
    // Picture::fill takes two corners while Rect below takes a corner and a size, so both describe
    // the right half of the sheet: 40..80 across.
    sheet.fill(40, 0, 80, 20, ColorRGBA::magenta);
    Texture2D* texture = director()->textureCache()->addImage(png("sheet.png", sheet));
    ASSERT_NE(texture, nullptr);
    SpriteFrameCache::instance()->addFrame(SpriteFrame::create(texture, Rect(40, 0, 40, 20)), "right.png");
    Button* b = Button::create();
    b->loadNormalImage("right.png", Widget::imageFrame);
    place(b, 300, 300);
    // The size is that of the frame, not of the 80 x 20 sheet, and magenta rather than blue shows
    // that the right half was cut out.
    EXPECT_EQ(b->size(), Size(40, 20));
    EXPECT_EQ(frame().pixel(300, 300), ColorRGBA::magenta);
}

TEST_F(ButtonTest, ACloneHasTheSameImagesAndTitle)
{
    Button* model = button();
    model->setTitleText("Copy me");
    model->setTitleColor(ColorRGB::red);
    model->setTitleFontSize(18);
    model->setPressedActionEnabled(true);
    // The cast fails if clone() yields some other kind of widget, and the assertion stops the test
    // before the null pointer is used.
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->titleText(), "Copy me");
    EXPECT_EQ(copy->titleColor(), ColorRGB::red);
    EXPECT_FLOAT_EQ(copy->titleFontSize(), 18.0f);
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_TRUE(copy->isPressedImageLoaded());
    EXPECT_TRUE(copy->isTouchable());
    place(copy, 500, 200);
    copy->setTitleText(""); // the title covers the middle of the image
    EXPECT_EQ(frame().pixel(500, 200), ColorRGBA::green);
}

TEST_F(ButtonTest, ImagesThatCannotBeHadLeaveAUsableButton)
{
    struct Case {
        const char* name;
        std::string image;
        int32_t source;
        const char* logged;
    };
    // The normal image loads in each case and only the pressed one fails: a path with no file, a
    // name not in the cache, and a source number outside the two known ones.
    const Case cases[] = {
        {"missing file", "/nonexistent/none.png", Widget::imageFile,
         "Button: no pressed image from the file"},
        {"unknown frame", "nothing.png", Widget::imageFrame, "Button: no sprite frame named 'nothing.png'"},
        {"unknown source", "x.png", 7, "Button: image source 7 is neither a file (0) nor a sprite frame (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = Button::create();
        b->loadNormalImage(normalFile);
        {
            // The capture lives for this one load, so the message found must come from it.
            ScopedLogCapture log;
            b->loadPressedImage(c.image, c.source);
            EXPECT_TRUE(log.contains(c.logged));
        }
        b->setTouchable(true);
        EXPECT_FALSE(b->isPressedImageLoaded());
        place(b, 450, 320);
        mouse().press(450, 320); // no pressed image: the normal one zooms
        EXPECT_TRUE(b->normalRenderer()->isVisible());
        EXPECT_EQ(frame().pixel(450, 320), ColorRGBA::green);
        mouse().release();
        // The next case places its button at the same point.
        b->removeFromParent();
    }

    // An empty name changes nothing; a button without any image draws nothing, stays usable.
    Button* empty = Button::create();
    ScopedLogCapture log;
    empty->loadNormalImage("");
    EXPECT_TRUE(log.lines().empty());
    empty->setTouchable(true);
    empty->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
    place(empty, 450, 320);
    EXPECT_EQ(empty->size(), Size::zero);
    EXPECT_TRUE(near(frame().pixel(450, 320), ColorRGBA::black));
    mouse().click(450, 320); // a zero size is hit only on its anchor point
    mouse().click(460, 320);
    // A click on the anchor point may give two codes, began and ended, or none. The click ten
    // pixels to the side must add nothing, so more than two codes is a failure.
    EXPECT_LE(recorder->codes.size(), 2u);
}

} // namespace
} // namespace vn::testing
