// vn::gui::Button: a widget with one image per look (normal, pressed, disabled) and a TTF
// title centred on them. Pressing swaps to the pressed image, or, without one, zooms the
// normal image to 1.1 with 0.05-second scale actions; the images can be nine-slice sprites.
// Owns its renderer nodes; made by create() (autoreleased); main thread only.
//
//     Button* start = Button::create();
//     start->loadNormalImage("start.png");
//     start->loadPressedImage("start_down.png");
//     start->setTitleText("Start");
//     start->setTouchable(true);
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/Widget.h"

namespace vn {
class LabelTTF;
}

namespace vn::gui {

class Button : public Widget {
public:
    static Button* create();

    Button();
    ~Button() override; // out of line: the label type is only declared here

    std::string describe() const override { return "Button"; }

    // Each takes a file name (source imageFile) or a sprite-frame name (imageFrame); an
    // empty name changes nothing.
    void loadNormalImage(const std::string& name, int32_t source = imageFile);
    void loadPressedImage(const std::string& name, int32_t source = imageFile);
    void loadDisabledImage(const std::string& name, int32_t source = imageFile);
    // While on, the images are nine-slice sprites stretched to the size, which is never
    // ignored.
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    // The same cap insets for the three images (used while nine-slice is on).
    void setCapInsets(const Rect& insets);

    void setTitleText(const std::string& text);
    const std::string& titleText() const;
    // The title shows this colour whatever the button's own colour.
    void setTitleColor(const ColorRGB& color);
    const ColorRGB& titleColor() const { return titleColor_; }
    void setTitleFontSize(float size);
    float titleFontSize() const;
    void setTitleFontName(const std::string& name);
    const std::string& titleFontName() const;
    // With a pressed image: also zoom the pressed image while pressed.
    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }

    Node* normalRenderer() const { return images_[normal].renderer.get(); }
    Node* pressedRenderer() const { return images_[pressed].renderer.get(); }
    Node* disabledRenderer() const { return images_[disabled].renderer.get(); }
    LabelTTF* titleRenderer() const { return title_.get(); }
    const Size& normalImageSize() const { return images_[normal].imageSize; }
    // The scales that fit the normal and pressed images to the size.
    Point normalScale() const { return Point(normalScaleX_, normalScaleY_); }
    Point pressedScale() const { return Point(pressedScaleX_, pressedScaleY_); }
    bool isPressedImageLoaded() const { return images_[pressed].loaded; }
    bool isDisabledImageLoaded() const { return images_[disabled].loaded; }

    // --- overrides
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override { return images_[normal].imageSize; }
    // The title keeps titleColor through every colour change that reaches the button.
    void updateDisplayedColor(const ColorRGB& parentColor) override;
    void setFlipX(bool flipped) override;
    bool isFlipX() const override;
    void setFlipY(bool flipped) override;
    bool isFlipY() const override;
    void setSizeIgnored(bool ignored) override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    Widget* newBlankCopy() const override { return Button::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    enum Look { normal = 0, pressed = 1, disabled = 2 };
    struct StateImage {
        RefPtr<Node> renderer; // a sprite, or a nine-slice sprite while scale9Enabled_
        std::string name;
        int32_t source = imageFile;
        Rect insets;
        Size imageSize; // the renderer's content size right after its image was loaded
        bool loaded = false;
    };

    void loadImage(Look look, const std::string& name, int32_t source);
    void applyInsets(Look look, const Rect& insets);
    void fit(Look look);
    void placeTitle();
    Node* makeRenderer() const;
    void scaleTo(Node* renderer, float sx, float sy);

    StateImage images_[3];
    RefPtr<LabelTTF> title_;
    bool prevSizeIgnored_ = true;
    bool scale9Enabled_ = false;
    bool pressedActionEnabled_ = false;
    ColorRGB titleColor_ = ColorRGB::white;
    float normalScaleX_ = 1.0f;
    float normalScaleY_ = 1.0f;
    float pressedScaleX_ = 1.0f;
    float pressedScaleY_ = 1.0f;
};

} // namespace vn::gui
