// vn::EventDispatcher: delivers every input and custom event to the registered listeners,
// in the scene's drawing order (topmost node first) between the fixed-priority ones.
// Owned by the director and retained by every node. Retains each registered listener;
// holds nodes as plain keys (a node drops its listeners when it is destroyed). Main thread
// only. Registering and removing from inside a handler is safe: while a dispatch runs no
// list is grown or erased; the outermost dispatch does that work when it settles.
//
//     auto* keys = EventListenerKeyboard::create();
//     keys->keyPressed = [](EventKeyboard::KeyCode code, Event*) { onKey(code); };
//     dispatcher->addNodeListener(keys, layer);   // heard while layer is in the running scene
//     EventKeyboard press(EventKeyboard::KeyCode::a, true);
//     dispatcher->dispatch(&press);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/runtime/EventListener.h"
#include "engine/runtime/Object.h"

namespace vn {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

class EventDispatcher : public Object {
public:
    EventDispatcher();
    ~EventDispatcher() override; // removes every listener
    static EventDispatcher* create();

    // Registers a complete listener for node (an incomplete one is silently ignored; one
    // that is already registered is refused with a log line). Heard once the node is running.
    void addNodeListener(EventListener* listener, Node* node);
    // Registers a complete listener without a node, before (negative) or after (positive)
    // every node-ordered listener. Priority 0 is reserved for node order: refused (false).
    [[nodiscard]] bool addFixedListener(EventListener* listener, int32_t fixedPriority);
    // Makes and registers a custom listener at fixed priority 1; answers it (not retained
    // for the caller) or null for an empty name or callback.
    EventListenerCustom* addCustomListener(const std::string& eventName,
                                           std::function<void(EventCustom*)> callback);

    // Null, or a listener no list holds, does nothing.
    void removeListener(EventListener* listener);
    // Every listener of one group: a listener id, or a custom event's name.
    void removeListenersOfKind(const std::string& listenerId);
    // Every listener of a built-in kind (touch, keyboard, mouse, acceleration); a custom
    // kind has no single group, so it does nothing (use removeListenersOfKind).
    void removeListenersOfType(EventListener::Type type);
    void removeAllListeners();
    // Every listener registered for node (a node calls this when it is destroyed).
    void removeNodeListeners(Node* node);

    // Set / clear paused on the node's own listeners; children are not walked (each child
    // pauses and resumes its own when it leaves or enters the scene).
    void pauseNodeListeners(Node* node);
    void resumeNodeListeners(Node* node);
    // The node's drawing order changed (z-order): re-sort the kinds of its listeners and of
    // its descendants' listeners before their next event.
    void markNodeOrderDirty(Node* node);

    // Delivers one event to its group's listeners. Not retained.
    void dispatch(Event* event);
    // Shorthand: dispatches an EventCustom of that name carrying userData.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // Registered listeners of a group in its lists (not counting those waiting to be added).
    std::size_t listenerCount(const std::string& listenerId) const;
    bool hasNodeListeners(const Node* node) const;
    bool isDispatching() const { return dispatchDepth_ > 0; }

private:
    struct ListenerLists {
        std::vector<EventListener*> fixedList; // sorted by ascending fixed priority
        std::vector<EventListener*> nodeList;  // sorted by descending node order
        std::size_t negativeCount = 0;         // leading fixedList entries with priority < 0
        bool empty() const { return fixedList.empty() && nodeList.empty(); }
    };

    static constexpr int dirtyFixed = 1; // fixedList needs sorting
    static constexpr int dirtyNode = 2;  // nodeList needs sorting

    bool registerListener(EventListener* listener);
    // Registered during a dispatch: inserted when the dispatch settles, not heard before.
    void deferInsert(EventListener* listener);
    void insert(EventListener* listener);
    void setDirty(const std::string& listenerId, int bits);
    void refreshDirtyNodes();
    void sortKind(const std::string& listenerId);
    void sortFixedList(ListenerLists& lists);
    void sortNodeList(ListenerLists& lists);
    void numberNode(Node* node);
    void numberListenerRoots(const ListenerLists& lists);
    ListenerLists* findLists(const std::string& listenerId) const;
    void eraseKindIfEmpty(const std::string& listenerId);
    void forgetNodeListener(EventListener* listener);

    // Calls visit on each eligible listener of the kind in walk order until it answers true.
    void walk(ListenerLists& lists, const std::function<bool(EventListener*)>& visit);
    void dispatchTouch(EventTouch* event);
    void dispatchOther(Event* event, const std::string& listenerId);
    void settle(const std::string& listenerId);
    void settleTouchKinds();
    void settleDeferredKinds();
    void insertPending();
    void removePending(const std::function<bool(EventListener*)>& match);

    std::unordered_map<std::string, std::unique_ptr<ListenerLists>> listsByKind_;
    std::unordered_map<std::string, int> dirtyFlagsByKind_;
    std::unordered_map<const Node*, std::vector<EventListener*>> listenersByNode_;
    std::unordered_map<const Node*, int> nodeOrder_;
    std::vector<EventListener*> pendingAdds_;
    std::set<Node*> dirtyNodes_;
    std::set<std::string> kindsToSettle_;       // kinds dispatched by nested dispatches
    std::vector<const ListenerLists*> walking_; // lists being walked, innermost last
    int dispatchDepth_ = 0;
    int nodeOrderCounter_ = 0;
};

} // namespace vn
