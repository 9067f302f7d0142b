#include "engine/runtime/Object.h"

#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"

#include <atomic>

namespace vn {

namespace {
// Images are made on the texture cache's loader thread too, so ids are taken atomically.
// Incremented before use: the first object gets 1.
std::atomic<uint32_t> lastObjectId{0};
} // namespace

Object::Object() : objectId_(lastObjectId.fetch_add(1, std::memory_order_relaxed) + 1) {}

Object::~Object()
{
    // Still in a pool: drop the entries so the drain never touches a dead object.
    if (autoreleaseCount_ != 0)
        AutoreleasePoolStack::instance().removeObject(this);
    if (life_) {
        life_->object = nullptr;
        if (life_->links == 0)
            delete life_;
    }
}

ObjectLife* Object::life()
{
    if (!life_) {
        life_ = new ObjectLife();
        life_->object = this;
    }
    return life_;
}

void Object::dropLifeLink(ObjectLife* life)
{
    // The object frees its record itself while it lives.
    if (life && --life->links == 0 && !life->object)
        delete life;
}

void Object::refuseRelease() const
{
    engineLog("Object: release() of object %u, which has no reference left; refused", objectId_);
}

Object* Object::autorelease()
{
    AutoreleasePoolStack::instance().addObject(this);
    return this;
}

} // namespace vn
