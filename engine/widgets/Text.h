// vn::gui::Text: a widget showing a TTF label, optionally growing by half its scale while a
// touch is down on it. Owns its label; made by create() (autoreleased); main thread only.
//
//     Text* hint = Text::create();
//     hint->setText("How many agents?");
//     hint->setFontSize(20);
//     hint->setTouchScaleEnabled(true);
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/LabelProtocol.h"
#include "engine/widgets/Widget.h"

namespace vn {
class LabelTTF;
}

namespace vn::gui {

class Text : public Widget {
public:
    static Text* create();

    Text();
    ~Text() override; // out of line: the label type is only declared here

    std::string describe() const override { return "Label"; }

    // Each passes the value to the label and fits it to the size. An empty text clears it.
    void setText(const std::string& text);
    const std::string& text() const;
    void setFontSize(int32_t size);
    int32_t fontSize() const { return fontSize_; }
    void setFontName(const std::string& name);
    const std::string& fontName() const { return fontName_; }
    // The label's box; (0, 0): as large as the text.
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setTextVerticalAlignment(TextVAlignment alignment);
    // Takes the current scales as the ones to return to after a press.
    void setTouchScaleEnabled(bool enabled);
    bool isTouchScaleEnabled() const { return touchScaleEnabled_; }

    LabelTTF* labelRenderer() const { return renderer_.get(); }

    // --- overrides: setScale also sets the scales a press returns to; setScaleX and
    // setScaleY do not.
    void setScaleX(float s) override;
    void setScaleY(float s) override;
    void setScale(float s) override;
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override;
    void setFlipX(bool flipped) override;
    bool isFlipX() const override;
    void setFlipY(bool flipped) override;
    bool isFlipY() const override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    // Undoes a press's growth; otherwise nothing.
    void showDisabledState() override;
    Widget* newBlankCopy() const override { return Text::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    void fit();

    bool touchScaleEnabled_ = false;
    float normalScaleX_ = 1.0f;
    float normalScaleY_ = 1.0f;
    std::string fontName_ = "Thonburi"; // what the setters last passed on
    int32_t fontSize_ = 10;
    float pressedScaleOffset_ = 0.5f; // added to both scales while pressed
    bool grown_ = false;              // the press's offset is on the scales now
    RefPtr<LabelTTF> renderer_;
};

} // namespace vn::gui
