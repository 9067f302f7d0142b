// Sections: creation, children and renderer nodes, size and position, touch, looks,
// cloning.
#include "engine/widgets/Widget.h"

#include <algorithm>
#include <cmath>

#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

// a / b, or 0 when b is not positive: a parent of no size gives no fraction.
float fractionOf(float a, float b)
{
    // A child 50 wide in a parent 200 wide gives 0.25. Comparing with b > 0 also turns a NaN
    // length into 0, so no infinity or NaN gets into the stored fractions.
    return b > 0.0f ? a / b : 0.0f;
}

// A usable length of a size: zero or more and finite (NaN fails both).
bool isSizeLength(float value)
{
    return value >= 0.0f && std::isfinite(value);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

Widget* Widget::create()
{
    return createAutoreleased<Widget>([](Widget* w) { return w->init(); });
}

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener's callbacks capture this widget as a bare pointer, so it must leave the
    // dispatcher before the widget's memory goes.
    dropTouchListener();
    // An action manager retains the nodes it animates: a renderer left with an action (a
    // widget that never ran, or left without clean-up) would outlive the widget.
    for (const RefPtr<Node>& node : rendererNodes_)
        node->stopAllActions();
}

bool Widget::init()
{
    if (!Node::init())
        return false;
    // The renderers come before the look and the size, so that showNormalState() finds them in
    // place and setSizeIgnored() reads contentSize() after they exist.
    createRenderers();
    setColorCascaded(true);
    setOpacityCascaded(true);
    // The look is set through the fields and a direct showNormalState(), because setBrightStyle()
    // returns early when the style is already the one asked for and would then show nothing.
    bright_ = true;
    brightStyle_ = brightNormal;
    showNormalState();
    setSizeIgnored(true);
    setAnchor(Point(0.5f, 0.5f));
    return true;
}

std::string Widget::describe() const
{
    return "Widget";
}

void Widget::setEnabled(bool enabled)
{
    // The flag spreads down the whole widget subtree and overwrites what each child had: enabling
    // a parent also enables a child that was disabled on its own. A child added later keeps its
    // own flag until the next call.
    enabled_ = enabled;
    for (Node* child : widgetChildren_)
        static_cast<Widget*>(child)->setEnabled(enabled);
}

Widget* Widget::childByName(const std::string& name) const
{
    // Looks at direct widget children only, not deeper, and the first match in list order wins
    // when names repeat.
    for (Node* child : widgetChildren_) {
        auto* widget = static_cast<Widget*>(child);
        if (widget->name() == name)
            return widget;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Children and renderer nodes

void Widget::addChild(Node* child, int32_t localZ, int32_t tag)
{
    // The node's list holds every child, while widgetChildren_ repeats just the widgets among
    // them. A plain node is therefore drawn, but childByName(), childByTag() and the size refresh
    // pass it by.
    Node::addChild(child, localZ, tag);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Found in the node's list: Node::addChild refuses a null child and nothing else.
        widgetChildren_.push_back(widget);
        // The new widget stands last whatever its localZ, so the next sortChildren() must rebuild
        // the order.
        childOrderDirty_ = true;
    }
}

void Widget::removeChild(Node* child, bool cleanup)
{
    // Out of the widget's own lists first: removing the node child may destroy it.
    auto widgetEntry = std::find(widgetChildren_.begin(), widgetChildren_.end(), child);
    if (widgetEntry != widgetChildren_.end())
        widgetChildren_.erase(widgetEntry);
    // The entry erased below may hold one of the last references, so this one keeps the child
    // alive until Node::removeChild() is done with it.
    RefPtr<Node> keep(child);
    auto rendererEntry = findRendererNode(child);
    if (rendererEntry != rendererNodes_.end())
        rendererNodes_.erase(rendererEntry);
    Node::removeChild(child, cleanup);
}

void Widget::removeAllChildrenWithCleanup(bool cleanup)
{
    // Emptied before the first child leaves, so code run by a child's exit finds no half-removed
    // widgets here.
    widgetChildren_.clear();
    // Every node child but the renderer nodes, which draw the widget itself. Held while
    // removed: a child's exit may take another one out of the list.
    std::vector<RefPtr<Node>> leaving;
    // Node::children() is the full list with the renderer nodes in it, which is why each entry is
    // checked against rendererNodes_.
    for (Node* child : Node::children()) {
        if (findRendererNode(child) == rendererNodes_.end())
            leaving.emplace_back(child);
    }
    // The node's own version is enough: widgetChildren_ is empty by now and the leaving nodes have
    // no entry in rendererNodes_.
    for (const RefPtr<Node>& child : leaving)
        Node::removeChild(child.get(), cleanup);
}

void Widget::reorderChild(Node* child, int32_t localZ)
{
    // The node's list takes the new order first; widgetChildren_ follows at the next
    // sortChildren(), and the notice lets this widget and its ancestors react to the moved child.
    Node::reorderChild(child, localZ);
    childOrderDirty_ = true;
    if (auto* widget = dynamic_cast<Widget*>(child))
        childGeometryNotice(widget);
}

Node* Widget::childByTag(int32_t tag) const
{
    // Searches widget children only; the tags of renderer nodes are looked up by
    // rendererNodeByTag(), so the two groups can use the same numbers.
    for (Node* child : widgetChildren_) {
        if (child->tag() == tag)
            return child;
    }
    return nullptr;
}

void Widget::sortChildren()
{
    // Must run first, since the widget list below is rebuilt from the order it leaves behind.
    Node::sortChildren();
    if (!childOrderDirty_)
        return;
    childOrderDirty_ = false;
    // With fewer than two widgets there is no order to restore.
    if (widgetChildren_.size() < 2)
        return;
    // The node's sorted list decides; widget children keep its order.
    widgetChildren_.clear();
    for (Node* child : Node::children()) {
        if (dynamic_cast<Widget*>(child))
            widgetChildren_.push_back(child);
    }
}

std::vector<RefPtr<Node>>::iterator Widget::findRendererNode(const Node* node)
{
    return std::find_if(rendererNodes_.begin(), rendererNodes_.end(),
                        [node](const RefPtr<Node>& held) { return held.get() == node; });
}

void Widget::addRendererNode(Node* node, int32_t localZ, int32_t tag)
{
    if (!node) {
        engineLog("Widget: addRendererNode refused a null node ('%s')", name_.c_str());
        return;
    }
    // Calls the node's version directly, because Widget::addChild() would also enter a renderer
    // that is itself a widget among the widget children.
    Node::addChild(node, localZ, tag);
    // This second reference keeps the renderer alive even if it leaves the node's list by another
    // way, so the pointers found through rendererNodes_ stay valid.
    rendererNodes_.emplace_back(node);
}

void Widget::addRendererNode(Node* node, int32_t localZ)
{
    // The tag is read before the full overload can refuse a null node, so null has to be tested
    // here as well.
    addRendererNode(node, localZ, node ? node->tag() : noTag);
}

void Widget::addRendererNode(Node* node)
{
    addRendererNode(node, node ? node->localZ() : 0, node ? node->tag() : noTag);
}

Node* Widget::rendererNodeByTag(int32_t tag) const
{
    for (const RefPtr<Node>& node : rendererNodes_) {
        if (node->tag() == tag)
            return node.get();
    }
    return nullptr;
}

void Widget::removeRendererNode(Node* node)
{
    // A node that is not a renderer of this widget is left alone, so a child widget cannot be
    // removed by this call.
    if (!node || findRendererNode(node) == rendererNodes_.end())
        return;
    // Goes through Widget::removeChild(), which clears the entry in rendererNodes_ as well as the
    // one in the node's list.
    removeChild(node, true);
}

void Widget::removeRendererNodeByTag(int32_t tag)
{
    removeRendererNode(rendererNodeByTag(tag));
}

void Widget::removeAllRendererNodes()
{
    std::vector<RefPtr<Node>> leaving;
    // Swapping empties the member at once and moves its references into the local list, so the
    // loop is not disturbed if a node's exit touches rendererNodes_.
    leaving.swap(rendererNodes_);
    for (const RefPtr<Node>& node : leaving)
        Node::removeChild(node.get(), true);
}

// ---------------------------------------------------------------------------------------
// Size and position

Widget* Widget::widgetParent() const
{
    // Node::parent() has no const form that answers a mutable node.
    return dynamic_cast<Widget*>(const_cast<Widget*>(this)->parent());
}

Size Widget::parentSize() const
{
    const Node* parentNode = const_cast<Widget*>(this)->parent();
    if (!parentNode)
        return Size::zero;
    // A widget parent answers with its layout size, which may be a custom size different from its
    // contentSize(); other nodes have only the latter.
    if (const Widget* widget = widgetParent())
        return widget->size();
    return parentNode->contentSize();
}

void Widget::setSize(const Size& size)
{
    if (!isSizeLength(size.width) || !isSizeLength(size.height)) {
        engineLog("Widget: setSize refused a negative or non-finite size (%g x %g) for '%s'", size.width,
                  size.height, name_.c_str());
        return;
    }
    // The requested size is remembered even while it is ignored, so a later setSizeIgnored(false)
    // brings it into effect.
    customSize_ = size;
    size_ = sizeIgnored_ ? contentSize() : size;
    // Fractions are worked out only while running, when the parent's size counts; before that,
    // refreshFromParent() does it on entry. A size of 50 x 20 in a parent of 200 x 100 gives
    // (0.25, 0.2).
    if (isRunning()) {
        const Size parent = parentSize();
        sizePercent_ = Point(fractionOf(size.width, parent.width), fractionOf(size.height, parent.height));
    }
    sizeChanged();
}

void Widget::setSizePercent(const Point& fractions)
{
    if (!isSizeLength(fractions.x) || !isSizeLength(fractions.y)) {
        engineLog("Widget: setSizePercent refused negative or non-finite fractions (%g, %g) for '%s'",
                  fractions.x, fractions.y, name_.c_str());
        return;
    }
    // The fractions are stored at once, but turned into lengths only while running: (0.5, 0.25) in
    // a parent of 200 x 100 makes 100 x 25. Otherwise the old custom size stays until
    // refreshFromParent() runs on entry, and that applies them only when sizeType_ is percent.
    sizePercent_ = fractions;
    Size custom = customSize_;
    if (isRunning()) {
        const Size parent = parentSize();
        custom = Size(parent.width * fractions.x, parent.height * fractions.y);
    }
    size_ = sizeIgnored_ ? contentSize() : custom;
    customSize_ = custom;
    sizeChanged();
}

void Widget::setSizeIgnored(bool ignored)
{
    sizeIgnored_ = ignored;
    // Neither size is lost by switching: customSize_ is untouched here, and contentSize() is read
    // afresh each time the size is ignored.
    size_ = ignored ? contentSize() : customSize_;
    sizeChanged();
}

void Widget::sizeChanged()
{
    // By index: a child's refresh may not change the list, but a subclass's might.
    for (std::size_t i = 0; i < widgetChildren_.size(); ++i)
        static_cast<Widget*>(widgetChildren_[i])->refreshFromParent();
    // Sent after the children have refreshed, so a parent that reacts to it sees this subtree with
    // its new sizes.
    noticeGeometryChange();
}

void Widget::refreshFromParent()
{
    // One of each pair is the source and the other is derived. With the percent type the fraction
    // rules: 0.5 in a parent 300 wide gives 150. Otherwise the length rules: 150 in the same
    // parent gives the fraction 0.5. Size and position choose their type separately.
    const Size parent = parentSize();
    if (sizeType_ == percent) {
        const Size custom(parent.width * sizePercent_.x, parent.height * sizePercent_.y);
        size_ = sizeIgnored_ ? contentSize() : custom;
        customSize_ = custom;
    } else {
        size_ = sizeIgnored_ ? contentSize() : customSize_;
        sizePercent_ =
            Point(fractionOf(customSize_.width, parent.width), fractionOf(customSize_.height, parent.height));
    }
    // Runs the same refresh in the children, so one call travels down the whole widget subtree,
    // each level reading the size its parent has just settled.
    sizeChanged();

    Point p = position();
    if (positionType_ == percent) {
        p = Point(parent.width * positionPercent_.x, parent.height * positionPercent_.y);
    } else if (parent.width > 0.0f && parent.height > 0.0f) {
        // Both lengths must be positive before dividing; a parent flat in one direction gives zero
        // for both fractions.
        positionPercent_ = Point(p.x / parent.width, p.y / parent.height);
    } else {
        positionPercent_ = Point::zero;
    }
    // Called even when the position stays as it was, since the parent must also hear of the new
    // size through the notice it sends.
    setPosition(p);
}

void Widget::setPosition(const Point& position)
{
    // The fraction follows the position only while running under a widget: (50, 50) in a parent of
    // 200 x 100 gives (0.25, 0.5). Under a plain node, or before entry, the stored fraction is
    // kept.
    if (isRunning() && widgetParent()) {
        const Size parent = parentSize();
        if (parent.width > 0.0f && parent.height > 0.0f)
            positionPercent_ = Point(position.x / parent.width, position.y / parent.height);
        else
            positionPercent_ = Point::zero;
    }
    Node::setPosition(position);
    noticeGeometryChange();
}

// This setter and the ones after it, down to setRotationY(), let the node store the value first
// and then notify the parent, whose arrangement may depend on this widget's outline. A new
// geometry setter needs the same second step.
void Widget::setScaleX(float s)
{
    Node::setScaleX(s);
    noticeGeometryChange();
}

void Widget::setScaleY(float s)
{
    Node::setScaleY(s);
    noticeGeometryChange();
}

void Widget::setScaleXY(float sx, float sy)
{
    Node::setScaleXY(sx, sy);
    noticeGeometryChange();
}

void Widget::setSkewX(float degrees)
{
    Node::setSkewX(degrees);
    noticeGeometryChange();
}

void Widget::setSkewY(float degrees)
{
    Node::setSkewY(degrees);
    noticeGeometryChange();
}

void Widget::setAnchor(const Point& anchor)
{
    Node::setAnchor(anchor);
    noticeGeometryChange();
}

void Widget::setRotation(float degrees)
{
    Node::setRotation(degrees);
    noticeGeometryChange();
}

void Widget::setRotationX(float degrees)
{
    Node::setRotationX(degrees);
    noticeGeometryChange();
}

void Widget::setRotationY(float degrees)
{
    Node::setRotationY(degrees);
    noticeGeometryChange();
}

void Widget::noticeGeometryChange()
{
    // The notice begins at the parent, not at this widget, and ends where the parent is no widget.
    if (Widget* parent = widgetParent())
        parent->childGeometryNotice(this);
}

void Widget::childGeometryNotice(Widget* origin)
{
    // origin is passed up unchanged, so a distant ancestor still learns which widget changed and
    // not merely which of its children passed the notice on.
    if (Widget* parent = widgetParent())
        parent->childGeometryNotice(origin);
}

void Widget::setPositionPercent(const Point& fractions)
{
    positionPercent_ = fractions;
    // Before entry only the fraction is stored; refreshFromParent() turns it into a position later
    // if positionType_ is percent.
    if (isRunning() && widgetParent()) {
        const Size parent = parentSize();
        setPosition(Point(parent.width * fractions.x, parent.height * fractions.y));
    }
}

float Widget::leftInParent() const
{
    // position() is where the anchor sits, so the edge lies anchor times width to its left: x 100,
    // anchor 0.5 and width 40 give left 80 and right 120. These four edges use the plain size and
    // take no account of scale, skew or rotation.
    return position().x - anchor().x * size_.width;
}
float Widget::bottomInParent() const
{
    return position().y - anchor().y * size_.height;
}
float Widget::rightInParent() const
{
    return leftInParent() + size_.width;
}
float Widget::topInParent() const
{
    return bottomInParent() + size_.height;
}

void Widget::onEnter()
{
    // Size and position may have been set while there was no parent to measure against, so they
    // are settled before the node enters.
    refreshFromParent();
    Node::onEnter();
}

void Widget::onExit()
{
    Node::onExit();
    // The paused listener hears nothing more: a touch down on the widget no longer holds
    // it pressed (its release, if the widget comes back in time, counts as elsewhere).
    setFocused(false);
    // Without this test every widget leaving the scene would report a cancelled touch to its
    // parent, even when no finger was on it.
    if (touchHeld_)
        touchLost();
}

void Widget::visit(Renderer* renderer, bool parentTransformUpdated)
{
    // Disabled means not drawn at all, not merely greyed: the node's visit, which covers the
    // children and renderers too, is skipped. The greyed look belongs to setBright(false).
    if (!enabled_ || !isVisible())
        return;
    Node::visit(renderer, parentTransformUpdated);
}

Point Widget::fitRenderer(Node* renderer, const Size& imageSize, bool definesContentSize)
{
    if (!renderer)
        return Point(1.0f, 1.0f);
    // With the size ignored the image keeps its natural scale and the widget follows it, provided
    // this renderer defines the content size. The comparison avoids needless notices to the parent
    // when nothing changed.
    if (sizeIgnored_) {
        renderer->setScaleXY(1.0f, 1.0f);
        if (definesContentSize && size_ != contentSize()) {
            size_ = contentSize();
            noticeGeometryChange();
        }
        return Point(1.0f, 1.0f);
    }
    // An empty image has no length to divide by, so the renderer is left unscaled.
    if (imageSize.width <= 0.0f || imageSize.height <= 0.0f) {
        renderer->setScaleXY(1.0f, 1.0f);
        return Point(1.0f, 1.0f);
    }
    // The image is stretched to fill the widget, each axis on its own: a 100 x 50 image in a 200 x
    // 50 widget gets scales (2, 1). The caller receives the scales that were applied.
    const Point scales(size_.width / imageSize.width, size_.height / imageSize.height);
    renderer->setScaleXY(scales.x, scales.y);
    return scales;
}

void Widget::refreshDisplayedColor()
{
    // The cascade from the parent's displayed colour reaches every renderer, new ones too.
    updateCascadeColor();
    updateCascadeOpacity();
}

bool Widget::loadSpriteImage(Sprite* sprite, const std::string& name, int32_t source, const char* role)
{
    if (!sprite)
        return false;
    if (source == imageFile) {
        TextureCache* cache = Director::instance()->textureCache();
        // The file is loaded into the cache before the sprite is touched, so a missing file leaves
        // the sprite with the image it had.
        if (!cache || !cache->addImage(name)) {
            engineLog("%s: no %s image from the file '%s' ('%s')", describe().c_str(), role, name.c_str(),
                      name_.c_str());
            return false;
        }
        sprite->setTextureFromFile(name); // found in the cache now
        return true;
    }
    if (source == imageFrame) {
        SpriteFrame* frame = SpriteFrameCache::instance()->frameByName(name);
        if (!frame) {
            engineLog("%s: no sprite frame named '%s' for the %s image ('%s')", describe().c_str(),
                      name.c_str(), role, name_.c_str());
            return false;
        }
        sprite->setSpriteFrame(frame);
        return true;
    }
    engineLog("%s: image source %d is neither a file (0) nor a sprite frame (1); '%s' not loaded ('%s')",
              describe().c_str(), source, name.c_str(), name_.c_str());
    return false;
}

bool Widget::loadScale9Image(extension::Scale9Sprite* sprite, const std::string& name, int32_t source,
                             const Rect& insets, const char* role)
{
    if (!sprite)
        return false;
    bool shown = false;
    if (source == imageFile) {
        // The existing sprite is initialised again with the new image, so the renderer node and
        // its place in the tree stay the same.
        shown = sprite->initWithFile(name);
        if (!shown)
            engineLog("%s: no nine-slice %s image from the file '%s' ('%s')", describe().c_str(), role,
                      name.c_str(), name_.c_str());
    } else if (source == imageFrame) {
        shown = sprite->initWithSpriteFrameName(name);
        if (!shown)
            engineLog("%s: no sprite frame named '%s' for the nine-slice %s image ('%s')", describe().c_str(),
                      name.c_str(), role, name_.c_str());
    } else {
        engineLog("%s: image source %d is neither a file (0) nor a sprite frame (1); '%s' not loaded ('%s')",
                  describe().c_str(), source, name.c_str(), name_.c_str());
    }
    // Applied after the image is in place, and also when loading failed or the source was unknown;
    // the return value tells only whether an image was loaded.
    sprite->setCapInsets(insets);
    return shown;
}

Node* Widget::makeImageRenderer(bool scale9)
{
    // The caller must remember which kind it asked for, since the two need different loaders:
    // loadSpriteImage() for a Sprite, loadScale9Image() for a Scale9Sprite.
    if (scale9)
        return extension::Scale9Sprite::create();
    return Sprite::create();
}

// ---------------------------------------------------------------------------------------
// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter) {
        engineLog("Widget: setLayoutParameter refused a null parameter ('%s')", name_.c_str());
        return;
    }
    // One parameter is kept for each type: a second one of the same type replaces the first, while
    // those of other types stay for layouts that read them.
    layoutParameters_[parameter->parameterType()] = parameter;
    // A layout's links to this widget's old parameter must be worked out again.
    RelativeLayoutParameter::noteLinksChanged();
}

LayoutParameter* Widget::layoutParameterOf(int32_t type) const
{
    auto found = layoutParameters_.find(type);
    return found == layoutParameters_.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------------------------------
// Touch

void Widget::setTouchable(bool touchable)
{
    // Also keeps a second listener from being registered when touches are switched on twice.
    if (touchable == touchEnabled_)
        return;
    touchEnabled_ = touchable;
    if (!touchable) {
        // The listener goes first, so the steps below are the last this widget does about a touch
        // in progress.
        dropTouchListener();
        // A touch in progress will not end here: it leaves no pressed look behind.
        setFocused(false);
        if (touchHeld_)
            touchLost();
        return;
    }
    EventDispatcher* dispatcher = eventDispatcher();
    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (!listener || !dispatcher) {
        engineLog("Widget: '%s' takes no touches: %s", name_.c_str(),
                  listener ? "it has no event dispatcher" : "its listener could not be made");
        return;
    }
    // A touch claimed by handleTouchBegin() is kept from the listeners behind this one; when that
    // returns false, the touch goes on to them.
    listener->setSwallows(true);
    listener->touchBegan = [this](Touch* t, Event* e) { return handleTouchBegin(t, e); };
    listener->touchMoved = [this](Touch* t, Event* e) { handleTouchMove(t, e); };
    listener->touchEnded = [this](Touch* t, Event* e) { handleTouchEnd(t, e); };
    listener->touchCancelled = [this](Touch* t, Event* e) { handleTouchCancel(t, e); };
    touchListener_ = listener;
    dispatcher->addNodeListener(listener, this);
}

void Widget::dropTouchListener()
{
    if (!touchListener_)
        return;
    // The reference is given up even when there is no dispatcher to remove the listener from.
    if (EventDispatcher* dispatcher = eventDispatcher())
        dispatcher->removeListener(touchListener_.get());
    touchListener_.reset();
}

void Widget::setTouchReceiver(Object* receiver, TouchHandler handler)
{
    touchReceiver_ = receiver;
    touchHandler_ = handler;
}

void Widget::notifyTouchReceiver(int32_t code)
{
    // Both the object and the method are needed, so passing null for either in setTouchReceiver()
    // switches the notices off.
    if (touchReceiver_ && touchHandler_)
        (touchReceiver_->*touchHandler_)(this, code);
}

void Widget::noticeParent(int32_t state, const Point& point)
{
    if (Widget* parent = widgetParent())
        parent->childTouchNotice(state, this, point);
}

void Widget::touchLost()
{
    // Cleared before the notice: if the parent reacts by removing this widget, onExit() finds no
    // held touch and does not report it again. The touch receiver is not told here; only the
    // ancestors hear of it.
    touchHeld_ = false;
    RefPtr<Widget> keep(this);
    noticeParent(touchCancelled, heldTouchPos_);
}

void Widget::childTouchNotice(int32_t state, Widget* sender, const Point& point)
{
    // Passed on as it came: a scrolling ancestor judges the drag by the sender's own touch.
    if (Widget* parent = widgetParent())
        parent->childTouchNotice(state, sender, point);
}

bool Widget::hitTest(const Point& point)
{
    // The touch is brought into the widget's own space, so scale and rotation are already
    // accounted for. The origin there is the anchor: size 100 x 40 with anchor (0.5, 0.5) spans
    // -50 to 50 across and -20 to 20 upwards, edges included.
    const Point local = worldToLocal(point);
    const float left = -anchor().x * size_.width;
    const float bottom = -anchor().y * size_.height;
    return local.x >= left && local.x <= left + size_.width && local.y >= bottom &&
           local.y <= bottom + size_.height;
}

bool Widget::clippingAncestorContains(const Point& point)
{
    // Found afresh at every test, since the widget may have moved under another parent since the
    // last one.
    affectedByClipping_ = false;
    Widget* clipper = widgetParent();
    while (clipper && !clipper->isClipping())
        clipper = clipper->widgetParent();
    if (!clipper)
        return true;
    affectedByClipping_ = true;
    if (!clipper->hitTest(point))
        return false;
    // The clipper may itself be cut off by one further up, so the test climbs from clipper to
    // clipper and the point must lie inside every one of them.
    return clipper->clippingAncestorContains(point);
}

bool Widget::isShownOnScreen() const
{
    if (!isVisible())
        return false;
    // Climbs through all ancestors, as one hidden node hides everything below it. The widget's own
    // enabled flag is not looked at here; canTakeTouches() adds it.
    for (const Node* up = const_cast<Widget*>(this)->parent(); up; up = const_cast<Node*>(up)->parent()) {
        if (!up->isVisible())
            return false;
        if (auto* widget = dynamic_cast<const Widget*>(up); widget && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::canTakeTouches() const
{
    // Hidden widgets, and those under a hidden or disabled ancestor, are not drawn and so
    // are not touched either.
    return enabled_ && touchEnabled_ && isShownOnScreen();
}

bool Widget::handleTouchBegin(Touch* touch, Event*)
{
    hit_ = false;
    if (enabled_ && touchEnabled_ && touch) {
        touchStartPos_ = touch->location();
        // Cheap flags are tested before geometry, and the climb through clipping ancestors comes
        // last, for points already inside the widget.
        hit_ = canTakeTouches() && hitTest(touchStartPos_) && clippingAncestorContains(touchStartPos_);
    }
    if (!hit_)
        return false;
    RefPtr<Widget> keep(this);    // the receiver may take the widget out of the tree
    touchHeld_ = !passesTouches_; // a touch passed on is not heard here again
    heldTouchPos_ = touchStartPos_;
    setFocused(true);
    // The ancestors hear of each step before the touch receiver does, so a scrolling container has
    // its state ready when the receiver's code runs.
    noticeParent(touchBegan, touchStartPos_);
    notifyTouchReceiver(touchBegan);
    // With passesTouches_ set, the receiver still hears of the press, but the touch is not claimed
    // and the listeners behind get their turn.
    return !passesTouches_;
}

void Widget::handleTouchMove(Touch* touch, Event*)
{
    if (!touch)
        return;
    RefPtr<Widget> keep(this);
    touchMovePos_ = touch->location();
    // Kept so that touchLost(), which has no touch at hand, can report where the finger was last
    // seen.
    heldTouchPos_ = touchMovePos_;
    // Sliding off the widget drops the pressed look and sliding back restores it. The state left
    // by the last move also decides whether the release counts as a click.
    setFocused(hitTest(touchMovePos_));
    noticeParent(touchMoved, touchMovePos_);
    notifyTouchReceiver(touchMoved);
}

void Widget::handleTouchEnd(Touch* touch, Event*)
{
    if (!touch)
        return;
    RefPtr<Widget> keep(this);
    touchEndPos_ = touch->location();
    // Disabled or hidden during the touch: a release over it is no click.
    const bool releasedOver = focused_ && canTakeTouches();
    touchHeld_ = false;
    // Must come after releasedOver is taken, because it clears the focused_ flag that the value is
    // read from.
    setFocused(false);
    noticeParent(touchEnded, touchEndPos_);
    // The receiver hears touchEnded only for a release over the widget and touchCancelled
    // otherwise, while the ancestors were told touchEnded in both cases, since for them the drag
    // is simply over.
    notifyTouchReceiver(releasedOver ? touchEnded : touchCancelled);
}

// Unlike the move and end handlers this one accepts a null touch: the pressed state must be
// cleared in any case, and the last known position stands in for the missing one.
void Widget::handleTouchCancel(Touch* touch, Event*)
{
    RefPtr<Widget> keep(this);
    touchHeld_ = false;
    setFocused(false);
    // A scrolling container above follows the touch too: it must hear that it is over.
    noticeParent(touchCancelled, touch ? touch->location() : heldTouchPos_);
    notifyTouchReceiver(touchCancelled);
}

// ---------------------------------------------------------------------------------------
// Looks

void Widget::setBright(bool bright)
{
    // Switching back to bright shows the normal look directly, because brightStyle_ may already be
    // brightNormal and setBrightStyle() would then do nothing.
    bright_ = bright;
    if (bright) {
        brightStyle_ = brightNormal;
        showNormalState();
    } else {
        showDisabledState();
    }
}

void Widget::setBrightStyle(int32_t style)
{
    if (style == brightStyle_)
        return;
    brightStyle_ = style;
    // Another style value is stored but leaves the look as it is.
    if (style == brightNormal)
        showNormalState();
    else if (style == brightHighlight)
        showPressedState();
}

void Widget::setFocused(bool focused)
{
    if (focused == focused_)
        return;
    focused_ = focused;
    // A widget that is not bright keeps its disabled look under the finger; brightStyle_ is left
    // alone meanwhile.
    if (!bright_)
        showDisabledState();
    else
        setBrightStyle(focused ? brightHighlight : brightNormal);
}

// ---------------------------------------------------------------------------------------
// Cloning

Widget* Widget::newBlankCopy() const
{
    // The type made here is the type of the clone, so a subclass has to make its own kind for
    // clone() to give the same kind back.
    return Widget::create();
}

// A plain widget has nothing to add; copyProperties() calls this hook after the sizes are copied
// and before the fractions and the position.
void Widget::copyOwnProperties(const Widget*) {}

void Widget::copyChildrenFrom(const Widget* model)
{
    // Only widget children are cloned. The renderers are not copied, since the new widget makes
    // its own in init().
    for (Node* child : model->widgetChildren_) {
        if (Widget* copy = static_cast<Widget*>(child)->clone())
            addChild(copy);
    }
}

Widget* Widget::clone() const
{
    Widget* copy = newBlankCopy();
    if (!copy) {
        engineLog("%s: clone could not make a new widget ('%s')", describe().c_str(), name_.c_str());
        return nullptr;
    }
    // The properties come before the children: setEnabled() spreads to the children present, so
    // with the order reversed it would overwrite the flags they were cloned with.
    copy->copyProperties(this);
    copy->copyChildrenFrom(this);
    return copy;
}

void Widget::copyProperties(const Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    // Gives the copy a listener of its own, bound to the copy. The touch receiver and its handler
    // are not among the values copied here.
    setTouchable(model->isTouchable());
    setLocalZ(model->localZ());
    setTag(model->tag());
    setName(model->name());
    setActionTag(model->actionTag());
    // Written straight into the fields, since setSize() and setSizeIgnored() would work out one
    // value from another instead of taking the model's.
    sizeIgnored_ = model->sizeIgnored_;
    size_ = model->size_;
    customSize_ = model->customSize_;
    copyOwnProperties(model);
    // Types and fractions follow copyOwnProperties(), so that size setters called by a subclass
    // there cannot leave their own derived fractions in the copy.
    sizeType_ = model->sizeType_;
    sizePercent_ = model->sizePercent_;
    positionType_ = model->positionType_;
    positionPercent_ = model->positionPercent_;
    setPosition(model->position());
    setAnchor(model->anchor());
    setScaleX(model->scaleX());
    setScaleY(model->scaleY());
    setRotationX(model->rotationX());
    setRotationY(model->rotationY());
    setFlipX(model->isFlipX());
    setFlipY(model->isFlipY());
    setColor(model->color());
    setOpacity(model->opacity());
    setColorCascaded(model->isColorCascaded());
    setOpacityCascaded(model->isOpacityCascaded());
    // The sizes bypassed their setters, so the refresh those would have made is done once here,
    // when all values are in place.
    sizeChanged();
}

} // namespace vn::gui
