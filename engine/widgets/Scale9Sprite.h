// vn::extension::Scale9Sprite: an image cut into a 3 x 3 grid that stretches to any size
// without distorting its corners: the corners keep their size, the edges stretch along one
// axis and the centre along both. The nine pieces are sprites in one sprite batch node of 9
// quads (its only child), so the whole image is one draw call; piece positions are
// recomputed at the next visit after a size change. Holds its batch node and pieces
// (retained). Made by create() (autoreleased). Main thread only.
//
//     Scale9Sprite* panel = Scale9Sprite::create("panel.png");   // insets: thirds
//     panel->setCapInsets(Rect(10, 10, 10, 10));                 // left 10, top 10, centre 10 x 10
//     panel->setPreferredSize(Size(100, 40));                    // corners stay 10 x 10
//     layer->addChild(panel);
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"

namespace vn {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
} // namespace vn

namespace vn::extension {

class Scale9Sprite : public Node {
public:
    static constexpr int32_t pieceCapacity = 9; // quads in the batch node: one per cell

    // The nine cells; each value is the piece's tag in the batch node.
    enum class Piece : int32_t {
        centre = 0,
        top = 1,
        left = 2,
        right = 3,
        bottom = 4,
        topRight = 5,
        topLeft = 6,
        bottomRight = 7,
        bottomLeft = 8,
    };

    // Cap insets describe the centre cell: origin (left inset, top inset) from the top-left
    // corner of the source rectangle, size the centre's width and height. Zero insets mean
    // thirds; a zero rectangle means the whole texture. Each answers null when the image or
    // frame cannot be had.
    static Scale9Sprite* create(); // empty: draws nothing until an image is given
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    Scale9Sprite();
    ~Scale9Sprite() override;

    // An empty nine-slice sprite.
    bool init() override;

    // --- creation family. Each may run again on a live sprite to show another image; on
    // failure (one log line) the sprite keeps what it showed.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // The frame's rectangle and rotated flag on the frame's texture.
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    // False when the frame cache has no such frame.
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    // A null batch node gives an empty sprite. Anchor (0.5, 0.5).
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // Cuts rect (points; zero: the whole texture) of the batch node's texture into the nine
    // pieces, replacing the old pieces and batch node; the content size becomes the rect's.
    // Insets that do not fit the rect are clamped to it (one log line). False, with nothing
    // changed, for a null batch node or one that already has another parent.
    virtual bool rebuildPieces(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                               const Rect& capInsets);
    // A new batch node on the frame's texture, cut into thirds; the four inset numbers
    // become 0. False (nothing changed) for a null frame or one without a texture.
    virtual bool setSpriteFrame(SpriteFrame* frame);

    // The source rectangle's size.
    virtual Size sourceSizeOf() const { return sourceSize_; }
    virtual Size preferredSizeOf() const { return preferredSize_; }
    // Sets the content size and remembers it. A negative or non-finite size is refused (one log line).
    virtual void setPreferredSize(const Size& size);
    // The insets last set (may be zero: thirds), not clamped.
    virtual Rect capInsetsOf() const { return capInsets_; }
    // Recuts the current image with new insets, keeping the content and preferred sizes;
    // the insets it was cut with leave it as it is. Without an image the insets are only
    // stored.
    virtual void setCapInsets(const Rect& capInsets);

    // The insets as four numbers, kept in step with setCapInsets. Setting one re-applies all
    // four: all zero means thirds, else the centre is what lies between them.
    virtual float insetLeft() const { return insetLeft_; }
    virtual void setInsetLeft(float inset);
    virtual float insetTop() const { return insetTop_; }
    virtual void setInsetTop(float inset);
    virtual float insetRight() const { return insetRight_; }
    virtual void setInsetRight(float inset);
    virtual float insetBottom() const { return insetBottom_; }
    virtual void setInsetBottom(float inset);

    // --- Node: sizes, colour and drawing
    // Marks the piece positions dirty. A negative or non-finite size is refused (one log line).
    void setContentSize(const Size& size) override;
    // Shows the displayed colour and opacity on every piece; every colour and opacity path
    // of the node (set, cascade, displayed updates) ends here.
    void updateColor() override;
    // Passed on to the pieces there are; new pieces take their own from the texture.
    void setOpacityModifiesRGB(bool modifies) override;
    bool opacityModifiesRGB() const override { return opacityModifiesColor_; }
    // Lays the pieces out first when the size changed since the last visit.
    void visit(Renderer* renderer, bool parentTransformUpdated) override;

    // Places and scales the pieces for the content size now; a visit does it when needed.
    void updatePositions();

    // --- state, for the widgets and for tests
    SpriteBatchNode* batchNode() const { return batchNode_.get(); }
    // Null until pieces exist.
    Sprite* piece(Piece which) const;
    bool areSpritesGenerated() const { return spritesGenerated_; }
    const Rect& spriteRect() const { return spriteRect_; }
    bool isFrameRotated() const { return frameRotated_; }
    // The insets the grid was cut with: thirds for zero insets, clamped to the rect.
    const Rect& insetsInUse() const { return insetsInUse_; }
    bool arePositionsDirty() const { return positionsDirty_; }

private:
    // The batch node with its texture, or null (one log line naming the frame, or else the file).
    static SpriteBatchNode* batchNodeFor(Texture2D* texture, const SpriteFrame* frame,
                                         const std::string& file);
    // The four inset numbers from a cap-inset rectangle of the current sprite rect.
    void storeInsetNumbers(const Rect& capInsets);
    // Applies the four inset numbers as cap insets.
    void applyInsetNumbers();

    bool spritesGenerated_ = false;
    Rect spriteRect_;
    bool frameRotated_ = false;
    Rect insetsInUse_;
    bool opacityModifiesColor_ = false;
    RefPtr<SpriteBatchNode> batchNode_;
    RefPtr<Sprite> pieces_[pieceCapacity]; // indexed by Piece
    bool positionsDirty_ = false;
    Size sourceSize_;
    Size preferredSize_;
    Rect capInsets_;
    float insetLeft_ = 0.0f;
    float insetTop_ = 0.0f;
    float insetRight_ = 0.0f;
    float insetBottom_ = 0.0f;
};

} // namespace vn::extension
