// The controls with nine-slice images on the real GL view: the corners keep their pixels at
// any size in one draw call, the switch keeps the images and the size rules, and the bars
// stretch their grid to the percent.
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/Slider.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using extension::Scale9Sprite;
using gui::Button;
using gui::ImageView;
using gui::LoadingBar;
using gui::Slider;

// Uses an image whose three colours tell the parts of the grid apart, so a pixel count shows
// whether the corners were stretched, shrunk or overlapped.
class Scale9ControlsTest : public ControlSceneTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base only returns from the base's own SetUp, so it has to be
        // checked before its scene is used.
        ControlSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // 30 x 30 cut in thirds: red corners, green edges, a blue centre.
        Picture grid(30, 30, ColorRGBA::green);
        // Paints the four corners over the green; what stays green after the centre is filled are
        // the edges.
        for (int x : {0, 20})
            for (int y : {0, 20})
                grid.fill(x, y, x + 10, y + 10, ColorRGBA::red);
        grid.fill(10, 10, 20, 20, ColorRGBA::blue);
        gridFile = png("grid.png", grid);
    }
    // Red pixels in the four 10 x 10 corners of the rectangle [x0, x0 + w) x [y0, y0 + h).
    static int redInCorners(const vntest::FrameImage& f, int x0, int y0, int w, int h)
    {
        // Four whole corners give 4 x 10 x 10 = 400. The rectangle should be at least 20 on each
        // side, as the corners would otherwise share pixels that are counted twice.
        int red = 0;
        for (int cx : {x0, x0 + w - 10})
            for (int cy : {y0, y0 + h - 10})
                for (int x = cx; x < cx + 10; ++x)
                    for (int y = cy; y < cy + 10; ++y)
                        red += f.pixel(x, y) == ColorRGBA::red ? 1 : 0;
        return red;
    }

    std::string gridFile;
};

TEST_F(Scale9ControlsTest, AButtonStretchedTo100x40KeepsItsCornersInOneDrawCall)
{
    Button* b = Button::create();
    // Nine-slice is switched on before the image is loaded here; the next test does it the other
    // way round.
    b->setScale9Enabled(true);
    b->loadNormalImage(gridFile);
    b->setSize(Size(100, 40));
    place(b, 450, 320); // covers 400..499 x 300..339
    ASSERT_NE(dynamic_cast<Scale9Sprite*>(b->normalRenderer()), nullptr);
    // Cleared right before the frame, so that the count holds the calls of this one frame.
    drawCallCounter = 0;
    const vntest::FrameImage f = frame();
    EXPECT_EQ(drawCallCounter, 1u); // the visible image; the empty title draws nothing
    EXPECT_EQ(redInCorners(f, 400, 300, 100, 40), 400);
    // The same 400 over the whole frame as in the corners: no red has spread into the edges or the
    // centre.
    EXPECT_EQ(f.countPixels(ColorRGBA::red), 400);
    EXPECT_EQ(f.pixel(450, 320), ColorRGBA::blue); // the stretched centre, 410..489 x 310..329
    EXPECT_EQ(f.pixel(425, 318), ColorRGBA::blue);
    // Row 335 lies in the top edge, 330..339, which stretches across but keeps its height of 10.
    EXPECT_EQ(f.pixel(450, 335), ColorRGBA::green);
    EXPECT_TRUE(near(f.pixel(399, 320), ColorRGBA::black));
    EXPECT_TRUE(near(f.pixel(500, 320), ColorRGBA::black));
    // The size comes from stretching the pieces, so the renderer itself must stay unscaled; a
    // scale here would distort the corners.
    EXPECT_EQ(b->normalScale(), Point(1, 1));
}

TEST_F(Scale9ControlsTest, SwitchingNineSliceKeepsTheImagesAndRestoresSizeIgnoring)
{
    Button* b = Button::create();
    b->loadNormalImage(gridFile);
    b->loadPressedImage(png("pressed.png", Picture(30, 30, ColorRGBA::yellow)));
    EXPECT_TRUE(b->isSizeIgnored());
    // Set while nine-slice is still off: the insets have to be kept and handed to the grid when
    // the switch makes one.
    b->setCapInsets(Rect(10, 10, 10, 10));
    b->setScale9Enabled(true);
    EXPECT_FALSE(b->isSizeIgnored());
    EXPECT_TRUE(b->isPressedImageLoaded());
    auto* normal = dynamic_cast<Scale9Sprite*>(b->normalRenderer());
    // The switch replaces the plain renderer by a nine-slice one, which must show the same image
    // without another load.
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->capInsetsOf(), Rect(10, 10, 10, 10));
    EXPECT_EQ(normal->sourceSizeOf(), Size(30, 30));
    EXPECT_EQ(b->renderNode(), b->normalRenderer());
    b->setSizeIgnored(true); // no effect while nine-slice is on
    EXPECT_FALSE(b->isSizeIgnored());
    EXPECT_FALSE(b->isFlipX());

    b->setSize(Size(60, 60));
    b->setTouchable(true);
    place(b, 200, 200);
    // Twice the image's size in both directions, yet the corners still make up 400 red pixels.
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 400);
    mouse().press(200, 200);
    // The pressed image was loaded before the switch as well, and must appear in the nine-slice
    // renderer.
    EXPECT_EQ(frame().pixel(200, 200), ColorRGBA::yellow);
    mouse().release();

    b->setScale9Enabled(false);
    // The control ignored its size before nine-slice was switched on, so that rule returns and the
    // size falls back to the image's 30 x 30 from the 60 x 60 set above.
    EXPECT_TRUE(b->isSizeIgnored());
    EXPECT_EQ(dynamic_cast<Scale9Sprite*>(b->normalRenderer()), nullptr);
    EXPECT_EQ(b->size(), Size(30, 30));
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 400); // thirds of a 30 x 30 image, unscaled

    // A clone of a nine-slice button is nine-slice too.
    b->setScale9Enabled(true);
    b->setSize(Size(90, 30));
    auto* copy = dynamic_cast<Button*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->size(), Size(90, 30));
    EXPECT_NE(dynamic_cast<Scale9Sprite*>(copy->normalRenderer()), nullptr);
}

TEST_F(Scale9ControlsTest, ACloneOfANineSliceControlKeepsItsInsetsAndItsSizeRule)
{
    // Unlike the thirds a grid is cut into without insets, 10 on each side, so a clone that lost
    // its insets would show.
    const Rect insets(5, 5, 20, 20);
    // The controls share no nine-slice interface, so each case brings its own functions. Their
    // casts hold because a case only ever passes them widgets from its own make function or clones
    // of those.
    struct Case {
        const char* name;
        gui::Widget* (*make)(const std::string& image, const Rect& insets);
        Node* (*image)(gui::Widget*); // the nine-slice renderer the insets cut
        void (*setScale9)(gui::Widget*, bool);
    };
    const Case cases[] = {
        {"button",
         [](const std::string& file, const Rect& r) -> gui::Widget* {
             Button* b = Button::create();
             b->loadNormalImage(file);
             b->setCapInsets(r);
             b->setScale9Enabled(true);
             return b;
         },
         [](gui::Widget* w) { return static_cast<Button*>(w)->normalRenderer(); },
         [](gui::Widget* w, bool on) { static_cast<Button*>(w)->setScale9Enabled(on); }},
        {"image view",
         [](const std::string& file, const Rect& r) -> gui::Widget* {
             ImageView* v = ImageView::create();
             v->loadImage(file);
             v->setCapInsets(r);
             v->setScale9Enabled(true);
             return v;
         },
         [](gui::Widget* w) { return static_cast<ImageView*>(w)->imageRenderer(); },
         [](gui::Widget* w, bool on) { static_cast<ImageView*>(w)->setScale9Enabled(on); }},
        {"loading bar",
         [](const std::string& file, const Rect& r) -> gui::Widget* {
             LoadingBar* b = LoadingBar::create();
             b->loadImage(file);
             b->setCapInsets(r);
             b->setScale9Enabled(true);
             return b;
         },
         [](gui::Widget* w) { return static_cast<LoadingBar*>(w)->barRenderer(); },
         [](gui::Widget* w, bool on) { static_cast<LoadingBar*>(w)->setScale9Enabled(on); }},
        {"slider",
         [](const std::string& file, const Rect& r) -> gui::Widget* {
             Slider* s = Slider::create();
             s->loadBarImage(file);
             s->setCapInsets(r);
             s->setScale9Enabled(true);
             return s;
         },
         [](gui::Widget* w) { return static_cast<Slider*>(w)->barRenderer(); },
         [](gui::Widget* w, bool on) { static_cast<Slider*>(w)->setScale9Enabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui::Widget* model = c.make(gridFile, insets);
        // The second clone is made from a copy, so whatever the first one failed to carry over
        // would be missing here.
        gui::Widget* copy = model->clone()->clone(); // a clone of a clone, too
        ASSERT_NE(copy, nullptr);
        auto* grid = dynamic_cast<Scale9Sprite*>(c.image(copy));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->capInsetsOf(), insets);
        // The model ignored its size before nine-slice; switched off, both do again.
        c.setScale9(model, false);
        // The copies were made while nine-slice was on and the size was not ignored. They can only
        // return to ignoring it if the rule remembered from before the switch was cloned too.
        c.setScale9(copy, false);
        EXPECT_TRUE(model->isSizeIgnored());
        EXPECT_TRUE(copy->isSizeIgnored());
    }
}

TEST_F(Scale9ControlsTest, ImageViewAndBarsStretchTheirGrid)
{
    ImageView* view = ImageView::create();
    view->setScale9Enabled(true);
    view->loadImage(gridFile);
    view->setSize(Size(60, 100));
    place(view, 100, 300); // 70..129 x 250..349
    vntest::FrameImage f = frame();
    // The view is twice as wide and more than three times as tall as the image, and its corners
    // keep their size.
    EXPECT_EQ(redInCorners(f, 70, 250, 60, 100), 400);
    EXPECT_EQ(f.pixel(100, 300), ColorRGBA::blue);
    // Row 345 is in the top edge, 340..349.
    EXPECT_EQ(f.pixel(100, 345), ColorRGBA::green);
    view->removeFromParent();

    LoadingBar* bar = LoadingBar::create();
    bar->setScale9Enabled(true);
    bar->loadImage(gridFile);
    bar->setSize(Size(200, 30));
    bar->setPercent(25); // 50 of 200, from the left end at 350
    place(bar, 450, 320);
    f = frame();
    // The grid is laid out for the 50 points shown, 350..399, instead of being cut off there, so
    // the part has a right end with corners of its own.
    EXPECT_EQ(redInCorners(f, 350, 305, 50, 30), 400);
    EXPECT_EQ(f.pixel(375, 320), ColorRGBA::blue);
    EXPECT_TRUE(near(f.pixel(402, 320), ColorRGBA::black));
    bar->setDirection(LoadingBar::fromRight);
    f = frame();
    // From the other end the same 50 points are 500..549, again with four whole corners.
    EXPECT_EQ(redInCorners(f, 500, 305, 50, 30), 400);
    bar->setPercent(0);
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 0); // nothing, rather than overlapped corners
    bar->removeFromParent();

    Slider* slider = Slider::create();
    slider->setScale9Enabled(true);
    slider->loadBarImage(gridFile);
    slider->loadProgressImage(png("progress.png", Picture(30, 30, ColorRGBA::magenta)));
    slider->setSize(Size(300, 30));
    slider->setPercent(50);
    place(slider, 450, 320); // 300..599
    f = frame();
    // Half of the bar's 300 points, at its full height of 30.
    EXPECT_EQ(f.countPixels(ColorRGBA::magenta), 150 * 30);
    // Past the progress the bar's own grid shows: the pixel is in its top right corner, x 590..599
    // and y 325..334.
    EXPECT_EQ(f.pixel(590, 330), ColorRGBA::red);
    EXPECT_FLOAT_EQ(slider->barLength(), 300.0f);
}

TEST_F(Scale9ControlsTest, MissingNineSliceImagesAreLoggedAndTheControlStaysUsable)
{
    Button* b = Button::create();
    b->setScale9Enabled(true);
    {
        ScopedLogCapture log;
        b->loadNormalImage(path("absent.png"));
        EXPECT_TRUE(log.contains("Button: no nine-slice normal image from the file"));
    }
    {
        ScopedLogCapture log;
        // With the imageFrame kind the text is looked up as a sprite frame name, not as a file,
        // and the log line must name it.
        b->loadPressedImage("no-such-frame", gui::Widget::imageFrame);
        EXPECT_TRUE(
            log.contains("Button: no sprite frame named 'no-such-frame' for the nine-slice pressed image"));
    }
    b->setSize(Size(50, 50));
    b->setTouchable(true);
    place(b, 300, 300);
    // Pressing asks for the pressed image, which failed to load, so the click runs through the
    // state change with no image behind it.
    mouse().click(300, 300);
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 0);

    // Insets larger than the image are the nine-slice sprite's to clamp; the view still draws.
    ImageView* view = ImageView::create();
    view->setScale9Enabled(true);
    // The centre asked for, 100 x 100 from (5, 5), reaches far beyond the 30 x 30 image that is
    // loaded next.
    view->setCapInsets(Rect(5, 5, 100, 100));
    view->loadImage(gridFile);
    view->setSize(Size(60, 60));
    place(view, 600, 300);
    EXPECT_GT(frame().countPixels(ColorRGBA::red), 0);
}

} // namespace
} // namespace vn::testing
