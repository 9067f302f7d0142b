// DiagnosticNotices: how the program's diagnostic modes (the event log, the seed, the frame
// capture, the frame limit) tell the user what they cannot do. Each problem is told once: at
// once as one line on stderr and in the engine log, and from the next frame on as a red
// line at the top of whatever scene runs (the line moves along when the scene changes).
// Process-wide state that lives until the program ends. report() may be called from any
// thread (the capture's writer reports from its own); the rest is main thread only.
//
//     DiagnosticNotices::showOnScreen(director);   // once the director exists
//     DiagnosticNotices::report("VENNORA_SEED must be a number, not \"x\"; the time seeds instead");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vn {
class Director;
}

class DiagnosticNotices {
public:
    static constexpr int32_t labelTag = 912;
    static constexpr int32_t labelZ = 1000;   // over every scene's own nodes
    static constexpr float topMargin = 56.0f; // points below the top edge: under the title

    // Tells the problem (without a trailing newline); a text told before is not told again.
    static void report(const std::string& text);
    // Registers the per-frame check that keeps the red line in the running scene. Once per
    // director; a purge takes the check with it.
    static void showOnScreen(vn::Director* director);
    // What was told so far, in order (for tests).
    static std::vector<std::string> reported();
};
