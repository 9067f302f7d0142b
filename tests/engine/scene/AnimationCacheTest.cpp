// The animation cache without a display: named lists of frames, their references, and the
// lists it refuses.
#include "engine/scene/AnimationCache.h"

#include <gtest/gtest.h>

#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrame.h"

namespace {

using vn::AnimationCache;
using vn::Rect;
using vn::SpriteFrame;

// Keeps an autorelease pool open during each test. At the end the cache goes first, giving up its
// references to the frames, and the pools follow.
class AnimationCacheTest : public testing::Test {
protected:
    void SetUp() override { vn::AutoreleasePoolStack::instance().push(); }
    void TearDown() override
    {
        AnimationCache::destroyInstance();
        vn::AutoreleasePoolStack::destroy();
    }
    // Frames differ only in the x of their 16 x 16 rectangle within the same image.
    static SpriteFrame* frame(float x) { return SpriteFrame::create("walk.png", Rect(x, 0, 16, 16)); }
};

TEST_F(AnimationCacheTest, KeepsEachAnimationsFramesInOrderAndHoldsThem)
{
    SpriteFrame* a = frame(0);
    SpriteFrame* b = frame(16);
    AnimationCache* cache = AnimationCache::instance();
    // Frame a stands in the list twice and is retained for each place: 1 + 2 = 3 references.
    cache->addAnimation("walk", {a, b, a});
    EXPECT_EQ(cache->frameCount("walk"), 3u);
    EXPECT_EQ(cache->frame("walk", 0), a);
    EXPECT_EQ(cache->frame("walk", 1), b);
    EXPECT_EQ(cache->frame("walk", 2), a);
    EXPECT_EQ(a->referenceCount(), 3u) << "the caller's and one per place in the list";

    // Replacing the list gives back both places of a, taking it from 3 to 1, while b stays held by
    // the new list until the animation is removed.
    cache->addAnimation("walk", {b}); // replaces
    EXPECT_EQ(cache->frameCount("walk"), 1u);
    EXPECT_EQ(a->referenceCount(), 1u);
    cache->removeAnimation("walk");
    EXPECT_FALSE(cache->hasAnimation("walk"));
    EXPECT_EQ(b->referenceCount(), 1u);
}

TEST_F(AnimationCacheTest, UnknownNamesAndIndicesAnswerNull)
{
    AnimationCache* cache = AnimationCache::instance();
    cache->addAnimation("walk", {frame(0)});
    // With one frame stored, index 1 is the first one past the end.
    EXPECT_EQ(cache->frame("walk", 1), nullptr);
    EXPECT_EQ(cache->frame("run", 0), nullptr);
    EXPECT_EQ(cache->frameCount("run"), 0u);
}

TEST_F(AnimationCacheTest, RefusesAnimationsWithoutANameOrFramesAndKeepsWhatItHad)
{
    AnimationCache* cache = AnimationCache::instance();
    SpriteFrame* kept = frame(0);
    cache->addAnimation("walk", {kept});
    vn::ScopedLogCapture log;
    cache->addAnimation("", {frame(0)});
    cache->addAnimation("walk", {});
    // A single null refuses the whole list, so the valid frame before it is not stored either.
    cache->addAnimation("walk", {frame(0), nullptr});
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("AnimationCache: an animation needs a name"));
    EXPECT_TRUE(log.contains("AnimationCache: animation 'walk' needs frames, none of them null"));
    // The refused lists used the name "walk" as well, so a cache that cleared the old entry before
    // checking the new one would fail here.
    EXPECT_EQ(cache->frameCount("walk"), 1u);
    EXPECT_EQ(cache->frame("walk", 0), kept);
    EXPECT_FALSE(cache->hasAnimation(""));
}

TEST_F(AnimationCacheTest, DestroyingTheInstanceReleasesItsFrames)
{
    SpriteFrame* a = frame(0);
    AnimationCache::instance()->addAnimation("walk", {a});
    EXPECT_EQ(a->referenceCount(), 2u);
    AnimationCache::destroyInstance();
    EXPECT_FALSE(AnimationCache::exists());
    EXPECT_EQ(a->referenceCount(), 1u);
    // This call creates a new instance, which TearDown then destroys.
    EXPECT_FALSE(AnimationCache::instance()->hasAnimation("walk")) << "a new instance starts empty";
}

} // namespace
