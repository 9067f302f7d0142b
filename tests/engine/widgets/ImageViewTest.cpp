// Image views on the real GL view: the image at its own size or stretched to the size, from
// a file or a sprite frame, flipped, and missing.
#include "engine/widgets/ImageView.h"

#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::ImageView;
using gui::Widget;

class ImageViewTest : public ControlSceneTest {};

TEST_F(ImageViewTest, ShowsItsImageAtItsOwnSizeOrStretched)
{
    Picture halves(40, 20, ColorRGBA::red);
    halves.fill(20, 0, 40, 20, ColorRGBA::blue);
    ImageView* view = ImageView::create();
    view->loadImage(png("halves.png", halves));
    place(view, 200, 200);
    EXPECT_EQ(view->describe(), "ImageView");
    EXPECT_EQ(view->size(), Size(40, 20));
    vntest::FrameImage f = frame();
    EXPECT_EQ(f.pixel(185, 200), ColorRGBA::red);
    EXPECT_EQ(f.pixel(215, 200), ColorRGBA::blue);
    EXPECT_EQ(f.countPixels(ColorRGBA::red), 20 * 20);

    view->setFlipX(true);
    EXPECT_TRUE(view->isFlipX());
    f = frame();
    EXPECT_EQ(f.pixel(185, 200), ColorRGBA::blue);

    view->setSizeIgnored(false);
    view->setSize(Size(80, 10));
    f = frame();
    EXPECT_NEAR(f.countPixels(ColorRGBA::red), 40 * 10, 10); // the middle column blends when filtered
    EXPECT_EQ(f.pixel(162, 200), ColorRGBA::blue);

    // A frame from the cache replaces the file; the size follows it while ignored.
    view->setSizeIgnored(true);
    view->setFlipX(false);
    SpriteFrameCache::instance()->addFrame(
        SpriteFrame::create(png("green.png", Picture(10, 30, ColorRGBA::green)), Rect(0, 0, 10, 30)),
        "green");
    view->loadImage("green", Widget::imageFrame);
    EXPECT_EQ(view->size(), Size(10, 30));
    EXPECT_EQ(frame().countPixels(ColorRGBA::green), 10 * 30);
}

TEST_F(ImageViewTest, AMissingImageLeavesTheViewAsItWasWithOneLogLine)
{
    ImageView* view = ImageView::create();
    view->loadImage(png("red.png", Picture(20, 20, ColorRGBA::red)));
    place(view, 200, 200);
    {
        ScopedLogCapture log;
        view->loadImage("missing-frame", Widget::imageFrame);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("ImageView: no sprite frame named 'missing-frame' for the view image"));
    }
    {
        ScopedLogCapture log;
        view->loadImage(path("broken.png"), Widget::imageFile); // never written
        EXPECT_TRUE(log.contains("ImageView: no view image from the file"));
    }
    EXPECT_EQ(view->size(), Size(20, 20));
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 20 * 20);

    // Undecodable bytes in place of an image.
    const std::string garbage = text("garbage.png", "not a picture at all");
    ImageView* other = ImageView::create();
    ScopedLogCapture log;
    other->loadImage(garbage);
    EXPECT_TRUE(log.contains("ImageView: no view image from the file"));
    EXPECT_EQ(other->size(), Size::zero);
    place(other, 400, 400);
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 20 * 20);
}

} // namespace
} // namespace vn::testing
