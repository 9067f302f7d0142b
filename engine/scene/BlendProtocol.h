// vn::BlendProtocol: what a node that draws with a pair of blend factors lets others set
// and read (sprites, batch nodes, atlas nodes, colour layers). An interface only; the
// implementing node owns the value. Main thread only.
#pragma once

#include "engine/runtime/Types.h"

namespace vn {

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFactors& blend) = 0;
    virtual const BlendFactors& blendFunc() const = 0;
};

} // namespace vn
