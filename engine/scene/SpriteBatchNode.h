// vn::SpriteBatchNode: draws all its sprites (children, and their sprite children) with one
// quad command of one texture. The sprites keep their quads in the batch node's
// vn::TextureAtlas, in the order of `descendants` (entry i has atlas index i); a sprite's
// quad is recomputed only when the sprite is dirty. The atlas grows by a third when full.
// Only sprites on the batch node's texture are meant as children. Owns its atlas; its
// children as any node does. Made by create() (autoreleased). Main thread only.
//
//     SpriteBatchNode* batch = SpriteBatchNode::create("Event.png", 100);
//     Sprite* s = Sprite::create(batch->texture());
//     batch->addChild(s);            // batched: drawn by the batch node, not by itself
//     layer->addChild(batch, 1, 1337);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/QuadCommand.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureAtlas.h"
#include "engine/scene/TextureProtocol.h"

namespace vn {

class Sprite;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int32_t defaultCapacity = 29;

    // A capacity of 0 (or less) means defaultCapacity. Null when the texture cannot be
    // loaded or the atlas cannot be made.
    static SpriteBatchNode* create(const std::string& file, int32_t capacity = defaultCapacity);
    static SpriteBatchNode* create(Texture2D* texture, int32_t capacity = defaultCapacity);
    // An empty texture and the default capacity.
    static SpriteBatchNode* create();

    SpriteBatchNode();
    ~SpriteBatchNode() override;

    bool init() override;
    [[nodiscard]] bool initFromTexture(Texture2D* texture, int32_t capacity);
    [[nodiscard]] bool initFromFile(const std::string& file, int32_t capacity);

    // "<SpriteBatchNode | tag = %d>"
    std::string describe() const override;

    // The node's addChild, then the child (a sprite) and its children join the atlas.
    // Children that are not sprites are refused with a log line.
    void addChild(Node* child, int32_t localZ, int32_t tag) override;
    using Node::addChild; // the shorter forms end in the one above
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t localZ) override;
    // When a reorder is pending: sorts the children and theirs, then renumbers the atlas.
    void sortChildren() override;

    // The children are not visited: they appear only through the atlas.
    void visit(Renderer* renderer, bool parentTransformUpdated) override;
    // Brings dirty quads up to date, then one quad command with every quad of the atlas.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;

    // --- TextureProtocol: the atlas texture
    Texture2D* texture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blend) override { blend_ = blend; }
    const BlendFactors& blendFunc() const override { return blend_; }

    TextureAtlas* textureAtlas() const { return textureAtlas_.get(); }
    // Retains the new atlas before releasing the old one.
    void setTextureAtlas(TextureAtlas* atlas);
    // Every batched sprite in atlas order.
    const std::vector<Sprite*>& descendants() const { return descendants_; }

    // Batches the sprite and its children at the end of the atlas (growing it when full).
    void appendSprite(Sprite* sprite);
    // Takes the sprite and its children out of the atlas; the later ones move down.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Gives the sprite (and its children, recursively) the next atlas indices from *index.
    void updateAtlasIndex(Sprite* sprite, int32_t* index);
    // Exchanges two atlas slots: quads, descendants entries and the sprites' indices.
    void swapSlots(int32_t first, int32_t second);
    // Capacity (capacity + 1) x 4 / 3; false when the atlas cannot grow.
    bool increaseAtlasCapacity();

    // A descendant's children changed order: renumber at the next sort.
    void markReorderPending() { reorderChildDirty_ = true; }
    bool isReorderPending() const { return reorderChildDirty_; }

private:
    RefPtr<TextureAtlas> textureAtlas_;
    BlendFactors blend_ = BlendFactors::alphaPremultiplied;
    QuadCommand command_;
    std::vector<Sprite*> descendants_; // not retained: the tree holds them
    bool reorderChildDirty_ = false;
};

} // namespace vn
