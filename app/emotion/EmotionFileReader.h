// Reads one emotion file: all complete lines into memory, then the first header line
// ("::emotion_condition" or "::emotion_pattern", on any line) decides which parser module
// is created and run. The caller owns the module and takes its records out. No state;
// main thread (any thread, strictly, since nothing is shared).
//
// Failures (thrown, never caught inside the model), each naming the file (EmotionError.h):
//   EmotionInvalidFile "Unable to open file! Is it placed where it should be?" (also for a
//     directory, a device or a pipe in the file's place)
//   EmotionInvalidFile "File is too large for an emotion file (more than 1 MiB)."
//   EmotionInvalidFile "File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)"
//   and whatever the module throws (EmotionInvalidFile, EmotionShortFile, EmotionExit).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "app/emotion/EmotionGrammar.h"
#include "app/emotion/zoPaerserModule_Base.h"
#include "app/emotion/zoParserModule_Conditions.h"
#include "app/emotion/zoParserModule_Pattern.h"

// Emotion files are a few kilobytes; the whole file is held as a list of lines, so a larger
// one (a wrong file, a file that grew without end) is refused before it is read.
constexpr std::uintmax_t maximumEmotionFileBytes = 1024 * 1024;

enum class EmotionFileKind { condition = 0, pattern = 1, none = 2 };

struct ParsedEmotionFile {
    EmotionFileKind kind = EmotionFileKind::none;
    std::unique_ptr<zoPaerserModule_Base> module;

    // The module as its kind's class, or null when the kind differs.
    zoParserModule_Conditions* conditions() const;
    zoParserModule_Pattern* pattern() const;
};

// name is used unchanged, relative to the working directory (no resource search paths).
ParsedEmotionFile readEmotionFile(const std::string& name);

// The same for a file's contents already in memory (tests, the fuzzer); sourceName stands
// for the file name in messages.
ParsedEmotionFile readEmotionText(const std::string& contents, const std::string& sourceName);

// The line model: the characters up to each line feed, without it and without one carriage
// return right before it. A last line with no line feed after it is not a line.
EmotionLines readEmotionLines(std::istream& in);
