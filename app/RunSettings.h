// RunSettings: the program's diagnostic modes as the environment switches them on (all off
// by default; the program takes no arguments): the event log, the seed of the title menu's
// start, the frame capture and the frame limit. Read once by main before the window opens;
// a value that cannot be used is reported once through DiagnosticNotices and left off (or
// at its default). A plain value; current() is the process's copy, set by main and read
// on the main thread.
//
//     RunSettings::setCurrent(RunSettings::fromEnvironment());
//     std::srand(RunSettings::startSeed());   // the seed asked for, else the time
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class RunSettings {
public:
    static constexpr char eventLogVariable[] = "VENNORA_EVENT_LOG";
    static constexpr char seedVariable[] = "VENNORA_SEED";
    static constexpr char captureVariable[] = "VENNORA_CAPTURE";
    static constexpr char captureEveryVariable[] = "VENNORA_CAPTURE_EVERY";
    static constexpr char endAfterFramesVariable[] = "VENNORA_END_AFTER_FRAMES";

    // Paths are made absolute against the working directory when they are read.
    std::string eventLogPath;     // empty: no event log
    std::optional<unsigned> seed; // none: the title menu's start seeds with the time
    std::string captureDirectory; // empty: no capture
    uint32_t captureEvery = 1;    // every K-th presented frame is captured
    uint32_t endAfterFrames = 0;  // 0: no limit

    // The variables as they are now; each bad value reported once.
    static RunSettings fromEnvironment();

    static const RunSettings& current();
    static void setCurrent(const RunSettings& settings);
    // What the title menu's start hands to srand: the seed of current(), else the time.
    static unsigned startSeed();
};
