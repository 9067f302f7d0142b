/*
 * Creates a kindless parameter, autoreleased, so a widget must retain it for it to last.
 */
#include "engine/widgets/LayoutParameter.h"

namespace vn::gui {

LayoutParameter* LayoutParameter::create()
{
    return createAutoreleased<LayoutParameter>([](LayoutParameter* p) { return p->init(); });
}

} // namespace vn::gui
