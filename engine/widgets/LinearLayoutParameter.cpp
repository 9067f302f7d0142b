/*
 * Creates a linear parameter, autoreleased, whose gravity stays gravityNone until a caller or list
 * sets it.
 */
#include "engine/widgets/LinearLayoutParameter.h"

namespace vn::gui {

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createAutoreleased<LinearLayoutParameter>([](LinearLayoutParameter* p) { return p->init(); });
}

} // namespace vn::gui
