// Sections: creation and initialisation, texture and rectangle, frames, colour, transform
// setters, children, batching and drawing.
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <utility>

#include "engine/render/GLProgram.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureAtlas.h"

namespace vn {

namespace {

TextureCache* textureCache()
{
    return Director::instance()->textureCache();
}

// The 2 x 2 white texture that stands in for a missing one, made and cached on first use.
Texture2D* whiteTexture()
{
    TextureCache* cache = textureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* cached = cache->textureForKey(Sprite::whiteTextureKey))
        return cached;
    static const uint8_t white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255};
    RefPtr<Image> image(Image::create());
    if (!image || !image->loadRaw(white, sizeof white, 2, 2, 8, false))
        return nullptr;
    return cache->addImageFromImage(image.get(), Sprite::whiteTextureKey);
}

float scaleFactor()
{
    return Director::instance()->contentScaleFactor();
}

// Scales origin and size alike, because texture coordinates are divided by the texture's pixel
// size. With a scale factor of 2, (10, 5, 20, 30) in points becomes (20, 10, 40, 60) in pixels.
Rect rectInPixels(const Rect& r)
{
    const float s = scaleFactor();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation and initialisation

Sprite* Sprite::create()
{
    return createAutoreleased<Sprite>([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromFile(file, rect); });
}

// A null texture is accepted here: the sprite gets the white texture with a zero rectangle, so its
// quad has no area until a rectangle is set.
Sprite* Sprite::create(Texture2D* texture)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromTexture(texture); });
}

Sprite* Sprite::create(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createAutoreleased<Sprite>([&](Sprite* s) { return s->initFromFrameName(name); });
}

Sprite::Sprite()
{
    // Marks the end just past command_, so the order of the members in the class matters: those
    // declared after it, such as transformToBatch_ and the flips, lie outside the range.
    setDrawnBytesEnd(&command_ + 1);
}

Sprite::~Sprite() = default;

std::string Sprite::describe() const
{
    // While batched, texture_ is not what is drawn, so the name comes from the atlas.
    const Texture2D* shown = batchNode_ && textureAtlas_ ? textureAtlas_->texture() : texture_.get();
    return formatString("<Sprite | Tag = %d, TextureID = %d>", tag(),
                        shown ? static_cast<int>(shown->name()) : 0);
}

bool Sprite::init()
{
    return initFromTexture(nullptr, Rect::zero, false);
}

// All the other initialisers end here. The order matters: the batch node goes first because
// setTexture does nothing on a batched sprite, and the texture comes before the rectangle because
// the texture coordinates are fractions of the texture's size.
bool Sprite::initFromTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    if (!Node::init())
        return false;
    batchNode_ = nullptr;
    setHot(hotRecursiveDirty, false);
    setHot(hotDirty, false);
    opacityModifiesRGB_ = true;
    blend_ = BlendFactors::alphaPremultiplied;
    flippedX_ = false;
    flippedY_ = false;
    setAnchor(Point(0.5f, 0.5f));
    offsetPosition_ = Point::zero;
    setHot(hotHasChildren, false);
    quad_ = TexturedQuad{};
    quad_.tl.colors = quad_.bl.colors = quad_.tr.colors = quad_.br.colors = ColorRGBA::white;
    setShaderProgram(ShaderCache::programIfGLReady(GLProgram::shaderPositionTextureColorNoMVP));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    // Raised last, since setBatchNode(nullptr) has just cleared both flags. A sprite that later
    // joins a batch then has its quad worked out at its first sync.
    setHot(hotRecursiveDirty, true);
    setHot(hotDirty, true);
    return true;
}

bool Sprite::initFromTexture(Texture2D* texture, const Rect& rect)
{
    return initFromTexture(texture, rect, false);
}

bool Sprite::initFromTexture(Texture2D* texture)
{
    const Rect rect = texture ? Rect(Point::zero, texture->contentSize()) : Rect::zero;
    return initFromTexture(texture, rect, false);
}

bool Sprite::initFromFrame(SpriteFrame* frame)
{
    if (!frame) {
        engineLog("Sprite: initFromFrame needs a frame");
        return false;
    }
    // The first pass sets up the node with a plain, unrotated rectangle; setSpriteFrame then lays
    // the frame's rotation, trim offset and untrimmed size over it. It has to come second, because
    // initFromTexture would reset the rotation and content size.
    const bool made = initFromTexture(frame->texture(), frame->rect());
    setSpriteFrame(frame);
    return made;
}

bool Sprite::initFromFrameName(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::instance()->frameByName(name);
    if (!frame) {
        engineLog("Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initFromFrame(frame);
}

bool Sprite::initFromFile(const std::string& file, const Rect& rect)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    if (!texture) {
        engineLog("Sprite: no texture from \"%s\"", file.c_str());
        return false;
    }
    return initFromTexture(texture, rect, false);
}

bool Sprite::initFromFile(const std::string& file)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    if (!texture) {
        engineLog("Sprite: no texture from \"%s\"", file.c_str());
        return false;
    }
    return initFromTexture(texture, Rect(Point::zero, texture->contentSize()), false);
}

// ---------------------------------------------------------------------------------------
// Texture and rectangle

void Sprite::setTexture(Texture2D* texture)
{
    // A batch draws all its quads from one atlas texture, so a batched sprite cannot switch on its
    // own. Only a request for a different texture is logged; null or the atlas's own texture
    // passes silently.
    if (batchNode_) {
        if (texture && textureAtlas_ && texture != textureAtlas_->texture())
            engineLog("Sprite: a batched sprite keeps the batch node's texture (tag %d)", tag());
        return;
    }
    if (!texture)
        texture = whiteTexture();
    // Compared after the white texture has been put in for null, so setting null twice does no
    // work the second time.
    if (texture_ == texture)
        return;
    texture_ = texture;
    updateBlendFactors();
}

// Runs on each actual change of texture and so replaces a blend set earlier through setBlendFunc;
// a custom blend has to be set after the texture. No texture at all counts as not premultiplied.
void Sprite::updateBlendFactors()
{
    if (texture_ && texture_->hasPremultipliedAlpha()) {
        blend_ = BlendFactors::alphaPremultiplied;
        setOpacityModifiesRGB(true);
    } else {
        blend_ = BlendFactors::alphaNonPremultiplied;
        setOpacityModifiesRGB(false);
    }
}

void Sprite::setTextureFromFile(const std::string& file)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    // On failure the sprite keeps its present texture and rectangle.
    if (!texture) {
        engineLog("Sprite: no texture from \"%s\"", file.c_str());
        return;
    }
    setTexture(texture);
    setTextureRect(Rect(Point::zero, texture->contentSize()));
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// The common end of rectangle, frame and flip changes. Rotation is stored first because
// updateTextureCoords reads it, and the content size and rect_ must be in place before the offset
// below is derived from them.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    updateTextureCoords(rect);

    // The frame's offset is measured from the centre of the untrimmed image, so a flip just
    // negates it. The stored unflippedOffset_ is left alone, which lets a second flip restore the
    // first state.
    Point relative = unflippedOffset_;
    if (flippedX_)
        relative.x = -relative.x;
    if (flippedY_)
        relative.y = -relative.y;
    const Size& size = contentSize();
    // Turns the centre-based offset into the quad's lower left corner. For an untrimmed size of
    // 100 x 80, a rectangle of 60 x 40 and an offset of (5, -10), it is (5 + 20, -10 + 20) = (25,
    // 10). Flipped in x it is (-5 + 20, 10) = (15, 10), so the margins of 25 and 15 change sides.
    offsetPosition_ = Point(relative.x + (size.width - rect_.size.width) / 2.0f,
                            relative.y + (size.height - rect_.size.height) / 2.0f);

    // A batched sprite's positions depend on its transform, so they wait for the next sync; the
    // stale mark makes that sync send the new texture coordinates too. A standalone quad stays in
    // the sprite's own space and can be filled in now.
    if (batchNode_) {
        setDirty(true);
        atlasQuadStale_ = true;
    } else {
        setQuadPositionsFromRect();
    }
}

// Here y grows upwards, so the top corners take y2. The transform is not applied: draw hands it to
// the renderer beside the quad.
void Sprite::setQuadPositionsFromRect()
{
    const float x1 = offsetPosition_.x;
    const float y1 = offsetPosition_.y;
    const float x2 = x1 + rect_.size.width;
    const float y2 = y1 + rect_.size.height;
    quad_.tl.vertices = Vec3{x1, y2, 0.0f};
    quad_.bl.vertices = Vec3{x1, y1, 0.0f};
    quad_.tr.vertices = Vec3{x2, y2, 0.0f};
    quad_.br.vertices = Vec3{x2, y1, 0.0f};
}

void Sprite::updateTextureCoords(const Rect& rect)
{
    const Texture2D* texture = batchNode_ && textureAtlas_ ? textureAtlas_->texture() : texture_.get();
    // Without a usable size there is nothing to divide by, and the quad keeps its former
    // coordinates.
    if (!texture || texture->pixelsWide() <= 0 || texture->pixelsHigh() <= 0)
        return;
    const Rect r = rectInPixels(rect);
    const float w = static_cast<float>(texture->pixelsWide());
    const float h = static_cast<float>(texture->pixelsHigh());

    if (rectRotated_) {
        // Stored turned a quarter clockwise: the image's left edge runs along the top.
        float left = r.origin.x / w;
        // The stored image lies on its side, so its height runs along the texture's x and its
        // width along y. For the rectangle (10, 20, 30, 40) in a 100 x 100 texture at scale 1,
        // left is 0.1, right (10 + 40) / 100 = 0.5, top 0.2 and bottom (20 + 30) / 100 = 0.5.
        float right = (r.origin.x + r.size.height) / w;
        float top = r.origin.y / h;
        float bottom = (r.origin.y + r.size.width) / h;
        // Moving across the shown image means moving down the texture, so a horizontal flip swaps
        // top and bottom here, and a vertical one left and right.
        if (flippedX_)
            std::swap(top, bottom);
        if (flippedY_)
            std::swap(left, right);
        quad_.tl.texCoords = Tex2F{right, top};
        quad_.bl.texCoords = Tex2F{left, top};
        quad_.tr.texCoords = Tex2F{right, bottom};
        quad_.br.texCoords = Tex2F{left, bottom};
    } else {
        float left = r.origin.x / w;
        float right = (r.origin.x + r.size.width) / w;
        float top = r.origin.y / h;
        float bottom = (r.origin.y + r.size.height) / h;
        if (flippedX_)
            std::swap(left, right);
        if (flippedY_)
            std::swap(top, bottom);
        quad_.tl.texCoords = Tex2F{left, top};
        quad_.bl.texCoords = Tex2F{left, bottom};
        quad_.tr.texCoords = Tex2F{right, top};
        quad_.br.texCoords = Tex2F{right, bottom};
    }
    // The sync normally rewrites positions only; this makes it send the whole quad.
    if (batchNode_)
        atlasQuadStale_ = true;
}

void Sprite::setFlippedX(bool flipped)
{
    if (flipped == flippedX_)
        return;
    flippedX_ = flipped;
    // Passes the present rectangle, rotation and content size back in, so only the mirrored offset
    // and texture coordinates come out different.
    setTextureRect(rect_, rectRotated_, contentSize());
}

void Sprite::setFlippedY(bool flipped)
{
    if (flipped == flippedY_)
        return;
    flippedY_ = flipped;
    setTextureRect(rect_, rectRotated_, contentSize());
}

// ---------------------------------------------------------------------------------------
// Frames

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        engineLog("Sprite: setSpriteFrame with no frame (tag %d)", tag());
        return;
    }
    // Stored before setTextureRect, which derives the quad's position from it.
    unflippedOffset_ = frame->offset();
    Texture2D* texture = frame->texture();
    if (texture_ != texture)
        setTexture(texture);
    rectRotated_ = frame->isRotated();
    setTextureRect(frame->rect(), frame->isRotated(), frame->untrimmedSize());
}

void Sprite::setSpriteFrameByName(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::instance()->frameByName(name);
    if (!frame) {
        engineLog("Sprite: no sprite frame named \"%s\"", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setFrameFromAnimation(const std::string& animationName, int32_t frameIndex)
{
    SpriteFrame* frame =
        frameIndex < 0
            ? nullptr
            : AnimationCache::instance()->frame(animationName, static_cast<std::size_t>(frameIndex));
    if (!frame) {
        engineLog("Sprite: no frame %d in the animation \"%s\"", frameIndex, animationName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    const Texture2D* theirs = frame->texture();
    // Textures are compared by GL name, with 0 for none, so two texture objects with the same name
    // count as equal.
    const GLuint ourName = texture_ ? texture_->name() : 0;
    const GLuint theirName = theirs ? theirs->name() : 0;
    return frame->rect() == rect_ && ourName == theirName && frame->offset() == unflippedOffset_;
}

SpriteFrame* Sprite::spriteFrame() const
{
    // The sprite works in points and the frame is made from pixels, so rectangle, offset and size
    // are all scaled. The content size serves as the untrimmed size, because setTextureRect stored
    // it as such.
    const float s = scaleFactor();
    const Size& size = contentSize();
    return SpriteFrame::create(texture_.get(), rectInPixels(rect_), rectRotated_, unflippedOffset_ * s,
                               Size(size.width * s, size.height * s));
}

// ---------------------------------------------------------------------------------------
// Colour

void Sprite::updateColor()
{
    const uint8_t opacity = displayedOpacity();
    ColorRGBA color(displayedColor(), opacity);
    // Premultiplied textures need the tint scaled by opacity as well, or a fading sprite would
    // keep adding its full colour. At opacity 128 the factor is about 0.502, so (200, 100, 50)
    // becomes (100, 50, 25), fractions dropped.
    if (opacityModifiesRGB_) {
        const float factor = opacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    // The sprite's own quad takes the colour even while batched, because a later write of the
    // whole quad into the atlas copies it from here.
    quad_.tl.colors = quad_.bl.colors = quad_.tr.colors = quad_.br.colors = color;
    if (batchNode_) {
        // The atlas quad has this sprite's positions and texture coordinates already.
        if (TexturedQuad* inAtlas =
                atlasIndex_ != -1 && textureAtlas_ ? textureAtlas_->quadInUse(atlasIndex_) : nullptr) {
            inAtlas->tl.colors = inAtlas->bl.colors = inAtlas->tr.colors = inAtlas->br.colors = color;
        } else {
            // There is no quad in the atlas to colour yet, so the next sync has to write all of
            // it.
            setHot(hotDirty, true);
            atlasQuadStale_ = true;
        }
    }
}

void Sprite::setOpacityModifiesRGB(bool modifies)
{
    if (modifies == opacityModifiesRGB_)
        return;
    opacityModifiesRGB_ = modifies;
    // The stored RGB was computed under the old rule and must be worked out again.
    updateColor();
}

// ---------------------------------------------------------------------------------------
// Transform setters

void Sprite::markTransformChangedForBatch()
{
    // The recursive flag stays up until the next sync, so moving, turning and scaling a sprite in
    // one frame walks its children once, not three times.
    if (hot(hotRecursiveDirty))
        return;
    setHot(hotRecursiveDirty, true);
    setHot(hotDirty, true);
    // The children's quads are built on this sprite's transform, so they are out of date as soon
    // as it moves.
    if (hot(hotHasChildren))
        setDirtyRecursively(true);
}

void Sprite::setDirtyRecursively(bool dirty)
{
    setHot(hotRecursiveDirty, dirty);
    setHot(hotDirty, dirty);
    if (!hot(hotHasChildren))
        return;
    for (Node* child : children()) {
        // Children that are not sprites have no quad to mark, and the walk does not go below them.
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::setPosition(const Point& position)
{
    Node::setPosition(position);
    markTransformChangedForBatch();
}

void Sprite::setRotation(float degrees)
{
    Node::setRotation(degrees);
    markTransformChangedForBatch();
}

void Sprite::setRotationX(float degrees)
{
    Node::setRotationX(degrees);
    markTransformChangedForBatch();
}

void Sprite::setRotationY(float degrees)
{
    Node::setRotationY(degrees);
    markTransformChangedForBatch();
}

void Sprite::setSkewX(float degrees)
{
    Node::setSkewX(degrees);
    markTransformChangedForBatch();
}

void Sprite::setSkewY(float degrees)
{
    Node::setSkewY(degrees);
    markTransformChangedForBatch();
}

void Sprite::setScaleX(float s)
{
    Node::setScaleX(s);
    markTransformChangedForBatch();
}

void Sprite::setScaleY(float s)
{
    Node::setScaleY(s);
    markTransformChangedForBatch();
}

void Sprite::setScaleXY(float sx, float sy)
{
    Node::setScaleXY(sx, sy);
    markTransformChangedForBatch();
}

void Sprite::setScale(float s)
{
    Node::setScale(s);
    markTransformChangedForBatch();
}

void Sprite::setVertexZ(float z)
{
    // While batched, z is written into the quad's vertices, so a change of depth needs a sync like
    // any move.
    Node::setVertexZ(z);
    markTransformChangedForBatch();
}

void Sprite::setAnchor(const Point& anchor)
{
    Node::setAnchor(anchor);
    markTransformChangedForBatch();
}

void Sprite::setAnchorIgnored(bool ignored)
{
    Node::setAnchorIgnored(ignored);
    markTransformChangedForBatch();
}

void Sprite::setVisible(bool visible)
{
    // Counts as a transform change because a hidden batched sprite keeps its atlas slot and is
    // hidden by collapsing its corners. Marking the children too lets them pick up the parent's
    // hidden state.
    Node::setVisible(visible);
    markTransformChangedForBatch();
}

// ---------------------------------------------------------------------------------------
// Children

void Sprite::addChild(Node* child, int32_t localZ, int32_t tag)
{
    if (child && batchNode_) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        // Refused before the node's addChild runs, so the child is not attached at all. Outside a
        // batch any node may be a child.
        if (!sprite) {
            engineLog("Sprite: a batched sprite takes only sprites as children (tag %d)", this->tag());
            return;
        }
        batchNode_->appendSprite(sprite);
        if (!reorderChildDirty_)
            markReorderRecursively();
    }
    Node::addChild(child, localZ, tag);
    if (child && !hot(hotHasChildren)) {
        setHot(hotHasChildren, true);
        // The children's sync builds on this sprite's transform to the batch, which the
        // sync keeps only for sprites with children: the next one must make it.
        if (batchNode_)
            setHot(hotDirty, true);
    }
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    const std::vector<Node*>& list = children();
    // Without this check, a sprite that belongs to another parent could lose its atlas slot here.
    if (!child || std::find(list.begin(), list.end(), child) == list.end())
        return;
    if (batchNode_) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            batchNode_->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
    // Read from the list again, since other children may remain.
    setHot(hotHasChildren, !children().empty());
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (batchNode_) {
        // A copy, so that the loop stays valid even if the live list changes while sprites leave
        // the atlas.
        const std::vector<Node*> list = children();
        for (Node* child : list) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                batchNode_->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    setHot(hotHasChildren, false);
}

void Sprite::reorderChild(Node* child, int32_t localZ)
{
    // An unchanged z-order leaves the child's place among its equals as it is.
    if (!child || localZ == child->localZ())
        return;
    // A raised flag means that a sort is already pending, so the batch node is told once and not
    // for each moved child.
    if (batchNode_ && !reorderChildDirty_) {
        markReorderRecursively();
        batchNode_->markReorderPending();
    }
    Node::reorderChild(child, localZ);
}

// sortChildren turns back at a sprite whose flag is down, so each sprite between this one and the
// batch node must be marked, or a sort coming from the top would never reach this level.
void Sprite::markReorderRecursively()
{
    reorderChildDirty_ = true;
    for (Node* node = parent(); node && node != batchNode_; node = node->parent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            sprite->reorderChildDirty_ = true;
    }
}

void Sprite::sortChildren()
{
    if (!batchNode_) {
        Node::sortChildren();
        return;
    }
    if (!reorderChildDirty_)
        return;
    sortChildrenStably(this);
    // Goes down the whole subtree, but batched sprites with no pending change return at once.
    for (Node* child : children())
        child->sortChildren();
    reorderChildDirty_ = false;
}

// Children with equal z-order and equal arrival numbers keep their place in the list. With A (z 1,
// arrival 3), B (z 0, arrival 0) and C (z 0, arrival 0) in that order, the result is B, C, A with
// arrival numbers 1, 2 and 3.
void Sprite::sortChildrenStably(Node* node)
{
    std::vector<Node*>& list = node->children();
    std::stable_sort(list.begin(), list.end(), [](const Node* a, const Node* b) {
        return a->localZ() < b->localZ() ||
               (a->localZ() == b->localZ() && a->arrivalOrder() < b->arrivalOrder());
    });
    // Distinct arrival numbers in this order, so that the node's own sort (which is not
    // stable, and is what clears its pending flag) leaves the order as it is. A batch node
    // sets them back to 0 when it renumbers its atlas.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->setArrivalOrder(static_cast<int32_t>(i + 1));
    // The qualified call bypasses the override. A virtual call on a batched sprite would come
    // straight back here, as its reorder flag is still up at this point.
    node->Node::sortChildren();
}

// ---------------------------------------------------------------------------------------
// Batching and drawing

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    // Joining a batch leaves the dirty flags and the atlas index alone; leaving one resets both.
    batchNode_ = batchNode;
    if (batchNode) {
        transformToBatch_ = Matrix4::identity();
        textureAtlas_ = batchNode->textureAtlas();
        return;
    }
    textureAtlas_ = nullptr;
    atlasIndex_ = -1;
    setHot(hotRecursiveDirty, false);
    setHot(hotDirty, false);
    // While batched, the sprite's own positions were either out of date or in the batch node's
    // space, so they are rebuilt in its own space for draw.
    setQuadPositionsFromRect();
}

// For a sprite without children the recursion stops at the parent, which has at least this child
// and so returns its stored matrix. A move of the parent therefore shows here only after its next
// sync.
Matrix4 Sprite::transformToBatch()
{
    if (hot(hotHasChildren) || !batchNode_)
        return transformToBatch_;
    Node* up = parent();
    auto* parentSprite = up && up != batchNode_ ? dynamic_cast<Sprite*>(up) : nullptr;
    return parentSprite ? parentSprite->transformToBatch() * localTransform() : localTransform();
}

void Sprite::syncTransform()
{
    if (hot(hotDirty)) {
        Node* up = parent();
        auto* parentSprite = up && up != batchNode_ ? dynamic_cast<Sprite*>(up) : nullptr;
        // Hidden corners all stay at the origin, which leaves a quad without area. The slot is
        // still occupied, so no other sprite's index has to move.
        Vec3 tl, bl, tr, br; // (0, 0, 0) while hidden
        // The parent has synced before its children, so its hidden flag and matrix are current
        // here, and hiding passes down level by level.
        if (!isVisible() || (parentSprite && parentSprite->shouldBeHidden_)) {
            shouldBeHidden_ = true;
        } else {
            shouldBeHidden_ = false;
            const Matrix4& local = localTransform();
            // Each corner through the affine part: the x terms and the y terms once each.
            const auto corners = [&](const Matrix4& toBatch) {
                // Stored only for the children, which build on it: a line less to write for
                // every sprite without children.
                if (hot(hotHasChildren))
                    transformToBatch_ = toBatch;
                const Affine2D t = Affine2D::fromMatrix(toBatch);
                const float x1 = offsetPosition_.x;
                const float y1 = offsetPosition_.y;
                const float x2 = x1 + rect_.size.width;
                const float y2 = y1 + rect_.size.height;
                const float z = vertexZ();
                // x' = a * x + c * y + tx and y' = b * x + d * y + ty, with each product shared by
                // two corners. For a plain move by (100, 50), a 20 x 10 rectangle at offset (0, 0)
                // gets bl = (100, 50) and tr = (120, 60).
                const float ax1 = t.a * x1 + t.tx, ax2 = t.a * x2 + t.tx;
                const float bx1 = t.b * x1 + t.ty, bx2 = t.b * x2 + t.ty;
                const float cy1 = t.c * y1, cy2 = t.c * y2;
                const float dy1 = t.d * y1, dy2 = t.d * y2;
                tl = Vec3{ax1 + cy2, bx1 + dy2, z};
                bl = Vec3{ax1 + cy1, bx1 + dy1, z};
                tr = Vec3{ax2 + cy2, bx2 + dy2, z};
                br = Vec3{ax2 + cy1, bx2 + dy1, z};
            };
            if (parentSprite)
                corners(parentSprite->transformToBatch_ * local);
            else
                corners(local);
        }
        // Writing in place needs a quad that the atlas already holds in full; a stale one, or one
        // without a slot in use, takes the longer way below.
        TexturedQuad* inAtlas = !atlasQuadStale_ && textureAtlas_ && atlasIndex_ >= 0
                                    ? textureAtlas_->quadInUse(atlasIndex_)
                                    : nullptr;
        if (inAtlas) {
            // Colours and texture coordinates are there already: only the positions change.
            inAtlas->tl.vertices = tl;
            inAtlas->bl.vertices = bl;
            inAtlas->tr.vertices = tr;
            inAtlas->br.vertices = br;
        } else {
            // Positions join the colours and texture coordinates already held in quad_, so the
            // atlas receives a complete quad.
            quad_.tl.vertices = tl;
            quad_.bl.vertices = bl;
            quad_.tr.vertices = tr;
            quad_.br.vertices = br;
            if (textureAtlas_ && atlasIndex_ >= 0)
                textureAtlas_->updateQuad(quad_, atlasIndex_);
            atlasQuadStale_ = false;
        }
        // Lowered only now that the quad is worked out, so that the next setter can raise them
        // again.
        setHot(hotRecursiveDirty, false);
        setHot(hotDirty, false);
    }
    // Runs even when this sprite was clean, because a child may have moved on its own.
    if (hot(hotHasChildren))
        Node::syncTransform();
}

void Sprite::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    (void)transformUpdated;
    // A batched sprite's quad is drawn with the atlas; queuing it here would draw it twice.
    if (!renderer || batchNode_)
        return;
    // The command and the quad are passed by address and belong to the sprite. The cast drops the
    // fraction of the depth, so 1.7 is passed as 1.
    renderer->addQuadCommand(&command_, 0, static_cast<int32_t>(vertexZ()), texture_ ? texture_->name() : 0,
                             shaderProgram(), blend_, &quad_, 1, transform);
}

} // namespace vn
