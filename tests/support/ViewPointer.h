// vntest::ViewPointer: the mouse as a user moves it over the real GL view: every press,
// move and release goes through the view's own GLFW callbacks (EGLView::onCursorPosition,
// onMouseButton), so touches reach the dispatcher exactly as clicks do. Points are in scene
// units of the test view (900 x 640, origin bottom left, one unit per pixel). Borrows the
// view; main thread only. A pointer left pressed is released when it goes away.
//
//     vntest::ViewPointer mouse(view());
//     mouse.press(450, 320);      // touch began at the centre
//     mouse.moveTo(460, 320);     // moved
//     mouse.release();            // ended where it is
#pragma once

#include <GLFW/glfw3.h>

#include "engine/desktop/EGLView.h"

namespace vntest {

class ViewPointer {
public:
    explicit ViewPointer(vn::EGLView& view) : view_(view) {}
    ~ViewPointer()
    {
        if (pressed_)
            release();
    }
    ViewPointer(const ViewPointer&) = delete;
    ViewPointer& operator=(const ViewPointer&) = delete;

    void moveTo(float x, float y) { view_.onCursorPosition(x, view_.frameSize().height - y); }
    void press(float x, float y)
    {
        moveTo(x, y);
        view_.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
        pressed_ = true;
    }
    void release()
    {
        view_.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
        pressed_ = false;
    }
    void releaseAt(float x, float y)
    {
        moveTo(x, y);
        release();
    }
    // A press and release at one point.
    void click(float x, float y)
    {
        press(x, y);
        release();
    }

private:
    vn::EGLView& view_;
    bool pressed_ = false;
};

} // namespace vntest
