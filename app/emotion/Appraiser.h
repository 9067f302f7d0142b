// Checks a pattern against the loaded condition (the Datapool) and, if the pattern fits,
// builds an AppraisalResult. Keeps the outcome of each of its five steps. Owned by value by
// the ResultRegistry; lives for the whole run. Main thread only.
#pragma once

#include <memory>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/EmotionRecords.h"

class Appraiser {
public:
    // A new result, or null when there is no pool, the pattern belongs to another condition
    // (the flags then stay as they were) or its reactions step failed. A failed mood,
    // attitudes, standards or needs step leaves that field of the result missing.
    std::unique_ptr<AppraisalResult> appraise(const Pattern& pattern);

    // Outcome of the last appraisal's steps, in this layout order. Steps run in the order
    // mood, standards, attitudes, needs, reactions.
    bool moodSucceeded = false;
    bool attitudesSucceeded = false;
    bool standardsSucceeded = false;
    bool needsSucceeded = false;
    bool reactionsSucceeded = false;
};
