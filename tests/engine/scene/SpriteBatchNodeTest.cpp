// The texture atlas and sprite batch nodes: quad storage, growth, atlas order after adds,
// removals and reorders, dirty-only updates, hidden sprites, and one draw call for all.
#include "engine/scene/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/LargeBlocks.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureAtlas.h"
#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

TexturedQuad quadAt(float x)
{
    TexturedQuad q;
    q.tl.vertices.x = x;
    return q;
}

TEST(TextureAtlas, StoresShiftsAndResizesQuads)
{
    RefPtr<TextureAtlas> atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    ASSERT_TRUE(atlas->initFromTexture(nullptr, 3));
    EXPECT_EQ(atlas->capacity(), 3);
    EXPECT_EQ(atlas->describe(), "<TextureAtlas | totalQuads = 0>");
    atlas->insertQuad(quadAt(1), 0);
    atlas->insertQuad(quadAt(2), 0); // [2, 1]
    atlas->insertQuad(quadAt(3), 1); // [2, 3, 1]
    ASSERT_EQ(atlas->totalQuads(), 3);
    EXPECT_EQ(atlas->quads()[0].tl.vertices.x, 2);
    EXPECT_EQ(atlas->quads()[1].tl.vertices.x, 3);
    EXPECT_EQ(atlas->quads()[2].tl.vertices.x, 1);
    {
        ScopedLogCapture log;
        atlas->insertQuad(quadAt(4), 0); // full
        atlas->removeQuadAtIndex(3);
        atlas->updateQuad(quadAt(4), 3);
        EXPECT_EQ(log.lines().size(), 3u);
        EXPECT_EQ(atlas->totalQuads(), 3);
    }
    atlas->removeQuadAtIndex(0); // [3, 1]
    EXPECT_EQ(atlas->totalQuads(), 2);
    EXPECT_EQ(atlas->quads()[0].tl.vertices.x, 3);

    ASSERT_TRUE(atlas->resizeCapacity(6));
    EXPECT_EQ(atlas->capacity(), 6);
    EXPECT_EQ(atlas->quads()[1].tl.vertices.x, 1); // kept
    EXPECT_EQ(atlas->quads()[5].tl.vertices.x, 0); // new quads are zero
    atlas->updateQuad(quadAt(9), 4);               // beyond the end: the count follows
    EXPECT_EQ(atlas->totalQuads(), 5);
    atlas->swapQuads(0, 4);
    EXPECT_EQ(atlas->quads()[0].tl.vertices.x, 9);
    ASSERT_TRUE(atlas->resizeCapacity(1));
    EXPECT_EQ(atlas->totalQuads(), 1);
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->totalQuads(), 0);
}

TEST(TextureAtlas, QuadsStayAcrossGrowthPastAHugePageAndBack)
{
    // Blocks of a huge page and more are mapped apart from smaller ones: each resize moves
    // the quads between the two kinds.
    const int32_t many = static_cast<int32_t>(3 * hugePageBytes / sizeof(TexturedQuad));
    RefPtr<TextureAtlas> atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    ASSERT_TRUE(atlas->initFromTexture(nullptr, 4));
    atlas->insertQuad(quadAt(1), 0);
    atlas->insertQuad(quadAt(2), 1);
    ASSERT_TRUE(atlas->resizeCapacity(many));
    EXPECT_EQ(atlas->quads()[1].tl.vertices.x, 2);
    EXPECT_EQ(atlas->quads()[many - 1].tl.vertices.x, 0);
    atlas->updateQuad(quadAt(7), many - 1);
    ASSERT_TRUE(atlas->resizeCapacity(many / 2)); // mapped to mapped: the count follows
    EXPECT_EQ(atlas->totalQuads(), many / 2);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(atlas->quads()[0].tl.vertices.x, 1);
    EXPECT_EQ(atlas->quads()[1].tl.vertices.x, 2);
    ASSERT_TRUE(atlas->initFromTexture(nullptr, many)); // a new block; the old one goes
    EXPECT_EQ(atlas->totalQuads(), 0);
    EXPECT_EQ(atlas->quads()[many - 1].tl.vertices.x, 0);
}

// From here on the process may map at most headroom bytes more than it has mapped now.
void capAddressSpace(std::size_t headroom)
{
    std::ifstream status("/proc/self/status");
    std::size_t mappedKiB = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            mappedKiB = std::stoul(line.substr(7));
    const rlimit cap{mappedKiB * 1024 + headroom, mappedKiB * 1024 + headroom};
    if (mappedKiB == 0 || setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(10);
}

TEST(TextureAtlas, AllocationsThatFailLeaveCountsThatMatchTheQuadsHeld)
{
    if (!ownMappings)
        GTEST_SKIP() << "sanitizer builds end the program where an allocation fails";
    // A process of its own, where no other thread allocates under the cap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failAndCheck = [] {
        RefPtr<TextureAtlas> atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
        if (!atlas->initFromTexture(nullptr, 4))
            std::_Exit(1);
        atlas->insertQuad(quadAt(1), 0);
        capAddressSpace(std::size_t(16) << 20);
        const int32_t tooMany = 1 << 20; // 96 MiB of quads
        // A failed init keeps the quads the atlas had.
        if (atlas->initFromTexture(nullptr, tooMany) || atlas->capacity() != 4 || atlas->totalQuads() != 1 ||
            atlas->quads()[0].tl.vertices.x != 1)
            std::_Exit(2);
        // A failed resize drops them, and both counts say so.
        if (atlas->resizeCapacity(tooMany) || atlas->capacity() != 0 || atlas->totalQuads() != 0 ||
            atlas->quads() != nullptr)
            std::_Exit(3);
        std::_Exit(atlas->resizeCapacity(2) && atlas->capacity() == 2 ? 0 : 4);
    };
    EXPECT_EXIT(failAndCheck(), ::testing::ExitedWithCode(0), "");
}

class SpriteBatchNodeTest : public SpriteSceneTest {
protected:
    void SetUp() override
    {
        SpriteSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        texture = director()->textureCache()->addImage(png("cell.png", Picture(8, 8)));
        ASSERT_NE(texture, nullptr);
    }
    Sprite* sprite(int tag = -1, int z = 0)
    {
        Sprite* s = Sprite::create(texture);
        s->setTag(tag);
        s->setLocalZ(z);
        return s;
    }
    // The tags of the batched sprites in atlas order; each must sit at its own index.
    std::vector<int> atlasOrder(SpriteBatchNode* batch)
    {
        std::vector<int> tags;
        const auto& all = batch->descendants();
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->atlasIndex(), static_cast<int32_t>(i));
            tags.push_back(all[i]->tag());
        }
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), static_cast<int32_t>(all.size()));
        return tags;
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFull)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->textureAtlas()->capacity(), SpriteBatchNode::defaultCapacity);
    for (int i = 0; i < 29; ++i)
        batch->addChild(sprite(i));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 29);
    batch->addChild(sprite(29));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 40);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 30);
    EXPECT_EQ(batch->describe(), "<SpriteBatchNode | tag = -1>");
}

TEST_F(SpriteBatchNodeTest, RemovalsRenumberAndFreeTheSprite)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 10);
    Sprite* first = sprite(1);
    RefPtr<Sprite> keep(first);
    batch->addChild(first);
    batch->addChild(sprite(2));
    batch->addChild(sprite(3));
    batch->removeChild(first, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{2, 3}));
    // Standalone again: no atlas, its quad back in its own space.
    EXPECT_EQ(first->batchNode(), nullptr);
    EXPECT_EQ(first->atlasIndex(), -1);
    EXPECT_FLOAT_EQ(first->quad().tr.vertices.x, 8);

    batch->removeChild(nullptr, true);
    batch->removeChild(first, true); // not a child any more: nothing happens
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{2, 3}));

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->descendants().empty());
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, AtlasFollowsZOrderOfChildrenAndGrandchildren)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 10);
    scene()->addChild(batch);
    Sprite* a = sprite(1, 0);
    Sprite* b = sprite(2, -1);
    batch->addChild(a);
    batch->addChild(b);
    Sprite* below = sprite(10, -1);
    Sprite* above = sprite(11, 1);
    a->addChild(above);
    a->addChild(below);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 2, 11, 10})); // arrival order until the visit
    renderFrames(1);
    // b (z -1) first, then a's negative child, a itself, its positive child.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{2, 10, 1, 11}));

    batch->reorderChild(b, 5);
    renderFrames(1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{10, 1, 11, 2}));
    a->reorderChild(below, 2); // now after `above` (z 1)
    renderFrames(1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 11, 10, 2}));

    // Equal z-orders keep their order of arrival, frame after frame.
    batch->addChild(sprite(20, 5));
    batch->addChild(sprite(21, 5));
    renderFrames(2);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 11, 10, 2, 20, 21}));

    a->removeChild(above, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 10, 2, 20, 21}));
}

TEST_F(SpriteBatchNodeTest, ChildrenGivenBeforeJoiningAreDrawnInZOrder)
{
    // A red parent with a green child above it (z 1) at its left edge and a blue child
    // below it (z -1) at its right edge, the one below added last; a blue grandchild under
    // the green child, at its left edge. All given before the parent joins the batch.
    Sprite* parentSprite = sprite(1);
    parentSprite->setColor(ColorRGB::red);
    parentSprite->setPosition(Point(100.5f, 100.5f)); // covers 96.5 .. 104.5
    Sprite* above = sprite(11, 0);
    above->setColor(ColorRGB::green);
    above->setPosition(Point(0, 4)); // centre on the parent's left edge
    Sprite* below = sprite(10, 0);
    below->setColor(ColorRGB::blue);
    below->setPosition(Point(8, 4)); // centre on its right edge
    Sprite* underAbove = sprite(20, 0);
    underAbove->setColor(ColorRGB::blue);
    underAbove->setPosition(Point(0, 4)); // centre on the green child's left edge
    parentSprite->addChild(above, 1);
    parentSprite->addChild(below, -1);
    above->addChild(underAbove, -1);

    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 10);
    scene()->addChild(batch);
    batch->addChild(parentSprite);
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{10, 1, 20, 11}));
    EXPECT_EQ(frame.pixel(102, 100), ColorRGBA::red) << "the child below is hidden under its parent";
    EXPECT_EQ(frame.pixel(98, 100), ColorRGBA::green) << "the child above covers its parent";
    EXPECT_EQ(frame.pixel(94, 100), ColorRGBA::green) << "the grandchild below is hidden under its parent";
    EXPECT_EQ(frame.pixel(106, 100), ColorRGBA::blue);
    EXPECT_EQ(frame.pixel(90, 100), ColorRGBA::blue);
}

TEST_F(SpriteBatchNodeTest, ChildrenThatAreNoSpritesTakeNoPlaceInTheAtlas)
{
    // A sprite given a plain node (which cannot be batched) before it joins: the node is
    // still its child but holds no quad; the sprites around it keep their places.
    Sprite* parentSprite = sprite(1);
    Node* plain = Node::create();
    plain->setTag(5);
    parentSprite->addChild(plain, -1);
    parentSprite->addChild(sprite(10, 0), -2);
    parentSprite->addChild(sprite(11, 0), 1);

    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 10);
    scene()->addChild(batch);
    batch->addChild(parentSprite);
    batch->addChild(sprite(2), 1);
    renderFrames(1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{10, 1, 11, 2}));
    EXPECT_EQ(plain->parent(), parentSprite);
}

TEST_F(SpriteBatchNodeTest, ManySpritesInOneDrawCallAtTheirPlaces)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    scene()->addChild(batch);
    const ColorRGB colors[] = {ColorRGB::red, ColorRGB::green, ColorRGB::blue, ColorRGB::yellow};
    for (int i = 0; i < 500; ++i) {
        Sprite* s = sprite(i);
        s->setPosition(Point(10.0f + (i % 50) * 16, 10.0f + (i / 50) * 16));
        s->setColor(colors[i % 4]);
        batch->addChild(s);
    }
    renderFrames(1);
    drawCallCounter = 0;
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(drawCallCounter, 1u);
    for (int i : {0, 1, 2, 3, 77, 499}) {
        SCOPED_TRACE(i);
        const int x = 10 + (i % 50) * 16;
        const int y = 10 + (i / 50) * 16;
        EXPECT_EQ(frame.pixel(x, y), ColorRGBA(colors[i % 4]));
        EXPECT_EQ(frame.pixel(x + 6, y), ColorRGBA::black); // the gap between sprites
    }
}

TEST_F(SpriteBatchNodeTest, OnlyDirtyQuadsAreRecomputed)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    scene()->addChild(batch);
    Sprite* moving = sprite(1);
    Sprite* still = sprite(2);
    moving->setPosition(Point(100, 100));
    still->setPosition(Point(200, 100));
    batch->addChild(moving);
    batch->addChild(still);
    renderFrames(1);
    EXPECT_FALSE(moving->isDirty());
    EXPECT_FALSE(still->isDirty());
    EXPECT_FLOAT_EQ(batch->textureAtlas()->quads()[1].bl.vertices.x, 196); // in batch space

    // A mark in the still sprite's atlas quad survives frames: nothing rewrites it.
    batch->textureAtlas()->quads()[still->atlasIndex()].bl.vertices.z = 0.25f;
    moving->setPosition(Point(120, 100));
    EXPECT_TRUE(moving->isDirty());
    EXPECT_FALSE(still->isDirty());
    renderFrames(1);
    EXPECT_FLOAT_EQ(batch->textureAtlas()->quads()[moving->atlasIndex()].bl.vertices.x, 116);
    EXPECT_FLOAT_EQ(batch->textureAtlas()->quads()[still->atlasIndex()].bl.vertices.z, 0.25f);

    // A colour change goes straight into the atlas.
    still->setColor(ColorRGB::red);
    EXPECT_EQ(batch->textureAtlas()->quads()[still->atlasIndex()].tl.colors, ColorRGBA::red);
}

// The sync writes only a batched sprite's positions into the atlas: a colour goes there at
// once, a new picture (here a flip) with the next sync, and a child given after the sprite's
// last sync still finds the transform to the batch that it builds on.
TEST_F(SpriteBatchNodeTest, ChangesOfABatchedSpriteReachItsAtlasQuad)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    scene()->addChild(batch);
    Sprite* s = sprite(1);
    s->setPosition(Point(100, 100));
    batch->addChild(s);
    renderFrames(1);
    const TexturedQuad& q = batch->textureAtlas()->quads()[s->atlasIndex()];
    EXPECT_FLOAT_EQ(q.bl.vertices.x, 96);
    EXPECT_FLOAT_EQ(q.tr.vertices.y, 104);

    s->setColor(ColorRGB::red);
    EXPECT_EQ(q.br.colors, ColorRGBA::red);
    EXPECT_FLOAT_EQ(q.bl.vertices.x, 96);

    s->setFlippedX(true);
    EXPECT_TRUE(s->isDirty());
    renderFrames(1);
    const TexturedQuad& flipped = batch->textureAtlas()->quads()[s->atlasIndex()];
    EXPECT_FLOAT_EQ(flipped.bl.texCoords.u, 1);
    EXPECT_FLOAT_EQ(flipped.br.texCoords.u, 0);
    EXPECT_FLOAT_EQ(flipped.bl.vertices.x, 96);
    EXPECT_EQ(flipped.tl.colors, ColorRGBA::red);

    Sprite* child = sprite(2);
    child->setPosition(Point(30, 4));
    s->addChild(child);
    renderFrames(1);
    const TexturedQuad& inner = batch->textureAtlas()->quads()[child->atlasIndex()];
    EXPECT_FLOAT_EQ(inner.bl.vertices.x, 122); // 96 + 30 - 4
    EXPECT_FLOAT_EQ(inner.bl.vertices.y, 96);  // 96 + 4 - 4
    EXPECT_FLOAT_EQ(s->transformToBatch().m[12], 96);
    EXPECT_FLOAT_EQ(child->transformToBatch().m[12], 122);
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesAndTheirChildrenVanish)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    scene()->addChild(batch);
    Sprite* parentSprite = sprite(1);
    parentSprite->setPosition(Point(100, 100));
    Sprite* child = sprite(2);
    child->setPosition(Point(30, 4)); // at (126, 100) on screen
    parentSprite->addChild(child);
    batch->addChild(parentSprite);
    vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(100, 100), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(126, 100), ColorRGBA::white);

    parentSprite->setVisible(false);
    frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(100, 100), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(126, 100), ColorRGBA::black);
    EXPECT_TRUE(child->shouldBeHidden());

    parentSprite->setVisible(true);
    frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(126, 100), ColorRGBA::white);
}

TEST_F(SpriteBatchNodeTest, RefusesChildrenThatAreNotSprites)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    ScopedLogCapture log;
    batch->addChild(Node::create());
    EXPECT_EQ(batch->childCount(), 0u);
    EXPECT_TRUE(log.contains("only sprites"));
    EXPECT_EQ(SpriteBatchNode::create(path("none.png")), nullptr);
}

TEST_F(SpriteBatchNodeTest, BatchedSpriteDescribesTheAtlasTexture)
{
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, 0);
    Sprite* s = sprite(4);
    batch->addChild(s);
    EXPECT_EQ(s->textureAtlas(), batch->textureAtlas());
    EXPECT_EQ(s->describe(), "<Sprite | Tag = 4, TextureID = " + std::to_string(texture->name()) + ">");
    EXPECT_EQ(batch->blendFunc(), BlendFactors::alphaNonPremultiplied);
}

} // namespace
} // namespace vn::testing
