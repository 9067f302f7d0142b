// vn::WeakLink: a link to an engine object that does not keep it alive and reads null once
// the object is destroyed, for holders that may outlive what they point at (the targets of
// UI animations, kept for the whole process while the widget trees come and go). A plain
// value held by its owner; main thread only, like the reference counts.
//
//     WeakLink<Node> target(widget);
//     if (Node* node = target.get())   // null once the widget is gone
//         node->runAction(action);
#pragma once

#include "engine/runtime/Object.h"

namespace vn {

template <class T> class WeakLink {
public:
    WeakLink() = default;
    WeakLink(T* object) { reset(object); } // NOLINT: implicit, like RefPtr
    WeakLink(const WeakLink& other) { attach(other.life_); }
    WeakLink& operator=(const WeakLink& other)
    {
        if (this != &other) {
            ObjectLife* old = life_;
            attach(other.life_);
            Object::dropLifeLink(old);
        }
        return *this;
    }
    ~WeakLink() { Object::dropLifeLink(life_); }

    void reset(T* object = nullptr)
    {
        ObjectLife* old = life_;
        attach(object ? object->life() : nullptr);
        Object::dropLifeLink(old);
    }
    // The object, or null when there is none or it has been destroyed.
    T* get() const { return life_ && life_->object ? static_cast<T*>(life_->object) : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    void attach(ObjectLife* life)
    {
        life_ = life;
        if (life_)
            ++life_->links;
    }

    ObjectLife* life_ = nullptr;
};

} // namespace vn
