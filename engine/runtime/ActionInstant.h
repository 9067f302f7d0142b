// vn::ExtraAction: an instant action that does nothing; pads a sequence or spawn of one
// action. Duration 0, always done, never steps. Ownership as for every action (Action.h).
#pragma once

#include "engine/runtime/Action.h"

namespace vn {

class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;

private:
    template <class U, class Init> friend U* createAutoreleased(Init);
    ExtraAction() = default;
};

} // namespace vn
