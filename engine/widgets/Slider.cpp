/*
 * Keeps a bar, a progress image and three ball sprites in line with one whole percent. Loads and
 * size changes lead to fitBar and fitProgress, which settle size_, barLength_ and the scales and
 * normally end in setPercent to place the ball and cut the progress. A touch goes the other way:
 * percentAt turns its place into a percent, setPercent shows it and the receiver is told.
 * scale9Enabled_ decides the concrete type of the bar and progress renderers, so flag and nodes
 * have to change together.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

constexpr int32_t barZ = -2;
constexpr int32_t ballZ = -1;
constexpr int32_t rendererTag = -1;

// Guards the divisions in fitBar and fitProgress; a zero, negative or NaN side counts as no area.
bool hasArea(const Size& size)
{
    return size.width > 0.0f && size.height > 0.0f;
}

// Indexed by Ball, so the order has to match that enum.
const char* const ballNames[] = {"ball", "pressed ball", "disabled ball"};

} // namespace

Slider* Slider::create()
{
    return createAutoreleased<Slider>([](Slider* s) { return s->init(); });
}

Node* Slider::makeRenderer(bool progress) const
{
    Node* renderer = makeImageRenderer(scale9Enabled_);
    // Anchored at its left edge, the progress grows to the right as its width changes.
    if (renderer && progress)
        renderer->setAnchor(Point(0.0f, 0.5f));
    return renderer;
}

void Slider::createRenderers()
{
    bar_.renderer = makeRenderer(false);
    progress_.renderer = makeRenderer(true);
    addRendererNode(bar_.renderer.get(), barZ, rendererTag);
    addRendererNode(progress_.renderer.get(), barZ, rendererTag);
    ballNode_ = Node::create();
    for (BallImage& ball : balls_) {
        ball.sprite = Sprite::create();
        ballNode_->addChild(ball.sprite.get());
    }
    balls_[ballPressed].sprite->setVisible(false);
    balls_[ballDisabled].sprite->setVisible(false);
    addRendererNode(ballNode_.get(), ballZ, rendererTag);
}

// ---------------------------------------------------------------------------------------
// Images

void Slider::loadBarImage(const std::string& name, int32_t source)
{
    loadBar(name, source);
}
void Slider::loadProgressImage(const std::string& name, int32_t source)
{
    loadProgress(name, source);
}
void Slider::loadBallNormalImage(const std::string& name, int32_t source)
{
    loadBall(ballNormal, name, source);
}
void Slider::loadBallPressedImage(const std::string& name, int32_t source)
{
    loadBall(ballPressed, name, source);
}
void Slider::loadBallDisabledImage(const std::string& name, int32_t source)
{
    loadBall(ballDisabled, name, source);
}

void Slider::loadBar(const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    // Stored before the load, so setScale9Enabled asks for this name again even if the load fails.
    bar_.name = name;
    bar_.source = source;
    if (scale9Enabled_)
        loadScale9Image(scale9(bar_), name, source, bar_.insets, "bar");
    else
        loadSpriteImage(static_cast<Sprite*>(bar_.renderer.get()), name, source, "bar");
    refreshDisplayedColor();
    fitBar();
}

void Slider::loadProgress(const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    progress_.name = name;
    progress_.source = source;
    const bool shown =
        scale9Enabled_
            ? loadScale9Image(scale9(progress_), name, source, progress_.insets, "progress")
            : loadSpriteImage(static_cast<Sprite*>(progress_.renderer.get()), name, source, "progress");
    // A failed load left the renderer as it was, cut to the percent: its size is not the
    // image's.
    if (shown)
        progressImageSize_ = progress_.renderer->contentSize();
    refreshDisplayedColor();
    progress_.renderer->setAnchor(Point(0.0f, 0.5f));
    fitProgress();
}

void Slider::loadBall(Ball ball, const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    BallImage& image = balls_[ball];
    image.name = name;
    image.source = source;
    loadSpriteImage(image.sprite.get(), name, source, ballNames[ball]);
    refreshDisplayedColor();
}

void Slider::setScale9Enabled(bool enabled)
{
    if (enabled == scale9Enabled_)
        return;
    scale9Enabled_ = enabled;
    removeRendererNode(bar_.renderer.get());
    removeRendererNode(progress_.renderer.get());
    // Both new renderers must exist before either load: loadBar can reach setPercent, which
    // already works on the progress renderer.
    bar_.renderer = makeRenderer(false);
    progress_.renderer = makeRenderer(true);
    progressImageSize_ = Size::zero; // the new renderer's, once the image is loaded into it
    loadBar(bar_.name, bar_.source);
    loadProgress(progress_.name, progress_.source);
    addRendererNode(bar_.renderer.get(), barZ, rendererTag);
    addRendererNode(progress_.renderer.get(), barZ, rendererTag);
    if (enabled) {
        // setSizeIgnored(false) also overwrites prevSizeIgnored_, so the earlier rule is put back
        // afterwards. If it was true, switching nine-slice off later restores true.
        const bool wasIgnored = sizeIgnored_;
        setSizeIgnored(false);
        prevSizeIgnored_ = wasIgnored;
    } else {
        setSizeIgnored(prevSizeIgnored_);
    }
    setCapInsets(bar_.insets);
}

void Slider::setCapInsets(const Rect& insets)
{
    bar_.insets = insets;
    progress_.insets = insets;
    if (!scale9Enabled_)
        return;
    scale9(bar_)->setCapInsets(insets);
    scale9(progress_)->setCapInsets(insets);
}

// Valid only while scale9Enabled_ is true: the cast is unchecked, and otherwise the renderer is a
// plain Sprite.
extension::Scale9Sprite* Slider::scale9(const Image& image)
{
    return static_cast<extension::Scale9Sprite*>(image.renderer.get());
}

// Refuses to ignore the size while nine-slice is on. An accepted choice is recorded, so a false
// set during nine-slice still holds after it is switched off.
void Slider::setSizeIgnored(bool ignored)
{
    if (scale9Enabled_ && ignored)
        return;
    Widget::setSizeIgnored(ignored);
    prevSizeIgnored_ = ignored;
}

// ---------------------------------------------------------------------------------------
// Fitting and percent

void Slider::fitBar()
{
    Node* bar = bar_.renderer.get();
    // With the size ignored the bar's image gives the widget its size; otherwise the widget's size
    // stretches the bar. An image of 100 x 10 in a size of 200 x 20 gets scale 2 on both axes and
    // a length of 200.
    if (sizeIgnored_) {
        bar->setScaleXY(1.0f, 1.0f);
        size_ = bar->contentSize();
        barLength_ = size_.width;
    } else {
        barLength_ = size_.width;
        if (scale9Enabled_) {
            scale9(bar_)->setPreferredSize(size_);
        } else {
            if (hasArea(bar->contentSize())) {
                bar->setScaleXY(size_.width / bar->contentSize().width,
                                size_.height / bar->contentSize().height);
            } else {
                bar->setScaleXY(1.0f, 1.0f);
                return;
            }
        }
    }
    setPercent(percent_);
}

void Slider::fitProgress()
{
    Node* progress = progress_.renderer.get();
    if (scale9Enabled_) {
        scale9(progress_)->setPreferredSize(size_);
    } else {
        // Also while the size is ignored: the bar then gives the size. A progress image
        // without area keeps scale 1.
        if (hasArea(progressImageSize_)) {
            // Scaled by the uncut image, so the cut in setPercent stays in proportion: a 200 wide
            // image on a 300 wide bar has scale 1.5, and at 50 percent the remaining 100 are drawn
            // 150 wide.
            progress->setScaleXY(size_.width / progressImageSize_.width,
                                 size_.height / progressImageSize_.height);
        } else {
            progress->setScaleXY(1.0f, 1.0f);
            if (!sizeIgnored_)
                return;
        }
    }
    progress->setPosition(Point(-barLength_ / 2.0f, 0.0f));
    setPercent(percent_);
}

void Slider::sizeChanged()
{
    Widget::sizeChanged();
    // The bar goes first: fitBar may replace size_ and sets barLength_, and fitProgress uses both.
    fitBar();
    fitProgress();
}

void Slider::setPercent(int32_t percent)
{
    percent_ = std::clamp(percent, 0, 100);
    const float fraction = static_cast<float>(percent_) / 100.0f;
    // Measured from the bar's centre: with a length of 200, 0 percent lies at -100, 25 at -50 and
    // 100 at 100.
    ballNode_->setPosition(Point(barLength_ * fraction - barLength_ / 2.0f, 0.0f));
    if (scale9Enabled_) {
        // The widget's height, as the fitting gave it: the progress lies on the bar.
        scale9(progress_)->setPreferredSize(Size(barLength_ * fraction, size_.height));
        progress_.renderer->setVisible(percent_ > 0); // narrower than its corners it overlaps
        return;
    }
    auto* sprite = static_cast<Sprite*>(progress_.renderer.get());
    // A plain sprite is cut, not squeezed. The width comes from the full image and not from the
    // present rect, so repeated calls do not shrink it further.
    Rect rect = sprite->textureRect();
    rect.size.width = progressImageSize_.width * fraction;
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

int32_t Slider::percentAt(const Point& worldPoint)
{
    if (barLength_ <= 0.0f)
        return percent_; // a bar without length has no place to point at
    const float x = worldToLocal(worldPoint).x;
    // The inverse of the ball's place in setPercent: with a length of 200, x = -50 gives (-50 +
    // 100) / 200 * 100 = 25. Fractions are dropped, so 25.9 becomes 25.
    const float along = (x + barLength_ / 2.0f) / barLength_ * 100.0f;
    // std::clamp would pass a NaN through, and converting that to an integer is undefined.
    if (std::isnan(along))
        return percent_;
    // Clamped before truncating: beyond a very short bar the figure leaves the int range.
    return static_cast<int32_t>(std::clamp(along, 0.0f, 100.0f));
}

void Slider::setPercentReceiver(Object* receiver, PercentHandler handler)
{
    // Null for either part stops the reports. A receiver that dies before the slider has to be
    // removed here first.
    percentReceiver_ = receiver;
    percentHandler_ = handler;
}

void Slider::notifyPercentReceiver()
{
    // Reached from the touch handlers but not from setPercent, so a receiver can set the percent
    // in its handler without being called again.
    if (percentReceiver_ && percentHandler_)
        (percentReceiver_->*percentHandler_)(this, percentChanged);
}

// ---------------------------------------------------------------------------------------
// Touch

bool Slider::hitTest(const Point& point)
{
    // Not the anchor's box: a touch must land where the bar is seen, and the percent is
    // measured from the bar's centre too.
    const Point local = worldToLocal(point);
    const float halfWidth = size_.width / 2.0f;
    const float halfHeight = size_.height / 2.0f;
    return local.x >= -halfWidth && local.x <= halfWidth && local.y >= -halfHeight && local.y <= halfHeight;
}

bool Slider::handleTouchBegin(Touch* touch, Event* event)
{
    // Keeps the slider alive to the end of the method, even if the receiver drops the last other
    // reference.
    RefPtr<Widget> keep(this);
    const bool claimed = Widget::handleTouchBegin(touch, event);
    if (hit_) {
        setPercent(percentAt(touchStartPos_));
        notifyPercentReceiver();
    }
    return claimed;
}

void Slider::handleTouchMove(Touch* touch, Event*)
{
    if (!touch)
        return;
    RefPtr<Widget> keep(this);
    touchMovePos_ = touch->location();
    if (!canTakeTouches())
        return; // disabled or hidden during the drag: the percent stays
    ballNode_->setPosition(Point(worldToLocal(touchMovePos_).x, 0.0f));
    setPercent(percentAt(touchMovePos_));
    // Sent for each accepted move, even when the whole percent stays the same.
    notifyPercentReceiver();
}

// ---------------------------------------------------------------------------------------
// Looks

void Slider::showBall(Ball shown)
{
    for (int ball = ballNormal; ball < ballCount; ++ball)
        balls_[ball].sprite->setVisible(ball == shown);
}

void Slider::showNormalState()
{
    showBall(ballNormal);
}
void Slider::showPressedState()
{
    showBall(ballPressed);
}
void Slider::showDisabledState()
{
    showBall(ballDisabled);
}

void Slider::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const Slider*>(model);
    if (!other) {
        engineLog("Slider: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    setScale9Enabled(other->scale9Enabled_);
    // After the switch, which records the copy's own size rule in its place.
    prevSizeIgnored_ = other->prevSizeIgnored_;
    loadBar(other->bar_.name, other->bar_.source);
    loadProgress(other->progress_.name, other->progress_.source);
    for (int ball = ballNormal; ball < ballCount; ++ball)
        loadBall(static_cast<Ball>(ball), other->balls_[ball].name, other->balls_[ball].source);
    setCapInsets(other->bar_.insets); // the same grid as the model's
    // After the loads, so the model's percent cuts the image just loaded.
    setPercent(other->percent_);
}

} // namespace vn::gui
