// What the scrolling-view suites share: the control fixture (a running scene on the real GL
// view, the mouse through the view's own callbacks, an engine clock that the test advances)
// with frames of any length, a recorder of scroll, list and page event codes, and a widget
// shown by a coloured layer over exactly its rectangle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/scene/LayerColor.h"
#include "engine/widgets/Widget.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {

// Codes handed to a scroll, list or page receiver, in order.
class EventRecorder : public Object {
public:
    template <class V> void onEvent(V*, int32_t code) { codes.push_back(code); }
    int count(int32_t code) const
    {
        int n = 0;
        for (int32_t c : codes)
            n += c == code ? 1 : 0;
        return n;
    }
    std::vector<int32_t> codes;
};

class ScrollingSceneTest : public ControlSceneTest {
protected:
    // One frame that lasts `seconds` on the engine clock.
    void frameOf(double seconds)
    {
        fakeClockMicros() += static_cast<uint64_t>(seconds * 1e6 + 0.5);
        renderFrames(1);
    }
    // Frames of `seconds` each until done() holds, at most limit; answers how many ran.
    template <class Done> int framesOfUntil(double seconds, Done done, int limit = 600)
    {
        int n = 0;
        while (!done() && n < limit) {
            frameOf(seconds);
            ++n;
        }
        return n;
    }
    // The mouse dragged from (x, y0) to (x, y1) in `moves` equal steps, one frame of
    // `seconds` before each step; the button stays down.
    void dragVertically(float x, float y0, float y1, int moves, double seconds = 1.0 / 60.0)
    {
        for (int i = 1; i <= moves; ++i) {
            frameOf(seconds);
            mouse().moveTo(x, y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(moves));
        }
    }
    void dragHorizontally(float y, float x0, float x1, int moves, double seconds = 1.0 / 60.0)
    {
        for (int i = 1; i <= moves; ++i) {
            frameOf(seconds);
            mouse().moveTo(x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(moves), y);
        }
    }

    RefPtr<EventRecorder> events = RefPtr<EventRecorder>::adopt(new EventRecorder());
};

// A widget of w x h shown by a layer of one colour over exactly its rectangle.
inline gui::Widget* colouredWidget(float w, float h, ColorRGBA color)
{
    gui::Widget* widget = gui::Widget::create();
    widget->setSizeIgnored(false);
    widget->setSize(Size(w, h));
    LayerColor* face = LayerColor::create(color, w, h);
    face->setPosition(Point(-widget->anchor().x * w, -widget->anchor().y * h));
    widget->addRendererNode(face, 0);
    return widget;
}

} // namespace vn::testing
