// EmotionModelStatus: the one place that loads the emotion model for the application and
// words why the world would run without evaluations: a file that cannot be used (its name,
// the section and the reader's message) or a loaded model that cannot be evaluated (a
// refused pattern, a mood without three feelings, ...). The line goes to stderr and the log
// when it is found (a load that finds the problem the previous one found says nothing
// again) and stays available to every scene that shows it (the title menu and the
// simulation show it in red above their close buttons). Process-wide state, like the model
// itself; main thread only.
//
//     const EmotionModel model = EmotionModelStatus::load("/data/vnr.svc", "/data/vnr_pattern.svp");
//     if (!EmotionModelStatus::problem().empty())
//         showInRed(EmotionModelStatus::problem());
#pragma once

#include <string>

#include "app/emotion/EmotionLoader.h"

class EmotionModelStatus {
public:
    // loadEmotionModelFiles, with every std::exception caught: its description becomes the
    // problem and the answer is empty (no data center, no result). A model that loads but
    // cannot drive the world is a problem too; its result is still answered (the agents'
    // tints come from it). EmotionExit (the fatal value checks) passes through.
    static EmotionModel load(const std::string& conditionFile, const std::string& patternFile);

    // Why the world runs without evaluations, one line naming the file; "" when the last
    // load gave a model that can be evaluated, or before any load.
    static const std::string& problem();

    // What keeps a loaded model from evaluations, or "" when nothing does.
    static std::string problemOf(const EmotionModel& model, const std::string& conditionFile,
                                 const std::string& patternFile);

    // Forgets the problem (tests).
    static void reset();
};
