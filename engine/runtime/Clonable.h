// vn::Clonable: something that can make an unstarted, autoreleased copy of itself (actions,
// sprite frames). An interface only: the copy's owner is the autorelease pool, like any
// create() result. Main thread only, like the objects that implement it.
#pragma once

namespace vn {

class Clonable {
public:
    virtual ~Clonable() = default;
    // A new autoreleased copy, or null on failure.
    virtual Clonable* clone() const = 0;
};

} // namespace vn
