/*
 * Translates GLFW key numbers into engine key codes from one constant table. The constructor
 * copies the rows into a map keyed by GLFW number, and keyCodeFor() searches that map, while
 * rows() exposes the raw table. The mapping is many to one, so a key code cannot be turned back
 * into a single physical key.
 */
#include "engine/desktop/KeyTable.h"

#include <GLFW/glfw3.h>

namespace vn {

namespace {
// Codes of the non-printable keys; printable keys carry their ASCII value.
constexpr int noKey = 0;
// Escape, tab and backspace keep their ASCII control values, so they sit in the same number range
// as the printable keys.
constexpr int codeEscape = 27;
// Shared by the main Enter key and the keypad's, so listeners cannot tell them apart.
constexpr int codeEnter = 4237;
constexpr int codeTab = 9;
constexpr int codeBackspace = 8;
constexpr int codeInsert = 4195;
constexpr int codeDelete = 4351;
constexpr int codeRight = 4179;
constexpr int codeLeft = 4177;
constexpr int codeDown = 4180;
constexpr int codeUp = 4178;
constexpr int codePageUp = 4281;
constexpr int codePageDown = 4275;
constexpr int codeHome = 4279;
constexpr int codeEnd = 4183;
constexpr int codeCapsLock = 229;
constexpr int codeScrollLock = 4116;
constexpr int codeNumLock = 4223;
constexpr int codePrint = 4193;
constexpr int codePause = 19;
// F1 to F12 take 190 to 201, computed as an offset in the rows below. A new code must stay out of
// that range.
constexpr int codeF1 = 190; // F1..F12 are consecutive
// The keypad's four arithmetic keys have codes of their own, unlike its digits, decimal point and
// equals sign, which give the same ASCII values as the main keys.
constexpr int codeKpDivide = 4271;
constexpr int codeKpMultiply = 4266;
constexpr int codeKpSubtract = 4269;
constexpr int codeKpAdd = 4267;
// Shift, control, alt and super each have one code for the left and the right key. Code that
// tracks whether a modifier is held sees two presses and two releases of the same code when both
// are used.
constexpr int codeShift = 225;
constexpr int codeControl = 227;
constexpr int codeAlt = 233;
constexpr int codeSuper = 4333;
constexpr int codeMenu = 4199;
// The same value as '`', so this key and the grave accent key report one code.
constexpr int codeWorld1 = 96;
// GLFW numbers its letter keys by the capital's ASCII value, so adding 32 gives the small letter:
// GLFW_KEY_A is 65 and becomes 97, 'a'. The code is the same whether or not shift is held.
constexpr int letterToLower = 'a' - 'A';

// Rows with noKey are keys that GLFW can report but that have no engine code, such as F13 to F25.
// They are listed all the same, so that the table covers every token and the row count can be
// checked.
constexpr KeyTableEntry tableRows[] = {
    {GLFW_KEY_UNKNOWN, noKey},

    {GLFW_KEY_SPACE, ' '},
    {GLFW_KEY_APOSTROPHE, '\''},
    {GLFW_KEY_COMMA, ','},
    {GLFW_KEY_MINUS, '-'},
    {GLFW_KEY_PERIOD, '.'},
    {GLFW_KEY_SLASH, '/'},
    {GLFW_KEY_0, '0'},
    {GLFW_KEY_1, '1'},
    {GLFW_KEY_2, '2'},
    {GLFW_KEY_3, '3'},
    {GLFW_KEY_4, '4'},
    {GLFW_KEY_5, '5'},
    {GLFW_KEY_6, '6'},
    {GLFW_KEY_7, '7'},
    {GLFW_KEY_8, '8'},
    {GLFW_KEY_9, '9'},
    {GLFW_KEY_SEMICOLON, ';'},
    {GLFW_KEY_EQUAL, '='},
    {GLFW_KEY_A, GLFW_KEY_A + letterToLower},
    {GLFW_KEY_B, GLFW_KEY_B + letterToLower},
    {GLFW_KEY_C, GLFW_KEY_C + letterToLower},
    {GLFW_KEY_D, GLFW_KEY_D + letterToLower},
    {GLFW_KEY_E, GLFW_KEY_E + letterToLower},
    {GLFW_KEY_F, GLFW_KEY_F + letterToLower},
    {GLFW_KEY_G, GLFW_KEY_G + letterToLower},
    {GLFW_KEY_H, GLFW_KEY_H + letterToLower},
    {GLFW_KEY_I, GLFW_KEY_I + letterToLower},
    {GLFW_KEY_J, GLFW_KEY_J + letterToLower},
    {GLFW_KEY_K, GLFW_KEY_K + letterToLower},
    {GLFW_KEY_L, GLFW_KEY_L + letterToLower},
    {GLFW_KEY_M, GLFW_KEY_M + letterToLower},
    {GLFW_KEY_N, GLFW_KEY_N + letterToLower},
    {GLFW_KEY_O, GLFW_KEY_O + letterToLower},
    {GLFW_KEY_P, GLFW_KEY_P + letterToLower},
    {GLFW_KEY_Q, GLFW_KEY_Q + letterToLower},
    {GLFW_KEY_R, GLFW_KEY_R + letterToLower},
    {GLFW_KEY_S, GLFW_KEY_S + letterToLower},
    {GLFW_KEY_T, GLFW_KEY_T + letterToLower},
    {GLFW_KEY_U, GLFW_KEY_U + letterToLower},
    {GLFW_KEY_V, GLFW_KEY_V + letterToLower},
    {GLFW_KEY_W, GLFW_KEY_W + letterToLower},
    {GLFW_KEY_X, GLFW_KEY_X + letterToLower},
    {GLFW_KEY_Y, GLFW_KEY_Y + letterToLower},
    {GLFW_KEY_Z, GLFW_KEY_Z + letterToLower},
    {GLFW_KEY_LEFT_BRACKET, '['},
    {GLFW_KEY_BACKSLASH, '\\'},
    {GLFW_KEY_RIGHT_BRACKET, ']'},
    {GLFW_KEY_GRAVE_ACCENT, '`'},
    {GLFW_KEY_WORLD_1, codeWorld1},
    {GLFW_KEY_WORLD_2, noKey},

    {GLFW_KEY_ESCAPE, codeEscape},
    {GLFW_KEY_ENTER, codeEnter},
    {GLFW_KEY_TAB, codeTab},
    {GLFW_KEY_BACKSPACE, codeBackspace},
    {GLFW_KEY_INSERT, codeInsert},
    {GLFW_KEY_DELETE, codeDelete},
    {GLFW_KEY_RIGHT, codeRight},
    {GLFW_KEY_LEFT, codeLeft},
    {GLFW_KEY_DOWN, codeDown},
    {GLFW_KEY_UP, codeUp},
    {GLFW_KEY_PAGE_UP, codePageUp},
    {GLFW_KEY_PAGE_DOWN, codePageDown},
    {GLFW_KEY_HOME, codeHome},
    {GLFW_KEY_END, codeEnd},
    {GLFW_KEY_CAPS_LOCK, codeCapsLock},
    {GLFW_KEY_SCROLL_LOCK, codeScrollLock},
    {GLFW_KEY_NUM_LOCK, codeNumLock},
    {GLFW_KEY_PRINT_SCREEN, codePrint},
    {GLFW_KEY_PAUSE, codePause},
    {GLFW_KEY_F1, codeF1 + 0},
    {GLFW_KEY_F2, codeF1 + 1},
    {GLFW_KEY_F3, codeF1 + 2},
    {GLFW_KEY_F4, codeF1 + 3},
    {GLFW_KEY_F5, codeF1 + 4},
    {GLFW_KEY_F6, codeF1 + 5},
    {GLFW_KEY_F7, codeF1 + 6},
    {GLFW_KEY_F8, codeF1 + 7},
    {GLFW_KEY_F9, codeF1 + 8},
    {GLFW_KEY_F10, codeF1 + 9},
    {GLFW_KEY_F11, codeF1 + 10},
    {GLFW_KEY_F12, codeF1 + 11},
    {GLFW_KEY_F13, noKey},
    {GLFW_KEY_F14, noKey},
    {GLFW_KEY_F15, noKey},
    {GLFW_KEY_F16, noKey},
    {GLFW_KEY_F17, noKey},
    {GLFW_KEY_F18, noKey},
    {GLFW_KEY_F19, noKey},
    {GLFW_KEY_F20, noKey},
    {GLFW_KEY_F21, noKey},
    {GLFW_KEY_F22, noKey},
    {GLFW_KEY_F23, noKey},
    {GLFW_KEY_F24, noKey},
    {GLFW_KEY_F25, noKey},
    {GLFW_KEY_KP_0, '0'},
    {GLFW_KEY_KP_1, '1'},
    {GLFW_KEY_KP_2, '2'},
    {GLFW_KEY_KP_3, '3'},
    {GLFW_KEY_KP_4, '4'},
    {GLFW_KEY_KP_5, '5'},
    {GLFW_KEY_KP_6, '6'},
    {GLFW_KEY_KP_7, '7'},
    {GLFW_KEY_KP_8, '8'},
    {GLFW_KEY_KP_9, '9'},
    {GLFW_KEY_KP_DECIMAL, '.'},
    {GLFW_KEY_KP_DIVIDE, codeKpDivide},
    {GLFW_KEY_KP_MULTIPLY, codeKpMultiply},
    {GLFW_KEY_KP_SUBTRACT, codeKpSubtract},
    {GLFW_KEY_KP_ADD, codeKpAdd},
    {GLFW_KEY_KP_ENTER, codeEnter},
    {GLFW_KEY_KP_EQUAL, '='},
    {GLFW_KEY_LEFT_SHIFT, codeShift},
    {GLFW_KEY_LEFT_CONTROL, codeControl},
    {GLFW_KEY_LEFT_ALT, codeAlt},
    {GLFW_KEY_LEFT_SUPER, codeSuper},
    {GLFW_KEY_RIGHT_SHIFT, codeShift},
    {GLFW_KEY_RIGHT_CONTROL, codeControl},
    {GLFW_KEY_RIGHT_ALT, codeAlt},
    {GLFW_KEY_RIGHT_SUPER, codeSuper},
    {GLFW_KEY_MENU, codeMenu},
    {GLFW_KEY_LAST, codeMenu},
};
// Stops the build when a row is added or dropped without changing rowCount, which callers of
// rows() need as their bound. It checks only the number of rows, not their contents or duplicates.
static_assert(sizeof tableRows / sizeof tableRows[0] == KeyTable::rowCount, "one row per GLFW key token");
} // namespace

// The table has static storage, so the pointer stays valid for the whole run. It has no end
// marker.
const KeyTableEntry* KeyTable::rows()
{
    return tableRows;
}

// GLFW_KEY_LAST has the same number as GLFW_KEY_MENU, so its row is the one that adds nothing: 122
// rows make 121 entries. The cast takes the table's integers as they are, so each must be a value
// EventKeyboard::KeyCode knows.
KeyTable::KeyTable()
{
    // emplace keeps the first row of a key, so an alias can never override it.
    for (const KeyTableEntry& row : tableRows)
        codes_.emplace(row.glfwKey, static_cast<EventKeyboard::KeyCode>(row.keyCode));
}

EventKeyboard::KeyCode KeyTable::keyCodeFor(int glfwKey) const
{
    // Uses find rather than operator[], which would insert missing keys and so could not be used
    // in a const method or by several threads at once.
    auto it = codes_.find(glfwKey);
    return it == codes_.end() ? EventKeyboard::KeyCode::none : it->second;
}

} // namespace vn
