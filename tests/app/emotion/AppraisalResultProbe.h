// Opens the private steps of an evaluation to the tests, so that they can check each
// intermediate value (the result declares this class its friend).
#pragma once

#include <optional>

#include "app/emotion/AppraisalResult.h"

class AppraisalResultProbe {
public:
    static std::optional<FeelingList> combineFeelings(const AppraisalResult& result,
                                                      const Situation& situation)
    {
        return result.combineFeelings(situation);
    }
    static const float* selectNeed(const AppraisalResult& result, const FeelingList& combined)
    {
        return result.selectNeed(combined);
    }
    static float needDistance(const AppraisalResult& result, const NeedEntry& need,
                              const FeelingList& combined)
    {
        return result.needDistance(need, combined);
    }
    static bool chooseReaction(AppraisalResult& result) { return result.chooseReaction(); }
};
