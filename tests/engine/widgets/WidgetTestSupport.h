// The fixture of the control suites: a running scene on the real GL view (one scene unit per
// pixel, origin bottom left) with image files in a scratch directory, the mouse driven
// through the view's own callbacks, and an engine clock that advances 1/60 s per frame, so
// actions progress by whole frames whatever the machine's load.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/widgets/Widget.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/ViewPointer.h"

namespace vn::testing {

// Records every code a widget hands to a receiver, with its sender.
class CodeRecorder : public Object {
public:
    void onCode(gui::Widget* sender, int32_t code)
    {
        senders.push_back(sender);
        codes.push_back(code);
    }
    // For the receivers typed on their control (check box, slider).
    template <class W> void onControl(W* sender, int32_t code) { onCode(sender, code); }
    std::vector<gui::Widget*> senders;
    std::vector<int32_t> codes;
};

inline uint64_t& fakeClockMicros()
{
    static uint64_t micros = 0;
    return micros;
}

inline EngineTime fakeEngineClock()
{
    EngineTime t;
    t.seconds = static_cast<uint32_t>(fakeClockMicros() / 1000000);
    t.microseconds = static_cast<uint32_t>(fakeClockMicros() % 1000000);
    return t;
}

class ControlSceneTest : public SpriteSceneTest {
protected:
    static constexpr uint64_t frameMicros = 16667; // 1/60 s

    void SetUp() override
    {
        fakeClockMicros() = 10'000'000;
        Director::setEngineClock(fakeEngineClock);
        SpriteSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        pointer_.emplace(view());
        frame(); // the scene runs
    }
    void TearDown() override
    {
        pointer_.reset(); // a press a failed test left open ends here
        SpriteSceneTest::TearDown();
        Director::setEngineClock(nullptr);
    }

    vntest::ViewPointer& mouse() { return *pointer_; }
    // One frame of 1/60 s, as it was drawn.
    vntest::FrameImage frame()
    {
        fakeClockMicros() += frameMicros;
        return renderFrames(1);
    }
    // Frames until done() holds, at most `limit`; answers how many ran.
    template <class Done> int framesUntil(Done done, int limit = 120)
    {
        int n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    // Adds the control to the scene at (x, y) and runs the frame that makes it heard.
    template <class W> W* place(W* control, float x, float y)
    {
        control->setPosition(Point(x, y));
        scene()->addChild(control);
        frame();
        return control;
    }

    RefPtr<CodeRecorder> recorder = RefPtr<CodeRecorder>::adopt(new CodeRecorder());

private:
    std::optional<vntest::ViewPointer> pointer_;
};

} // namespace vn::testing
