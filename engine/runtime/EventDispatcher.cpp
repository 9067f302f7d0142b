/*
 * Routes each event to the listeners of its kind, a kind being a string id: a fixed group id, or
 * the event name for custom events. Registration retains the listener and files it by fixed
 * priority or by node. A dispatch sorts the kind only if it is marked dirty, then walks negative
 * priorities, node listeners from the topmost drawn down, and positive priorities. While
 * dispatchDepth_ is above zero the lists stay unchanged: additions wait in pendingAdds_, removals
 * only clear registered_, and the outermost dispatch settles both.
 */
#include "engine/runtime/EventDispatcher.h"

#include <algorithm>
#include <new>

#include "engine/runtime/Director.h"
#include "engine/runtime/EventCustom.h"
#include "engine/runtime/EventListenerAcceleration.h"
#include "engine/runtime/EventListenerCustom.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/EventListenerMouse.h"
#include "engine/runtime/EventListenerTouchAllAtOnce.h"
#include "engine/runtime/EventListenerTouchOneByOne.h"
#include "engine/runtime/EventTouch.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace vn {

namespace {

constexpr std::size_t reservedPending = 50;   // listeners added during one dispatch
constexpr std::size_t reservedPerList = 100;  // entries of a kind's list, on its first listener
constexpr int32_t customListenerPriority = 1; // after every node-ordered listener

// Touch and custom events give null because dispatch() sends them elsewhere first. The result is
// turned into a std::string by dispatchOther, so null must not reach it.
const char* listenerIdForEvent(const Event* event)
{
    switch (event->type()) {
    case Event::Type::keyboard:
        return EventListenerKeyboard::groupId;
    case Event::Type::acceleration:
        return EventListenerAcceleration::groupId;
    case Event::Type::mouse:
        return EventListenerMouse::groupId;
    case Event::Type::touch:
    case Event::Type::custom:
        break;
    }
    return nullptr;
}

// Compares addresses only and does not release the entry; the caller must account for the
// reference the list held.
bool eraseFirst(std::vector<EventListener*>& list, const EventListener* listener)
{
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void eraseFirstTouch(std::vector<Touch*>& touches, const Touch* touch)
{
    auto it = std::find(touches.begin(), touches.end(), touch);
    if (it != touches.end())
        touches.erase(it);
}

// Leading entries of a sorted fixed list that come before the node-ordered listeners.
std::size_t countNegatives(const std::vector<EventListener*>& fixedList)
{
    // Correct only for a sorted list: priorities -5, -1, 1, 3 give 2, while 1, -5 would give 0.
    std::size_t n = 0;
    while (n < fixedList.size() && fixedList[n]->fixedPriority() < 0)
        ++n;
    return n;
}

// The order in which a visit draws two siblings once it has sorted them.
bool drawnBefore(const Node* a, const Node* b)
{
    // Two siblings equal in both values compare false either way round, so a stable sort leaves
    // them as stored.
    return a->localZ() < b->localZ() || (a->localZ() == b->localZ() && a->arrivalOrder() < b->arrivalOrder());
}

// The scene that node order is numbered from; never creates a director.
Node* runningSceneRoot()
{
    // Director::instance() would create a director just to answer this. Null also comes back when
    // no scene is running, and sortNodeList then numbers the listeners' own trees.
    if (!Director::exists())
        return nullptr;
    return Director::instance()->runningScene();
}

} // namespace

EventDispatcher::EventDispatcher()
{
    pendingAdds_.reserve(reservedPending);
}

// dispatch() holds a reference to the dispatcher while it runs, so the depth is back at zero here
// and the listeners are released at once rather than deferred.
EventDispatcher::~EventDispatcher()
{
    removeAllListeners();
}

EventDispatcher* EventDispatcher::create()
{
    return createAutoreleased<EventDispatcher>([](EventDispatcher*) { return true; });
}

// ---------------------------------------------------------------------------------------
// Registration

bool EventDispatcher::registerListener(EventListener* listener)
{
    // Only checks whether the listener may be registered; the two callers set its fields and take
    // the reference.
    if (listener == nullptr) {
        engineLog("EventDispatcher: cannot register a null listener");
        return false;
    }
    if (!listener->isComplete())
        return false; // an incomplete listener is silently not registered
    // Node, priority and state are stored in the listener itself, so it can have one registration
    // at a time; a second would overwrite the first while its entry is still listed.
    if (listener->registered_) {
        engineLog("EventDispatcher: listener for '%s' is already registered; remove it first",
                  listener->listenerId().c_str());
        return false;
    }
    return true;
}

void EventDispatcher::addNodeListener(EventListener* listener, Node* node)
{
    if (node == nullptr) {
        engineLog("EventDispatcher: addNodeListener needs a node; use addFixedListener");
        return;
    }
    if (!registerListener(listener))
        return;
    listener->node_ = node;
    // Zero is the mark by which insert() picks the node list, which is why addFixedListener
    // refuses it.
    listener->fixedPriority_ = 0;
    // Set even if the insertion is deferred, so a second registration in the same dispatch is
    // refused too.
    listener->registered_ = true;
    // This reference belongs to whichever container holds the listener, first pendingAdds_ if
    // deferred and then the list; removal gives it back.
    listener->retain();
    if (dispatchDepth_ > 0)
        deferInsert(listener);
    else
        insert(listener);
}

bool EventDispatcher::addFixedListener(EventListener* listener, int32_t fixedPriority)
{
    if (fixedPriority == 0) {
        engineLog("EventDispatcher: fixed priority 0 is reserved for node order; use addNodeListener");
        return false;
    }
    if (!registerListener(listener))
        return false;
    listener->node_ = nullptr;
    listener->fixedPriority_ = fixedPriority;
    listener->registered_ = true;
    listener->paused_ = false; // no node will ever resume it
    listener->retain();
    if (dispatchDepth_ > 0)
        deferInsert(listener);
    else
        insert(listener);
    // True also for a deferred insertion; the listener then hears events only after the outermost
    // dispatch has settled.
    return true;
}

EventListenerCustom* EventDispatcher::addCustomListener(const std::string& eventName,
                                                        std::function<void(EventCustom*)> callback)
{
    if (!callback) {
        engineLog("EventDispatcher: custom listener for '%s' has no callback", eventName.c_str());
        return nullptr;
    }
    EventListenerCustom* listener = EventListenerCustom::create(eventName, std::move(callback));
    if (listener == nullptr || !addFixedListener(listener, customListenerPriority))
        return nullptr;
    // The caller gets no reference of its own: the registration keeps the listener alive, so the
    // pointer may dangle once it is removed.
    return listener;
}

void EventDispatcher::deferInsert(EventListener* listener)
{
    // It may still be listed from before a removal in this dispatch: the walk must not take
    // that entry for the new registration.
    listener->waitingToBeAdded_ = true;
    // Appending to the list now would let a running walk reach the newcomer, since walk() reads
    // the list size again at each step.
    pendingAdds_.push_back(listener);
}

// Runs only while no walk is in progress: directly at depth zero, or from insertPending() once the
// outermost walk is over.
void EventDispatcher::insert(EventListener* listener)
{
    listener->waitingToBeAdded_ = false;
    const std::string& id = listener->listenerId();
    // The lists sit behind a unique_ptr, so pointers to them, such as those in walking_, stay
    // valid when the map gains other kinds.
    std::unique_ptr<ListenerLists>& slot = listsByKind_[id];
    if (!slot)
        slot = std::make_unique<ListenerLists>();
    ListenerLists& lists = *slot;

    // A listener removed during a dispatch and registered again before that dispatch
    // settled is still listed once: drop the stale entry so it is not called twice.
    int stale = 0;
    // Both lists are searched because the listener may return in another role, say fixed before
    // and node-bound now. It then has two references and one old entry: stale becomes 1 and the
    // loop at the end releases once, leaving the new entry's reference.
    stale += eraseFirst(lists.nodeList, listener) ? 1 : 0;
    stale += eraseFirst(lists.fixedList, listener) ? 1 : 0;
    if (stale > 0)
        lists.negativeCount = countNegatives(lists.fixedList);

    if (listener->fixedPriority_ == 0) {
        if (lists.nodeList.empty())
            lists.nodeList.reserve(reservedPerList);
        lists.nodeList.push_back(listener);
        // The entry was appended without regard to order; the flag makes the next dispatch of this
        // kind sort before it walks.
        setDirty(id, dirtyNode);
        Node* node = listener->node_;
        listenersByNode_[node].push_back(listener);
        // Heard only while its node is in the running scene, whatever it was before.
        if (node->isRunning())
            resumeNodeListeners(node);
        else
            listener->paused_ = true;
    } else {
        if (lists.fixedList.empty())
            lists.fixedList.reserve(reservedPerList);
        lists.fixedList.push_back(listener);
        setDirty(id, dirtyFixed);
    }
    for (; stale > 0; --stale)
        listener->release(); // the list's old reference; the new entry keeps the newer one
}

void EventDispatcher::setDirty(const std::string& listenerId, int bits)
{
    // Bits accumulate, so a kind can need both sorts at once; a kind seen for the first time
    // starts from zero.
    dirtyFlagsByKind_[listenerId] |= bits;
}

// ---------------------------------------------------------------------------------------
// Removal

void EventDispatcher::forgetNodeListener(EventListener* listener)
{
    // Edits the node's own vector and may erase it from the map, so a caller going through that
    // vector must use a copy, as removeNodeListeners does.
    Node* node = listener->node_;
    auto it = listenersByNode_.find(node);
    if (it != listenersByNode_.end()) {
        eraseFirst(it->second, listener);
        if (it->second.empty()) {
            listenersByNode_.erase(it);
            // dirtyNodes_ holds bare pointers; with its last listener gone, the node could be
            // destroyed without telling the dispatcher.
            dirtyNodes_.erase(node);
        }
    }
    listener->node_ = nullptr;
}

// Unlike the lookup in insert(), this never creates a kind. The pointer is good until the kind is
// erased.
EventDispatcher::ListenerLists* EventDispatcher::findLists(const std::string& listenerId) const
{
    auto it = listsByKind_.find(listenerId);
    return it == listsByKind_.end() ? nullptr : it->second.get();
}

void EventDispatcher::eraseKindIfEmpty(const std::string& listenerId)
{
    auto it = listsByKind_.find(listenerId);
    if (it == listsByKind_.end() || !it->second->empty())
        return;
    // The flags go together with the lists, so custom event names that no longer have listeners do
    // not pile up in either map.
    dirtyFlagsByKind_.erase(listenerId);
    listsByKind_.erase(it);
}

// Drops the waiting listeners that match and gives back their references; the others keep their
// order of registration.
void EventDispatcher::removePending(const std::function<bool(EventListener*)>& match)
{
    std::vector<EventListener*> dropped;
    auto keep = std::remove_if(pendingAdds_.begin(), pendingAdds_.end(), [&](EventListener* l) {
        if (!match(l))
            return false;
        // Collected here because remove_if leaves unspecified values in the tail it frees, so the
        // dropped pointers could not be read from there afterwards.
        dropped.push_back(l);
        return true;
    });
    pendingAdds_.erase(keep, pendingAdds_.end());
    // Released only after pendingAdds_ is consistent again, as a release may destroy the listener
    // and run code that registers or removes others.
    for (EventListener* l : dropped) {
        l->registered_ = false;
        l->waitingToBeAdded_ = false;
        l->node_ = nullptr;
        l->release();
    }
}

void EventDispatcher::removeListener(EventListener* listener)
{
    if (listener == nullptr)
        return;
    RefPtr<EventListener> keep(listener); // alive until the bookkeeping below is done
    const std::string id = listener->listenerId();
    ListenerLists* lists = findLists(id);
    if (lists != nullptr) {
        std::vector<EventListener*>* holder = nullptr;
        if (std::find(lists->nodeList.begin(), lists->nodeList.end(), listener) != lists->nodeList.end())
            holder = &lists->nodeList;
        else if (std::find(lists->fixedList.begin(), lists->fixedList.end(), listener) !=
                 lists->fixedList.end())
            holder = &lists->fixedList;
        // An entry already unregistered in this dispatch is left alone: its reference is released
        // when the kind settles, and must not be released twice.
        if (holder != nullptr && listener->registered_) {
            listener->registered_ = false;
            // Done even in the middle of a dispatch, so that a handler can remove a listener and
            // then destroy its node without leaving a pointer behind.
            if (listener->node_ != nullptr)
                forgetNodeListener(listener);
            if (dispatchDepth_ == 0) {
                eraseFirst(*holder, listener);
                lists->negativeCount = countNegatives(lists->fixedList);
                // May destroy the lists, so neither lists nor holder can be used after this call.
                eraseKindIfEmpty(id);
                listener->release(); // the list's reference
            } else {
                kindsToSettle_.insert(id); // erased when the outermost dispatch settles
            }
        }
    }
    // Runs whatever was found above: a listener registered in this dispatch is in no list yet, or
    // only as an old entry beside its waiting one.
    removePending([listener](EventListener* l) { return l == listener; });
}

void EventDispatcher::removeListenersOfKind(const std::string& listenerId)
{
    std::vector<EventListener*> released;
    auto it = listsByKind_.find(listenerId);
    if (it != listsByKind_.end()) {
        ListenerLists& lists = *it->second;
        for (auto* list : {&lists.nodeList, &lists.fixedList}) {
            for (EventListener* l : *list) {
                // Entries removed earlier in the same dispatch have already been dealt with and
                // only wait for settling.
                if (!l->registered_)
                    continue;
                l->registered_ = false;
                if (l->node_ != nullptr)
                    forgetNodeListener(l);
            }
        }
        if (dispatchDepth_ == 0) {
            // The pointers are taken out before the kind is erased, so their references can be
            // released once the maps are consistent.
            released = std::move(lists.nodeList);
            released.insert(released.end(), lists.fixedList.begin(), lists.fixedList.end());
            listsByKind_.erase(it);
            dirtyFlagsByKind_.erase(listenerId);
        } else {
            kindsToSettle_.insert(listenerId);
        }
    }
    removePending([&listenerId](EventListener* l) { return l->listenerId() == listenerId; });
    // Last: a listener's destruction may run code that calls back into the dispatcher.
    for (EventListener* l : released)
        l->release();
}

void EventDispatcher::removeListenersOfType(EventListener::Type type)
{
    switch (type) {
    case EventListener::Type::touchOneByOne:
        removeListenersOfKind(EventListenerTouchOneByOne::groupId);
        break;
    case EventListener::Type::touchAllAtOnce:
        removeListenersOfKind(EventListenerTouchAllAtOnce::groupId);
        break;
    case EventListener::Type::keyboard:
        removeListenersOfKind(EventListenerKeyboard::groupId);
        break;
    case EventListener::Type::mouse:
        removeListenersOfKind(EventListenerMouse::groupId);
        break;
    case EventListener::Type::acceleration:
        removeListenersOfKind(EventListenerAcceleration::groupId);
        break;
    // Custom listeners are grouped by event name, so the type alone does not say which kind to
    // remove.
    case EventListener::Type::custom:
    case EventListener::Type::unknown:
        engineLog("EventDispatcher: custom listeners are removed by event name (removeListenersOfKind)");
        break;
    }
}

void EventDispatcher::removeAllListeners()
{
    // The names are copied first because removeListenersOfKind erases entries from the map this
    // would otherwise be iterating.
    std::vector<std::string> ids;
    ids.reserve(listsByKind_.size());
    for (const auto& entry : listsByKind_)
        ids.push_back(entry.first);
    for (const std::string& id : ids)
        removeListenersOfKind(id);
    // Also the listeners waiting for a kind that has no lists yet.
    removePending([](EventListener*) { return true; });
    // Within a dispatch the lists must stay, as a walk may still be inside them; settling erases
    // them.
    if (dispatchDepth_ == 0)
        listsByKind_.clear();
}

void EventDispatcher::removeNodeListeners(Node* node)
{
    // Must run before the node is destroyed, since the maps and the listeners refer to it by bare
    // pointer.
    auto it = listenersByNode_.find(node);
    if (it != listenersByNode_.end()) {
        // A copy, because each removeListener call shrinks the original vector and the last one
        // erases it.
        const std::vector<EventListener*> copy = it->second;
        for (EventListener* l : copy)
            removeListener(l);
    }
    // Registered during a dispatch and not inserted yet: they must not outlive the node.
    removePending([node](EventListener* l) { return l->node_ == node; });
    dirtyNodes_.erase(node);
}

// ---------------------------------------------------------------------------------------
// Pausing and node order

void EventDispatcher::pauseNodeListeners(Node* node)
{
    auto it = listenersByNode_.find(node);
    if (it == listenersByNode_.end())
        return;
    // Takes effect at once, even for a walk in progress, which tests the flag before each call.
    // The listener keeps its place in the lists. One still waiting to be added is not reached
    // here; insert() sets its flag.
    for (EventListener* l : it->second)
        l->paused_ = true;
}

void EventDispatcher::resumeNodeListeners(Node* node)
{
    auto it = listenersByNode_.find(node);
    if (it == listenersByNode_.end())
        return;
    for (EventListener* l : it->second)
        l->paused_ = false;
    dirtyNodes_.insert(node); // its own listeners join the order; its subtree's are in place
}

void EventDispatcher::markNodeOrderDirty(Node* node)
{
    if (node == nullptr || listenersByNode_.empty())
        return;
    // A node's place in the drawing order is also the place of its whole subtree, so the
    // listeners of every descendant move with it, not only its own.
    std::vector<Node*> pending{node};
    // An explicit stack instead of recursion, so a deep tree does not use up the call stack. The
    // order of the visit is irrelevant, since it only fills a set.
    while (!pending.empty()) {
        Node* next = pending.back();
        pending.pop_back();
        if (listenersByNode_.count(next) != 0)
            dirtyNodes_.insert(next);
        for (Node* child : next->children()) {
            if (child != nullptr)
                pending.push_back(child);
        }
    }
}

std::size_t EventDispatcher::listenerCount(const std::string& listenerId) const
{
    const ListenerLists* lists = findLists(listenerId);
    if (lists == nullptr)
        return 0;
    // Listeners removed during the current dispatch are still in the lists until it settles, but
    // no longer count.
    auto registered = [](const EventListener* l) { return l->registered_; };
    return static_cast<std::size_t>(
        std::count_if(lists->nodeList.begin(), lists->nodeList.end(), registered) +
        std::count_if(lists->fixedList.begin(), lists->fixedList.end(), registered));
}

bool EventDispatcher::hasNodeListeners(const Node* node) const
{
    // forgetNodeListener erases a node's entry with its last listener, so an existing entry means
    // at least one. Listeners waiting to be inserted are not seen.
    return listenersByNode_.count(node) != 0;
}

void EventDispatcher::refreshDirtyNodes()
{
    // Turns dirty nodes into dirty kinds: a node with a touch and a keyboard listener marks both.
    // Moving a node many times between events therefore costs one sort per kind, at that kind's
    // next dispatch.
    for (Node* node : dirtyNodes_) {
        auto it = listenersByNode_.find(node);
        if (it == listenersByNode_.end())
            continue;
        for (EventListener* l : it->second)
            setDirty(l->listenerId(), dirtyNode);
    }
    dirtyNodes_.clear();
}

void EventDispatcher::sortKind(const std::string& listenerId)
{
    auto flags = dirtyFlagsByKind_.find(listenerId);
    if (flags == dirtyFlagsByKind_.end() || flags->second == 0)
        return;
    ListenerLists* lists = findLists(listenerId);
    if (lists == nullptr)
        return;
    // A nested dispatch must not reorder arrays that an outer walk is iterating: the dirty
    // bits stay set for the next dispatch of the kind.
    if (std::find(walking_.begin(), walking_.end(), lists) != walking_.end())
        return;
    if ((flags->second & dirtyFixed) != 0)
        sortFixedList(*lists);
    if ((flags->second & dirtyNode) != 0)
        sortNodeList(*lists);
    // Clears both bits at once. The iterator is still valid because neither sort touches the flags
    // map.
    flags->second = 0;
}

void EventDispatcher::sortFixedList(ListenerLists& lists)
{
    // Stable, so equal priorities keep their order of registration.
    std::stable_sort(
        lists.fixedList.begin(), lists.fixedList.end(),
        [](const EventListener* a, const EventListener* b) { return a->fixedPriority_ < b->fixedPriority_; });
    auto firstNonNegative = std::find_if(lists.fixedList.begin(), lists.fixedList.end(),
                                         [](const EventListener* l) { return l->fixedPriority_ >= 0; });
    // Priorities 3, -1, 1, -2 sort to -2, -1, 1, 3 and give 2, the index at which walk() breaks
    // off for the node listeners.
    lists.negativeCount = static_cast<std::size_t>(firstNonNegative - lists.fixedList.begin());
}

void EventDispatcher::sortNodeList(ListenerLists& lists)
{
    if (lists.nodeList.empty())
        return;
    // The count is raised before each use, so real places start at 1 and 0 is left for nodes that
    // were not numbered.
    nodeOrderCounter_ = 0;
    nodeOrder_.clear();
    if (Node* root = runningSceneRoot())
        numberNode(root);
    else
        numberListenerRoots(lists);
    auto orderOf = [this](const EventListener* l) {
        // Entries unregistered during a dispatch have a null node_; they are simply not found and
        // sort last.
        auto it = nodeOrder_.find(l->node_);
        return it == nodeOrder_.end() ? 0 : it->second; // outside the scene: last
    };
    // Descending, so what is drawn last, on top, hears the event first: a button numbered 7 comes
    // before its background numbered 3. Listeners of one node compare equal and keep their order
    // in the list.
    std::stable_sort(lists.nodeList.begin(), lists.nodeList.end(),
                     [&](const EventListener* a, const EventListener* b) { return orderOf(a) > orderOf(b); });
}

// Numbers a whole subtree in drawing order. With children at z -1, 0 and 2, the first child gets
// 1, the node 2 and the others 3 and 4, so the listeners are called in the order 4, 3, 2, 1.
void EventDispatcher::numberNode(Node* node)
{
    const std::vector<Node*>& stored = node->children();
    if (stored.empty()) {
        nodeOrder_[node] = ++nodeOrderCounter_;
        return;
    }
    // Children added or reordered since the last visit are sorted only by the next one. Number
    // them in that order already: this sort clears the kind's dirty bits, so numbering the
    // stored order would keep the old order after the frame has drawn the new one.
    std::vector<Node*> sorted;
    // The copy is made only when the stored order is out of date; the usual case costs one pass of
    // comparisons.
    if (!std::is_sorted(stored.begin(), stored.end(), drawnBefore)) {
        sorted = stored;
        std::stable_sort(sorted.begin(), sorted.end(), drawnBefore);
    }
    // An empty copy can only mean that the stored order was right, because a node without children
    // has returned above.
    const std::vector<Node*>& children = sorted.empty() ? stored : sorted;
    // The drawing order of a visit: negative z children, the node, then the rest.
    std::size_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children[i];
        if (child == nullptr || child->localZ() >= 0)
            break;
        numberNode(child);
    }
    nodeOrder_[node] = ++nodeOrderCounter_;
    for (; i < children.size(); ++i) {
        if (children[i] != nullptr)
            numberNode(children[i]);
    }
}

void EventDispatcher::numberListenerRoots(const ListenerLists& lists)
{
    // No running scene (before the first scene starts, or a tree driven by hand): number
    // each tree that holds a listener's node, in the order the listeners came.
    for (const EventListener* l : lists.nodeList) {
        // An entry unregistered during a dispatch has lost its node and has no tree to number.
        if (!l->registered_ || l->node_ == nullptr)
            continue;
        Node* root = l->node_;
        while (root->parent() != nullptr)
            root = root->parent();
        // Several listeners may share a tree, which is numbered once. The counter runs on: if the
        // first tree takes 1 to 3, the second starts at 4, so its listeners are called before
        // those of the first.
        if (nodeOrder_.count(root) == 0)
            numberNode(root);
    }
}

// ---------------------------------------------------------------------------------------
// Dispatch

void EventDispatcher::dispatch(Event* event)
{
    if (event == nullptr) {
        engineLog("EventDispatcher: cannot dispatch a null event");
        return;
    }
    // Must come before the kinds are sorted below, since sortKind looks only at the flags of the
    // kind.
    refreshDirtyNodes();
    RefPtr<EventDispatcher> keepAlive(this); // a handler may drop the last other reference
    // A reused event (the director's own) may have been stopped in an earlier dispatch.
    event->stopped_ = false;
    // From here on, handlers that add or remove listeners only leave marks; the lists keep their
    // size and order until settling.
    ++dispatchDepth_;
    if (event->type() == Event::Type::touch) {
        dispatchTouch(static_cast<EventTouch*>(event));
    } else if (event->type() == Event::Type::custom) {
        dispatchOther(event, static_cast<EventCustom*>(event)->eventName());
    } else {
        dispatchOther(event, listenerIdForEvent(event));
    }
    // Settled while the depth is still 1, so that code run by a listener's destruction goes on
    // deferring its changes instead of altering the lists being settled.
    if (dispatchDepth_ == 1)
        settleDeferredKinds();
    --dispatchDepth_;
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData)
{
    // The event lives on the stack for this one dispatch, so a handler must not keep the pointer.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatch(&event);
}

// Calls visit for each eligible listener in order; when visit returns true the whole walk ends,
// the later groups included.
void EventDispatcher::walk(ListenerLists& lists, const std::function<bool(EventListener*)>& visit)
{
    // Indices, not iterators: nothing is erased or appended while a dispatch runs, and a
    // stopped walk returns before settling can touch the arrays.
    auto eligible = [](const EventListener* l) {
        // Tested right before each call, so a listener that an earlier handler has paused or
        // removed is already skipped in the same walk.
        return !l->paused_ && l->registered_ && !l->waitingToBeAdded_;
    };
    // Tells sortKind that these arrays are in use, in case a handler dispatches an event of the
    // same kind.
    walking_.push_back(&lists);
    struct Done {
        std::vector<const ListenerLists*>& walking;
        // Runs on every way out, early returns included. Nested walks finish before the outer one,
        // so the last element is this walk's own.
        ~Done() { walking.pop_back(); }
    } done{walking_};
    std::size_t negatives = std::min(lists.negativeCount, lists.fixedList.size());
    for (std::size_t i = 0; i < negatives; ++i) {
        EventListener* l = lists.fixedList[i];
        if (eligible(l) && visit(l))
            return;
    }
    for (std::size_t i = 0; i < lists.nodeList.size(); ++i) {
        EventListener* l = lists.nodeList[i];
        if (eligible(l) && visit(l))
            return;
    }
    for (std::size_t i = negatives; i < lists.fixedList.size(); ++i) {
        EventListener* l = lists.fixedList[i];
        if (eligible(l) && visit(l))
            return;
    }
}

void EventDispatcher::dispatchOther(Event* event, const std::string& listenerId)
{
    sortKind(listenerId);
    if (ListenerLists* lists = findLists(listenerId)) {
        walk(*lists, [event](EventListener* l) {
            event->setCurrentTarget(l->node_);
            // The handler may remove its own listener: the list's reference is released only on
            // settling, so the callback is not destroyed while it runs.
            if (l->onEvent_)
                l->onEvent_(event);
            return event->isStopped();
        });
    }
    // Needed even if the kind has no lists, because settling also inserts the listeners that are
    // waiting.
    settle(listenerId);
}

void EventDispatcher::dispatchTouch(EventTouch* event)
{
    const std::string oneByOneId = EventListenerTouchOneByOne::groupId;
    const std::string allAtOnceId = EventListenerTouchAllAtOnce::groupId;
    sortKind(oneByOneId);
    sortKind(allAtOnceId);
    ListenerLists* oneByOne = findLists(oneByOneId);
    ListenerLists* allAtOnce = findLists(allAtOnceId);
    const bool hasOneByOne = oneByOne != nullptr && !oneByOne->empty();
    const bool hasAllAtOnce = allAtOnce != nullptr && !allAtOnce->empty();
    if (!hasOneByOne && !hasAllAtOnce) {
        settleTouchKinds(); // still inserts what handlers of other events registered
        return;
    }

    // Swallowed touches are taken out of the copy the all-at-once listeners get; the
    // event's own array is never changed.
    const bool needsMutable = hasOneByOne && hasAllAtOnce;
    // Copied so that the loop does not depend on the event's array while handlers run.
    const std::vector<Touch*> allTouches = event->touches();
    std::vector<Touch*> remaining = allTouches;
    // Place in remaining of the touch being handled. With touches A, B, C and B swallowed, A moves
    // it from 0 to 1, B is erased at 1 and leaves it there, and C is then found at 1.
    std::size_t remainingIndex = 0;
    const EventTouch::EventCode code = event->eventCode();

    if (hasOneByOne) {
        for (Touch* touch : allTouches) {
            bool swallowed = false;
            walk(*oneByOne, [&](EventListener* base) {
                auto* l = static_cast<EventListenerTouchOneByOne*>(base);
                if (!l->registered_)
                    return false;
                event->setCurrentTarget(l->node_);
                bool claimed = false;
                auto& claimedTouches = l->claimedTouches_;
                if (code == EventTouch::EventCode::began) {
                    if (l->touchBegan)
                        claimed = l->touchBegan(touch, event);
                    // The handler may have removed the listener; recording a claim then would
                    // leave an old one behind if it is registered again.
                    if (claimed && l->registered_)
                        claimedTouches.push_back(touch);
                } else if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) !=
                           claimedTouches.end()) {
                    claimed = true;
                    switch (code) {
                    case EventTouch::EventCode::moved:
                        if (l->touchMoved)
                            l->touchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ended:
                    case EventTouch::EventCode::cancelled: {
                        const auto& callback =
                            code == EventTouch::EventCode::ended ? l->touchEnded : l->touchCancelled;
                        if (callback)
                            callback(touch, event);
                        // The claim ends with the touch. As claims are compared by address, a
                        // leftover one would match a later touch in the same object.
                        if (l->registered_)
                            eraseFirstTouch(claimedTouches, touch);
                        break;
                    }
                    case EventTouch::EventCode::began:
                        break;
                    }
                }
                // Checked before swallowing, because stopping is stronger: it ends the whole
                // event, not just this touch for later listeners.
                if (event->isStopped())
                    return true;
                if (claimed && l->registered_ && l->swallows_) {
                    // With no all-at-once listeners nobody reads remaining, so the erasure is
                    // skipped; the touch still stops at this listener.
                    if (needsMutable && remainingIndex < remaining.size()) {
                        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(remainingIndex));
                        swallowed = true;
                    }
                    return true; // no later one-by-one listener sees this touch
                }
                return false;
            });
            // walk() does not say why it ended, so the event is asked. When stopped, the other
            // touches and the all-at-once listeners get nothing.
            if (event->isStopped()) {
                settleTouchKinds();
                return;
            }
            if (!swallowed)
                ++remainingIndex;
        }
    }

    // If every touch was swallowed, the all-at-once listeners are not called with an empty list.
    if (hasAllAtOnce && !remaining.empty()) {
        walk(*allAtOnce, [&](EventListener* base) {
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
            if (!l->registered_)
                return false;
            event->setCurrentTarget(l->node_);
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (code) {
            case EventTouch::EventCode::began:
                callback = &l->touchesBegan;
                break;
            case EventTouch::EventCode::moved:
                callback = &l->touchesMoved;
                break;
            case EventTouch::EventCode::ended:
                callback = &l->touchesEnded;
                break;
            case EventTouch::EventCode::cancelled:
                callback = &l->touchesCancelled;
                break;
            }
            // One call carries all the touches left over, unlike the one call per touch above. A
            // callback that was not set is passed over.
            if (callback != nullptr && *callback)
                (*callback)(remaining, event);
            return event->isStopped();
        });
    }
    settleTouchKinds();
}

// ---------------------------------------------------------------------------------------
// Settling: the deferred erasures and insertions of a dispatch

void EventDispatcher::settle(const std::string& listenerId)
{
    // An outer walk may still be iterating these lists by index, and erasing an entry would shift
    // the ones after it.
    if (dispatchDepth_ > 1) {
        kindsToSettle_.insert(listenerId); // the outermost dispatch does it
        return;
    }
    std::vector<EventListener*> released;
    auto it = listsByKind_.find(listenerId);
    if (it != listsByKind_.end()) {
        ListenerLists& lists = *it->second;
        auto unregistered = [&released](EventListener* l) {
            // An entry whose listener was removed and registered again has the flag set, so it
            // stays here; insert() replaces it.
            if (l->registered_)
                return false;
            released.push_back(l);
            return true;
        };
        lists.nodeList.erase(std::remove_if(lists.nodeList.begin(), lists.nodeList.end(), unregistered),
                             lists.nodeList.end());
        lists.fixedList.erase(std::remove_if(lists.fixedList.begin(), lists.fixedList.end(), unregistered),
                              lists.fixedList.end());
        // Removing entries from the front of the list moves the border between negative and
        // positive priorities.
        lists.negativeCount = countNegatives(lists.fixedList);
        if (lists.empty()) {
            dirtyFlagsByKind_.erase(listenerId);
            listsByKind_.erase(it);
        }
    }
    // Inserts waiting listeners of every kind, not just this one, and comes after the erasure
    // because it can create this kind anew.
    insertPending();
    // Last, because releasing may destroy listeners, and the maps must be consistent for any calls
    // that this sets off.
    for (EventListener* l : released)
        l->release();
}

void EventDispatcher::settleTouchKinds()
{
    settle(EventListenerTouchOneByOne::groupId);
    settle(EventListenerTouchAllAtOnce::groupId);
}

void EventDispatcher::settleDeferredKinds()
{
    // Tests the set afresh each time, so kinds added while listeners are being destroyed are
    // settled as well.
    while (!kindsToSettle_.empty()) {
        // Copied, since erasing the element destroys the string that settle() needs.
        std::string id = *kindsToSettle_.begin();
        kindsToSettle_.erase(kindsToSettle_.begin());
        settle(id);
    }
}

void EventDispatcher::insertPending()
{
    if (pendingAdds_.empty())
        return;
    std::vector<EventListener*> pending;
    // Taken out first, so anything queued while the loop runs goes to a fresh vector and does not
    // disturb this one. The reserved storage leaves with the swap, hence the new reserve.
    pending.swap(pendingAdds_);
    pendingAdds_.reserve(reservedPending);
    // Goes in order of registration, which the stable sorts then preserve among listeners of equal
    // rank.
    for (EventListener* l : pending)
        insert(l); // the reference taken at registration passes to the lists
}

} // namespace vn
