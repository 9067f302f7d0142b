// vn::Sprite: a node that shows a rectangle of a texture as one textured quad. The rectangle
// may be stored rotated by 90 degrees in a sprite sheet and may be flipped; an offset
// restores trimmed transparent borders; the quad's colour is the displayed colour and
// opacity (premultiplied by opacity for textures with premultiplied alpha). Standalone, a
// sprite queues one quad command per frame; as a child of a vn::SpriteBatchNode its quad
// lives in the batch node's atlas, is rewritten only when dirty and drawn by the batch.
// Holds its texture (retained; a null texture means the 2 x 2 white one). Made by create()
// (autoreleased). Main thread only.
//
//     Sprite* icon = Sprite::create("Icon.png");      // null when the file cannot be loaded
//     icon->setPosition(Point(450, 320));             // the centre: anchor (0.5, 0.5)
//     icon->setColor(ColorRGB::red);
//     icon->setOpacity(128);
//     Sprite* f = Sprite::createWithSpriteFrameName("hero.png");  // from the frame cache
//     f->setFlippedX(true);
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/QuadCommand.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

namespace vn {

class SpriteBatchNode;
class SpriteFrame;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    // The key under which the white stand-in texture for a missing one is cached.
    static constexpr const char* whiteTextureKey = "/vn_2x2_white_image";

    // No texture (the white one), zero rectangle.
    static Sprite* create();
    // Null when the file cannot be loaded.
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* create(Texture2D* texture);
    static Sprite* create(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the frame cache has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;

    // "<Sprite | Tag = %d, TextureID = %d>" (the atlas texture's name while batched).
    std::string describe() const override;

    // --- batching
    virtual SpriteBatchNode* batchNode() const { return batchNode_; }
    // With a batch node: the atlas becomes the batch node's. With null: standalone again,
    // the quad positions set from the rectangle and offset.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // --- texture and rectangle
    // The texture from the cache, shown in full. Nothing when the file cannot be loaded.
    virtual void setTextureFromFile(const std::string& file);
    // Rectangle in points; untrimmedSize becomes the content size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setTextureRect(const Rect& rect);
    virtual void setVertexRect(const Rect& rect) { rect_ = rect; }

    // --- frames
    virtual void setSpriteFrame(SpriteFrame* frame);
    // Nothing (one log line) when the frame cache has no such frame.
    virtual void setSpriteFrameByName(const std::string& name);
    virtual void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows now (in pixels).
    virtual SpriteFrame* spriteFrame() const;
    virtual SpriteFrame* displayFrame() const { return spriteFrame(); }
    // Shows frame frameIndex (from 0) of the animation cache's animation of that name.
    // Nothing (one log line) when the cache has no such animation or frame.
    virtual void setFrameFromAnimation(const std::string& animationName, int32_t frameIndex);

    // --- dirty tracking (the quad must be rewritten into the atlas)
    virtual bool isDirty() const { return hot(hotDirty); }
    virtual void setDirty(bool dirty) { setHot(hotDirty, dirty); }

    // --- initialisation; each answers false only when the node's init fails
    bool init() override;
    virtual bool initFromTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initFromTexture(Texture2D* texture, const Rect& rect);
    virtual bool initFromTexture(Texture2D* texture);
    // False for a null frame.
    virtual bool initFromFrame(SpriteFrame* frame);
    // False when the frame cache has no such frame.
    virtual bool initFromFrameName(const std::string& name);
    // False when the file cannot be loaded.
    virtual bool initFromFile(const std::string& file, const Rect& rect);
    virtual bool initFromFile(const std::string& file);

    // Texture coordinates of the quad from the rectangle (points), the rotation and flips.
    virtual void updateTextureCoords(const Rect& rect);
    // Premultiplied texture: (ONE, ONE_MINUS_SRC_ALPHA) and opacity modifies RGB; otherwise
    // (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) without.
    virtual void updateBlendFactors();
    // Marks this sprite and its ancestors inside the batch node for re-sorting.
    virtual void markReorderRecursively();
    virtual void setDirtyRecursively(bool dirty);

    // --- TextureProtocol
    Texture2D* texture() const override { return texture_.get(); }
    // Null means the white texture; a batched sprite keeps the batch node's texture.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blend) override { blend_ = blend; }
    const BlendFactors& blendFunc() const override { return blend_; }

    // --- flips: each re-runs setTextureRect with the current rectangle
    void setFlippedX(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped);
    bool isFlippedY() const { return flippedY_; }

    // --- colour
    void updateColor() override;
    void setOpacityModifiesRGB(bool modifies) override;
    bool opacityModifiesRGB() const override { return opacityModifiesRGB_; }

    // --- transform setters: what the node does, then the quad is marked dirty
    void setPosition(const Point& position) override;
    void setRotation(float degrees) override;
    void setRotationX(float degrees) override;
    void setRotationY(float degrees) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setScaleXY(float sx, float sy) override;
    void setScale(float s) override;
    void setVertexZ(float z) override;
    void setAnchor(const Point& anchor) override;
    void setAnchorIgnored(bool ignored) override;
    void setVisible(bool visible) override;

    // --- children: inside a batch node they are batched too (sprites only)
    void addChild(Node* child, int32_t localZ, int32_t tag) override;
    using Node::addChild; // the shorter forms end in the one above
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t localZ) override;
    void sortChildren() override;

    // One quad command with the sprite's quad (standalone sprites only).
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;
    // Batched: when dirty, the quad in batch-node space is written into the atlas; then the
    // children follow.
    void syncTransform() override;

    // --- state, for the batch node and for tests
    const Rect& textureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    const Point& offsetPosition() const { return offsetPosition_; }
    const Point& unflippedOffset() const { return unflippedOffset_; }
    // While batched, the positions live in the atlas only (the sync writes them there); the
    // sprite's own quad keeps the colours and texture coordinates.
    const TexturedQuad& quad() const { return quad_; }
    TextureAtlas* textureAtlas() const { return textureAtlas_; }
    void setTextureAtlas(TextureAtlas* atlas) { textureAtlas_ = atlas; }
    int32_t atlasIndex() const { return atlasIndex_; }
    void setAtlasIndex(int32_t index) { atlasIndex_ = index; }
    bool isRecursiveDirty() const { return hot(hotRecursiveDirty); }
    bool hasChildren() const { return hot(hotHasChildren); }
    bool shouldBeHidden() const { return shouldBeHidden_; }
    // Sprite space to batch-node space: what the last sync computed for a sprite with
    // children (theirs build on it); for a sprite without, the product of the ancestors'
    // inside the batch and the local transform, made now.
    Matrix4 transformToBatch();
    // Set by markReorderRecursively; cleared when the batch node re-sorts this sprite.
    bool isReorderChildDirty() const { return reorderChildDirty_; }

protected:
    // The quad's four positions from the rectangle size and offsetPosition (z 0).
    void setQuadPositionsFromRect();
    // What every transform setter runs after the node's part.
    void markTransformChangedForBatch();
    // Sorts the node's children by z-order and arrival, keeping ties in their order.
    static void sortChildrenStably(Node* node);

private:
    friend class SpriteBatchNode;

    // The flags that every transform setter and every sync reads, kept in the node's hot byte
    // so that moving a sprite touches no line of its own.
    enum HotFlag : uint8_t {
        hotDirty = 1,          // the quad must be worked out again at the next sync
        hotRecursiveDirty = 2, // ... and so must those of the sprites below it
        hotHasChildren = 4,
    };
    bool hot(HotFlag flag) const { return (hotFlags() & flag) != 0; }
    void setHot(HotFlag flag, bool on)
    {
        setHotFlags(static_cast<uint8_t>(on ? hotFlags() | flag : hotFlags() & ~flag));
    }

    // What a frame reads and writes of a sprite comes first and together (flags, atlas slot,
    // rectangle on one line, then the quad), after the node's lines; the rest follows.
    alignas(64) TextureAtlas* textureAtlas_ = nullptr; // weak: the batch node's
    int32_t atlasIndex_ = -1;
    bool shouldBeHidden_ = false;
    SpriteBatchNode* batchNode_ = nullptr; // weak
    Point offsetPosition_;
    Rect rect_;
    bool rectRotated_ = false;
    bool reorderChildDirty_ = false;
    bool opacityModifiesRGB_ = true;
    // Batched: the texture coordinates changed since the atlas last took the whole quad. Until
    // then the sync writes only the positions into the atlas, and colours go there directly.
    bool atlasQuadStale_ = false;
    TexturedQuad quad_{};
    BlendFactors blend_ = BlendFactors::alphaPremultiplied;
    RefPtr<Texture2D> texture_;
    QuadCommand command_;
    Matrix4 transformToBatch_; // kept by the sync only while the sprite has children
    Point unflippedOffset_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

} // namespace vn
