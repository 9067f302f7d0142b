// The director's statistics display on the real GL view: three atlas labels on the built-in
// digits, scaled and stacked for the design resolution in the lower left corner, refreshed
// only after more than a tenth of a second with the frame rate, the seconds per frame and
// the draw calls of the frame before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/desktop/EGLView.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "tests/support/LabelGLTestSupport.h"

using namespace vn;
using vn::testing::inkBox;

namespace {

// The engine clock, moved by the test: each frame starts 16 ms after the last one's swap,
// and every frame takes 4 ms up to its swap.
uint64_t fakeMicros = 0;
EngineTime fakeClock()
{
    EngineTime t;
    t.seconds = static_cast<uint32_t>(fakeMicros / 1000000);
    t.microseconds = static_cast<uint32_t>(fakeMicros % 1000000);
    return t;
}

class StatsDisplayTest : public vntest::GLTest {
protected:
    void SetUp() override
    {
        vntest::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        fakeMicros = 5'000'000;
        Director::setEngineClock(fakeClock);
        view().setSwapHooks([] { fakeMicros += 4000; }, nullptr);
        director()->setStatsShown(true);
    }
    void TearDown() override
    {
        view().setSwapHooks(nullptr, nullptr);
        Director::setEngineClock(nullptr);
        if (Director::exists()) {
            Director::instance()->end();
            Director::instance()->frameStep();
        }
    }
    void frame()
    {
        fakeMicros += 16000;
        director()->frameStep();
    }
    static std::string texts(const Director* d)
    {
        return d->fpsLabel()->string() + " " + d->spfLabel()->string() + " " + d->drawsLabel()->string();
    }
};

TEST_F(StatsDisplayTest, ThreeLabelsStackInTheLowerLeftCornerForTheDesignHeight)
{
    Director* d = director();
    ASSERT_EQ(d->winSize().height, 640.0f);
    const PixelFormat formatBefore = Texture2D::defaultPixelFormat();
    d->onDesignResolutionChanged(); // made again, the way a new view makes them
    EXPECT_EQ(Texture2D::defaultPixelFormat(), formatBefore);
    ASSERT_TRUE(d->fpsLabel() && d->spfLabel() && d->drawsLabel());

    // From the bottom: frame rate, seconds per frame, draw calls; 640 / 320 = scale 2.
    struct Row {
        const char* name;
        LabelAtlas* label;
        float y;
        const char* text;
    };
    for (const Row& row : {Row{"fps", d->fpsLabel(), 0.0f, "00.0"}, Row{"spf", d->spfLabel(), 34.0f, "0.000"},
                           Row{"draws", d->drawsLabel(), 68.0f, "000"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.label->position(), Point(0.0f, row.y));
        EXPECT_EQ(row.label->scaleX(), 2.0f);
        EXPECT_EQ(row.label->scaleY(), 2.0f);
        EXPECT_EQ(row.label->string(), row.text);
        EXPECT_EQ(row.label->itemWidth(), 12);
        EXPECT_EQ(row.label->itemHeight(), 32);
        EXPECT_EQ(row.label->mapStartChar(), '.');
        EXPECT_TRUE(row.label->isIgnoreContentScale());
    }
    // One texture for all three, the built-in digits at 16 bits per pixel.
    Texture2D* digits = d->textureCache()->textureForKey("/vn_fps_images");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->pixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(digits->pixelsWide(), 256);
    EXPECT_EQ(d->fpsLabel()->texture(), digits);
    EXPECT_EQ(d->drawsLabel()->texture(), digits);
}

TEST_F(StatsDisplayTest, TextsRefreshOnlyAfterMoreThanATenthOfASecond)
{
    Director* d = director();
    d->startWithScene(Scene::create());
    // Frames start 20 ms apart (16 ms from the start, the first one), so the time adds up
    // to 0.016, 0.036, ... 0.096 over five frames and passes 0.1 s in the sixth.
    for (int i = 1; i <= 5; ++i) {
        frame();
        EXPECT_EQ(texts(d), "00.0 0.000 000") << "frame " << i;
    }
    const uint32_t drawsOfFrameFive = drawCallCounter;
    EXPECT_GT(drawsOfFrameFive, 0u); // the labels themselves
    frame();
    char draws[16];
    std::snprintf(draws, sizeof draws, "%4lu", static_cast<unsigned long>(drawsOfFrameFive));
    // 6 frames in 0.116 s; each took 4 ms from its start to its swap.
    EXPECT_EQ(d->fpsLabel()->string(), "51.7");
    EXPECT_NEAR(d->frameRate(), 6.0f / 0.116f, 0.01f);
    EXPECT_EQ(d->spfLabel()->string(), "0.004");
    EXPECT_EQ(d->drawsLabel()->string(), draws);

    const std::string refreshed = texts(d);
    for (int i = 0; i < 4; ++i) // 0.08 s more: not yet
        frame();
    EXPECT_EQ(texts(d), refreshed);
    frame(); // 0.1 s exactly is not more than 0.1 s ... and 0.12 s is
    frame();
    EXPECT_NE(d->fpsLabel()->string(), refreshed.substr(0, 4));
}

TEST_F(StatsDisplayTest, TheyAreDrawnInTheLowerLeftCornerOverTheScene)
{
    Director* d = director();
    d->startWithScene(Scene::create());
    // From the very first frame: "00.0", "0.000" and "000", one band each.
    fakeMicros += 16000;
    const vntest::FrameImage first = renderFrames(1);
    ASSERT_FALSE(first.empty());
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        EXPECT_FALSE(inkBox(first, 0, band * 34, 130, band * 34 + 34, 40).empty());
    }
    EXPECT_TRUE(inkBox(first, 0, 102, first.width, first.height, 40).empty());

    for (int i = 0; i < 5; ++i)
        frame(); // the texts are refreshed once
    const vntest::FrameImage image = renderFrames(1);
    ASSERT_FALSE(image.empty());
    const vn::testing::InkBox all = inkBox(image, 0, 0, image.width, image.height, 40);
    ASSERT_FALSE(all.empty());
    EXPECT_LE(all.left, 8);
    EXPECT_LE(all.bottom, 4);
    EXPECT_LT(all.right, 5 * 24); // at most five cells of 24 pixels
    EXPECT_LT(all.top, 68 + 34);  // the top label's ink ends 34 pixels above its origin
    // Each label's ink in its own band.
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        EXPECT_FALSE(inkBox(image, 0, band * 34, 130, band * 34 + 34, 40).empty());
    }
    // The frame rate's digits, e.g. "51.7", span four cells.
    EXPECT_GE(inkBox(image, 0, 0, 130, 34, 40).width(), 3 * 24);
}

TEST_F(StatsDisplayTest, TheLabelsAreNotMadeAgainWithoutAChange)
{
    Director* d = director();
    LabelAtlas* fps = d->fpsLabel();
    ASSERT_NE(fps, nullptr);
    d->startWithScene(Scene::create());
    frame();
    EXPECT_EQ(d->fpsLabel(), fps);
    d->onDesignResolutionChanged();
    EXPECT_NE(d->fpsLabel(), nullptr);
    EXPECT_EQ(d->textureCache()->textureForKey("/vn_fps_images"), d->fpsLabel()->texture());
}

} // namespace
