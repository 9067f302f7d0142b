// Parser module of a condition file ("::emotion_condition"): eleven sections that describe
// the feelings, actors, objects, attitudes, standards, needs and reactions of one world.
// Its fields are the ConditionData it builds; the Datapool takes them over (by move) and the
// module is destroyed afterwards, releasing nothing the pool now owns. Main thread only.
//
// Failures: a missing section or a malformed values entry throws EmotionInvalidFile (a
// std::runtime_error, "File contains invalid data. Please review its contents.", naming
// the first such section) after all sections ran; a missing data line or an index outside
// its list throws EmotionShortFile (a std::out_of_range with the same message, naming its
// section) at once; a need category that is not below 1.0 (one that is not a number
// included), or a need category letter other than p, s or t, throws EmotionExit (status -5
// or -3), which only main may catch.
#pragma once

#include <string>

#include "app/emotion/EmotionRecords.h"
#include "app/emotion/zoPaerserModule_Base.h"

class zoParserModule_Conditions : public zoPaerserModule_Base, public ConditionData {
public:
    // sourceName names the file in the exit messages of the value checks.
    explicit zoParserModule_Conditions(std::string sourceName = "condition file");

    bool parse(EmotionLines& lines) override;
    virtual bool parseConditionId(const EmotionLines& lines);

private:
    bool parseFeelings(const EmotionLines& lines);
    bool parseAkteurs(const EmotionLines& lines);
    bool parseObjects(const EmotionLines& lines);
    bool parseAttitudes(const EmotionLines& lines);
    bool parseStandards(const EmotionLines& lines);
    bool parseNeedCategory(const EmotionLines& lines);
    bool parseNeeds(const EmotionLines& lines);
    bool parseNeedValues(const EmotionLines& lines);
    bool parseReactions(const EmotionLines& lines);
    bool parseReactionValues(const EmotionLines& lines);

    FeelingList feelingList(const std::string& indices) const;

    std::string sourceName_;
};
