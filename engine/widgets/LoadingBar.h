// vn::gui::LoadingBar: a widget that shows the first `percent` per cent of its image,
// growing from the left (direction 0) or, mirrored, from the right (direction 1); the image
// can be a nine-slice sprite. Owns its renderer; made by create() (autoreleased); main
// thread only.
//
//     LoadingBar* progress = LoadingBar::create();
//     progress->loadImage("bar.png");
//     progress->setPercent(25);     // a quarter of the bar
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/Widget.h"

namespace vn::gui {

class LoadingBar : public Widget {
public:
    static constexpr int32_t fromLeft = 0;
    static constexpr int32_t fromRight = 1;

    static LoadingBar* create();

    std::string describe() const override { return "LoadingBar"; }

    // fromLeft or fromRight; other values are stored and change nothing else.
    void setDirection(int32_t direction);
    int32_t direction() const { return direction_; }
    // A file name (imageFile) or a sprite-frame name (imageFrame); an empty name changes
    // nothing.
    void loadImage(const std::string& name, int32_t source = imageFile);
    // While on, the image is a nine-slice sprite stretched to the size (never ignored).
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const Rect& insets);
    const Rect& capInsets() const { return capInsets_; }
    // 0..100; other values are refused with a log line. Shown once the bar has a length.
    void setPercent(int32_t percent);
    int32_t percent() const { return percent_; }
    float barLength() const { return barLength_; }

    Node* barRenderer() const { return renderer_.get(); }

    // --- overrides
    const Size& contentSize() const override { return imageSize_; }
    void setSizeIgnored(bool ignored) override;
    Node* renderNode() override { return renderer_.get(); }
    void sizeChanged() override;
    void createRenderers() override;
    Widget* newBlankCopy() const override { return LoadingBar::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    Node* makeRenderer() const;
    void applyDirection();
    void fit();
    void showPercent();

    int32_t direction_ = fromLeft;
    int32_t percent_ = 100;
    float barLength_ = 0.0f;
    RefPtr<Node> renderer_; // a sprite, or a nine-slice sprite while scale9Enabled_
    int32_t imageSource_ = imageFile;
    Size imageSize_; // the renderer's content size right after loading
    bool scale9Enabled_ = false;
    bool prevSizeIgnored_ = true;
    Rect capInsets_;
    std::string imageName_;
};

} // namespace vn::gui
