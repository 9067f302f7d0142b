// vn::LabelBMFont: a text drawn from a bitmap font's page image. Each character is a sprite
// of this batch node (tag = its index in the shown text), placed by the font's offsets,
// advances and kerning (BMFontLayout); the text can wrap to a width, in the label's own
// unscaled points, and its lines align left, centre or right. Sprites are reused across
// text changes (hidden when not needed). Retains its configuration; made by create()
// (autoreleased). Main thread only.
//
//     LabelBMFont* score = LabelBMFont::create("Score: 0", "fonts/score.fnt", 200,
//                                              TextHAlignment::CENTER);
//     score->setString("Score: 12");       // lays the characters out again
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/SpriteBatchNode.h"

namespace vn {

class BMFontConfiguration;
class BMFontLayout;
class Sprite;

class LabelBMFont : public SpriteBatchNode, public LabelProtocol {
public:
    static constexpr float automaticWidth = -1.0f; // no wrapping

    // Empty text and file, no wrapping, LEFT.
    static LabelBMFont* create();
    // Null when the description file cannot be read.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile,
                               float width = automaticWidth, TextHAlignment alignment = TextHAlignment::LEFT,
                               const Point& imageOffset = Point::zero);

    LabelBMFont();
    ~LabelBMFont() override;

    bool init() override;
    [[nodiscard]] bool initFromString(const std::string& text, const std::string& fntFile, float width,
                                      TextHAlignment alignment, const Point& imageOffset);

    // LabelProtocol: UTF-8, laid out again at once.
    void setString(const std::string& text) override { setString(text, true); }
    const std::string& string() const override { return utf8String_; }

    // With update the text becomes the unwrapped original and the label is wrapped and
    // aligned; without, it is only shown (the wrap step's own use).
    virtual void setString(const std::u16string& text, bool needUpdateLabel);
    virtual void setString(const std::string& text, bool needUpdateLabel);
    virtual void setCString(const char* text);
    virtual void updateLabel();
    virtual void setAlignment(TextHAlignment alignment);
    // The wrap width in the label's own points: its scale does not change where lines break.
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    void setAnchor(const Point& anchor) override;
    void setScaleXY(float sx, float sy) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setOpacityModifiesRGB(bool modifies) override;
    bool opacityModifiesRGB() const override { return opacityModifiesRGB_; }
    // Held back while glyph sprites are added, then run once (each add would cascade to
    // every sibling, which made a long text quadratic).
    void updateCascadeColor() override;
    void updateCascadeOpacity() override;

    // "<LabelBMFont | Tag = %d, Label = '%s'>".
    std::string describe() const override;

    const std::u16string& shownString() const { return string_; }
    const std::u16string& initialString() const { return initialString_; }
    const std::string& fntFile() const { return fntFile_; }
    BMFontConfiguration* configuration() const { return fontConfig_.get(); }
    TextHAlignment alignment() const { return alignment_; }
    float width() const { return width_; }
    bool isLineBreakWithoutSpace() const { return lineBreakWithoutSpace_; }
    const Point& imageOffset() const { return imageOffset_; }

    // Places the sprites of the shown text (content size included).
    void createFontChars();

private:
    // Shows the layout of the shown text: the glyph sprites placed, the others hidden.
    void applyLayout(const BMFontLayout& layout);
    // The glyph sprite for the character at index: reused, or made and added.
    Sprite* glyphSprite(std::size_t index, const Rect& textureRect, bool* added);

    std::u16string string_;
    std::string fntFile_;
    std::u16string initialString_;
    std::string utf8String_;
    TextHAlignment alignment_ = TextHAlignment::LEFT;
    float width_ = automaticWidth;
    RefPtr<BMFontConfiguration> fontConfig_;
    bool lineBreakWithoutSpace_ = false;
    Point imageOffset_;
    RefPtr<Sprite> reusedChar_; // never drawn
    bool opacityModifiesRGB_ = false;
    // The glyph sprites by tag, so that a character finds its sprite without a search. An
    // entry counts only while it is still this label's child with that tag.
    std::vector<RefPtr<Sprite>> glyphSprites_;
    bool cascadeHeld_ = false;
};

} // namespace vn
