/*
 * Draws the button as three image nodes and a title label, and keeps them fitted to the widget's
 * size. A load records the name and source, fills the renderer and then fits it; fit also records
 * the scales from which the normal and pressed looks zoom. Switching between plain and nine-slice
 * images replaces the three renderers and refills them from those records. The renderers are held
 * as plain nodes, so scale9Enabled_ decides each cast to a sprite type and must match the nodes in
 * images_. createRenderers has to run before images, title or anchor are set, since those paths
 * use the nodes unchecked.
 */
#include "engine/widgets/Button.h"

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

constexpr float pressedZoomSeconds = 0.05f; // the pressed zoom, each way
constexpr float pressedZoomGrowth = 0.1f;   // added to the fitted scales while pressed
constexpr int32_t imageZ = -2;
constexpr int32_t titleZ = -1;
constexpr int32_t rendererTag = -1;

// Indexed by Look, so the order must follow that enum.
const char* const lookNames[] = {"normal", "pressed", "disabled"};

// Guards the divisions in fit: a look with no loaded image has a zero imageSize.
bool hasArea(const Size& size)
{
    return size.width > 0.0f && size.height > 0.0f;
}

} // namespace

Button::Button() = default;
Button::~Button() = default;

Button* Button::create()
{
    return createAutoreleased<Button>([](Button* b) { return b->init(); });
}

// The kind of node follows scale9Enabled_, so the flag has to be set before this is called, as
// setScale9Enabled does.
Node* Button::makeRenderer() const
{
    return makeImageRenderer(scale9Enabled_);
}

void Button::createRenderers()
{
    for (StateImage& image : images_) {
        image.renderer = makeRenderer();
        addRendererNode(image.renderer.get(), imageZ, rendererTag);
    }
    // The title's z of -1 puts it above the images at -2, so it draws over whichever look is
    // visible.
    title_ = LabelTTF::create();
    title_->setVisible(false); // until it has a text
    addRendererNode(title_.get(), titleZ, rendererTag);
}

// ---------------------------------------------------------------------------------------
// Images

void Button::loadNormalImage(const std::string& name, int32_t source)
{
    loadImage(normal, name, source);
}
void Button::loadPressedImage(const std::string& name, int32_t source)
{
    loadImage(pressed, name, source);
}
void Button::loadDisabledImage(const std::string& name, int32_t source)
{
    loadImage(disabled, name, source);
}

void Button::loadImage(Look look, const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    StateImage& image = images_[look];
    // When setScale9Enabled reloads a look, `name` refers to this very field. Clearing the record
    // before this assignment would lose the name. It is recorded even if the load then fails, so a
    // later switch or copy tries it again.
    image.name = name;
    image.source = source;
    const bool shown =
        scale9Enabled_
            ? loadScale9Image(static_cast<extension::Scale9Sprite*>(image.renderer.get()), name, source,
                              image.insets, lookNames[look])
            : loadSpriteImage(static_cast<Sprite*>(image.renderer.get()), name, source, lookNames[look]);
    // A failed load left the renderer as it was (a nine-slice one at its preferred size).
    if (shown)
        image.imageSize = image.renderer->contentSize();
    // setScale9Enabled passes in fresh nodes that have had neither the button's colour nor its
    // anchor applied, so both are applied again before fitting.
    refreshDisplayedColor();
    setAnchor(anchor());
    fit(look);
    // A failed load does not count: without a pressed image the normal one zooms instead of
    // the button vanishing while pressed.
    if (shown)
        image.loaded = true;
}

void Button::setCapInsets(const Rect& insets)
{
    for (int look = normal; look <= disabled; ++look)
        applyInsets(static_cast<Look>(look), insets);
}

// The insets are recorded even while plain sprites are in use; setScale9Enabled hands them to the
// nine-slice renderers once it makes them.
void Button::applyInsets(Look look, const Rect& insets)
{
    images_[look].insets = insets;
    if (scale9Enabled_)
        static_cast<extension::Scale9Sprite*>(images_[look].renderer.get())->setCapInsets(insets);
}

// The flag changes first, because makeRenderer, loadImage and fit all branch on it. The new nodes
// are then filled, attached, and given the size rule and insets, and the current look is shown
// last, since it sets which of the new nodes is visible.
void Button::setScale9Enabled(bool enabled)
{
    if (enabled == scale9Enabled_)
        return;
    brightStyle_ = brightNone;
    scale9Enabled_ = enabled;
    for (StateImage& image : images_) {
        removeRendererNode(image.renderer.get());
        image.renderer = makeRenderer();
        // The new node holds no image yet, so the look has to load again to count. Otherwise
        // showPressedState could hide the normal image in favour of an empty pressed one.
        image.loaded = false;
        image.imageSize = Size::zero;
    }
    for (int look = normal; look <= disabled; ++look)
        loadImage(static_cast<Look>(look), images_[look].name, images_[look].source);
    for (StateImage& image : images_)
        addRendererNode(image.renderer.get(), imageZ, rendererTag);
    if (enabled) {
        // setSizeIgnored(false) also overwrites prevSizeIgnored_, so the old rule is saved first
        // and put back after. A button that ignored its size thus keeps true on record, and
        // switching nine-slice off restores it.
        const bool wasIgnored = sizeIgnored_;
        setSizeIgnored(false);
        prevSizeIgnored_ = wasIgnored;
    } else {
        // scale9Enabled_ is already false here, so setSizeIgnored does not refuse a recorded true.
        setSizeIgnored(prevSizeIgnored_);
    }
    // Reaches the looks without an image name too, which loadImage skipped.
    for (int look = normal; look <= disabled; ++look)
        applyInsets(static_cast<Look>(look), images_[look].insets);
    if (bright_) {
        brightStyle_ = brightNormal;
        showNormalState();
    } else {
        showDisabledState();
    }
}

void Button::setSizeIgnored(bool ignored)
{
    // Returns before the record below, so a refused request leaves prevSizeIgnored_ unchanged.
    if (scale9Enabled_ && ignored)
        return;
    Widget::setSizeIgnored(ignored);
    prevSizeIgnored_ = ignored;
}

// ---------------------------------------------------------------------------------------
// Fitting

void Button::fit(Look look)
{
    StateImage& image = images_[look];
    Node* renderer = image.renderer.get();
    // Stays at 1 for nine-slice images and for an ignored size, so those cases record 1 and zoom
    // from there to 1.1.
    Point scales(1.0f, 1.0f);
    if (scale9Enabled_) {
        // Stretched by its own grid, never scaled; nine-slice never ignores the size.
        static_cast<extension::Scale9Sprite*>(renderer)->setPreferredSize(size_);
    } else if (sizeIgnored_) {
        renderer->setScaleXY(1.0f, 1.0f);
        if (look == normal)
            size_ = contentSize();
    } else if (!hasArea(image.imageSize)) {
        renderer->setScaleXY(1.0f, 1.0f);
        return; // the recorded scales stay as they were
    } else {
        // For a size of 200 by 50 and an image of 100 by 50 the scales are 2 and 1; pressing
        // without a pressed image then zooms the normal one to 2.1 and 1.1.
        scales = Point(size_.width / image.imageSize.width, size_.height / image.imageSize.height);
        renderer->setScaleXY(scales.x, scales.y);
    }
    // The disabled look never zooms, so its scales are not recorded.
    if (look == normal) {
        normalScaleX_ = scales.x;
        normalScaleY_ = scales.y;
    } else if (look == pressed) {
        pressedScaleX_ = scales.x;
        pressedScaleY_ = scales.y;
    }
}

void Button::sizeChanged()
{
    Widget::sizeChanged();
    for (int look = normal; look <= disabled; ++look)
        fit(static_cast<Look>(look));
    placeTitle(); // the middle of the images moves with the size too
}

void Button::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    for (StateImage& image : images_)
        image.renderer->setAnchor(anchor);
    placeTitle();
}

void Button::placeTitle()
{
    // Offset from the anchor point to the middle of the size: anchor (0.5, 0.5) gives (0, 0), and
    // anchor (0, 0) with a size of 200 by 50 gives (100, 25).
    const Point a = anchor();
    title_->setPosition(Point((0.5f - a.x) * size_.width, (0.5f - a.y) * size_.height));
}

// ---------------------------------------------------------------------------------------
// Looks

void Button::scaleTo(Node* renderer, float sx, float sy)
{
    // An earlier zoom still running would go on changing the scale against the new target.
    renderer->stopAllActions();
    if (!isRunning()) {
        // Nobody sees it zoom: no action to keep for a button that may never be shown.
        renderer->setScaleXY(sx, sy);
        return;
    }
    renderer->runAction(ScaleTo::create(pressedZoomSeconds, sx, sy));
}

void Button::showNormalState()
{
    Node* normalImage = images_[normal].renderer.get();
    Node* pressedImage = images_[pressed].renderer.get();
    normalImage->setVisible(true);
    pressedImage->setVisible(false);
    images_[disabled].renderer->setVisible(false);
    if (images_[pressed].loaded) {
        if (pressedActionEnabled_) {
            // The pressed image is hidden now, so its zoom is stopped and its fitted scale set at
            // once; the next press then grows from there. Only the visible normal image is
            // animated back.
            pressedImage->stopAllActions();
            scaleTo(normalImage, normalScaleX_, normalScaleY_);
            pressedImage->setScaleXY(pressedScaleX_, pressedScaleY_);
        }
    } else {
        scaleTo(normalImage, normalScaleX_, normalScaleY_);
    }
}

void Button::showPressedState()
{
    Node* normalImage = images_[normal].renderer.get();
    Node* pressedImage = images_[pressed].renderer.get();
    images_[disabled].renderer->setVisible(false);
    const float sx = pressedScaleX_ + pressedZoomGrowth;
    const float sy = pressedScaleY_ + pressedZoomGrowth;
    if (images_[pressed].loaded) {
        normalImage->setVisible(false);
        pressedImage->setVisible(true);
        if (pressedActionEnabled_) {
            normalImage->stopAllActions();
            scaleTo(pressedImage, sx, sy);
            // The hidden normal image takes the grown scale of the pressed one, so that on release
            // showNormalState shrinks it from the size last seen.
            normalImage->setScaleXY(sx, sy);
        }
    } else {
        // Grown from its fitted scale: a button stretched beyond its image must not shrink
        // while pressed.
        normalImage->setVisible(true);
        pressedImage->setVisible(true);
        scaleTo(normalImage, normalScaleX_ + pressedZoomGrowth, normalScaleY_ + pressedZoomGrowth);
    }
}

void Button::showDisabledState()
{
    Node* normalImage = images_[normal].renderer.get();
    Node* pressedImage = images_[pressed].renderer.get();
    normalImage->setVisible(false);
    pressedImage->setVisible(false);
    images_[disabled].renderer->setVisible(true);
    normalImage->setScaleXY(normalScaleX_, normalScaleY_);
    pressedImage->setScaleXY(pressedScaleX_, pressedScaleY_);
}

Node* Button::renderNode()
{
    if (!bright_)
        return images_[disabled].renderer.get();
    if (brightStyle_ == brightNormal)
        return images_[normal].renderer.get();
    if (brightStyle_ == brightHighlight)
        return images_[pressed].renderer.get();
    // Bright but with neither style set, as with brightNone, there is no current image, so callers
    // must accept null.
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Title, colour and flips

void Button::setTitleText(const std::string& text)
{
    title_->setString(text);
    title_->setVisible(!text.empty()); // an empty label would still cost a draw call
}
const std::string& Button::titleText() const
{
    return title_->string();
}

void Button::setTitleColor(const ColorRGB& color)
{
    titleColor_ = color;
    title_->updateDisplayedColor(color);
}

void Button::setTitleFontSize(float size)
{
    title_->setFontSize(size);
}
float Button::titleFontSize() const
{
    return title_->fontSize();
}
void Button::setTitleFontName(const std::string& name)
{
    title_->setFontName(name);
}
const std::string& Button::titleFontName() const
{
    return title_->fontName();
}

void Button::updateDisplayedColor(const ColorRGB& parentColor)
{
    Widget::updateDisplayedColor(parentColor);
    // The title is null until createRenderers has made it, and a colour update may come before
    // that.
    if (title_)
        title_->updateDisplayedColor(titleColor_);
}

void Button::setFlipX(bool flipped)
{
    // The title flips in both modes. The images flip only as plain sprites, because the cast below
    // is invalid for nine-slice nodes.
    title_->setFlippedX(flipped);
    if (scale9Enabled_)
        return;
    for (StateImage& image : images_)
        static_cast<Sprite*>(image.renderer.get())->setFlippedX(flipped);
}

bool Button::isFlipX() const
{
    return !scale9Enabled_ && static_cast<Sprite*>(images_[normal].renderer.get())->isFlippedX();
}

void Button::setFlipY(bool flipped)
{
    title_->setFlippedY(flipped);
    if (scale9Enabled_)
        return;
    for (StateImage& image : images_)
        static_cast<Sprite*>(image.renderer.get())->setFlippedY(flipped);
}

bool Button::isFlipY() const
{
    return !scale9Enabled_ && static_cast<Sprite*>(images_[normal].renderer.get())->isFlippedY();
}

// ---------------------------------------------------------------------------------------
// Cloning

void Button::copyOwnProperties(const Widget* model)
{
    // A null model fails this cast as well, so it takes the same logged exit.
    const auto* button = dynamic_cast<const Button*>(model);
    if (!button) {
        engineLog("Button: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // Comes first so that the loads below fill renderers of the model's kind. A look whose name is
    // empty in the model is skipped by loadImage and keeps what the copy had.
    setScale9Enabled(button->scale9Enabled_);
    // After the switch, which records the copy's own size rule in its place.
    prevSizeIgnored_ = button->prevSizeIgnored_;
    for (int look = normal; look <= disabled; ++look)
        loadImage(static_cast<Look>(look), button->images_[look].name, button->images_[look].source);
    for (int look = normal; look <= disabled; ++look)
        applyInsets(static_cast<Look>(look), button->images_[look].insets);
    setTitleText(button->titleText());
    setTitleFontName(button->titleFontName());
    setTitleFontSize(button->titleFontSize());
    setTitleColor(button->titleColor_);
    setPressedActionEnabled(button->pressedActionEnabled_);
}

} // namespace vn::gui
