// Sections: creation, children, the atlas (append, remove, renumber), drawing, texture.
#include "engine/scene/SpriteBatchNode.h"

#include <algorithm>

#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/VertexTransform.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TextureAtlas.h"

namespace vn {

namespace {

// Gives the sprite the slot *index and moves the counter on. Whichever sprite held that slot goes
// to the slot this one leaves, so no entry is lost. With A, B, C in slots 0 to 2 and a wanted
// order C, A, B: C swaps with A (C, B, A), A swaps with B (C, A, B), and B already sits in slot 2,
// so nothing moves.
void takeIndex(Sprite* sprite, int32_t* index, SpriteBatchNode* batch)
{
    const int32_t old = sprite->atlasIndex();
    sprite->setAtlasIndex(*index);
    sprite->setArrivalOrder(0);
    // The old index was read before setAtlasIndex replaced it, because it names the slot whose
    // quad has to move. An old index of -1 is out of range, and swapSlots ignores it.
    if (old != *index)
        batch->swapSlots(old, *index);
    ++*index;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, int32_t capacity)
{
    return createAutoreleased<SpriteBatchNode>(
        [&](SpriteBatchNode* b) { return b->initFromFile(file, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(Texture2D* texture, int32_t capacity)
{
    return createAutoreleased<SpriteBatchNode>(
        [&](SpriteBatchNode* b) { return b->initFromTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create()
{
    return createAutoreleased<SpriteBatchNode>([](SpriteBatchNode* b) { return b->init(); });
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites kept alive elsewhere must not point at this node or its atlas.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
}

bool SpriteBatchNode::init()
{
    Texture2D* empty = Texture2D::create();
    return initFromTexture(empty, defaultCapacity);
}

bool SpriteBatchNode::initFromFile(const std::string& file, int32_t capacity)
{
    TextureCache* cache = Director::instance()->textureCache();
    // A missing cache and a failed load both end as a null texture, so the one check below covers
    // them.
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    if (!texture) {
        engineLog("SpriteBatchNode: no texture from \"%s\"", file.c_str());
        return false;
    }
    return initFromTexture(texture, capacity);
}

bool SpriteBatchNode::initFromTexture(Texture2D* texture, int32_t capacity)
{
    if (!texture) {
        engineLog("SpriteBatchNode: a batch node needs a texture");
        return false;
    }
    // Must come before the reserve calls: a negative capacity cast to std::size_t would ask for an
    // enormous vector.
    if (capacity <= 0)
        capacity = defaultCapacity;
    blend_ = BlendFactors::alphaPremultiplied;
    TextureAtlas* atlas = TextureAtlas::create(texture, capacity);
    if (!atlas)
        return false;
    setTextureAtlas(atlas);
    if (!texture->hasPremultipliedAlpha())
        blend_ = BlendFactors::alphaNonPremultiplied;
    // Both lists get room for as many entries as the atlas has slots, so filling it to its first
    // capacity does not reallocate them.
    children().reserve(static_cast<std::size_t>(capacity));
    descendants_.reserve(static_cast<std::size_t>(capacity));
    // The program applies no model-view-projection matrix because draw() writes vertices that are
    // already transformed by the projected matrix. A program that applied the matrix itself would
    // transform them twice.
    setShaderProgram(ShaderCache::programIfGLReady(GLProgram::shaderPositionTextureColorNoMVP));
    return true;
}

std::string SpriteBatchNode::describe() const
{
    return formatString("<SpriteBatchNode | tag = %d>", tag());
}

// ---------------------------------------------------------------------------------------
// Children

void SpriteBatchNode::addChild(Node* child, int32_t localZ, int32_t tag)
{
    // The cast also yields null for a null child, which is therefore refused by the same branch.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        engineLog("SpriteBatchNode: only sprites can be children (tag %d)", this->tag());
        return;
    }
    // A different texture is only logged. The sprite still joins, and its quad is drawn with the
    // atlas texture, since one command carries one texture name.
    if (sprite->texture() && texture() && sprite->texture() != texture())
        engineLog("SpriteBatchNode: a sprite of another texture is drawn with the batch node's (tag %d)",
                  tag);
    // The tree takes the child first, because descendants_ holds plain pointers and relies on the
    // tree to keep the sprites alive.
    Node::addChild(child, localZ, tag);
    appendSprite(sprite);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // Only direct children pass. A deeper descendant or a node from elsewhere is left alone, in
    // the atlas as well as in the tree.
    const std::vector<Node*>& list = children();
    if (std::find(list.begin(), list.end(), child) == list.end())
        return;
    // The atlas lets go of the sprite before the tree does: Node::removeChild may drop the last
    // reference, and the pointer in descendants_ would then dangle.
    if (auto* sprite = dynamic_cast<Sprite*>(child))
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Runs before the base call for the same reason: afterwards the sprites in descendants_ may no
    // longer exist. The list is cleared without being read again.
    for (Sprite* sprite : descendants_)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    descendants_.clear();
    if (textureAtlas_)
        textureAtlas_->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int32_t localZ)
{
    // An unchanged z returns early and so costs no sort. Otherwise the atlas keeps its old order
    // until the next sortChildren(), which visit() calls before drawing.
    if (!child || localZ == child->localZ())
        return;
    Node::reorderChild(child, localZ);
    reorderChildDirty_ = true;
}

void SpriteBatchNode::sortChildren()
{
    if (!reorderChildDirty_)
        return;
    // Every level is sorted before any slot is handed out, since updateAtlasIndex reads the child
    // lists in their present order and expects ascending z.
    Sprite::sortChildrenStably(this);
    const std::vector<Node*>& list = children();
    for (Node* child : list)
        child->sortChildren();
    // One counter runs through all the subtrees, so each child's subtree takes a contiguous run of
    // slots after the previous child's. The static_cast relies on addChild letting in sprites
    // only.
    int32_t index = 0;
    for (Node* child : list)
        updateAtlasIndex(static_cast<Sprite*>(child), &index);
    reorderChildDirty_ = false;
}

// ---------------------------------------------------------------------------------------
// The atlas

bool SpriteBatchNode::increaseAtlasCapacity()
{
    // Multiplies before dividing, in integers: 29 becomes 30 * 4 / 3 = 40, and 40 becomes 41 * 4 /
    // 3 = 54. The + 1 makes small atlases grow too: 1 becomes 2, while 1 * 4 / 3 would stay 1.
    const int32_t quantity = (textureAtlas_->capacity() + 1) * 4 / 3;
    if (!textureAtlas_->resizeCapacity(quantity)) {
        engineLog("SpriteBatchNode: the atlas cannot grow to %d quads", quantity);
        return false;
    }
    return true;
}

// Adds the sprite at the end and then its sprite children, parent first, whatever their z. The
// pending flag set here lets the next sort move them into drawing order.
void SpriteBatchNode::appendSprite(Sprite* sprite)
{
    if (!sprite || !textureAtlas_)
        return;
    reorderChildDirty_ = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // Room is made before the insertion, and only when every slot is taken.
    if (textureAtlas_->totalQuads() == textureAtlas_->capacity() && !increaseAtlasCapacity()) {
        // The atlas lost its quads: nothing batched can be drawn until it is rebuilt.
        for (Sprite* batched : descendants_)
            batched->setAtlasIndex(-1);
        descendants_.clear();
        sprite->setAtlasIndex(-1);
        return;
    }
    // The entry and the quad must go in at the same position, because entry i of descendants_ and
    // quad i of the atlas belong to the same sprite.
    descendants_.push_back(sprite);
    const auto index = static_cast<int32_t>(descendants_.size() - 1);
    sprite->setAtlasIndex(index);
    textureAtlas_->insertQuad(sprite->quad(), index);
    // The slot has just received the sprite's current quad, so the two agree at this point.
    sprite->atlasQuadStale_ = false;
    // Children it was given before it joined are in the order they came: the next sort must
    // put them into z-order before it renumbers the atlas.
    if (!sprite->children().empty())
        sprite->reorderChildDirty_ = true;
    for (Node* child : sprite->children()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            appendSprite(childSprite);
    }
}

// Removes the sprite, then its sprite children one by one. The remaining sprites keep their
// relative order, so no new sort is requested.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (!sprite)
        return;
    int32_t index = sprite->atlasIndex();
    // The stored index is used only if that entry really is this sprite. Otherwise a linear search
    // decides, and -1 means the sprite holds no slot here.
    if (index < 0 || static_cast<std::size_t>(index) >= descendants_.size() ||
        descendants_[index] != sprite) {
        auto it = std::find(descendants_.begin(), descendants_.end(), sprite);
        index = it == descendants_.end() ? -1 : static_cast<int32_t>(it - descendants_.begin());
    }
    if (index >= 0) {
        if (index < textureAtlas_->totalQuads())
            textureAtlas_->removeQuadAtIndex(index);
        descendants_.erase(descendants_.begin() + index);
        // Closes the gap in the numbering: with A, B, C, D in slots 0 to 3, removing B takes C
        // from 2 to 1 and D from 3 to 2. Children removed by the recursion below have had their
        // indices lowered in the same way, so the check above still finds them.
        for (std::size_t i = static_cast<std::size_t>(index); i < descendants_.size(); ++i)
            descendants_[i]->setAtlasIndex(descendants_[i]->atlasIndex() - 1);
    }
    // A sprite that meanwhile belongs to another batch node keeps that link.
    if (sprite->batchNode() == this)
        sprite->setBatchNode(nullptr);
    for (Node* child : sprite->children()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::swapSlots(int32_t first, int32_t second)
{
    const auto count = static_cast<int32_t>(descendants_.size());
    // Slots outside the list are ignored, which also covers sprites whose index is -1.
    if (first < 0 || second < 0 || first >= count || second >= count || first == second)
        return;
    textureAtlas_->swapQuads(first, second);
    std::swap(descendants_[first], descendants_[second]);
    // Indices are written after the entries have changed places, so each sprite is told the slot
    // it now occupies.
    descendants_[first]->setAtlasIndex(first);
    descendants_[second]->setAtlasIndex(second);
}

// Numbers a subtree in drawing order and leaves *index one past its last slot. The child list must
// already be sorted by z. With *index = 5 and childless children of z -1, 0 and 2, the child at -1
// gets 5, the sprite 6, and the others 7 and 8; *index ends at 9.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, int32_t* index)
{
    const std::vector<Node*>& list = sprite->children();
    if (list.empty()) {
        takeIndex(sprite, index, this);
        return;
    }
    // The sprite sits after its children of negative z and before the others.
    bool placed = false;
    for (Node* child : list) {
        if (!placed && child->localZ() >= 0) {
            takeIndex(sprite, index, this);
            placed = true;
        }
        // A child that is no sprite (given before the sprite joined) holds no quad.
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            updateAtlasIndex(childSprite, index);
    }
    // Reached with the sprite still unplaced when all its children have negative z: it then takes
    // the last slot of its subtree.
    if (!placed)
        takeIndex(sprite, index, this);
}

// ---------------------------------------------------------------------------------------
// Drawing

void SpriteBatchNode::visit(Renderer* renderer, bool parentTransformUpdated)
{
    // Returns before the push, so the matrix stack stays balanced. A pending sort waits until the
    // node is visible again.
    if (!isVisible())
        return;
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    modelView.push();
    // Sorting comes before draw(), which copies quads slot by slot and would otherwise submit the
    // old order.
    sortChildren();
    applyTransform();
    draw(renderer, modelViewTransform(), parentTransformUpdated);
    modelView.pop();
    setArrivalOrder(0);
}

void SpriteBatchNode::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    (void)transformUpdated;
    if (!textureAtlas_ || textureAtlas_->totalQuads() == 0)
        return;
    const std::vector<Node*>& list = children();
    // Without a renderer the children's transforms are still brought up to date, but no command is
    // made.
    if (!renderer) {
        for (Node* child : list)
            child->syncTransform();
        return;
    }
    const Texture2D* atlasTexture = textureAtlas_->texture();
    const int32_t total = textureAtlas_->totalQuads();
    Matrix4 projected;
    // The command is reserved for the quad count before the syncs, and its vertices are filled in
    // afterwards through out, using the matrix returned in projected.
    TexturedQuad* out = renderer->reserveQuadCommand(&command_, 0, static_cast<int32_t>(vertexZ()),
                                                     atlasTexture ? atlasTexture->name() : 0, shaderProgram(),
                                                     blend_, total, transform, &projected);
    const TexturedQuad* quads = textureAtlas_->quads();
    // Children only, each in its own slot: each quad is moved right after its sync, while it
    // is still at hand, instead of in a second walk over the whole atlas.
    bool movedEach = descendants_.size() == list.size() && static_cast<std::size_t>(total) == list.size();
    const VertexTransform::QuadMover move(projected);
    for (std::size_t k = 0; k < list.size(); ++k) {
        // The lines of a sync a few children ahead, so that their fetches overlap this one.
        constexpr std::size_t prefetchDistance = 4;
        prefetchChild(k + prefetchDistance);
        // Reading list[k + prefetchDistance] needs the bound even though the sprite's member is
        // only prefetched. With 10 children the last such prefetch happens at k = 5.
        if (k + prefetchDistance < list.size())
            __builtin_prefetch(&static_cast<const Sprite*>(list[k + prefetchDistance])->textureAtlas_);
        Node* child = list[k];
        // Runs for every child, even once movedEach is false, because the whole-atlas pass below
        // needs all quads up to date.
        child->syncTransform();
        if (!movedEach)
            continue;
        // A sync of a sprite of some derived kind might change the atlas: then it is moved
        // as a whole below.
        movedEach = textureAtlas_->quads() == quads && textureAtlas_->totalQuads() == total;
        const int32_t index = static_cast<Sprite*>(child)->atlasIndex();
        movedEach = movedEach && index >= 0 && index < total;
        if (movedEach)
            move(quads[index], out[index]);
    }
    // Starts again from slot 0 and overwrites whatever the loop already moved. The count is capped
    // at total, the number of quads reserved, in case the atlas grew during the syncs.
    if (!movedEach)
        VertexTransform::transformQuads(projected, textureAtlas_->quads(), out,
                                        std::min(total, textureAtlas_->totalQuads()));
}

// ---------------------------------------------------------------------------------------
// Texture

Texture2D* SpriteBatchNode::texture() const
{
    return textureAtlas_ ? textureAtlas_->texture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!textureAtlas_)
        return;
    // A null texture is passed on to the atlas and leaves the blend factors alone. One without
    // premultiplied alpha replaces them, including any given through setBlendFunc.
    textureAtlas_->setTexture(texture);
    if (texture && !texture->hasPremultipliedAlpha())
        blend_ = BlendFactors::alphaNonPremultiplied;
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    if (textureAtlas_ == atlas)
        return;
    textureAtlas_ = atlas;
    // Batched sprites hold an atlas pointer of their own, which must follow the change or they
    // would go on using the previous atlas.
    for (Sprite* sprite : descendants_)
        sprite->setTextureAtlas(atlas);
}

} // namespace vn
