// vn::Event: the base of every input and custom event handed to the EventDispatcher.
// Whoever dispatches owns the event: the GL view builds touch, mouse and keyboard events on
// the stack for one dispatch; the director owns its four custom events for its lifetime.
// Never retained by the dispatcher or the listeners. Main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/Object.h"

namespace vn {

class Node;

class Event : public Object {
public:
    // The numbers are fixed: they travel with the event and pick the listener group.
    enum class Type : int32_t {
        touch = 0,
        keyboard = 1,
        acceleration = 2,
        mouse = 3,
        custom = 4,
    };

    explicit Event(Type type) : type_(type) {}

    Type type() const { return type_; }

    // A handler calls this to keep the event from every listener after it. Holds for the
    // dispatch in progress only: an event dispatched again (the director reuses its own)
    // starts unstopped.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    // The node of the listener being called; valid only inside a handler (null for a
    // listener registered with a fixed priority).
    Node* currentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    friend class EventDispatcher; // clears stopped_ when a dispatch of the event begins

    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr; // not owned
};

} // namespace vn
