// Sprites on the real GL view: geometry of the quad, texture coordinates, blend factors and
// colours, and what a frame shows.
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerCustom.h"
#include "engine/runtime/Log.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

using SpriteTest = SpriteSceneTest;

// The label goes into the failure message, since one test checks four corners through the same two
// lines. Only x and y are compared.
void expectVertex(const TexturedVertex& v, float x, float y, const char* which)
{
    EXPECT_FLOAT_EQ(v.vertices.x, x) << which;
    EXPECT_FLOAT_EQ(v.vertices.y, y) << which;
}

// The list holds eight values, a u and a v for each corner in the order top-left, bottom-left,
// top-right, bottom-right. A shorter list would make the loop read past its end, because the
// length is not checked.
void expectCoords(const TexturedQuad& q, std::initializer_list<float> uv)
{
    const float* e = uv.begin();
    // The order here fixes which pair belongs to which corner, and the names below must follow it.
    // Top-right is index 2, so it is compared with values 4 and 5.
    const TexturedVertex* corners[4] = {&q.tl, &q.bl, &q.tr, &q.br};
    const char* names[4] = {"top-left", "bottom-left", "top-right", "bottom-right"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corners[i]->texCoords.u, e[2 * i]) << names[i];
        EXPECT_FLOAT_EQ(corners[i]->texCoords.v, e[2 * i + 1]) << names[i];
    }
}

// Vertices are in the node's own space with y pointing up, while v grows downwards: the top-left
// vertex stands at y 32 and has v 0. A flip is expected to show in the texture coordinates.
TEST_F(SpriteTest, QuadOfAWholeTextureAndItsFlips)
{
    Sprite* sprite = Sprite::create(png("64x32.png", Picture(64, 32)));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->contentSize(), Size(64, 32));
    EXPECT_EQ(sprite->anchor(), Point(0.5f, 0.5f));
    const TexturedQuad& q = sprite->quad();
    expectVertex(q.tl, 0, 32, "top-left");
    expectVertex(q.bl, 0, 0, "bottom-left");
    expectVertex(q.tr, 64, 32, "top-right");
    expectVertex(q.br, 64, 0, "bottom-right");
    expectCoords(q, {0, 0, 0, 1, 1, 0, 1, 1});

    sprite->setFlippedX(true);
    // A flip in x exchanges u between left and right: the left corners now have u 1 and the right
    // ones u 0, while each v stays as it was.
    expectCoords(sprite->quad(), {1, 0, 1, 1, 0, 0, 0, 1});
    // Undone first, so that the next check sees the y flip alone. With both flips on, the top-left
    // corner would read (1, 1) instead of (0, 1).
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    expectCoords(sprite->quad(), {0, 1, 0, 0, 1, 1, 1, 0});
}

TEST_F(SpriteTest, StraightAlphaTextureKeepsColoursUnpremultiplied)
{
    Sprite* sprite = Sprite::create(png("plain.png", Picture(4, 4)));
    ASSERT_NE(sprite, nullptr);
    // The blend factors and colours below hold only for a texture with straight alpha, so the test
    // stops here if the loader premultiplied it.
    ASSERT_FALSE(sprite->texture()->hasPremultipliedAlpha());
    EXPECT_EQ(sprite->blendFunc(), BlendFactors::alphaNonPremultiplied);
    EXPECT_FALSE(sprite->opacityModifiesRGB());
    sprite->setOpacity(128);
    // The opacity goes into the alpha byte only. The white RGB stays at 255, because the blend
    // factors multiply by alpha when drawing.
    EXPECT_EQ(sprite->quad().tl.colors, ColorRGBA(255, 255, 255, 128));
    EXPECT_EQ(sprite->quad().br.colors, ColorRGBA(255, 255, 255, 128));

    // With opacity modifying RGB (premultiplied textures) the colour follows the opacity.
    sprite->setOpacityModifiesRGB(true);
    // Switching the mode recomputes the colours already in the quad, with no new call to
    // setOpacity: 255 x 128/255 = 128 in each channel.
    EXPECT_EQ(sprite->quad().tl.colors, ColorRGBA(128, 128, 128, 128));
    sprite->setColor(ColorRGB{200, 100, 0});
    EXPECT_EQ(sprite->quad().bl.colors, ColorRGBA(100, 50, 0, 128)); // 200 x 128/255 = 100.4
}

// A sprite made without a texture, or with a null one, takes the shared white texture from the
// cache, so a plain coloured rectangle needs no image file.
TEST_F(SpriteTest, MissingTextureMeansTheWhiteOne)
{
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    Texture2D* white = director()->textureCache()->textureForKey(Sprite::whiteTextureKey);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(sprite->texture(), white);
    EXPECT_EQ(white->pixelsWide(), 2);
    // The cast names the overload that takes a texture; the null then leads to the same cached
    // object as create() without arguments.
    EXPECT_EQ(Sprite::create(static_cast<Texture2D*>(nullptr))->texture(), white);

    // The rectangle is far larger than the 2 pixel wide texture, and the drawn area follows the
    // rectangle. Centred on x 100 with width 30, the sprite covers x 85..115, so 86 is inside and
    // 84 outside.
    sprite->setTextureRect(Rect(0, 0, 30, 20));
    sprite->setPosition(Point(100, 100));
    const vntest::FrameImage frame = drawWith(sprite);
    EXPECT_EQ(frame.pixel(100, 100), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(86, 100), ColorRGBA::white);
    EXPECT_EQ(frame.pixel(84, 100), ColorRGBA::black);
}

TEST_F(SpriteTest, MissingFileGivesNoSprite)
{
    // Set up before the call, because the message is written while create is failing.
    ScopedLogCapture log;
    EXPECT_EQ(Sprite::create(path("absent.png")), nullptr);
    EXPECT_TRUE(log.contains("absent.png"));
}

TEST_F(SpriteTest, DrawnAtItsPlaceUprightWithTintAndOpacity)
{
    // Rows of a picture count from the top and rows of a frame from the bottom. The two colours
    // therefore show whether the image is upright: green has to appear at the larger y values.
    Picture picture(40, 20, ColorRGBA::blue);
    picture.fill(0, 0, 40, 10, ColorRGBA::green); // the top half
    Sprite* sprite = Sprite::create(png("halves.png", picture));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(Point(200, 300)); // covers x 180..220, y 290..310

    Picture whiteImage(10, 10);
    Sprite* tinted = Sprite::create(png("white.png", whiteImage));
    ASSERT_NE(tinted, nullptr);
    tinted->setPosition(Point(500, 300));
    tinted->setColor(ColorRGB{255, 128, 0});
    tinted->setOpacity(128);
    // Added by hand because drawWith is given only the other sprite; one frame then serves both
    // sets of checks.
    scene()->addChild(tinted);

    const vntest::FrameImage frame = drawWith(sprite);
    EXPECT_EQ(frame.pixel(200, 305), ColorRGBA::green);
    // This pixel and the next lie one pixel inside opposite corners, and the three black ones lie
    // just outside the top, right and left edges. A shift or a wrong size of two pixels would be
    // noticed.
    EXPECT_EQ(frame.pixel(181, 291), ColorRGBA::blue);
    EXPECT_EQ(frame.pixel(219, 309), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(200, 311), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(221, 300), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(179, 300), ColorRGBA::black);
    // Straight alpha over black: each channel x 128 / 255.
    const ColorRGBA mixed = frame.pixel(500, 300);
    // Compared with a tolerance, since the rounding of the blend is left to the GL implementation:
    // 128 x 128/255 is 64.25, for example.
    EXPECT_TRUE(near(mixed, ColorRGBA(128, 64, 0, 255))) << show(mixed);
}

// A node whose draw runs a hook once.
class DrawHookNode : public Node {
public:
    static DrawHookNode* create()
    {
        return createAutoreleased<DrawHookNode>([](DrawHookNode* n) { return n->init(); });
    }
    // The hook runs while the tree is being visited, after the nodes drawn earlier have queued
    // their commands. That is the moment the test below needs for taking a sprite away.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override
    {
        Node::draw(renderer, transform, transformUpdated);
        if (hook) {
            // The function is moved to a local and the member cleared before the call. The hook
            // can then remove nodes or set a new hook without destroying the function that is
            // running. The explicit null is needed because a moved-from std::function may still
            // hold something.
            auto once = std::move(hook);
            hook = nullptr;
            once();
        }
    }
    // Empty when there is nothing to do; a hook that has been set runs in the next draw and is
    // then dropped.
    std::function<void()> hook;
};

// A sprite taken out of the tree after its visit queued its command, while the frame is
// still being made: the renderer draws that command from a sprite that is still alive, so
// the frame shows it; the next frame does not.
TEST_F(SpriteTest, ASpriteRemovedAfterItsCommandWasQueuedIsDrawnFromLiveMemory)
{
    struct Case {
        const char* name;
        bool removeLayer; // the sprite's parent leaves instead of the sprite
        bool afterVisit;  // by a listener of the director's after-visit event, not a later draw
    };
    // In each case the removal comes after the sprite's own visit, so its command is already in
    // the queue.
    const Case cases[] = {
        {"a later sibling's draw removes the sprite", false, false},
        {"a later node's draw removes the sprite's parent", true, false},
        {"an after-visit listener removes the sprite", false, true},
    };
    const std::string file = png("red.png", Picture(10, 10, ColorRGBA::red));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* layer = Node::create();
        Sprite* sprite = Sprite::create(file);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(Point(100, 100));
        layer->addChild(sprite);
        // The order values matter: the layer at 0 is visited before the hook node at 1, so the
        // sprite's command exists when the hook runs.
        scene()->addChild(layer, 0);
        DrawHookNode* later = DrawHookNode::create();
        scene()->addChild(later, 1);
        renderFrames(1); // the pool is drained: the tree holds the only references

        // Taking the layer away also takes the sprite, which is then no longer held by any parent
        // in the scene.
        Node* leaving = c.removeLayer ? layer : static_cast<Node*>(sprite);
        EventDispatcher* dispatcher = director()->eventDispatcher();
        // Declared ahead of the lambda and captured by reference, because its value is known only
        // once addCustomListener has returned.
        EventListenerCustom* listener = nullptr;
        if (c.afterVisit) {
            listener = dispatcher->addCustomListener("director_after_visit", [&](EventCustom*) {
                leaving->removeFromParent();
                // The listener removes itself after one call. In the second frame the node may
                // already be freed, and a second removeFromParent would then use a dead pointer.
                dispatcher->removeListener(listener);
            });
        } else {
            later->hook = [leaving] { leaving->removeFromParent(); };
        }
        // The frame in which the sprite leaves still shows it, since its queued command is carried
        // out; the following frame has no command for it.
        EXPECT_EQ(renderFrames(1).pixel(100, 100), ColorRGBA::red);
        EXPECT_EQ(renderFrames(1).pixel(100, 100), ColorRGBA::black);
        // Clears the hook node and whatever is left of the layer, so the next case starts with an
        // empty scene.
        scene()->removeAllChildren();
    }
}

TEST_F(SpriteTest, FlipsMirrorThePicture)
{
    Picture picture(20, 20, ColorRGBA::blue);
    picture.fill(0, 0, 10, 20, ColorRGBA::red);    // left half red
    picture.fill(10, 0, 20, 10, ColorRGBA::green); // top right green
    const std::string file = png("corners.png", picture);
    struct Case {
        bool flipX, flipY;
        // The bottom-left quarter is not listed. The three given colours are enough to tell the
        // four combinations apart.
        ColorRGBA leftTop, rightTop, rightBottom;
    };
    // Each row follows from moving the quarters. With both flips the old bottom-right, blue, comes
    // to the top-left, and the red left half comes to the right.
    const Case cases[] = {
        {false, false, ColorRGBA::red, ColorRGBA::green, ColorRGBA::blue},
        {true, false, ColorRGBA::green, ColorRGBA::red, ColorRGBA::red},
        {false, true, ColorRGBA::red, ColorRGBA::blue, ColorRGBA::green},
        {true, true, ColorRGBA::blue, ColorRGBA::red, ColorRGBA::red},
    };
    // Both loops start at 100 and step by 50, so case n is drawn and sampled at x = 100 + 50n.
    // Changing one loop means changing the other. The sprites are 20 wide, which leaves 30 clear
    // pixels between them.
    float x = 100;
    std::vector<Sprite*> sprites;
    for (const Case& c : cases) {
        Sprite* sprite = Sprite::create(file);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setPosition(Point(x, 100));
        scene()->addChild(sprite);
        x += 50;
    }
    const vntest::FrameImage frame = renderFrames(1);
    x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flip x ") + (c.flipX ? "on" : "off") + ", flip y " +
                     (c.flipY ? "on" : "off"));
        const int cx = static_cast<int>(x);
        // Five pixels from the centre is the middle of a 10 x 10 quarter, well away from the
        // colour borders. In the frame, y 105 is the upper half.
        EXPECT_EQ(frame.pixel(cx - 5, 105), c.leftTop);
        EXPECT_EQ(frame.pixel(cx + 5, 105), c.rightTop);
        EXPECT_EQ(frame.pixel(cx + 5, 95), c.rightBottom);
        x += 50;
    }
}

TEST_F(SpriteTest, TrimmedFrameIsPlacedAtItsOffset)
{
    Picture picture(32, 32, ColorRGBA::black);
    // Only the frame's own rectangle is yellow, so a quad that read from elsewhere in the texture
    // would show black.
    picture.fill(4, 4, 14, 14, ColorRGBA::yellow);
    const std::string file = png("trimmed.png", picture);
    Texture2D* texture = director()->textureCache()->addImage(file);
    ASSERT_NE(texture, nullptr);
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(4, 4, 10, 10), false, Point(2, -1), Size(16, 16));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->contentSize(), Size(16, 16));
    // The offset centres the trimmed rectangle in the original size and then adds the frame's
    // offset: (16 - 10) / 2 + 2 = 5 and (16 - 10) / 2 - 1 = 2. The content size stays that of the
    // untrimmed picture.
    EXPECT_EQ(sprite->offsetPosition(), Point(5, 2));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // Node origin at (292, 292): the 10 x 10 quad covers x 297..307 and y 294..304.
    sprite->setPosition(Point(300, 300));
    const vntest::FrameImage image = drawWith(sprite);
    EXPECT_EQ(image.pixel(297, 294), ColorRGBA::yellow);
    EXPECT_EQ(image.pixel(306, 303), ColorRGBA::yellow);
    EXPECT_EQ(image.pixel(296, 300), ColorRGBA::black);
    EXPECT_EQ(image.pixel(300, 293), ColorRGBA::black);
    EXPECT_EQ(image.pixel(308, 300), ColorRGBA::black);
    EXPECT_EQ(image.pixel(300, 305), ColorRGBA::black);

    // Flipped in x, the offset is mirrored: (-2 + 3, 2) from the node's origin.
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->offsetPosition(), Point(1, 2));
}

TEST_F(SpriteTest, SpriteFrameDescribesWhatIsShown)
{
    Texture2D* texture = director()->textureCache()->addImage(png("sheet.png", Picture(64, 64)));
    ASSERT_NE(texture, nullptr);
    // The last argument marks the rectangle as rotated in the sheet, and the frame read back has
    // to carry that flag.
    Sprite* sprite = Sprite::create(texture, Rect(8, 16, 20, 10), true);
    ASSERT_NE(sprite, nullptr);
    SpriteFrame* frame = sprite->spriteFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rectInPixels(), Rect(8, 16, 20, 10));
    EXPECT_TRUE(frame->isRotated());
    EXPECT_EQ(frame->texture(), texture);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // One pixel more in height is enough to make it another frame, although the texture and the
    // origin are the same.
    SpriteFrame* other = SpriteFrame::create(texture, Rect(8, 16, 20, 11));
    EXPECT_FALSE(sprite->isFrameDisplayed(other));
    // The clone is a separate object with an equal rectangle, and it shares the texture instead of
    // copying it.
    SpriteFrame* copy = frame->clone();
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->texture(), texture);
    EXPECT_EQ(copy->rect(), frame->rect());
}

TEST_F(SpriteTest, ShowsAFrameOfANamedAnimation)
{
    Texture2D* texture = director()->textureCache()->addImage(png("steps.png", Picture(64, 16)));
    ASSERT_NE(texture, nullptr);
    // The two frames differ in width, 16 and 32, so the content size also tells which one is
    // shown.
    SpriteFrame* first = SpriteFrame::create(texture, Rect(0, 0, 16, 16));
    SpriteFrame* second = SpriteFrame::create(texture, Rect(16, 0, 32, 16));
    AnimationCache::instance()->addAnimation("steps", {first, second});
    Sprite* sprite = Sprite::createWithSpriteFrame(first);
    ASSERT_NE(sprite, nullptr);

    sprite->setFrameFromAnimation("steps", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(second));
    EXPECT_EQ(sprite->contentSize(), Size(32, 16));

    // Started after the valid call, so the count below covers only the three bad ones: an index
    // just past the end, a negative index and an unknown name. Each is expected to write one line
    // and leave the sprite alone.
    ScopedLogCapture log;
    sprite->setFrameFromAnimation("steps", 2);
    sprite->setFrameFromAnimation("steps", -1);
    sprite->setFrameFromAnimation("jumps", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(second)) << "a frame that is not there changes nothing";
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("Sprite: no frame 2 in the animation \"steps\""));
    // The cache is a shared instance, so the entry is taken out again and other tests do not find
    // it.
    AnimationCache::instance()->removeAnimation("steps");
}

TEST_F(SpriteTest, StandaloneSpritesOfOneTextureShareADrawCall)
{
    const std::string file = png("one.png", Picture(8, 8));
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = Sprite::create(file);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(Point(50.0f + 20 * i, 50));
        scene()->addChild(sprite);
    }
    renderFrames(1); // textures and programs settle
    // Reset between the two frames, so the count covers one settled frame only.
    drawCallCounter = 0;
    renderFrames(1);
    // Three separate sprites would cost three calls if each were drawn on its own; their commands
    // share a texture and are merged into one.
    EXPECT_EQ(drawCallCounter, 1u);
}

TEST_F(SpriteTest, Description)
{
    Sprite* sprite = Sprite::create(png("d.png", Picture(2, 2)));
    ASSERT_NE(sprite, nullptr);
    sprite->setTag(7);
    // The texture's name is assigned at run time, so the expected text is built from the sprite's
    // own texture.
    EXPECT_EQ(sprite->describe(),
              "<Sprite | Tag = 7, TextureID = " + std::to_string(sprite->texture()->name()) + ">");
}

} // namespace
} // namespace vn::testing
