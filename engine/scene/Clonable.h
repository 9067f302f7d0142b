// vn::Clonable: an object that can make an autoreleased copy of itself (sprite frames).
#pragma once

namespace vn {

class Object;

class Clonable {
public:
    virtual ~Clonable() = default;
    // A new autoreleased copy.
    virtual Object* clone() const = 0;
};

}  // namespace vn
