// vn::gui::TextBMFont: a widget showing a text in a bitmap font. The text may be given
// before the font file; it shows once the font is set. Owns its label; made by create()
// (autoreleased); main thread only.
//
//     TextBMFont* title = TextBMFont::create();
//     title->setText("Vennora");
//     title->setFontFile("fonts/title.fnt");   // the text appears now
#pragma once

#include <string>

#include "engine/widgets/Widget.h"

namespace vn {
class LabelBMFont;
}

namespace vn::gui {

class TextBMFont : public Widget {
public:
    static TextBMFont* create();

    TextBMFont();
    ~TextBMFont() override; // out of line: the label type is only declared here

    std::string describe() const override { return "TextBMFont"; }

    // An empty name changes nothing; a font that cannot be read is refused with a log line
    // and the previous font stays.
    void setFontFile(const std::string& file);
    const std::string& fontFile() const { return fontFile_; }
    bool isFontLoaded() const { return fontLoaded_; }
    // Stored; shown once a font is loaded. An empty text clears the label.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }

    LabelBMFont* labelRenderer() const { return renderer_.get(); }

    // --- overrides
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    Widget* newBlankCopy() const override { return TextBMFont::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    void fit();

    RefPtr<LabelBMFont> renderer_;
    bool fontLoaded_ = false;
    std::string fontFile_;
    std::string text_;
};

} // namespace vn::gui
