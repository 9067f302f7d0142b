// vn::EventListenerTouchOneByOne: hears each touch on its own. A touch is claimed by
// answering true from touchBegan; only then do its moved, ended and cancelled phases reach
// this listener. A swallowing listener keeps the touches it claims from every listener
// after it. Ownership as for every listener (EventListener.h).
#pragma once

#include <functional>
#include <vector>

#include "engine/runtime/EventListener.h"

namespace vn {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char* groupId = "__vn_touch_one_by_one";

    using BeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();

    bool isComplete() const override; // touchBegan is set
    EventListenerTouchOneByOne* clone() const override;

    void setSwallows(bool swallows) { swallows_ = swallows; }
    bool swallows() const { return swallows_; }

    // Touches claimed in began and not yet ended or cancelled (not owned).
    const std::vector<Touch*>& claimedTouches() const { return claimedTouches_; }

    BeganCallback touchBegan;
    TouchCallback touchMoved;
    TouchCallback touchEnded;
    TouchCallback touchCancelled;

private:
    friend class EventDispatcher;

    template <class U, class Init> friend U* createAutoreleased(Init);
    EventListenerTouchOneByOne() = default;
    bool init();

    std::vector<Touch*> claimedTouches_;
    bool swallows_ = false;
};

} // namespace vn
