// vn::EventKeyboard: one key going down (press or auto-repeat) or up. Built by the GL view
// for one dispatch; the key code comes from its GLFW key table (a key outside the table
// gives KeyCode::none).
#pragma once

#include <cstdint>

#include "engine/runtime/Event.h"

namespace vn {

class EventKeyboard : public Event {
public:
    // The values are fixed: printable keys carry their (lower-case) ASCII value, the rest
    // their platform-neutral numbers. Keys that share a number (both shifts, the keypad and
    // main digits, both Enter keys) are not told apart.
    enum class KeyCode : int32_t {
        none = 0,
        backspace = 8,
        tab = 9,
        pause = 19,
        escape = 27,
        space = 32,
        apostrophe = 39,
        comma = 44,
        minus = 45,
        period = 46,
        slash = 47,
        digit0 = 48,
        digit1 = 49,
        digit2 = 50,
        digit3 = 51,
        digit4 = 52,
        digit5 = 53,
        digit6 = 54,
        digit7 = 55,
        digit8 = 56,
        digit9 = 57,
        semicolon = 59,
        equal = 61,
        leftBracket = 91,
        backslash = 92,
        rightBracket = 93,
        grave = 96,
        a = 97,
        b = 98,
        c = 99,
        d = 100,
        e = 101,
        f = 102,
        g = 103,
        h = 104,
        i = 105,
        j = 106,
        k = 107,
        l = 108,
        m = 109,
        n = 110,
        o = 111,
        p = 112,
        q = 113,
        r = 114,
        s = 115,
        t = 116,
        u = 117,
        v = 118,
        w = 119,
        x = 120,
        y = 121,
        z = 122,
        f1 = 190,
        f2 = 191,
        f3 = 192,
        f4 = 193,
        f5 = 194,
        f6 = 195,
        f7 = 196,
        f8 = 197,
        f9 = 198,
        f10 = 199,
        f11 = 200,
        f12 = 201,
        shift = 225,
        ctrl = 227,
        capsLock = 229,
        alt = 233,
        scrollLock = 4116,
        leftArrow = 4177,
        upArrow = 4178,
        rightArrow = 4179,
        downArrow = 4180,
        end = 4183,
        print = 4193,
        insert = 4195,
        menu = 4199,
        numLock = 4223,
        enter = 4237,
        kpMultiply = 4266,
        kpPlus = 4267,
        kpMinus = 4269,
        kpDivide = 4271,
        pageDown = 4275,
        home = 4279,
        pageUp = 4281,
        super = 4333,
        deleteKey = 4351,
    };

    EventKeyboard(KeyCode keyCode, bool pressed) : Event(Type::keyboard), keyCode_(keyCode), pressed_(pressed)
    {
    }

    KeyCode keyCode() const { return keyCode_; }
    // True for the window system's press and repeat, false for release.
    bool isPressed() const { return pressed_; }

private:
    KeyCode keyCode_;
    bool pressed_;
};

} // namespace vn
