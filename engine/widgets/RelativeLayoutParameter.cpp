/*
 * Provides the factory for an autoreleased layout parameter, set up through its init().
 */
#include "engine/widgets/RelativeLayoutParameter.h"

namespace vn::gui {

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createAutoreleased<RelativeLayoutParameter>([](RelativeLayoutParameter* p) { return p->init(); });
}

} // namespace vn::gui
