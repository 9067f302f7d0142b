/*
 * Records a touch's points in view coordinates and converts them through the director at each
 * query, so no converted point is kept.
 */
#include "engine/runtime/Touch.h"

#include "engine/runtime/Director.h"

namespace vn {

Touch* Touch::create()
{
    return createAutoreleased<Touch>([](Touch*) { return true; });
}

void Touch::setTouchInfo(int32_t id, float x, float y)
{
    id_ = id;
    // Taken before point_ is overwritten; the other way round delta() would come out zero.
    previousPoint_ = point_;
    point_ = Point(x, y);
    if (!startCaptured_) {
        startPoint_ = point_;
        startCaptured_ = true;
    }
}

Point Touch::location() const
{
    return Director::instance()->convertToGL(point_);
}

Point Touch::previousLocation() const
{
    return Director::instance()->convertToGL(previousPoint_);
}

Point Touch::startLocation() const
{
    return Director::instance()->convertToGL(startPoint_);
}

Point Touch::delta() const
{
    return location() - previousLocation();
}

} // namespace vn
