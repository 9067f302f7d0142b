// vn::LabelTTF: a text in a system or TrueType font, shown as a sprite whose texture is the
// whole text rendered by the engine's rasteriser. Every change of text, font, size, box or
// alignment renders a new texture and shows it in full (the content size becomes the
// rendered bitmap's size); setters skip the work when the value is unchanged. Made by
// create() (autoreleased); held like any node. Main thread only.
//
//     LabelTTF* title = LabelTTF::create("Vennora", "Arial", 24);
//     title->setPosition(Point(450, 600));
//     layer->addChild(title, 1);
//     title->setString("Vennora 2");   // renders again
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/Sprite.h"

namespace vn {

class LabelTTF : public Sprite, public LabelProtocol {
public:
    // ("", "Helvetica", 12, no box, LEFT, TOP).
    static LabelTTF* create();
    // No box (the label is as large as its text), CENTER, TOP.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    // dimensions in points; (0, 0) means as large as the text.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment horizontal,
                            TextVAlignment vertical = TextVAlignment::TOP);

    LabelTTF();
    ~LabelTTF() override;

    bool init() override;
    // The sprite's init on the white texture, then the fields, then setString(text).
    bool initFromString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextHAlignment horizontal, TextVAlignment vertical);

    // "<LabelTTF | FontName = %s, FontSize = %.1f, Label = '%s'>".
    std::string describe() const override;

    // UTF-8. Nothing when equal to the current text.
    void setString(const std::string& text) override;
    const std::string& string() const override { return string_; }

    // Each stores a changed value (exact comparison) and renders again unless the text is empty.
    void setDimensions(const Size& dimensions);
    const Size& dimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment horizontalAlignment() const { return horizontalAlignment_; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment verticalAlignment() const { return verticalAlignment_; }
    void setFontName(const std::string& fontName);
    const std::string& fontName() const { return fontName_; }
    void setFontSize(float fontSize);
    float fontSize() const { return fontSize_; }

    // Textures rendered for this label so far; unchanged by setters that change nothing.
    uint32_t renderCount() const { return renderCount_; }

private:
    // A new texture from the text, set on the sprite and shown whole.
    void rebuildTexture();

    Size dimensions_;
    TextHAlignment horizontalAlignment_ = TextHAlignment::CENTER;
    TextVAlignment verticalAlignment_ = TextVAlignment::TOP;
    std::string fontName_;
    float fontSize_ = 0.0f;
    std::string string_;
    uint32_t renderCount_ = 0;
};

} // namespace vn
