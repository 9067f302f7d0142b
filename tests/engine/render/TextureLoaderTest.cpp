// The texture cache's loader thread and its hand-over to the main thread, without a GL
// context (so it also runs under ThreadSanitizer): without gathered GL facts no texture can
// be made, so every callback receives null, which leaves the queues, the ordering, the
// one-per-frame hand-over and the stopping to be seen on their own. The cache runs its
// hand-over timer on a scheduler of the test's, advanced once per "frame".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/TextureCache.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"
#include "tests/engine/render/TextureTestSupport.h"

namespace {

using vn::RefPtr;
using vn::Scheduler;
using vn::Texture2D;
using vn::TextureCache;

constexpr float frameSeconds = 1.0f / 60.0f;
constexpr int maxFrames = 20000; // about 20 s of 1 ms frames: a hung loader fails, it does not hang

struct Delivery {
    int request;
    int frame;
    std::thread::id thread;
    Texture2D* texture;
};

class TextureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.ok());
        mainThread_ = std::this_thread::get_id();
        scheduler_ = RefPtr<Scheduler>::adopt(new Scheduler());
        cache_ = RefPtr<TextureCache>::adopt(new TextureCache(scheduler_.get()));
    }
    void TearDown() override
    {
        if (cache_)
            cache_->stopLoader();
    }

    std::string png(const std::string& name, int side = 8, uint8_t shade = 10)
    {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(vntest::writeSolidPng(path, side, side, shade, 20, 30));
        return path;
    }

    TextureCache::LoadCallback record(int request)
    {
        return [this, request](Texture2D* texture) {
            deliveries_.push_back({request, frame_, std::this_thread::get_id(), texture});
        };
    }

    // One scheduler pass per frame, with a short sleep so the loader gets to run.
    bool runFramesUntil(std::size_t deliveries)
    {
        for (int i = 0; i < maxFrames && deliveries_.size() < deliveries; ++i) {
            ++frame_;
            scheduler_->update(frameSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return deliveries_.size() >= deliveries;
    }
    void runFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++frame_;
            scheduler_->update(frameSeconds);
        }
    }

    bool deliveryScheduled() const
    {
        return scheduler_->isScheduled(VN_SCHEDULE_SELECTOR(TextureCache::deliverLoadedImages), cache_.get());
    }

    vntest::TempDir dir_;
    std::thread::id mainThread_;
    RefPtr<Scheduler> scheduler_;
    RefPtr<TextureCache> cache_;
    std::vector<Delivery> deliveries_;
    int frame_ = 0;
};

TEST_F(TextureLoaderTest, ManyLoadsCallBackOnTheMainThreadInRequestOrderAtMostOnePerFrame)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(png("image" + std::to_string(i) + ".png", 4 + i, static_cast<uint8_t>(i * 40)));
    files.push_back(dir_.file("missing.png"));

    vn::ScopedLogCapture log;
    const int requests = 35; // every file five times, interleaved
    for (int i = 0; i < requests; ++i)
        cache_->addImageAsync(files[static_cast<std::size_t>(i) % files.size()], record(i));
    EXPECT_TRUE(cache_->isLoaderRunning());
    EXPECT_EQ(cache_->pendingCount(), requests);
    EXPECT_TRUE(deliveryScheduled());
    EXPECT_TRUE(deliveries_.empty()) << "nothing is handed over before a frame runs";

    ASSERT_TRUE(runFramesUntil(requests)) << deliveries_.size() << " of " << requests << " delivered";
    runFrames(3);
    ASSERT_EQ(deliveries_.size(), static_cast<std::size_t>(requests)) << "no callback runs twice";
    for (int i = 0; i < requests; ++i) {
        const Delivery& d = deliveries_[static_cast<std::size_t>(i)];
        EXPECT_EQ(d.request, i);
        EXPECT_EQ(d.thread, mainThread_);
        EXPECT_EQ(d.texture, nullptr); // no GL context here
        if (i > 0) {
            EXPECT_GT(d.frame, deliveries_[static_cast<std::size_t>(i) - 1].frame)
                << "two hand-overs in one frame";
        }
    }
    EXPECT_EQ(cache_->pendingCount(), 0);
    EXPECT_FALSE(deliveryScheduled()) << "the hand-over timer leaves when nothing is pending";
    EXPECT_GE(cache_->asyncDecodeCount(), 6u);
    EXPECT_LE(cache_->asyncDecodeCount(), 30u);
    EXPECT_EQ(cache_->textureCount(), 0u);

    cache_->stopLoader(); // the log sink is read only once the loader has ended
    EXPECT_FALSE(cache_->isLoaderRunning());
    EXPECT_TRUE(log.contains("TextureCache: cannot read '" + files.back() + "'"));
    EXPECT_TRUE(log.contains("Texture2D: image of 4 x 4 not uploaded"));
}

TEST_F(TextureLoaderTest, StoppingWithLoadsPendingEndsTheThreadAndDropsThemWithoutCallbacks)
{
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(png("big" + std::to_string(i) + ".png", 256, static_cast<uint8_t>(i)));
    vn::ScopedLogCapture log;
    for (int i = 0; i < 40; ++i)
        cache_->addImageAsync(files[static_cast<std::size_t>(i) % files.size()], record(i));

    cache_->stopLoader();
    EXPECT_FALSE(cache_->isLoaderRunning());
    EXPECT_EQ(cache_->pendingCount(), 0);
    EXPECT_FALSE(deliveryScheduled());
    EXPECT_TRUE(log.contains("TextureCache: loader stopped; 40 asynchronous loads dropped"));
    runFrames(5);
    EXPECT_TRUE(deliveries_.empty());

    cache_->stopLoader(); // a second stop is harmless
    // A later request starts a new loader and is answered.
    cache_->addImageAsync(files[0], record(100));
    EXPECT_TRUE(cache_->isLoaderRunning());
    ASSERT_TRUE(runFramesUntil(1));
    EXPECT_EQ(deliveries_[0].request, 100);
}

TEST_F(TextureLoaderTest, ACallbackMayQueueAnotherLoad)
{
    const std::string a = png("a.png");
    const std::string b = png("b.png");
    cache_->addImageAsync(a, [this, b](Texture2D* texture) {
        deliveries_.push_back({0, frame_, std::this_thread::get_id(), texture});
        cache_->addImageAsync(b, record(1));
    });
    ASSERT_TRUE(runFramesUntil(2));
    EXPECT_EQ(deliveries_[1].request, 1);
    runFrames(2);
    EXPECT_EQ(cache_->pendingCount(), 0);
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureLoaderTest, ACallbackMayStopTheLoaderAndTheRestIsDropped)
{
    const std::string a = png("a.png");
    cache_->addImageAsync(a, [this](Texture2D*) {
        deliveries_.push_back({0, frame_, std::this_thread::get_id(), nullptr});
        cache_->stopLoader();
    });
    for (int i = 1; i < 10; ++i)
        cache_->addImageAsync(a, record(i));
    ASSERT_TRUE(runFramesUntil(1));
    runFrames(5);
    EXPECT_EQ(deliveries_.size(), 1u);
    EXPECT_EQ(cache_->pendingCount(), 0);
    EXPECT_FALSE(cache_->isLoaderRunning());
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureLoaderTest, ACacheThatGoesWithLoadsPendingStopsItsLoaderFirst)
{
    const std::string a = png("a.png", 128);
    for (int i = 0; i < 20; ++i)
        cache_->addImageAsync(a, record(i));
    // The scheduler holds the cache while the hand-over timer is registered; dropping both
    // ends the cache, whose destruction must join the loader before the queues go.
    cache_.reset();
    scheduler_.reset();
    EXPECT_TRUE(deliveries_.empty());
}

TEST_F(TextureLoaderTest, AnEmptyNameIsAnsweredAtOnceWithNull)
{
    vn::ScopedLogCapture log;
    bool called = false;
    cache_->addImageAsync("", [&called](Texture2D* texture) {
        called = true;
        EXPECT_EQ(texture, nullptr);
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(cache_->isLoaderRunning());
    EXPECT_TRUE(log.contains("TextureCache: addImageAsync needs a file name"));
}

} // namespace
