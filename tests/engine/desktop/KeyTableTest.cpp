/*
 * Compares the key table with a second, hand-written list of GLFW keys and their codes. One test
 * looks up every listed key and then compares the sizes, so that a missing, wrong or surplus row
 * shows up. The other spells out a few keys by name and tries numbers that are no GLFW key, which
 * must give the code none.
 */
#include "engine/desktop/KeyTable.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using vn::EventKeyboard;

// The code is a plain number, so a changed KeyCode enumerator shows as a failure instead of
// changing both sides alike.
struct KeyCase {
    int glfwKey;
    int code;
};

// The documented table, written out independently of the implementation's rows.
std::vector<KeyCase> documentedKeys()
{
    // Several keys may share one code: left and right Shift both give 225, and the keypad's
    // decimal key gives 46 as the period does. Code 0 marks keys that are known but have no code
    // of their own.
    std::vector<KeyCase> keys = {
        {GLFW_KEY_UNKNOWN, 0},
        {GLFW_KEY_SPACE, 32},
        {GLFW_KEY_APOSTROPHE, 39},
        {GLFW_KEY_COMMA, 44},
        {GLFW_KEY_MINUS, 45},
        {GLFW_KEY_PERIOD, 46},
        {GLFW_KEY_SLASH, 47},
        {GLFW_KEY_SEMICOLON, 59},
        {GLFW_KEY_EQUAL, 61},
        {GLFW_KEY_LEFT_BRACKET, 91},
        {GLFW_KEY_BACKSLASH, 92},
        {GLFW_KEY_RIGHT_BRACKET, 93},
        {GLFW_KEY_GRAVE_ACCENT, 96},
        {GLFW_KEY_WORLD_1, 96},
        {GLFW_KEY_WORLD_2, 0},
        {GLFW_KEY_ESCAPE, 27},
        {GLFW_KEY_ENTER, 4237},
        {GLFW_KEY_KP_ENTER, 4237},
        {GLFW_KEY_TAB, 9},
        {GLFW_KEY_BACKSPACE, 8},
        {GLFW_KEY_INSERT, 4195},
        {GLFW_KEY_DELETE, 4351},
        {GLFW_KEY_RIGHT, 4179},
        {GLFW_KEY_LEFT, 4177},
        {GLFW_KEY_DOWN, 4180},
        {GLFW_KEY_UP, 4178},
        {GLFW_KEY_PAGE_UP, 4281},
        {GLFW_KEY_PAGE_DOWN, 4275},
        {GLFW_KEY_HOME, 4279},
        {GLFW_KEY_END, 4183},
        {GLFW_KEY_CAPS_LOCK, 229},
        {GLFW_KEY_SCROLL_LOCK, 4116},
        {GLFW_KEY_NUM_LOCK, 4223},
        {GLFW_KEY_PRINT_SCREEN, 4193},
        {GLFW_KEY_PAUSE, 19},
        {GLFW_KEY_KP_DECIMAL, 46},
        {GLFW_KEY_KP_DIVIDE, 4271},
        {GLFW_KEY_KP_MULTIPLY, 4266},
        {GLFW_KEY_KP_SUBTRACT, 4269},
        {GLFW_KEY_KP_ADD, 4267},
        {GLFW_KEY_KP_EQUAL, 61},
        {GLFW_KEY_LEFT_SHIFT, 225},
        {GLFW_KEY_RIGHT_SHIFT, 225},
        {GLFW_KEY_LEFT_CONTROL, 227},
        {GLFW_KEY_RIGHT_CONTROL, 227},
        {GLFW_KEY_LEFT_ALT, 233},
        {GLFW_KEY_RIGHT_ALT, 233},
        {GLFW_KEY_LEFT_SUPER, 4333},
        {GLFW_KEY_RIGHT_SUPER, 4333},
        {GLFW_KEY_MENU, 4199},
    };
    // GLFW numbers these runs consecutively, so an offset reaches each key. Both digit rows give
    // the character codes 48 to 57.
    for (int i = 0; i < 10; ++i) {
        keys.push_back({GLFW_KEY_0 + i, '0' + i});
        keys.push_back({GLFW_KEY_KP_0 + i, '0' + i});
    }
    // GLFW's letter keys have the upper-case values from 65, while the codes are lower case: key
    // 65 becomes 97.
    for (int i = 0; i < 26; ++i)
        keys.push_back({GLFW_KEY_A + i, 'a' + i});
    // F1 to F12 become 190 to 201.
    for (int i = 0; i < 12; ++i)
        keys.push_back({GLFW_KEY_F1 + i, 190 + i});
    for (int i = 0; i < 13; ++i)
        keys.push_back({GLFW_KEY_F13 + i, 0});
    return keys;
}

TEST(KeyTable, MapsEveryGlfwKeyToItsDocumentedCode)
{
    const vn::KeyTable table;
    const std::vector<KeyCase> keys = documentedKeys();
    for (const KeyCase& key : keys) {
        SCOPED_TRACE(key.glfwKey);
        EXPECT_EQ(static_cast<int>(table.keyCodeFor(key.glfwKey)), key.code);
    }
    // Needed besides the lookups, because a key listed with code 0 gives the same answer as a key
    // that is not in the table.
    EXPECT_EQ(table.size(), keys.size()) << "the table holds exactly the documented keys";
}

TEST(KeyTable, NamedExamplesAndKeysOutsideTheTable)
{
    const vn::KeyTable table;
    EXPECT_EQ(table.keyCodeFor(GLFW_KEY_A), EventKeyboard::KeyCode::a);
    EXPECT_EQ(static_cast<int>(table.keyCodeFor(GLFW_KEY_A)), 97);
    EXPECT_EQ(table.keyCodeFor(GLFW_KEY_ENTER), EventKeyboard::KeyCode::enter);
    EXPECT_EQ(table.keyCodeFor(GLFW_KEY_KP_ENTER), EventKeyboard::KeyCode::enter);
    // F13 has a row with code 0, so it reads the same as the unlisted numbers below.
    EXPECT_EQ(table.keyCodeFor(GLFW_KEY_F13), EventKeyboard::KeyCode::none);
    EXPECT_EQ(table.keyCodeFor(GLFW_KEY_LAST), EventKeyboard::KeyCode::menu)
        << "GLFW_KEY_LAST is the menu key";
    // The values sit at edges and in gaps: -2 is just below GLFW_KEY_UNKNOWN (-1), 31 just below
    // space, 64 just below A, and 349 just past the last key. 97 is the code of the letter a, not
    // a GLFW key, so it catches codes and keys being mixed up.
    for (int notAKey : {-2, 0, 1, 31, 64, 97, 200, 255, 349, 100000})
        EXPECT_EQ(table.keyCodeFor(notAKey), EventKeyboard::KeyCode::none) << notAKey;
}

} // namespace
