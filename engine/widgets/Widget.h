// vn::gui::Widget: the node every UI control and container derives from. It adds to a node
// a logical size (absolute or a fraction of the parent widget's), a position that can be a
// fraction too, touch handling through its own one-by-one listener with one receiver, a
// normal / pressed / disabled look, a name and an action tag for look-up, widget children
// kept apart from the plain renderer nodes that draw it, and the layout parameters that
// containers read. Owned like any node (made by create(), autoreleased); main thread only.
//
//     Button* start = Button::create();
//     start->setName("start");
//     start->setTouchable(true);
//     start->setTouchReceiver(this, &TitleLayer::onStartTouched);   // codes 0..3 below
//     panel->addChild(start);                                        // a widget child
//     panel->childByName("start");                                   // start
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"

namespace vn {
class Event;
class EventListenerTouchOneByOne;
class Sprite;
class Touch;
} // namespace vn

namespace vn::extension {
class Scale9Sprite;
}

namespace vn::gui {

class LayoutParameter;
class Widget;

// A receiver's member operation taking the sending widget and one of the touch codes.
using TouchHandler = void (Object::*)(Widget* sender, int32_t code);

class Widget : public Node {
public:
    // Codes a touch receiver gets, and the states of childTouchNotice.
    static constexpr int32_t touchBegan = 0;
    static constexpr int32_t touchMoved = 1;
    static constexpr int32_t touchEnded = 2;     // released over the widget
    static constexpr int32_t touchCancelled = 3; // released elsewhere, or cancelled
    // brightStyle values.
    static constexpr int32_t brightNone = -1;
    static constexpr int32_t brightNormal = 0;
    static constexpr int32_t brightHighlight = 1;
    // widgetType values.
    static constexpr int32_t typePlain = 0;
    static constexpr int32_t typeContainer = 1;
    // sizeType and positionType values.
    static constexpr int32_t absolute = 0;
    static constexpr int32_t percent = 1;
    // Where a control's image name points: a file (texture cache) or a sprite frame.
    static constexpr int32_t imageFile = 0;
    static constexpr int32_t imageFrame = 1;

    static Widget* create();

    Widget();
    ~Widget() override; // drops the touch listener

    // Node init, renderers, cascading colour and opacity, the normal look, size ignored,
    // anchor (0.5, 0.5).
    bool init() override;
    // The class name: "Widget" here, each control its own.
    std::string describe() const override;

    // --- 1-3: enabling, touch, look-up
    // Passed on to every widget child. A disabled widget is neither drawn nor touched.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // On: a swallowing one-by-one listener for this widget, heard while it is running.
    // Off during a touch: the widget loses its focus and hears no more of that touch.
    virtual void setTouchable(bool touchable);
    bool isTouchable() const { return touchEnabled_; }
    // First widget child with that name, or null.
    virtual Widget* childByName(const std::string& name) const;

    // --- 4-5: renderer nodes (plain children that draw the widget; never widget children)
    virtual void addRendererNode(Node* node, int32_t localZ, int32_t tag);
    virtual void addRendererNode(Node* node, int32_t localZ);
    virtual void addRendererNode(Node* node);
    virtual Node* rendererNodeByTag(int32_t tag) const;
    virtual const std::vector<RefPtr<Node>>& rendererNodesOf() const { return rendererNodes_; }
    // Removes the node with clean-up; nothing when it is not one of the renderer nodes.
    virtual void removeRendererNode(Node* node);
    virtual void removeRendererNodeByTag(int32_t tag);
    virtual void removeAllRendererNodes();

    // --- 6: flips (no effect in the base)
    virtual void setFlipX(bool) {}
    virtual bool isFlipX() const { return false; }
    virtual void setFlipY(bool) {}
    virtual bool isFlipY() const { return false; }

    // --- 7: a child's touch, passed up (scrolling containers take it over)
    virtual void childTouchNotice(int32_t state, Widget* sender, const Point& point);

    // --- 8: size and hit test
    // A negative or non-finite width or height is refused with a log line.
    virtual void setSize(const Size& size);
    // Fractions of the parent's size; applied at once while running. Negative or
    // non-finite fractions are refused with a log line.
    virtual void setSizePercent(const Point& fractions);
    // point in GL (world) coordinates; inside the widget's size around its anchor, edges
    // included.
    virtual bool hitTest(const Point& point);

    // --- 9: touch handlers, bound to the listener
    virtual bool handleTouchBegin(Touch* touch, Event* event);
    virtual void handleTouchMove(Touch* touch, Event* event);
    // Code touchEnded only for a release over a widget that can still take touches
    // (neither disabled nor hidden meanwhile), else touchCancelled.
    virtual void handleTouchEnd(Touch* touch, Event* event);
    virtual void handleTouchCancel(Touch* touch, Event* event);

    // --- 10: size ignoring, renderers, looks, cloning hooks
    virtual void setSizeIgnored(bool ignored);
    bool isSizeIgnored() const { return sizeIgnored_; }
    // The node that shows the widget: the widget itself here.
    virtual Node* renderNode() { return this; }
    // Refreshes every widget child from this widget's size; controls fit their renderers.
    virtual void sizeChanged();
    virtual void createRenderers() {}
    virtual void showNormalState() {}
    virtual void showPressedState() {}
    virtual void showDisabledState() {}
    // A new widget of the same class, as create() makes it.
    virtual Widget* newBlankCopy() const;
    // The class's own properties from a model of the same class.
    virtual void copyOwnProperties(const Widget* model);
    // Adds a clone of each of the model's widget children.
    virtual void copyChildrenFrom(const Widget* model);

    // A new autoreleased widget of this class with this one's properties and cloned
    // children; layout parameters are not copied. Null when the copy cannot be made.
    Widget* clone() const;

    // --- node overrides
    // The widget's logical size.
    const Size& contentSize() const override { return size_; }
    // A widget child is also listed as a widget child.
    void addChild(Node* child, int32_t localZ, int32_t tag) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup) override;
    // Removes the widget children and plain node children; the renderer nodes stay, so the
    // widget still draws.
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int32_t localZ) override;
    // The widget children only.
    std::vector<Node*>& children() override { return widgetChildren_; }
    const std::vector<Node*>& children() const override { return widgetChildren_; }
    std::size_t childCount() const override { return widgetChildren_.size(); }
    Node* childByTag(int32_t tag) const override;
    // Sorts the node's children and keeps the widget children in the same order.
    void sortChildren() override;
    // Also updates positionPercent while running under a widget parent.
    void setPosition(const Point& position) override;
    // Refreshes size and position from the parent first.
    void onEnter() override;
    // Drops the focus: the touch down on it, if any, is no longer heard.
    void onExit() override;
    // Nothing is drawn unless the widget is enabled and visible.
    void visit(Renderer* renderer, bool parentTransformUpdated) override;

    // --- touch receiver. Not retained: the receiver outlives the widget or clears itself.
    void setTouchReceiver(Object* receiver, TouchHandler handler);
    template <class T> void setTouchReceiver(T* receiver, void (T::*handler)(Widget*, int32_t))
    {
        setTouchReceiver(static_cast<Object*>(receiver), static_cast<TouchHandler>(handler));
    }
    // When set, a touch that hits the widget is not claimed: listeners behind it get it too.
    void setPassesTouches(bool passes) { passesTouches_ = passes; }
    bool passesTouches() const { return passesTouches_; }

    // --- looks
    // true: normal look (brightStyle 0); false: the disabled look.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setBrightStyle(int32_t style);
    int32_t brightStyle() const { return brightStyle_; }
    void setFocused(bool focused);
    bool isFocused() const { return focused_; }

    // --- names, tags, layout parameters
    void setName(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }
    void setActionTag(int32_t tag) { actionTag_ = tag; }
    int32_t actionTag() const { return actionTag_; }
    int32_t widgetType() const { return widgetType_; }
    // Stored under its parameterType, replacing (and releasing) one of the same kind.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* layoutParameterOf(int32_t type) const;

    // --- size and position
    const Size& size() const { return size_; }
    const Size& customSize() const { return customSize_; }
    void setSizeType(int32_t type) { sizeType_ = type; }
    int32_t sizeType() const { return sizeType_; }
    const Point& sizePercent() const { return sizePercent_; }
    void setPositionType(int32_t type) { positionType_ = type; }
    int32_t positionType() const { return positionType_; }
    // Stored; while running under a widget parent the position follows at once.
    void setPositionPercent(const Point& fractions);
    const Point& positionPercent() const { return positionPercent_; }
    // The parent's size (a widget's logical size, else the node's content size); zero
    // without a parent.
    Size parentSize() const;
    Widget* widgetParent() const;
    // Recomputes size and position from the parent (on entering the scene and when the
    // parent's size changes).
    void refreshFromParent();
    // Edges in the parent's space, from position, anchor and size.
    float leftInParent() const;
    float bottomInParent() const;
    float rightInParent() const;
    float topInParent() const;

    // --- touch state
    // Whether a layout with clipping on above this widget contains point (true without
    // one); sets isAffectedByClipping.
    bool clippingAncestorContains(const Point& point);
    bool isAffectedByClipping() const { return affectedByClipping_; }
    // A container with clipping on; layouts answer their own flag.
    virtual bool isClipping() const { return false; }
    bool isHit() const { return hit_; }
    const Point& touchStartPos() const { return touchStartPos_; }
    const Point& touchMovePos() const { return touchMovePos_; }
    const Point& touchEndPos() const { return touchEndPos_; }
    EventListenerTouchOneByOne* touchListener() const { return touchListener_.get(); }

protected:
    void setWidgetType(int32_t type) { widgetType_ = type; }
    // Calls the receiver when both it and its handler are set.
    void notifyTouchReceiver(int32_t code);
    void noticeParent(int32_t state, const Point& point);
    // The widget and its ancestors are all visible and its widget ancestors enabled: it is
    // on screen and may take a touch.
    bool isShownOnScreen() const;
    // Enabled, touchable and shown on screen: a touch may begin on it, and a release over
    // it counts.
    bool canTakeTouches() const;
    // Fits a plain renderer showing an image of imageSize to the size: scale 1 while the
    // size is ignored (and, for the renderer that defines the content size, the size
    // becomes contentSize()), else scaled so the image fills the size; an image without
    // area keeps scale 1. Answers the scales set.
    Point fitRenderer(Node* renderer, const Size& imageSize, bool definesContentSize);
    // Applies the widget's own colour and opacity to its renderers (cascading).
    void refreshDisplayedColor();
    // Shows an image on a plain sprite: a file through the texture cache (imageFile) or a
    // frame of the sprite-frame cache (imageFrame). False, with a log line naming this
    // widget and the image's role, when the image cannot be had or the source is unknown;
    // the sprite is then unchanged.
    bool loadSpriteImage(Sprite* sprite, const std::string& name, int32_t source, const char* role);
    // The same for a nine-slice sprite, cut with insets (zero: thirds) whatever the outcome.
    bool loadScale9Image(extension::Scale9Sprite* sprite, const std::string& name, int32_t source,
                         const Rect& insets, const char* role);
    // A new plain or nine-slice sprite for a control's image (null only when out of memory).
    static Node* makeImageRenderer(bool scale9);
    const std::vector<Node*>& widgetChildren() const { return widgetChildren_; }

    bool enabled_ = true;
    bool bright_ = true;
    bool touchEnabled_ = false;
    bool passesTouches_ = false;
    bool focused_ = false;
    int32_t brightStyle_ = brightNone;
    Point touchStartPos_;
    Point touchMovePos_;
    Point touchEndPos_;
    Object* touchReceiver_ = nullptr; // not retained
    TouchHandler touchHandler_ = nullptr;
    std::string name_ = "default";
    int32_t widgetType_ = typePlain;
    int32_t actionTag_ = 0;
    Size size_;
    Size customSize_;
    bool sizeIgnored_ = false;
    bool affectedByClipping_ = false;
    int32_t sizeType_ = absolute;
    Point sizePercent_;
    int32_t positionType_ = absolute;
    Point positionPercent_;
    bool childOrderDirty_ = true;
    bool hit_ = false;

private:
    void dropTouchListener();
    std::vector<RefPtr<Node>>::iterator findRendererNode(const Node* node);
    void copyProperties(const Widget* model);

    RefPtr<EventListenerTouchOneByOne> touchListener_;
    std::map<int32_t, RefPtr<LayoutParameter>> layoutParameters_;
    // Not retained apart: each is a node child too, and the node's list holds the reference.
    std::vector<Node*> widgetChildren_;
    std::vector<RefPtr<Node>> rendererNodes_;
};

} // namespace vn::gui
