/*
 * Delays releases: an autoreleased object is listed in the current pool, and its reference is
 * dropped when that pool is drained. The stack sends each call to its top pool and makes one if
 * there is none. Object's autoreleaseCount_ counts an object's entries over all pools, so adding
 * and draining must keep it in step with the lists.
 */
#include "engine/runtime/AutoreleasePool.h"

#include <algorithm>

namespace vn {

namespace {
AutoreleasePoolStack* stackInstance = nullptr;
}

AutoreleasePool::AutoreleasePool()
{
    managedObjects_.reserve(reservedEntries);
    draining_.reserve(reservedEntries);
}

AutoreleasePool::~AutoreleasePool()
{
    clear();
}

void AutoreleasePool::addObject(Object* object)
{
    managedObjects_.push_back(object);
    // The retain and release cancel out, so the reference the caller gave up becomes the pool's.
    object->retain();
    ++object->autoreleaseCount_;
    object->release();
}

void AutoreleasePool::clear()
{
    if (managedObjects_.empty())
        return;
    // Drain a swapped-out array: a destructor that autoreleases during the drain appends to
    // the fresh managedObjects_, never to the array being walked. Both keep their storage.
    draining_.swap(managedObjects_);
    // Counts go down in a pass of their own, before any release can delete an object. One listed
    // twice goes from 2 to 0 here; in a single loop, its later entry could touch freed memory.
    for (Object* object : draining_)
        --object->autoreleaseCount_;
    for (Object* object : draining_)
        object->release();
    draining_.clear();
}

void AutoreleasePool::removeObject(Object* object)
{
    for (uint32_t i = 0; i < object->autoreleaseCount_; ++i) {
        auto it = std::find(managedObjects_.begin(), managedObjects_.end(), object);
        // The count includes entries in other pools, so this pool may run out of matches first.
        if (it == managedObjects_.end())
            break;
        managedObjects_.erase(it);
    }
}

bool AutoreleasePool::contains(const Object* object) const
{
    return std::find(managedObjects_.begin(), managedObjects_.end(), object) != managedObjects_.end();
}

AutoreleasePoolStack& AutoreleasePoolStack::instance()
{
    if (!stackInstance)
        stackInstance = new AutoreleasePoolStack();
    return *stackInstance;
}

bool AutoreleasePoolStack::exists()
{
    return stackInstance != nullptr;
}

AutoreleasePoolStack::AutoreleasePoolStack()
{
    pools_.reserve(reservedPools);
}

AutoreleasePoolStack::~AutoreleasePoolStack() = default;

void AutoreleasePoolStack::push()
{
    currentPool_ = new AutoreleasePool();
    pools_.push_back(currentPool_);
}

void AutoreleasePoolStack::pop()
{
    if (!currentPool_)
        return;
    // Drained while still current, so what destructors autorelease now lands in this same pool. An
    // upper pool drops those late entries in its own destructor; the bottom pool keeps them until
    // the next pop.
    currentPool_->clear();
    if (pools_.size() < 2)
        return;
    AutoreleasePool* top = pools_.back();
    pools_.pop_back();
    // The lower pool becomes current before the release, so autoreleases from the dying pool's
    // last objects go there.
    currentPool_ = pools_.back();
    top->release();
}

void AutoreleasePoolStack::addObject(Object* object)
{
    if (!currentPool_)
        push();
    currentPool_->addObject(object);
}

void AutoreleasePoolStack::removeObject(Object* object)
{
    if (currentPool_)
        currentPool_->removeObject(object);
}

void AutoreleasePoolStack::destroy()
{
    AutoreleasePoolStack* stack = stackInstance;
    if (!stack)
        return;
    for (AutoreleasePool* pool : stack->pools_)
        pool->clear();
    stack->currentPool_ = nullptr;
    // Releasing a pool must not reach a half-destroyed stack through Object's destructor:
    // pools are never in a pool themselves, so their autoreleaseCount is 0.
    std::vector<AutoreleasePool*> pools;
    pools.swap(stack->pools_);
    for (AutoreleasePool* pool : pools)
        pool->release();
    stackInstance = nullptr;
    delete stack;
}

} // namespace vn
