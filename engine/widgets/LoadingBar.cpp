/*
 * Draws a bar whose visible part follows a percentage, through one renderer node that is either a
 * plain sprite, cut by narrowing its texture rectangle, or a nine-slice sprite, given a narrower
 * preferred size. Loading an image records its uncut size, fit() derives the bar's length and the
 * sprite's scale from that or from the widget's size, and showPercent() then cuts the picture. The
 * order matters, because each step reads what the one before it stored.
 */
#include "engine/widgets/LoadingBar.h"

#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

constexpr int32_t imageZ = -1;
constexpr int32_t rendererTag = -1;

bool hasArea(const Size& size)
{
    return size.width > 0.0f && size.height > 0.0f;
}

} // namespace

LoadingBar* LoadingBar::create()
{
    return createAutoreleased<LoadingBar>([](LoadingBar* b) { return b->init(); });
}

Node* LoadingBar::makeRenderer() const
{
    Node* renderer = makeImageRenderer(scale9Enabled_);
    if (renderer)
        renderer->setAnchor(Point(0.0f, 0.5f));
    return renderer;
}

void LoadingBar::createRenderers()
{
    renderer_ = makeRenderer();
    addRendererNode(renderer_.get(), imageZ, rendererTag);
}

void LoadingBar::setDirection(int32_t direction)
{
    if (direction == direction_)
        return;
    direction_ = direction;
    applyDirection();
}

// Pins the renderer by the edge the bar grows from, so that narrowing it moves only the other end.
// With a length of 200, fromLeft puts anchor 0 at x -100 and fromRight puts anchor 1 at x 100.
// Only a plain sprite is mirrored.
void LoadingBar::applyDirection()
{
    Sprite* plain = scale9Enabled_ ? nullptr : static_cast<Sprite*>(renderer_.get());
    if (direction_ == fromLeft) {
        renderer_->setAnchor(Point(0.0f, 0.5f));
        renderer_->setPosition(Point(-barLength_ / 2.0f, 0.0f));
        if (plain)
            plain->setFlippedX(false);
    } else if (direction_ == fromRight) {
        renderer_->setAnchor(Point(1.0f, 0.5f));
        renderer_->setPosition(Point(barLength_ / 2.0f, 0.0f));
        if (plain)
            plain->setFlippedX(true);
    }
}

void LoadingBar::loadImage(const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    imageName_ = name;
    imageSource_ = source;
    const bool shown = scale9Enabled_
                           ? loadScale9Image(static_cast<extension::Scale9Sprite*>(renderer_.get()), name,
                                             source, capInsets_, "bar")
                           : loadSpriteImage(static_cast<Sprite*>(renderer_.get()), name, source, "bar");
    // A failed load left the renderer as it was, cut to the percent: its size is not the
    // image's.
    if (shown)
        imageSize_ = renderer_->contentSize();
    refreshDisplayedColor();
    applyDirection();
    fit();
    showPercent(); // a new image shows the whole picture until cut to the percent again
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (enabled == scale9Enabled_)
        return;
    // Set before the renderer is made and loaded, since makeRenderer() and loadImage() both choose
    // the sprite type by this flag.
    scale9Enabled_ = enabled;
    removeRendererNode(renderer_.get());
    renderer_ = makeRenderer();
    imageSize_ = Size::zero; // the new renderer's, once the image is loaded into it
    loadImage(imageName_, imageSource_);
    addRendererNode(renderer_.get(), imageZ, rendererTag);
    if (enabled) {
        // setSizeIgnored() overwrites prevSizeIgnored_, so the earlier rule is saved here and put
        // back for the switch to plain mode.
        const bool wasIgnored = sizeIgnored_;
        setSizeIgnored(false);
        prevSizeIgnored_ = wasIgnored;
    } else {
        setSizeIgnored(prevSizeIgnored_);
    }
    // loadImage() returns early when no name is set, so the new nine-slice renderer gets its
    // insets here in that case.
    setCapInsets(capInsets_);
    showPercent();
}

void LoadingBar::setCapInsets(const Rect& insets)
{
    capInsets_ = insets;
    if (scale9Enabled_)
        static_cast<extension::Scale9Sprite*>(renderer_.get())->setCapInsets(insets);
}

void LoadingBar::setSizeIgnored(bool ignored)
{
    if (scale9Enabled_ && ignored)
        return;
    Widget::setSizeIgnored(ignored);
    prevSizeIgnored_ = ignored;
}

void LoadingBar::fit()
{
    // With a fixed size the length is the widget's width and a plain sprite is scaled to it: a
    // 100x20 image in a 200x40 widget gets scale 2 both ways. With the size ignored, the widget
    // takes the image's size instead. The area check avoids dividing by zero before an image is
    // loaded.
    if (!sizeIgnored_) {
        barLength_ = size_.width;
        if (!scale9Enabled_) {
            if (hasArea(imageSize_))
                renderer_->setScaleXY(size_.width / imageSize_.width, size_.height / imageSize_.height);
            else
                renderer_->setScaleXY(1.0f, 1.0f);
        }
    } else if (!scale9Enabled_) {
        barLength_ = imageSize_.width;
        renderer_->setScaleXY(1.0f, 1.0f);
        size_ = imageSize_;
    }
    const float end = barLength_ / 2.0f;
    renderer_->setPosition(Point(direction_ == fromRight ? end : -end, 0.0f));
}

void LoadingBar::sizeChanged()
{
    Widget::sizeChanged();
    fit();
    showPercent();
}

void LoadingBar::setPercent(int32_t percent)
{
    if (percent < 0 || percent > 100) {
        engineLog("LoadingBar: percent %d refused, it must lie in 0..100 ('%s')", percent, name_.c_str());
        return;
    }
    percent_ = percent;
    showPercent();
}

void LoadingBar::showPercent()
{
    // The percent stays stored, and the next call made with a positive length shows it.
    if (barLength_ <= 0.0f)
        return;
    if (scale9Enabled_) {
        const float width = static_cast<float>(percent_) / 100.0f * barLength_;
        static_cast<extension::Scale9Sprite*>(renderer_.get())->setPreferredSize(Size(width, size_.height));
        // Narrower than its corners the grid overlaps itself; at 0 there is nothing to show.
        renderer_->setVisible(percent_ > 0);
        return;
    }
    auto* sprite = static_cast<Sprite*>(renderer_.get());
    Rect rect = sprite->textureRect();
    // Computed from the full image width, not from the current rectangle, so repeated cuts do not
    // add up. At 25 per cent a 100-wide image keeps 25 texture points, which a scale of 2 shows as
    // 50.
    rect.size.width = imageSize_.width * static_cast<float>(percent_) / 100.0f;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

void LoadingBar::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const LoadingBar*>(model);
    if (!other) {
        engineLog("LoadingBar: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // The mode is switched first, so that the image loads into the right type of renderer.
    setScale9Enabled(other->scale9Enabled_);
    // After the switch, which records the copy's own size rule in its place.
    prevSizeIgnored_ = other->prevSizeIgnored_;
    setDirection(other->direction_);
    loadImage(other->imageName_, other->imageSource_);
    setCapInsets(other->capInsets_);
    setPercent(other->percent_);
}

} // namespace vn::gui
