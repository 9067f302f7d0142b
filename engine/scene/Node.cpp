// Sections: properties, children, life cycle, drawing (visit), collaborators (scheduler,
// action manager, dispatcher and their forwarders), transforms, colour and opacity.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GLProgram.h"
#include "engine/render/VertexTransform.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/LargeBlocks.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Scheduler.h"
#include "engine/runtime/SlabAllocator.h"

namespace vn {

namespace {

int32_t arrivalCounter = 1; // post-incremented: the first child added gets 1

// Numbers every walk over a child list in visit: a child remembers the walk that last
// visited it, so a walk that must start again after the list changed skips it.
uint64_t visitWalkCounter = 0;

// The walk whose children are being visited now (0: none). A visit that finds its own node
// marked with it comes from its parent's walk, whose matrix is the top of the stack and whose
// account of what changed can be trusted; any other visit is a call from outside.
uint64_t activeWalk = 0;

// Visits in progress that were called from outside on nodes that have a parent: the
// products they and the nodes below them take come from a top that the parents' walks may
// not give, so none of those nodes may keep its product at its next visit.
int foreignTopVisits = 0;

// Makes a walk the active one for its scope, then gives the enclosing one back.
class ActiveWalk {
public:
    explicit ActiveWalk(uint64_t walk) : outer_(activeWalk) { activeWalk = walk; }
    ~ActiveWalk() { activeWalk = outer_; }
    ActiveWalk(const ActiveWalk&) = delete;
    ActiveWalk& operator=(const ActiveWalk&) = delete;

private:
    uint64_t outer_;
};

// Open DeferredReleases scopes: one per child walk of a visit in progress (nested, one per
// level), and the director's from its visit to the end of the renderer's draw. While any is
// open, a child taken out of its parent keeps the parent's reference until the outermost
// ends, so that no node is freed while it, or a node below it, is still being visited, or
// while the renderer still holds the commands it queued.
int deferralsOpen = 0;
std::vector<Node*> releasesDeferred;

// How a parent lets go of a child it no longer lists.
void releaseChild(Node* child)
{
    if (deferralsOpen > 0)
        releasesDeferred.push_back(child);
    else
        child->release();
}

constexpr float degreesToRadians = 0.017453292f;

// Siblings ahead of the one being visited whose first lines are fetched early: a visit
// reads a node's first four lines (flags and inputs, then the two matrices), and waiting
// for them is most of a small subtree's cost.
constexpr std::size_t prefetchDistance = 4;
// The lines a child's draw reads of its own are asked for nearer, once its first line, which
// says which they are, has had time to come.
constexpr std::size_t drawLinesPrefetchDistance = 2;

// Looked up once, before main (the stacks themselves are made on first use): visit reads it
// for every node of every frame, and so without a test for a first call.
MatrixStack& modelViewStackInUse = MatrixStack::get(MatrixMode::modelView);
MatrixStack& modelViewStack()
{
    return modelViewStackInUse;
}

// Swaps the retained collaborator in slot for next; detach(old) first undoes what the node
// left with the old one (its listeners, actions or timers).
template <class T, class Detach> void replaceCollaborator(RefPtr<T>& slot, T* next, Detach detach)
{
    if (next == slot.get())
        return;
    if (slot)
        detach(slot.get());
    slot = next;
}

uint8_t scaleByte(uint8_t own, uint8_t parent)
{
    return static_cast<uint8_t>(static_cast<double>(own) * parent / 255.0);
}

} // namespace

Node::DeferredReleases::DeferredReleases()
{
    ++deferralsOpen;
}

Node::DeferredReleases::~DeferredReleases()
{
    if (--deferralsOpen > 0 || releasesDeferred.empty())
        return;
    // A destructor may remove more children, outside any scope now: released at once.
    std::vector<Node*> kept;
    kept.swap(releasesDeferred);
    for (Node* child : kept)
        child->release();
}

int32_t Node::globalArrivalCounter()
{
    return arrivalCounter;
}

Node* Node::create()
{
    return createAutoreleased<Node>([](Node* node) { return node->init(); });
}

namespace {

// A block from the slabs; null when they do not serve the size or alignment, or have no memory.
void* slabBlock(std::size_t size, std::align_val_t alignment)
{
    const bool served = ownMappings && SlabAllocator::serves(size) &&
                        static_cast<std::size_t>(alignment) <= SlabAllocator::granule;
    return served ? SlabAllocator::nodes().allocate(size) : nullptr;
}

} // namespace

void* Node::operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = slabBlock(size, alignment))
        return block;
    return ::operator new(size, alignment);
}

void* Node::operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    if (void* block = slabBlock(size, alignment))
        return block;
    return ::operator new(size, alignment, std::nothrow);
}

void Node::operator delete(void* node, std::align_val_t alignment) noexcept
{
    if (!ownMappings || !SlabAllocator::nodes().deallocateIfOwned(node))
        ::operator delete(node, alignment);
}

void Node::operator delete(void* node, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Node::operator delete(node, alignment);
}

Node::Node()
{
    Director* director = Director::instance();
    scheduler_ = director->scheduler();
    actionManager_ = director->actionManager();
    eventDispatcher_ = director->eventDispatcher();
}

Node::~Node()
{
    modelViewStack().detach(&modelViewTransform_); // a stack left unbalanced may show it still
    // In this order, before the children go: the dispatcher forgets this node's listeners.
    actionManager_.reset();
    scheduler_.reset();
    if (eventDispatcher_) {
        eventDispatcher_->removeNodeListeners(this);
        eventDispatcher_.reset();
    }
    shaderProgram_.reset();
    userObject_.reset();
    for (Node* child : children_)
        child->parent_ = nullptr;
    for (Node* child : children_)
        child->release();
}

std::string Node::describe() const
{
    return formatString("<Node | Tag = %d", tag_);
}

// ---------------------------------------------------------------------------------------
// Properties

void Node::setLocalZ(int32_t z)
{
    if (parent_)
        parent_->reorderChild(this, z);
    storeLocalZ(z);
    if (eventDispatcher_)
        eventDispatcher_->markNodeOrderDirty(this);
}

void Node::setScaleX(float s)
{
    scaleX_ = s;
    markTransformDirty();
}

void Node::setScaleY(float s)
{
    scaleY_ = s;
    markTransformDirty();
}

void Node::setScaleXY(float sx, float sy)
{
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::setScale(float s)
{
    setScaleXY(s, s);
}

void Node::setPositionXY(float x, float y)
{
    setPosition(Point(x, y));
}

void Node::setPosition(const Point& position)
{
    position_ = position;
    markTransformDirty();
}

void Node::positionXY(float* x, float* y) const
{
    if (x)
        *x = position_.x;
    if (y)
        *y = position_.y;
}

void Node::setPositionX(float x)
{
    setPosition(Point(x, position_.y));
}
void Node::setPositionY(float y)
{
    setPosition(Point(position_.x, y));
}

void Node::setSkewX(float degrees)
{
    skewX_ = degrees;
    markSkewDirty();
}

void Node::setSkewY(float degrees)
{
    skewY_ = degrees;
    markSkewDirty();
}

void Node::setAnchor(const Point& anchor)
{
    if (anchor == anchor_)
        return;
    anchor_ = anchor;
    anchorInPoints_ = Point(contentSize_.width * anchor_.x, contentSize_.height * anchor_.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size)
{
    if (size == contentSize_)
        return;
    contentSize_ = size;
    anchorInPoints_ = Point(contentSize_.width * anchor_.x, contentSize_.height * anchor_.y);
    markTransformDirty();
}

void Node::setRotation(float degrees)
{
    rotationX_ = degrees;
    rotationY_ = degrees;
    markTransformDirty();
}

void Node::setRotationX(float degrees)
{
    rotationX_ = degrees;
    markTransformDirty();
}

void Node::setRotationY(float degrees)
{
    rotationY_ = degrees;
    markTransformDirty();
}

void Node::setAnchorIgnored(bool ignored)
{
    if (ignored == anchorIgnored_)
        return;
    anchorIgnored_ = ignored;
    markTransformDirty();
}

void Node::setUserObject(Object* object)
{
    userObject_ = object;
}

void Node::setShaderProgram(GLProgram* program)
{
    shaderProgram_ = program;
}

// ---------------------------------------------------------------------------------------
// Children

void Node::addChild(Node* child, int32_t localZ, int32_t tag)
{
    if (!child) {
        engineLog("Node: addChild refused a null child (parent tag %d)", tag_);
        return;
    }
    if (children_.empty() && children_.capacity() < reservedChildren)
        children_.reserve(reservedChildren);
    reorderPending_ = true;
    children_.push_back(child);
    child->retain();
    child->storeLocalZ(localZ);
    child->setTag(tag);
    child->setParent(this);
    child->transformChangedSinceVisit_ = true; // under another matrix from now on
    child->setArrivalOrder(arrivalCounter++);
    if (running_) {
        child->onEnter();
        if (entryFinished_)
            child->onEnterFinished();
    }
    if (colorCascaded_)
        updateCascadeColor();
    if (opacityCascaded_)
        updateCascadeOpacity();
}

void Node::addChild(Node* child, int32_t localZ)
{
    if (!child) {
        addChild(child, localZ, noTag);
        return;
    }
    addChild(child, localZ, child->tag());
}

void Node::addChild(Node* child)
{
    if (!child) {
        addChild(child, 0, noTag);
        return;
    }
    addChild(child, child->localZ(), child->tag());
}

Node* Node::childByTag(int32_t tag) const
{
    for (Node* child : children_) {
        if (child->tag() == tag)
            return child;
    }
    return nullptr;
}

void Node::removeFromParent()
{
    removeFromParentWithCleanup(true);
}

void Node::removeFromParentWithCleanup(bool cleanup)
{
    if (parent_)
        parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (children_.empty() || std::find(children_.begin(), children_.end(), child) == children_.end())
        return;
    // Not running: its exit is under way, and this removal comes from within it.
    if (running_ && child->isRunning()) {
        child->onExitStarting();
        child->onExit();
    }
    // Found again: the notifications above may have changed the list. Taken out meanwhile,
    // the child was let go of then (and may have another parent now).
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    // The entry goes before the reference, so a destructor running in release() never sees
    // it listed.
    it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end())
        children_.erase(it);
    releaseChild(child);
}

void Node::removeChildByTag(int32_t tag, bool cleanup)
{
    if (Node* child = childByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* child = children_[i];
        if (running_) {
            child->onExitStarting();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    std::vector<Node*> released;
    released.swap(children_);
    for (Node* child : released)
        releaseChild(child);
}

void Node::reorderChild(Node* child, int32_t localZ)
{
    if (!child)
        return;
    reorderPending_ = true;
    child->setArrivalOrder(arrivalCounter++);
    child->storeLocalZ(localZ);
}

void Node::sortChildren()
{
    if (!reorderPending_)
        return;
    std::sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZ_ < b->localZ_ || (a->localZ_ == b->localZ_ && a->arrivalOrder_ < b->arrivalOrder_);
    });
    reorderPending_ = false;
}

// ---------------------------------------------------------------------------------------
// Life cycle. Children are walked by index: a child entered or left may add siblings,
// which are then walked too (a running parent would otherwise enter them twice).

void Node::onEnter()
{
    entryFinished_ = false;
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->onEnter();
    if (scheduler_)
        scheduler_->resumeTarget(this);
    if (actionManager_)
        actionManager_->resumeTargetActions(this);
    if (eventDispatcher_)
        eventDispatcher_->resumeNodeListeners(this);
    running_ = true;
}

void Node::onEnterFinished()
{
    entryFinished_ = true;
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->onEnterFinished();
}

void Node::onExit()
{
    if (scheduler_)
        scheduler_->pauseTarget(this);
    if (actionManager_)
        actionManager_->pauseTargetActions(this);
    if (eventDispatcher_)
        eventDispatcher_->pauseNodeListeners(this);
    running_ = false;
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->onExit();
}

void Node::onExitStarting()
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->onExitStarting();
}

void Node::cleanup()
{
    if (actionManager_)
        actionManager_->removeTargetActions(this);
    if (scheduler_)
        scheduler_->unscheduleAllForTarget(this);
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->cleanup();
}

// ---------------------------------------------------------------------------------------
// Drawing

void Node::draw(Renderer*, const Matrix4&, bool) {}

void Node::applyTransform()
{
    MatrixStack& modelView = modelViewStack();
    modelView.multiply(localTransform());
    modelView.detach(&modelViewTransform_);
    modelViewTransform_ = modelView.top();
    // Taken from whatever top the caller set: the next visit must not take it as its own.
    transformChangedSinceVisit_ = true;
}

void Node::visit(Renderer* renderer, bool parentTransformUpdated)
{
    if (!visible_) {
        // Not visited, so the next visit must not take the matrix for the one it has.
        if (parentTransformUpdated)
            transformChangedSinceVisit_ = true;
        return;
    }
    MatrixStack& modelView = modelViewStack();
    // The parent's top times the local transform, written into the node and pushed as the new
    // top in one step. An override of localTransform may answer a matrix of any shape; only
    // the node's own cached one is known to be affine, and to change only through a setter.
    const Matrix4& local = localTransform();
    const bool own = &local == &localTransform_;
    // Called from outside (whatever the caller says, the top may be another one), perhaps
    // from below this node's own visit, whose level of the stack still shows its matrix. So
    // it may be when the parent's walk comes here: an ancestor visited again from below
    // walks its subtree anew while the outer visits of the nodes on the way are under way.
    const bool fromOutside = visitWalk_ != activeWalk || activeWalk == 0;
    if (fromOutside || shownByStack_)
        modelView.detach(&modelViewTransform_);
    const bool foreignTop = fromOutside && parent_;
    if (foreignTop)
        ++foreignTopVisits;
    bool transformUpdated = parentTransformUpdated || transformChangedSinceVisit_ || !own;
    if (transformUpdated) {
        VertexTransform::multiply(modelView.top(), local, own, modelViewTransform_);
    } else if (fromOutside) {
        Matrix4 product;
        VertexTransform::multiply(modelView.top(), local, own, product);
        if (product != modelViewTransform_) {
            modelViewTransform_ = product;
            transformUpdated = true;
        }
    }
    // Otherwise neither the parent's matrix nor the local transform changed since the last
    // visit: the product is the one the node holds.
    transformChangedSinceVisit_ = false;
    modelView.pushReference(modelViewTransform_); // changed or freed only after a detach
    shownByStack_ = true;
    if (children_.empty())
        draw(renderer, modelViewTransform_, transformUpdated);
    else
        visitChildrenAndDraw(renderer, transformUpdated);
    arrivalOrder_ = 0;
    modelView.pop();
    shownByStack_ = false; // a visit again from below took a copy for the outer level first
    if (foreignTopVisits > 0) {
        transformChangedSinceVisit_ = true;
        if (foreignTop)
            --foreignTopVisits;
    }
}

template <bool filtered>
inline std::size_t Node::visitChildAt(std::size_t i, uint64_t walk, Renderer* renderer, bool transformUpdated,
                                      ChildSkip skip, const void* context)
{
    Node* child = children_[i];
    if (child->visitWalk_ == walk)
        return i + 1; // visited before the list changed
    child->visitWalk_ = walk;
    if (filtered && skip && skip(child, context)) {
        if (transformUpdated)
            child->transformChangedSinceVisit_ = true; // must not keep its matrix when it shows again
        return i + 1;
    }
    prefetchChild(i + prefetchDistance);
    prefetchChildDrawLines(i + drawLinesPrefetchDistance);
    child->visit(renderer, transformUpdated); // alive throughout: see releaseChild
    // Still in its place: nothing before it moved. Otherwise walk the list again from the
    // start; the children already visited are skipped.
    return i < children_.size() && children_[i] == child ? i + 1 : 0;
}

void Node::visitChildrenAndDraw(Renderer* renderer, bool transformUpdated)
{
    walkChildrenAndDraw<false>(renderer, transformUpdated, nullptr, nullptr, 0, SIZE_MAX);
}

void Node::visitChildrenAndDraw(Renderer* renderer, bool transformUpdated, ChildSkip skip,
                                const void* context, std::size_t begin, std::size_t end)
{
    walkChildrenAndDraw<true>(renderer, transformUpdated, skip, context, begin, end);
}

template <bool filtered>
void Node::walkChildrenAndDraw(Renderer* renderer, bool transformUpdated, ChildSkip skip, const void* context,
                               std::size_t begin, std::size_t end)
{
    if (children_.empty()) {
        draw(renderer, modelViewTransform_, transformUpdated);
        return;
    }
    sortChildren();
    const DeferredReleases scope;
    const uint64_t walk = ++visitWalkCounter;
    const ActiveWalk active(walk);
    for (std::size_t k = 0; k < prefetchDistance; ++k)
        prefetchChild(k);
    for (std::size_t k = 0; k < drawLinesPrefetchDistance; ++k)
        prefetchChildDrawLines(k);
    std::size_t i = 0;
    while (i < children_.size() && children_[i]->localZ_ < 0)
        i = visitChildAt<filtered>(i, walk, renderer, transformUpdated, skip, context);

    // This node's own draw may change the list too: start again if anything before the
    // next child moved.
    const std::size_t countBefore = children_.size();
    const Node* next = i < countBefore ? children_[i] : nullptr;
    draw(renderer, modelViewTransform_, transformUpdated);
    if (children_.size() != countBefore || (i < children_.size() && children_[i] != next))
        i = 0;

    while (i < children_.size()) {
        if (filtered) {
            if (i < begin && children_[i]->localZ_ >= 0) {
                markMissed(i, begin, transformUpdated);
                i = begin; // those before the window cannot show
                continue;
            }
            if (i >= end) {
                markMissed(i, children_.size(), transformUpdated);
                break;
            }
        }
        i = visitChildAt<filtered>(i, walk, renderer, transformUpdated, skip, context);
    }
}

void Node::markMissed(std::size_t from, std::size_t to, bool transformUpdated)
{
    if (!transformUpdated)
        return;
    for (std::size_t k = from; k < to && k < children_.size(); ++k)
        children_[k]->transformChangedSinceVisit_ = true;
}

void Node::prefetchChild(std::size_t index) const
{
    if (index >= children_.size())
        return;
    const Node* child = children_[index];
    __builtin_prefetch(child);
    __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
    __builtin_prefetch(&child->localTransform_);
    __builtin_prefetch(&child->modelViewTransform_, 1);
}

void Node::prefetchChildDrawLines(std::size_t index) const
{
    if (index >= children_.size())
        return;
    const Node* child = children_[index];
    const char* line = reinterpret_cast<const char*>(&child->shaderProgram_);
    for (unsigned k = 0; k < child->drawLines_; ++k)
        __builtin_prefetch(line + 64 * k);
}

void Node::setDrawnBytesEnd(const void* end)
{
    const auto first = reinterpret_cast<std::uintptr_t>(&shaderProgram_) / 64;
    const auto last = (reinterpret_cast<std::uintptr_t>(end) - 1) / 64;
    drawLines_ = last >= first && last - first < 16 ? static_cast<uint8_t>(last - first + 1) : 0;
}

Scene* Node::scene()
{
    return parent_ ? parent_->scene() : nullptr;
}

Rect Node::boundingBox()
{
    return localAffine().apply(Rect(0.0f, 0.0f, contentSize_.width, contentSize_.height));
}

void Node::syncTransform()
{
    for (Node* child : children_)
        child->syncTransform();
}

// ---------------------------------------------------------------------------------------
// Collaborators

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    replaceCollaborator(eventDispatcher_, dispatcher,
                        [this](EventDispatcher* old) { old->removeNodeListeners(this); });
}

void Node::setActionManager(ActionManager* manager)
{
    replaceCollaborator(actionManager_, manager,
                        [this](ActionManager* old) { old->removeTargetActions(this); });
}

void Node::setScheduler(Scheduler* scheduler)
{
    replaceCollaborator(scheduler_, scheduler, [this](Scheduler* old) { old->unscheduleAllForTarget(this); });
}

Action* Node::runAction(Action* action)
{
    if (!action || !actionManager_)
        return action;
    actionManager_->addAction(action, this, !running_);
    return action;
}

void Node::stopAction(Action* action)
{
    if (actionManager_)
        actionManager_->removeAction(action);
}

void Node::stopAllActions()
{
    if (actionManager_)
        actionManager_->removeTargetActions(this);
}

void Node::scheduleUpdate()
{
    if (scheduler_)
        scheduler_->scheduleUpdate(this, 0, !running_);
}

void Node::unscheduleUpdate()
{
    if (scheduler_)
        scheduler_->unscheduleUpdate(this);
}

void Node::schedule(ScheduleSelector callback, float interval, uint32_t repeat, float delay)
{
    if (scheduler_)
        scheduler_->scheduleCallback(callback, this, interval, repeat, delay, !running_);
}

void Node::schedule(ScheduleSelector callback, float interval)
{
    schedule(callback, interval, Scheduler::repeatForever, 0.0f);
}

void Node::unschedule(ScheduleSelector callback)
{
    if (scheduler_)
        scheduler_->unscheduleCallback(callback, this);
}

// ---------------------------------------------------------------------------------------
// Transforms

const Matrix4& Node::localTransform()
{
    if (!transformDirty_)
        return localTransform_;
    if (skewed_)
        return skewedLocalTransform();

    float x = position_.x;
    float y = position_.y;
    if (anchorIgnored_) {
        x += anchorInPoints_.x;
        y += anchorInPoints_.y;
    }

    float* m = localTransform_.m;
    if (rotationX_ == 0.0f && rotationY_ == 0.0f) {
        // Moved and scaled only, the usual case for sprites: the formula below with its
        // cosines at 1 and sines at 0 (the terms those zeros cancel are left out).
        m[0] = scaleX_;
        m[1] = 0.0f * scaleX_;
        m[4] = -0.0f * scaleY_;
        m[5] = scaleY_;
        m[12] = x - anchorInPoints_.x * scaleX_;
        m[13] = y - anchorInPoints_.y * scaleY_;
        m[14] = vertexZ_;
        transformDirty_ = false;
        return localTransform_;
    }

    const float rx = -rotationX_ * degreesToRadians;
    const float cx = std::cos(rx);
    const float sx = std::sin(rx);
    float cy = cx, sy = sx; // the usual case: one angle for both axes
    if (rotationY_ != rotationX_) {
        const float ry = -rotationY_ * degreesToRadians;
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    if (anchorInPoints_ != Point::zero) {
        const float ax = anchorInPoints_.x;
        const float ay = anchorInPoints_.y;
        x = x - ax * cy * scaleX_ + ay * sx * scaleY_;
        y = y - ax * sy * scaleX_ - ay * cx * scaleY_;
    }
    // Only the 2-D affine elements and the z translation ever differ from the identity, so
    // they are the only ones written (no temporary matrix on the common path).
    m[0] = cy * scaleX_;
    m[1] = sy * scaleX_;
    m[4] = -sx * scaleY_;
    m[5] = cx * scaleY_;
    m[12] = x;
    m[13] = y;
    m[14] = vertexZ_;
    transformDirty_ = false;
    return localTransform_;
}

const Matrix4& Node::skewedLocalTransform()
{
    float x = position_.x;
    float y = position_.y;
    if (anchorIgnored_) {
        x += anchorInPoints_.x;
        y += anchorInPoints_.y;
    }
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (rotationX_ != 0.0f || rotationY_ != 0.0f) {
        const float rx = -rotationX_ * degreesToRadians;
        cx = std::cos(rx);
        sx = std::sin(rx);
        const float ry = -rotationY_ * degreesToRadians;
        cy = rotationY_ == rotationX_ ? cx : std::cos(ry);
        sy = rotationY_ == rotationX_ ? sx : std::sin(ry);
    }
    float* m = localTransform_.m;
    m[0] = cy * scaleX_;
    m[1] = sy * scaleX_;
    m[4] = -sx * scaleY_;
    m[5] = cx * scaleY_;
    m[12] = x;
    m[13] = y;
    Matrix4 skew;
    skew.m[1] = std::tan(skewY_ * degreesToRadians);
    skew.m[4] = std::tan(skewX_ * degreesToRadians);
    localTransform_ = localTransform_ * skew;
    if (anchorInPoints_ != Point::zero) {
        const float ax = anchorInPoints_.x;
        const float ay = anchorInPoints_.y;
        m[12] -= m[0] * ax + m[4] * ay;
        m[13] -= m[1] * ax + m[5] * ay;
    }
    m[14] = vertexZ_;
    transformDirty_ = false;
    return localTransform_;
}

Affine2D Node::localAffine()
{
    return Affine2D::fromMatrix(localTransform());
}

Matrix4 Node::worldTransform()
{
    Matrix4 t = localTransform();
    for (Node* p = parent_; p; p = p->parent_)
        t = p->localTransform() * t;
    return t;
}

Affine2D Node::worldAffine()
{
    return Affine2D::fromMatrix(worldTransform());
}

Matrix4 Node::inverseWorldTransform()
{
    Matrix4 inverse;
    if (!Matrix4::inverse(worldTransform(), inverse))
        return Matrix4::identity();
    return inverse;
}

Affine2D Node::inverseWorldAffine()
{
    return Affine2D::fromMatrix(inverseWorldTransform());
}

Point Node::worldToLocal(const Point& worldPoint)
{
    Matrix4 inverse;
    if (!Matrix4::inverse(worldTransform(), inverse)) {
        engineLog("Node: worldToLocal on a singular transform (tag %d), point kept", tag_);
        return worldPoint;
    }
    const Vec3 p = inverse.transformPoint(Vec3{worldPoint.x, worldPoint.y, 0.0f});
    return Point(p.x, p.y);
}

Point Node::localToWorld(const Point& localPoint)
{
    const Vec3 p = worldTransform().transformPoint(Vec3{localPoint.x, localPoint.y, 0.0f});
    return Point(p.x, p.y);
}

// ---------------------------------------------------------------------------------------
// Colour and opacity

void Node::setOpacity(uint8_t opacity)
{
    opacity_ = opacity;
    displayedOpacity_ = opacity;
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    uint8_t parentOpacity = 255;
    if (parent_ && parent_->isOpacityCascaded())
        parentOpacity = parent_->displayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    displayedOpacity_ = scaleByte(opacity_, parentOpacity);
    updateColor();
    if (opacityCascaded_) {
        for (Node* child : children_)
            child->updateDisplayedOpacity(displayedOpacity_);
    }
}

void Node::setOpacityCascaded(bool cascaded)
{
    if (cascaded == opacityCascaded_)
        return;
    opacityCascaded_ = cascaded;
    if (cascaded)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::disableCascadeOpacity()
{
    displayedOpacity_ = opacity_;
    for (Node* child : children_)
        child->updateDisplayedOpacity(255);
}

void Node::setColor(const ColorRGB& color)
{
    color_ = color;
    displayedColor_ = color;
    updateCascadeColor();
}

void Node::updateCascadeColor()
{
    ColorRGB parentColor = ColorRGB::white;
    if (parent_ && parent_->isColorCascaded())
        parentColor = parent_->displayedColor();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const ColorRGB& parentColor)
{
    displayedColor_.r = scaleByte(color_.r, parentColor.r);
    displayedColor_.g = scaleByte(color_.g, parentColor.g);
    displayedColor_.b = scaleByte(color_.b, parentColor.b);
    updateColor();
    if (colorCascaded_) {
        for (Node* child : children_)
            child->updateDisplayedColor(displayedColor_);
    }
}

void Node::setColorCascaded(bool cascaded)
{
    if (cascaded == colorCascaded_)
        return;
    colorCascaded_ = cascaded;
    if (cascaded)
        updateCascadeColor();
    else
        disableCascadeColor();
}

void Node::disableCascadeColor()
{
    // The node's own displayed colour stays as it is; only the children are reset.
    for (Node* child : children_)
        child->updateDisplayedColor(ColorRGB::white);
}

} // namespace vn
