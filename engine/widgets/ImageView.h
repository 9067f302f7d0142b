// vn::gui::ImageView: a widget showing one image (a file or a sprite frame), scaled to its
// size or at its own size while the size is ignored; it can be a nine-slice sprite. Owns
// its renderer; made by create() (autoreleased); main thread only.
//
//     ImageView* logo = ImageView::create();
//     logo->loadImage("logo.png");
//     logo->setSizeIgnored(false);
//     logo->setSize(Size(200, 80));     // stretched to 200 x 80
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/Widget.h"

namespace vn::gui {

class ImageView : public Widget {
public:
    static ImageView* create();

    std::string describe() const override { return "ImageView"; }

    // A file name (imageFile) or a sprite-frame name (imageFrame); an empty name changes
    // nothing.
    void loadImage(const std::string& name, int32_t source = imageFile);
    // While on, the image is a nine-slice sprite stretched to the size (never ignored).
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    // Stored; used while nine-slice is on.
    void setCapInsets(const Rect& insets);
    const Rect& capInsets() const { return capInsets_; }

    Node* imageRenderer() const { return renderer_.get(); }
    const std::string& imageName() const { return imageName_; }

    // --- overrides
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override { return imageSize_; }
    void setFlipX(bool flipped) override;
    bool isFlipX() const override;
    void setFlipY(bool flipped) override;
    bool isFlipY() const override;
    void setSizeIgnored(bool ignored) override;
    Node* renderNode() override { return renderer_.get(); }
    void sizeChanged() override;
    void createRenderers() override;
    Widget* newBlankCopy() const override { return ImageView::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    Node* makeRenderer() const;
    void fit();

    bool scale9Enabled_ = false;
    bool prevSizeIgnored_ = true;
    Rect capInsets_;
    RefPtr<Node> renderer_; // a sprite, or a nine-slice sprite while scale9Enabled_
    std::string imageName_;
    int32_t imageSource_ = imageFile;
    Size imageSize_; // the renderer's content size right after loading
};

} // namespace vn::gui
