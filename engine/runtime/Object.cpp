#include "engine/runtime/Object.h"

#include "engine/runtime/AutoreleasePool.h"

namespace vn {

namespace {
uint32_t lastObjectId = 0;  // incremented before use: the first object gets 1
}

Object::Object() : objectId_(++lastObjectId) {}

Object::~Object()
{
    // Still in a pool: drop the entries so the drain never touches a dead object.
    if (autoreleaseCount_ != 0)
        AutoreleasePoolStack::instance().removeObject(this);
}

Object* Object::autorelease()
{
    AutoreleasePoolStack::instance().addObject(this);
    return this;
}

}  // namespace vn
