// AutoreleasePool holds one reference per autorelease() of an object and drops them all
// at clear(). AutoreleasePoolStack is the process-wide stack of pools (created on first
// use); the director pushes the first pool at start-up, pops (drains) it after every frame
// and destroys the stack at its purge. Main thread only.
#pragma once

#include <vector>

#include "engine/runtime/Object.h"

namespace vn {

class AutoreleasePool : public Object {
public:
    static constexpr std::size_t reservedEntries = 150; // a typical frame does not reallocate

    AutoreleasePool();
    ~AutoreleasePool() override;

    // Takes over the caller's reference: the count is unchanged, the pool now owns one.
    void addObject(Object* object);
    // Drops every entry's reference, in insertion order. Objects autoreleased while the
    // drain runs (from destructors) wait for the next drain.
    void clear();
    // Erases the object's entries (as many as its autoreleaseCount); no release.
    void removeObject(Object* object);

    bool contains(const Object* object) const;
    std::size_t size() const { return managedObjects_.size(); }

private:
    std::vector<Object*> managedObjects_;
    std::vector<Object*> draining_; // the entries of the drain in progress
};

class AutoreleasePoolStack {
public:
    static constexpr std::size_t reservedPools = 150;

    static AutoreleasePoolStack& instance();
    // Clears and releases every pool and forgets the instance; a later instance() makes
    // a fresh stack. Does nothing when no stack exists.
    static void destroy();
    static bool exists();

    void push();
    // Drains the current pool; the bottom pool is kept and reused, an upper one released.
    void pop();
    void addObject(Object* object);
    void removeObject(Object* object);

    AutoreleasePool* currentPool() const { return currentPool_; }
    std::size_t poolCount() const { return pools_.size(); }

private:
    AutoreleasePoolStack();
    ~AutoreleasePoolStack();

    std::vector<AutoreleasePool*> pools_;
    AutoreleasePool* currentPool_ = nullptr;
};

} // namespace vn
