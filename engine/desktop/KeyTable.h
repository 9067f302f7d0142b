// vn::KeyTable: the fixed mapping from GLFW 3 key numbers to the engine's key codes. The GL
// view builds one in its constructor and looks every key callback up in it; a key that is
// not in the table (GLFW's unknown key -1 included) gives KeyCode::none. Immutable after
// construction, so any thread may read it.
#pragma once

#include <cstddef>
#include <map>

#include "engine/runtime/EventKeyboard.h"

namespace vn {

struct KeyTableEntry {
    int glfwKey;
    int keyCode; // an EventKeyboard::KeyCode value; several GLFW keys share one
};

class KeyTable {
public:
    // 122 rows: every GLFW key token, the unknown key and GLFW_KEY_LAST (an alias of the
    // menu key with the same code), so 121 distinct GLFW keys.
    static constexpr std::size_t rowCount = 122;
    static const KeyTableEntry* rows(); // rowCount entries

    KeyTable();

    EventKeyboard::KeyCode keyCodeFor(int glfwKey) const;
    // Distinct GLFW keys in the table.
    std::size_t size() const { return codes_.size(); }

private:
    std::map<int, EventKeyboard::KeyCode> codes_;
};

} // namespace vn
