// vn::Object: the reference-counted base of every engine object. A new object has one
// reference, owned by whoever made it; create() factories hand that reference to the
// autorelease pool, which drops it at the end of the frame unless somebody retained it.
// Main thread only: counts are plain integers, not atomics.
//
//     Node* node = Node::create();   // autoreleased: dies at the end of the frame...
//     parent->addChild(node);        // ...unless retained, here by its parent
//     RefPtr<Texture2D> keep(tex);   // retains now, releases when `keep` goes away
#pragma once

#include <cassert>
#include <cstdint>
#include <new>

namespace vn {

class Object;

// Whether an object still lives, shared by the object and the weak links to it (WeakLink.h):
// made for the first link, cleared when the object dies, freed once neither needs it.
struct ObjectLife {
    Object* object = nullptr; // null once the object is destroyed
    uint32_t links = 0;
};

// Visitor for acceptVisitor; the plain-object case is the only one the runtime needs.
class ObjectVisitor {
public:
    virtual ~ObjectVisitor() = default;
    virtual void visitObject(Object* object) = 0;
};

class Object {
public:
    Object();
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True only when other is this very object.
    virtual bool isEqual(const Object* other) const { return other == this; }
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visitObject(this); }
    // Called by the scheduler for targets registered for per-frame updates.
    virtual void update(float dt) { (void)dt; }

    void retain() { ++referenceCount_; }
    // Deletes the object when the last reference goes. A release with no reference left
    // (from a destructor, or one release too many) is a fault: it asserts in debug builds
    // and is logged and refused in release builds, so the count never wraps around.
    void release()
    {
        assert(referenceCount_ > 0 && "Object::release() with no reference left");
        if (referenceCount_ == 0) {
            refuseRelease();
            return;
        }
        if (--referenceCount_ == 0)
            delete this;
    }
    // Hands the caller's reference to the current autorelease pool; answers this.
    Object* autorelease();

    // The record that weak links to this object share, made on first use. Main thread only.
    ObjectLife* life();
    // Drops one weak link's share of the record (null does nothing).
    static void dropLifeLink(ObjectLife* life);

    uint32_t objectId() const { return objectId_; }
    uint32_t referenceCount() const { return referenceCount_; }
    uint32_t autoreleaseCount() const { return autoreleaseCount_; }

private:
    friend class AutoreleasePool;

    void refuseRelease() const;

    uint32_t objectId_;
    uint32_t referenceCount_ = 1;
    uint32_t autoreleaseCount_ = 0;
    ObjectLife* life_ = nullptr; // only for objects that something links to weakly
};

// The body of every create() factory: makes a T, runs init(T*) on it and answers it
// autoreleased. When init fails the new reference is released and the answer is null; when
// it throws, the reference is released and the exception goes on. Release rather than
// delete: init may already have handed the object to somebody who retained it.
// A class whose constructor is not public, so that only its create() makes one, lets the
// helper in with `template <class U, class Init> friend U* vn::createAutoreleased(Init);`.
//
//     MoveBy* MoveBy::create(float duration, const Point& delta)
//     {
//         return createAutoreleased<MoveBy>([&](MoveBy* m) { return m->initWithDuration(duration, delta); });
//     }
template <class T, class Init> T* createAutoreleased(Init init)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr)
        return nullptr;
    bool initialised = false;
    try {
        initialised = init(object);
    } catch (...) {
        object->release();
        throw;
    }
    if (!initialised) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Holds one reference: retains on store, releases on reset or destruction. adopt() takes
// over a reference the caller already owns without retaining again.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : ptr_(p)
    {
        if (ptr_)
            ptr_->retain();
    } // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o.ptr_) {}
    RefPtr(RefPtr&& o) noexcept : ptr_(o.ptr_) { o.ptr_ = nullptr; }
    ~RefPtr()
    {
        if (ptr_)
            ptr_->release();
    }

    RefPtr& operator=(const RefPtr& o)
    {
        reset(o.ptr_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = ptr_;
            ptr_ = o.ptr_;
            o.ptr_ = nullptr;
            if (old)
                old->release();
        }
        return *this;
    }
    RefPtr& operator=(T* p)
    {
        reset(p);
        return *this;
    }

    static RefPtr adopt(T* p)
    {
        RefPtr r;
        r.ptr_ = p;
        return r;
    }

    void reset(T* p = nullptr)
    {
        if (p)
            p->retain(); // first, in case p == ptr_
        T* old = ptr_;
        ptr_ = p;
        if (old)
            old->release();
    }
    // Gives up the reference without releasing it.
    T* detach()
    {
        T* p = ptr_;
        ptr_ = nullptr;
        return p;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const T* p) const { return ptr_ == p; }
    bool operator!=(const T* p) const { return ptr_ != p; }

private:
    T* ptr_ = nullptr;
};

} // namespace vn
