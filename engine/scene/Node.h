// vn::Node: the element of the scene graph. A node owns its children (retained while
// listed; the parent link is weak), carries a 2-D transform, a local z-order, a tag, a
// colour and opacity that can cascade, and ties its actions, scheduled callbacks and event
// listeners to its life in the running scene: paused while off it, resumed on entry.
// Made by create() (autoreleased); main thread only.
//
//     Node* parent = Node::create();
//     Node* child = Node::create();
//     child->setPosition(Point(10, 20));
//     parent->addChild(child, -1, 7);    // z -1: drawn before the parent's own draw
//     parent->childByTag(7);             // child
//     child->runAction(action);          // paused until the parent enters the running scene
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Timer.h"
#include "engine/runtime/Types.h"

namespace vn {

class Action;
class ActionManager;
class EventDispatcher;
class GLProgram;
class Renderer;
class Scene;
class Scheduler;

class Node : public Object {
public:
    static constexpr int32_t noTag = -1;
    static constexpr std::size_t reservedChildren = 4;

    static Node* create(); // autoreleased; null when init fails

    // While one is open (nested ones: until the outermost closes), a child taken out of its
    // parent keeps the parent's reference, so that no node is freed while it is visited or
    // while the renderer still holds the commands it queued. Each child walk of a visit opens
    // one; the director holds one from its visit to the end of the renderer's draw.
    class DeferredReleases {
    public:
        DeferredReleases();
        ~DeferredReleases();
        DeferredReleases(const DeferredReleases&) = delete;
        DeferredReleases& operator=(const DeferredReleases&) = delete;
    };

    Node();
    ~Node() override;

    // Nodes, of every derived class, live in the slab allocator's chunks (SlabAllocator.h):
    // a frame walks them all. Sizes it does not serve, and sanitizer builds (whose checks
    // need every block from the system allocator), use the global operators. The deletes
    // tell the two apart by the block's address.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete(void* node, std::align_val_t alignment) noexcept;
    static void operator delete(void* node, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    // The placement form, which the ones above would hide otherwise: storage the caller owns.
    static void* operator new(std::size_t, void* storage) noexcept { return storage; }
    static void operator delete(void*, void*) noexcept {}

    // "<Node | Tag = %d" (without a closing bracket).
    virtual std::string describe() const;

    // z-order among siblings. setLocalZ reorders the node in its parent; storeLocalZ only stores.
    virtual void setLocalZ(int32_t z);
    virtual void storeLocalZ(int32_t z) { localZ_ = z; }
    virtual int32_t localZ() const { return localZ_; }

    // Does not mark the transform dirty: the new z enters the local transform at its next
    // recomputation, and render commands at once.
    virtual void setVertexZ(float z) { vertexZ_ = z; }
    virtual float vertexZ() const { return vertexZ_; }

    virtual void setScaleX(float s);
    virtual float scaleX() const { return scaleX_; }
    virtual void setScaleY(float s);
    virtual float scaleY() const { return scaleY_; }
    virtual void setScaleXY(float sx, float sy);
    virtual void setScale(float s);
    virtual float scale() const { return scaleX_; }

    // Every position setter ends in setPosition, so an override sees every change.
    virtual void setPositionXY(float x, float y);
    virtual void setPosition(const Point& position);
    virtual void positionXY(float* x, float* y) const;
    virtual const Point& position() const { return position_; }
    virtual void setPositionX(float x);
    virtual float positionX() const { return position_.x; }
    virtual void setPositionY(float y);
    virtual float positionY() const { return position_.y; }

    virtual void setSkewX(float degrees);
    virtual float skewX() const { return skewX_; }
    virtual void setSkewY(float degrees);
    virtual float skewY() const { return skewY_; }

    // Normalised anchor (0..1 of the content size); equal values change nothing.
    virtual void setAnchor(const Point& anchor);
    virtual const Point& anchor() const { return anchor_; }
    virtual const Point& anchorInPoints() const { return anchorInPoints_; }

    virtual void setContentSize(const Size& size);
    virtual const Size& contentSize() const { return contentSize_; }

    virtual void setVisible(bool visible) { visible_ = visible; }
    virtual bool isVisible() const { return visible_; }

    virtual void setRotation(float degrees); // both axes
    virtual float rotation() const { return rotationX_; }
    virtual void setRotationX(float degrees);
    virtual float rotationX() const { return rotationX_; }
    virtual void setRotationY(float degrees);
    virtual float rotationY() const { return rotationY_; }

    virtual void setArrivalOrder(int32_t order) { arrivalOrder_ = order; }
    virtual int32_t arrivalOrder() const { return arrivalOrder_; }

    // When set, the position places the node's bottom-left corner instead of its anchor.
    virtual void setAnchorIgnored(bool ignored);
    virtual bool isAnchorIgnored() const { return anchorIgnored_; }

    // The child is retained and, when this node is running, entered before addChild returns.
    // A null child is refused with a log line.
    virtual void addChild(Node* child, int32_t localZ, int32_t tag);
    virtual void addChild(Node* child, int32_t localZ);
    virtual void addChild(Node* child);

    virtual Node* childByTag(int32_t tag) const;
    virtual std::vector<Node*>& children() { return children_; }
    virtual const std::vector<Node*>& children() const { return children_; }
    virtual std::size_t childCount() const { return children_.size(); }

    virtual void setParent(Node* parent) { parent_ = parent; }
    virtual Node* parent() { return parent_; }
    virtual const Node* parent() const { return parent_; }

    virtual void removeFromParent();
    virtual void removeFromParentWithCleanup(bool cleanup);
    // Nothing happens when the node is not a child of this one. The child is released at
    // once, or, while DeferredReleases are open (a visit, a frame being drawn), when the
    // outermost closes.
    virtual void removeChild(Node* child, bool cleanup);
    virtual void removeChildByTag(int32_t tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // The child moves behind its equal-z siblings at the next sort.
    virtual void reorderChild(Node* child, int32_t localZ);
    // Ascending z-order, then ascending order of arrival; only when a change is pending.
    virtual void sortChildren();

    virtual int32_t tag() const { return tag_; }
    virtual void setTag(int32_t tag) { tag_ = tag; }
    virtual void* userData() const { return userData_; }
    virtual void setUserData(void* data) { userData_ = data; }
    virtual Object* userObject() const { return userObject_.get(); }
    virtual void setUserObject(Object* object);
    virtual GLProgram* shaderProgram() const { return shaderProgram_.get(); }
    virtual void setShaderProgram(GLProgram* program);
    virtual bool isRunning() const { return running_; }

    // Life cycle; each runs the same operation on every child, in list order.
    virtual void onEnter();
    virtual void onEnterFinished();
    virtual void onExit();
    virtual void onExitStarting();
    virtual void cleanup(); // drops this subtree's actions and scheduled callbacks for good

    // Queues this node's render commands. transform is the model-view matrix captured for
    // the node in this visit; transformUpdated tells whether it changed since the last visit.
    // The renderer is null when no renderer exists (tests without GL): queue nothing then.
    virtual void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated);
    // Walks the subtree in z-order, keeping the model-view MatrixStack in step; children
    // with negative z before this node's draw, the others after it. The tree may change
    // meanwhile: a child removed during a visit is not visited and keeps its parent's
    // reference until the outermost visit returns, so nothing is freed while in use.
    // parentTransformUpdated tells whether the top of the stack changed since this node's
    // last visit; a node whose parent's matrix and local transform are both as at its last
    // visit keeps the product it has. A visit from outside the parent's walk is not taken at
    // its word: the product is made, and the node's matrix counts as changed when it differs.
    virtual void visit(Renderer* renderer, bool parentTransformUpdated);
    virtual Scene* scene();
    virtual Rect boundingBox();

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* eventDispatcher() const { return eventDispatcher_.get(); }
    virtual void setActionManager(ActionManager* manager);
    virtual ActionManager* actionManager() const { return actionManager_.get(); }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* scheduler() const { return scheduler_.get(); }

    virtual void syncTransform();

    // Node to parent, cached behind the dirty flag.
    virtual const Matrix4& localTransform();
    virtual Affine2D localAffine();
    // Node to world (the root's space); recomputed on every call.
    virtual Matrix4 worldTransform();
    virtual Affine2D worldAffine();
    // Identity when the world transform is singular.
    virtual Matrix4 inverseWorldTransform();
    virtual Affine2D inverseWorldAffine();

    virtual uint8_t opacity() const { return opacity_; }
    virtual uint8_t displayedOpacity() const { return displayedOpacity_; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isOpacityCascaded() const { return opacityCascaded_; }
    virtual void setOpacityCascaded(bool cascaded);

    virtual const ColorRGB& color() const { return color_; }
    virtual const ColorRGB& displayedColor() const { return displayedColor_; }
    virtual void setColor(const ColorRGB& color);
    virtual void updateDisplayedColor(const ColorRGB& parentColor);
    virtual bool isColorCascaded() const { return colorCascaded_; }
    virtual void setColorCascaded(bool cascaded);

    virtual void setOpacityModifiesRGB(bool) {}
    virtual bool opacityModifiesRGB() const { return false; }

    virtual bool init() { return true; }

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Hook for nodes that show the displayed colour or opacity (sprites, colour layers).
    virtual void updateColor() {}

    // Forwarders to the action manager and the scheduler; registrations made while the
    // node is not running start paused.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void scheduleUpdate();
    void unscheduleUpdate();
    void schedule(ScheduleSelector callback, float interval, uint32_t repeat, float delay);
    void schedule(ScheduleSelector callback, float interval = 0.0f);
    void unschedule(ScheduleSelector callback);

    // Points between the world (root) space and this node's space. worldToLocal answers
    // the point unchanged, with a log line, when the world transform is singular.
    Point worldToLocal(const Point& worldPoint);
    Point localToWorld(const Point& localPoint);

    // Pushes the local transform onto the model-view stack and captures the new top.
    void applyTransform();
    // The model-view matrix captured by the last applyTransform; render commands draw with it.
    const Matrix4& modelViewTransform() const { return modelViewTransform_; }
    bool isTransformDirty() const { return transformDirty_; }

    // The counter that orders siblings added or reordered since their last visit.
    static int32_t globalArrivalCounter();

protected:
    // Asks for the lines that a visit of the child at `index` touches, if there is one: for
    // walks over many children, some ahead of the one at hand.
    void prefetchChild(std::size_t index) const;
    // The same for the lines the child's draw reads (setDrawnBytesEnd); its first line should
    // have been asked for a little earlier, since it tells which they are.
    void prefetchChildDrawLines(std::size_t index) const;
    // A byte of flags that a derived class keeps on the node's first cache line, which every
    // setter, visit and sync touches anyway (0 until set; the node itself never reads it).
    uint8_t hotFlags() const { return hotFlags_; }
    void setHotFlags(uint8_t flags) { hotFlags_ = flags; }
    // For a derived class whose draw reads its own fields: they end before `end`, and the
    // parent's walk fetches the lines from the node's program up to there ahead of time.
    void setDrawnBytesEnd(const void* end);
    void markTransformDirty()
    {
        transformDirty_ = true;
        transformChangedSinceVisit_ = true;
    }
    // After a skew setter: skewed_ caches whether either angle is set, for the transform.
    void markSkewDirty()
    {
        skewed_ = skewX_ != 0.0f || skewY_ != 0.0f;
        markTransformDirty();
    }
    // Children of negative z, this node's draw, then the others. Every child still listed is
    // visited once, also when the list changes during the walk (children added meanwhile
    // are visited after the others, children removed not at all).
    void visitChildrenAndDraw(Renderer* renderer, bool transformUpdated);
    // The same walk, leaving out the children for which skip(child, context) answers true,
    // and the children of z 0 or more outside [begin, end) of the sorted list: for containers
    // that know some children cannot show (outside a clipping rectangle).
    using ChildSkip = bool (*)(Node* child, const void* context);
    void visitChildrenAndDraw(Renderer* renderer, bool transformUpdated, ChildSkip skip, const void* context,
                              std::size_t begin = 0, std::size_t end = SIZE_MAX);

private:
    void enterChild(Node* child);
    // The local transform of a skewed node (kept out of the common path of localTransform).
    __attribute__((noinline)) const Matrix4& skewedLocalTransform();
    // The walk of both visitChildrenAndDraw forms; the unfiltered one, which every node with
    // children runs every frame, without the tests for skips and windows.
    template <bool filtered>
    void walkChildrenAndDraw(Renderer* renderer, bool transformUpdated, ChildSkip skip, const void* context,
                             std::size_t begin, std::size_t end);
    // Visits the child at index i unless this walk has already (or skip leaves it out);
    // answers the index to go on from (0 when the list changed before i).
    template <bool filtered>
    std::size_t visitChildAt(std::size_t i, uint64_t walk, Renderer* renderer, bool transformUpdated,
                             ChildSkip skip, const void* context);
    // A filtered walk leaves children out: when this node's matrix changed, those in [from,
    // to) must take theirs anew at their next visit.
    void markMissed(std::size_t from, std::size_t to, bool transformUpdated);
    // Grouped by use rather than by meaning, because a frame walks thousands of nodes and
    // waits for every line it touches. What every setter, visit and sync reads (the flags,
    // the parent, the children and the local transform's inputs) fills the object's first
    // two cache lines; the local transform and the captured model-view matrix fill the next
    // two. Each group is an aligned pair of lines, which a processor fetches together; what
    // frames do not touch comes after.
    bool visible_ = true;
    bool transformDirty_ = true;
    bool transformChangedSinceVisit_ = true; // like transformDirty_, but only a visit clears it
    bool reorderPending_ = false;
    bool anchorIgnored_ = false;
    bool skewed_ = false; // skewX_ or skewY_ is not 0
    uint8_t hotFlags_ = 0;
    uint8_t drawLines_ = 0; // lines from line 4 on that the draw reads (setDrawnBytesEnd)
    int32_t localZ_ = 0;
    int32_t arrivalOrder_ = 0;
    uint64_t visitWalk_ = 0; // the parent's last visit walk that visited this node
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    float rotationX_ = 0.0f;
    float rotationY_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float vertexZ_ = 0.0f;
    Point position_;
    Point anchorInPoints_;
    bool shownByStack_ = false; // a level of the model-view stack shows modelViewTransform_ itself

    alignas(128) Matrix4 localTransform_;
    Matrix4 modelViewTransform_;

    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    RefPtr<GLProgram> shaderProgram_;
    Point anchor_;
    Size contentSize_;
    int32_t tag_ = noTag;
    void* userData_ = nullptr;
    RefPtr<Object> userObject_;
    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    bool running_ = false;
    bool entryFinished_ = false;
    uint8_t displayedOpacity_ = 255;
    uint8_t opacity_ = 255;
    ColorRGB displayedColor_ = ColorRGB::white;
    ColorRGB color_ = ColorRGB::white;
    bool colorCascaded_ = false;
    bool opacityCascaded_ = false;
};

} // namespace vn
