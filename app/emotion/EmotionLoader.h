// The loading sequence of the simulation scene: read the condition file, create the
// Datapool and the Datacenter once per process, read the pattern file into the pool,
// appraise the pattern and set the first reaction as the chosen one. Main thread only.
//
// The scene's loadEmotionModel() is
//
//     EmotionModel model = loadEmotionModelFiles("vnr.svc", "vnr_pattern.svp");
//     datacenter = model.datacenter; patternId = model.patternId; result = model.result;
//
// Names are opened unchanged, relative to the working directory. Everything answered
// lives until the process ends. Failures are thrown and not caught here, each naming its
// file and section where it has one (EmotionError.h):
//   std::runtime_error with the reader's and modules' messages, or
//     "Condition file isn't valid!" (the condition name holds a pattern file),
//     "Pattern file isn't valid!" (the pattern name holds a condition file);
//   std::out_of_range for a missing data line, an index outside its list, or a first
//     condition without needs or (with a result) without reactions, with the reader's
//     invalid-data message;
//   EmotionExit (not a std::exception) for the two value checks: let it reach main.
// A pattern the appraisal refuses is no error: result is then null, and later events have
// nothing to evaluate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/Datacenter.h"
#include "app/emotion/EmotionFileReader.h"

// The scene fields that the loading sequence sets.
struct EmotionModel {
    Datacenter* datacenter = nullptr;
    int32_t patternId = 0;             // pattern_id of the loaded pattern
    AppraisalResult* result = nullptr; // its appraisal result, or null when refused
};

// How the sequence reads a file by name; readEmotionFile, or an in-memory stand-in.
using EmotionFileSource = std::function<ParsedEmotionFile(const std::string& name)>;

// A second call in the same process keeps the first pool (the condition file is read again
// and must still be valid), inserts the pattern unless its id is present and registers a
// new result under a new key.
EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile);
EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile,
                                   const EmotionFileSource& read);

// The pattern step: reads the pattern file into the pool and sets model.patternId. Throws
// "First init Datapool and Datacenter!" when model.datacenter is null.
void loadPatternFile(EmotionModel& model, const std::string& patternFile,
                     const EmotionFileSource& read = readEmotionFile);

// Destroys the data center (with every result) and the pool, so that the next load starts
// afresh. Tests and the fuzzer only: the application keeps its model for the whole run.
void resetEmotionModel();
