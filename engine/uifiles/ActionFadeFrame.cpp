/*
 * Turns a fade key frame into an eased FadeTo; the opacity is cast to a byte, so 256 would become
 * 0.
 */
#include "engine/uifiles/ActionFadeFrame.h"

#include "engine/runtime/ActionInterval.h"

namespace uieditor {

ActionFadeFrame* ActionFadeFrame::create()
{
    return vn::createAutoreleased<ActionFadeFrame>([](ActionFadeFrame*) { return true; });
}

vn::ActionInterval* ActionFadeFrame::actionFor(float duration)
{
    return withEasing(vn::FadeTo::create(duration, static_cast<uint8_t>(opacity_)));
}

} // namespace uieditor
