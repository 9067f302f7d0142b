// Sections: creation, cutting the grid, sizes and insets, colour and layout.
#include "engine/widgets/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Matrix4.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace vn::extension {

namespace {

using Piece = Scale9Sprite::Piece;

// Pairs a grid cell with its draw order: rebuildPieces walks the table, cuts the cell and adds its
// sprite to the batch node at this z.
struct Cell {
    Piece piece;
    int32_t z; // corners above edges above the centre, so overlapping pieces stay ordered
};

// Lists the nine pieces once. A piece left out would keep a null slot in pieces_, and
// updatePositions gives up when a corner or the centre is null.
constexpr Cell cells[Scale9Sprite::pieceCapacity] = {
    {Piece::centre, 0},  {Piece::top, 1},         {Piece::left, 1},
    {Piece::right, 1},   {Piece::bottom, 1},      {Piece::topRight, 2},
    {Piece::topLeft, 2}, {Piece::bottomRight, 2}, {Piece::bottomLeft, 2},
};

// Where a cell of the upright frame lies in a texture that stores the frame turned a quarter
// clockwise: the translation by (x + height, y) after a quarter turn. The coefficients are
// exact so cell edges stay on whole texels; the sprite takes the box's origin with the
// cell's upright size, as rotated sprite rectangles are given.
Rect rotatedCell(const Rect& frame, const Rect& cell)
{
    // The cell is still relative to the frame here; the translation adds the frame's origin. For a
    // frame at (100, 50), 30 x 60 upright, and a top-left cell of 10 x 20, x runs from 100 + 60 -
    // 20 = 140 to 160 and y from 50 to 60, so the result is origin (140, 50) with size 10 x 20.
    const Affine2D quarterTurn{0.0f, 1.0f, -1.0f, 0.0f, frame.origin.x + frame.size.height, frame.origin.y};
    return Rect(quarterTurn.apply(cell).origin, cell.size);
}

// Insets moved and shrunk to lie inside a source of the given size, so no cell is negative;
// a figure that is not a number counts as 0 (clamping would keep it).
Rect insetsInside(const Rect& insets, const Size& size)
{
    auto number = [](float v) { return std::isnan(v) ? 0.0f : v; };
    // The origin is settled first because it decides how much room is left for the centre: insets
    // (10, 10, 50, 10) in a 40 x 30 source keep x = 10 and have the width cut to 30. std::max
    // keeps the upper bound from falling below 0, which std::clamp does not allow.
    const float x = std::clamp(number(insets.origin.x), 0.0f, std::max(size.width, 0.0f));
    const float y = std::clamp(number(insets.origin.y), 0.0f, std::max(size.height, 0.0f));
    const float w = std::clamp(number(insets.size.width), 0.0f, std::max(size.width - x, 0.0f));
    const float h = std::clamp(number(insets.size.height), 0.0f, std::max(size.height - y, 0.0f));
    return Rect(x, y, w, h);
}

// Negative, or not a finite number (NaN fails every comparison): no size to stretch to.
bool isUnusable(const Size& size)
{
    return !(size.width >= 0.0f) || !(size.height >= 0.0f) || !std::isfinite(size.width) ||
           !std::isfinite(size.height);
}

// A stretch factor; a cell of no extent has nothing to stretch.
float stretch(float length, float cell)
{
    // Without the test an empty cell would divide by zero and put an infinite or NaN scale on a
    // sprite.
    return cell != 0.0f ? length / cell : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

Scale9Sprite* Scale9Sprite::create()
{
    return createAutoreleased<Scale9Sprite>([](Scale9Sprite* s) { return s->init(); });
}

// The create functions differ in the init overload they run; the shorter overloads fill in
// Rect::zero and end in the full initWithFile or initWithSpriteFrame, so a change to loading
// belongs there.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return createAutoreleased<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return createAutoreleased<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return createAutoreleased<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    return createAutoreleased<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return createAutoreleased<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    return createAutoreleased<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name); });
}

// Defined here, where Sprite and SpriteBatchNode are complete types; the header only declares
// them, and the RefPtr members need the full types to release what they hold.
Scale9Sprite::Scale9Sprite() = default;
Scale9Sprite::~Scale9Sprite() = default;

bool Scale9Sprite::init()
{
    return initWithBatchNode(nullptr, Rect::zero, false, Rect::zero);
}

// Touches no member, so a caller can give up on null with the old image still in place. The node
// is not retained here; rebuildPieces takes hold of it.
SpriteBatchNode* Scale9Sprite::batchNodeFor(Texture2D* texture, const SpriteFrame* frame,
                                            const std::string& file)
{
    // The source is described only for a log line: a frame's description costs more than
    // the rest of making a nine-slice sprite.
    auto source = [&] { return frame ? "the frame " + frame->describe() : "\"" + file + "\""; };
    if (!texture) {
        engineLog("Scale9Sprite: no image from %s; the sprite keeps what it showed", source().c_str());
        return nullptr;
    }
    SpriteBatchNode* batch = SpriteBatchNode::create(texture, pieceCapacity);
    if (!batch)
        engineLog("Scale9Sprite: no batch node for %s; the sprite keeps what it showed", source().c_str());
    return batch;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    TextureCache* cache = Director::instance()->textureCache();
    // A missing cache is treated like a missing image: batchNodeFor logs it and gives null.
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    SpriteBatchNode* batch = batchNodeFor(texture, nullptr, file);
    // The null test has to come first: initWithBatchNode takes a null batch node as a request for
    // an empty sprite and would answer true for a failed load.
    return batch && initWithBatchNode(batch, rect, false, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, Rect::zero);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    return initWithFile(file, Rect::zero, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::zero, Rect::zero);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets)
{
    if (!frame) {
        engineLog("Scale9Sprite: initWithSpriteFrame needs a frame; the sprite keeps what it showed");
        return false;
    }
    SpriteBatchNode* batch = batchNodeFor(frame->texture(), frame, std::string());
    return batch && initWithBatchNode(batch, frame->rect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    return initWithSpriteFrame(frame, Rect::zero);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    // The sprite keeps the batch node made from the frame's texture, not the frame or its name.
    SpriteFrame* frame = SpriteFrameCache::instance()->frameByName(name);
    if (!frame) {
        engineLog("Scale9Sprite: no sprite frame named \"%s\"; the sprite keeps what it showed",
                  name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name)
{
    return initWithSpriteFrameName(name, Rect::zero);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    if (!Node::init())
        return false;
    // A null batch node skips the cut. With one, a refusal by rebuildPieces comes back as false
    // before the anchor is touched.
    if (batchNode && !rebuildPieces(batchNode, rect, rotated, capInsets))
        return false;
    // Running an init again on a live sprite puts the anchor back to the middle.
    setAnchor(Point(0.5f, 0.5f));
    positionsDirty_ = true;
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

// ---------------------------------------------------------------------------------------
// Cutting the grid

bool Scale9Sprite::rebuildPieces(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                 const Rect& capInsets)
{
    if (!batchNode) {
        engineLog("Scale9Sprite: rebuildPieces needs a batch node; nothing changed");
        return false;
    }
    // Both refusals stand before the first change, so a false leaves the old grid whole. A batch
    // node that is already this sprite's child is allowed, because setCapInsets recuts that way.
    if (batchNode->parent() && batchNode->parent() != this) {
        engineLog("Scale9Sprite: the batch node (tag %d) already has a parent; nothing changed",
                  batchNode->tag());
        return false;
    }
    RefPtr<SpriteBatchNode> incoming(batchNode); // the old one may be the only holder
    // The old sprites are let go first, then the old batch node leaves the tree. When the same
    // node is being recut, incoming keeps it alive through the removal.
    for (RefPtr<Sprite>& piece : pieces_)
        piece.reset();
    if (batchNode_ && batchNode_->parent() == this)
        removeChild(batchNode_.get(), true);
    batchNode_ = incoming;
    // A reused batch node still holds the sprites of the last cut, which would draw along with the
    // new ones.
    batchNode_->removeAllChildrenWithCleanup(true);
    // Kept as given, before any clamping, since setCapInsets compares against this value.
    capInsets_ = capInsets;
    frameRotated_ = rotated;

    Texture2D* texture = batchNode_->texture();
    Rect source = rect;
    if (source == Rect::zero && texture)
        source = Rect(Point::zero, texture->contentSize());
    spriteRect_ = source;
    // The preferred size follows the new image too; a caller that wants to keep its sizes saves
    // and restores them, as setCapInsets does.
    sourceSize_ = preferredSize_ = source.size;
    const float w = source.size.width;
    const float h = source.size.height;
    if (capInsets == Rect::zero) {
        // A 30 x 60 source gets a centre of 10 x 20 at (10, 20), and so nine cells of 10 x 20.
        insetsInUse_ = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    } else {
        insetsInUse_ = insetsInside(capInsets, source.size);
        if (insetsInUse_ != capInsets)
            engineLog("Scale9Sprite: cap insets (%.1f, %.1f, %.1f, %.1f) do not fit the %.1f x %.1f image; "
                      "cut with (%.1f, %.1f, %.1f, %.1f)",
                      capInsets.origin.x, capInsets.origin.y, capInsets.size.width, capInsets.size.height, w,
                      h, insetsInUse_.origin.x, insetsInUse_.origin.y, insetsInUse_.size.width,
                      insetsInUse_.size.height);
    }
    // Has to follow the assignment of spriteRect_, whose size gives the right and bottom numbers.
    // It gets the unclamped insets, so the numbers stay what the caller asked for.
    storeInsetNumbers(capInsets);

    // Columns and rows of the grid, measured from the rect's top-left corner, y downwards.
    const float lw = insetsInUse_.origin.x;
    const float cw = insetsInUse_.size.width;
    // The last column and row are what is left over, so the three add up to the source: 30 wide
    // with insets x = 10 and width 15 gives columns of 10, 15 and 5.
    const float rw = w - (lw + cw);
    const float th = insetsInUse_.origin.y;
    const float ch = insetsInUse_.size.height;
    const float bh = h - (th + ch);
    const float columnX[3] = {0.0f, lw, lw + cw};
    const float columnW[3] = {lw, cw, rw};
    const float rowY[3] = {0.0f, th, th + ch};
    const float rowH[3] = {th, ch, bh};
    auto cellOf = [&](Piece piece) {
        // Starts in the middle column and row; a case changes just the one it leaves.
        int column = 1;
        int row = 1;
        switch (piece) {
        case Piece::centre:
            break;
        case Piece::top:
            row = 0;
            break;
        case Piece::left:
            column = 0;
            break;
        case Piece::right:
            column = 2;
            break;
        case Piece::bottom:
            row = 2;
            break;
        case Piece::topRight:
            column = 2;
            row = 0;
            break;
        case Piece::topLeft:
            column = 0;
            row = 0;
            break;
        case Piece::bottomRight:
            column = 2;
            row = 2;
            break;
        case Piece::bottomLeft:
            column = 0;
            row = 2;
            break;
        }
        return Rect(columnX[column], rowY[row], columnW[column], rowH[row]);
    };

    for (const Cell& cell : cells) {
        // Cells come out relative to the source: rotatedCell adds the source's origin itself, the
        // upright case adds it below.
        Rect r = cellOf(cell.piece);
        if (rotated)
            r = rotatedCell(source, r);
        else
            r.origin = Point(r.origin.x + source.origin.x, r.origin.y + source.origin.y);
        Sprite* sprite = Sprite::create(texture, r, rotated);
        // The slot was reset above, so after a failure it stays null.
        if (!sprite)
            continue; // a piece that cannot be made is left out; the others still draw
        pieces_[static_cast<int32_t>(cell.piece)] = sprite;
        batchNode_->addChild(sprite, cell.z, static_cast<int32_t>(cell.piece));
    }

    // Calls this class's override, which marks the positions dirty; the layout itself waits for
    // the next visit.
    setContentSize(source.size);
    addChild(batchNode_.get());
    // Fresh sprites know nothing of the node's displayed colour and opacity, so they are given
    // them here.
    updateColor();
    spritesGenerated_ = true;
    positionsDirty_ = true;
    return true;
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        engineLog("Scale9Sprite: setSpriteFrame needs a frame; the sprite keeps what it showed");
        return false;
    }
    SpriteBatchNode* batch = batchNodeFor(frame->texture(), frame, std::string());
    // Goes straight to rebuildPieces and not through an init, so the anchor stays. The content and
    // preferred sizes still become the frame's; a caller that wants the old size sets it again.
    if (!batch || !rebuildPieces(batch, frame->rect(), frame->isRotated(), Rect::zero))
        return false;
    insetLeft_ = insetTop_ = insetRight_ = insetBottom_ = 0.0f;
    return true;
}

Sprite* Scale9Sprite::piece(Piece which) const
{
    // Range-checked because an enum can be cast from any integer; inside the range the slot may
    // still be null.
    const auto index = static_cast<int32_t>(which);
    return index >= 0 && index < pieceCapacity ? pieces_[index].get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Sizes and insets

void Scale9Sprite::setContentSize(const Size& size)
{
    if (isUnusable(size)) {
        engineLog("Scale9Sprite: size %.1f x %.1f refused (negative or not finite); it stays %.1f x %.1f",
                  size.width, size.height, contentSize().width, contentSize().height);
        return;
    }
    Node::setContentSize(size);
    positionsDirty_ = true;
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    // Checked here although setContentSize checks as well: that one returns nothing, so without
    // this test a refused size would still end up in preferredSize_.
    if (isUnusable(size)) {
        engineLog(
            "Scale9Sprite: preferred size %.1f x %.1f refused (negative or not finite); it stays %.1f x "
            "%.1f",
            size.width, size.height, preferredSize_.width, preferredSize_.height);
        return;
    }
    setContentSize(size);
    preferredSize_ = size;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    if (!batchNode_) {
        // Nothing to cut yet: the insets wait for the image.
        capInsets_ = capInsets;
        storeInsetNumbers(capInsets);
        return;
    }
    // Compares what callers asked for, not what was cut, so insets that had to be clamped are not
    // cut and logged again when set twice.
    if (capInsets == capInsets_)
        return; // cut with these already: a recut would make the same pieces again
    // rebuildPieces sets both sizes to the source's; without these copies a panel stretched to 100
    // x 40 would fall back to the size of its image.
    const Size size = contentSize();
    const Size preferred = preferredSize_;
    RefPtr<SpriteBatchNode> batch = batchNode_;
    // spriteRect_ goes in by reference and is assigned inside, so rebuildPieces must copy rect
    // before that and not read it afterwards; its local source does this.
    if (!rebuildPieces(batch.get(), spriteRect_, frameRotated_, capInsets))
        return;
    setContentSize(size);
    preferredSize_ = preferred;
}

void Scale9Sprite::storeInsetNumbers(const Rect& capInsets)
{
    if (capInsets == Rect::zero) {
        insetLeft_ = insetTop_ = insetRight_ = insetBottom_ = 0.0f;
        return;
    }
    // Right and bottom are what lies past the centre: a 30 x 30 rect with insets (10, 10, 15, 5)
    // gives left 10, top 10, right 5 and bottom 15.
    insetLeft_ = capInsets.origin.x;
    insetTop_ = capInsets.origin.y;
    insetRight_ = spriteRect_.size.width - capInsets.origin.x - capInsets.size.width;
    insetBottom_ = spriteRect_.size.height - capInsets.origin.y - capInsets.size.height;
}

void Scale9Sprite::applyInsetNumbers()
{
    Rect insets;
    // The inverse of storeInsetNumbers. On a 30 x 30 rect, setting left to 10 from four zeros
    // makes the other three count as real zeros: the insets become (10, 0, 20, 30), so the thirds
    // are gone and the columns are 10, 20 and 0 wide.
    if (insetLeft_ != 0.0f || insetTop_ != 0.0f || insetRight_ != 0.0f || insetBottom_ != 0.0f)
        insets = Rect(insetLeft_, insetTop_, spriteRect_.size.width - insetLeft_ - insetRight_,
                      spriteRect_.size.height - insetTop_ - insetBottom_);
    setCapInsets(insets);
}

void Scale9Sprite::setInsetLeft(float inset)
{
    // Recuts at once, so four setters in a row can cut the grid four times; setCapInsets with the
    // whole rectangle cuts it once.
    insetLeft_ = inset;
    applyInsetNumbers();
}

void Scale9Sprite::setInsetTop(float inset)
{
    insetTop_ = inset;
    applyInsetNumbers();
}

void Scale9Sprite::setInsetRight(float inset)
{
    insetRight_ = inset;
    applyInsetNumbers();
}

void Scale9Sprite::setInsetBottom(float inset)
{
    insetBottom_ = inset;
    applyInsetNumbers();
}

// ---------------------------------------------------------------------------------------
// Colour and layout

void Scale9Sprite::updateColor()
{
    // The batch node does not cascade, so each piece shows exactly what it is given.
    for (const RefPtr<Sprite>& piece : pieces_) {
        // A slot is null before an image is given and after a sprite that could not be made.
        if (!piece)
            continue;
        piece->setColor(displayedColor());
        piece->setOpacity(displayedOpacity());
    }
}

void Scale9Sprite::setOpacityModifiesRGB(bool modifies)
{
    opacityModifiesColor_ = modifies;
    for (const RefPtr<Sprite>& piece : pieces_) {
        if (piece)
            piece->setOpacityModifiesRGB(modifies);
    }
}

void Scale9Sprite::visit(Renderer* renderer, bool parentTransformUpdated)
{
    // Must come before Node::visit, which draws the children; afterwards the pieces would show for
    // one frame at the old size.
    if (positionsDirty_)
        updatePositions();
    Node::visit(renderer, parentTransformUpdated);
}

void Scale9Sprite::updatePositions()
{
    Sprite* topLeft = piece(Piece::topLeft);
    Sprite* topRight = piece(Piece::topRight);
    Sprite* bottomLeft = piece(Piece::bottomLeft);
    Sprite* bottomRight = piece(Piece::bottomRight);
    Sprite* centre = piece(Piece::centre);
    // A missing corner or centre leaves the flag set, so the layout is tried again at the next
    // visit. Missing edges are allowed and skipped below.
    if (!topLeft || !topRight || !bottomLeft || !bottomRight || !centre)
        return;
    positionsDirty_ = false;

    // Smaller than the corners together gives negative scales: the pieces overlap.
    const Size& size = contentSize();
    // What is left between the corners. At 100 x 40 with 10 x 10 cells it is 80 x 20, giving
    // scales of 8 and 2. At 15 wide it is -5, the scale is -0.5 and the right corners start at x =
    // 5, over the left ones.
    const float sizableWidth = size.width - topLeft->contentSize().width - topRight->contentSize().width;
    const float sizableHeight =
        size.height - topLeft->contentSize().height - bottomRight->contentSize().height;
    const float sx = stretch(sizableWidth, centre->contentSize().width);
    const float sy = stretch(sizableHeight, centre->contentSize().height);
    centre->setScaleXY(sx, sy);

    // Taken from the scaled centre, not from the sizable figures: a centre of no width makes sx
    // and rw 0, and the right column then sits directly beside the left one.
    const float rw = centre->contentSize().width * sx;
    const float rh = centre->contentSize().height * sy;
    const float leftWidth = bottomLeft->contentSize().width;
    const float bottomHeight = bottomLeft->contentSize().height;

    // The positions below are lower-left corners, so the anchors have to be zero.
    for (const RefPtr<Sprite>& p : pieces_) {
        if (p)
            p->setAnchor(Point::zero);
    }
    // Here y runs upwards, unlike in the source rect: the bottom row sits at 0 and the top row at
    // bottomHeight + rh, which is 30 in the 100 x 40 example.
    bottomLeft->setPosition(Point(0.0f, 0.0f));
    bottomRight->setPosition(Point(leftWidth + rw, 0.0f));
    topLeft->setPosition(Point(0.0f, bottomHeight + rh));
    topRight->setPosition(Point(leftWidth + rw, bottomHeight + rh));
    centre->setPosition(Point(leftWidth, bottomHeight));
    if (Sprite* left = piece(Piece::left)) {
        left->setPosition(Point(0.0f, bottomHeight));
        // The side edges stretch in height with the centre and keep their width; the bottom and
        // top edges take sx in the same way.
        left->setScaleY(sy);
    }
    if (Sprite* right = piece(Piece::right)) {
        right->setPosition(Point(leftWidth + rw, bottomHeight));
        right->setScaleY(sy);
    }
    if (Sprite* bottom = piece(Piece::bottom)) {
        bottom->setPosition(Point(leftWidth, 0.0f));
        bottom->setScaleX(sx);
    }
    if (Sprite* top = piece(Piece::top)) {
        top->setPosition(Point(leftWidth, bottomHeight + rh));
        top->setScaleX(sx);
    }
}

} // namespace vn::extension
