/*
 * Shows one image through a single renderer node that is either a plain sprite or a nine-slice
 * sprite, as scale9Enabled_ says. The casts of renderer_ are unchecked, so flag and node must
 * change together, as they do in setScale9Enabled. Loading records the name and source, which lets
 * a switch of kind load the same image into the new node. Size changes and loads both end in
 * fit(), which scales the renderer to the widget.
 */
#include "engine/widgets/ImageView.h"

#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

constexpr int32_t imageZ = -1;
constexpr int32_t rendererTag = -1;

} // namespace

ImageView* ImageView::create()
{
    return createAutoreleased<ImageView>([](ImageView* v) { return v->init(); });
}

Node* ImageView::makeRenderer() const
{
    return makeImageRenderer(scale9Enabled_);
}

void ImageView::createRenderers()
{
    renderer_ = makeRenderer();
    addRendererNode(renderer_.get(), imageZ, rendererTag);
}

void ImageView::loadImage(const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    // Recorded before the load is tried, so after a failure imageName() gives the new name while
    // imageSize_ keeps its old value.
    imageName_ = name;
    imageSource_ = source;
    const bool shown = scale9Enabled_
                           ? loadScale9Image(static_cast<extension::Scale9Sprite*>(renderer_.get()), name,
                                             source, capInsets_, "view")
                           : loadSpriteImage(static_cast<Sprite*>(renderer_.get()), name, source, "view");
    // A failed load left the renderer as it was (a nine-slice one at its preferred size).
    if (shown)
        imageSize_ = renderer_->contentSize();
    refreshDisplayedColor();
    // Passes the widget's current anchor on to the renderer, which may be newly made.
    setAnchor(anchor());
    fit();
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (enabled == scale9Enabled_)
        return;
    scale9Enabled_ = enabled;
    removeRendererNode(renderer_.get());
    renderer_ = makeRenderer();
    imageSize_ = Size::zero; // the new renderer's, once the image is loaded into it
    loadImage(imageName_, imageSource_);
    addRendererNode(renderer_.get(), imageZ, rendererTag);
    if (enabled) {
        // setSizeIgnored(false) also overwrites prevSizeIgnored_, so the earlier rule is put back
        // after it. A view with rule true thus keeps true here, and switching nine-slice off makes
        // it ignore its size again.
        const bool wasIgnored = sizeIgnored_;
        setSizeIgnored(false);
        prevSizeIgnored_ = wasIgnored;
    } else {
        setSizeIgnored(prevSizeIgnored_);
    }
    // With an empty image name loadImage returns early, so this call is what gives a new
    // nine-slice renderer the stored insets.
    setCapInsets(capInsets_);
}

void ImageView::setCapInsets(const Rect& insets)
{
    capInsets_ = insets;
    if (scale9Enabled_)
        static_cast<extension::Scale9Sprite*>(renderer_.get())->setCapInsets(insets);
}

void ImageView::setSizeIgnored(bool ignored)
{
    // Refused without touching prevSizeIgnored_; a call with false does replace it, and so decides
    // the rule after nine-slice is switched off.
    if (scale9Enabled_ && ignored)
        return;
    Widget::setSizeIgnored(ignored);
    prevSizeIgnored_ = ignored;
}

void ImageView::fit()
{
    if (scale9Enabled_)
        static_cast<extension::Scale9Sprite*>(renderer_.get())->setPreferredSize(size_);
    else
        fitRenderer(renderer_.get(), renderer_->contentSize(), true);
}

void ImageView::sizeChanged()
{
    Widget::sizeChanged();
    fit();
}

void ImageView::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    renderer_->setAnchor(anchor);
}

void ImageView::setFlipX(bool flipped)
{
    if (!scale9Enabled_)
        static_cast<Sprite*>(renderer_.get())->setFlippedX(flipped);
}

bool ImageView::isFlipX() const
{
    return !scale9Enabled_ && static_cast<Sprite*>(renderer_.get())->isFlippedX();
}

void ImageView::setFlipY(bool flipped)
{
    if (!scale9Enabled_)
        static_cast<Sprite*>(renderer_.get())->setFlippedY(flipped);
}

bool ImageView::isFlipY() const
{
    return !scale9Enabled_ && static_cast<Sprite*>(renderer_.get())->isFlippedY();
}

void ImageView::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const ImageView*>(model);
    if (!other) {
        engineLog("ImageView: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // Comes first so that the image loads into a renderer of the model's kind.
    setScale9Enabled(other->scale9Enabled_);
    // After the switch, which records the copy's own size rule in its place.
    prevSizeIgnored_ = other->prevSizeIgnored_;
    loadImage(other->imageName_, other->imageSource_);
    setCapInsets(other->capInsets_);
}

} // namespace vn::gui
