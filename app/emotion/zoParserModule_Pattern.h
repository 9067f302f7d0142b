// Parser module of a pattern file ("::emotion_pattern"): seven sections that give one
// pattern's mood and the attitudes, standards, needs and reactions taking part. It parses
// while it is constructed and keeps the one Pattern it built until the caller takes it
// (the Datapool stores it). Main thread only.
//
// Failures: a missing section, unequal mood lists or an attitude or standard entry without
// ':' throw EmotionInvalidFile (a std::runtime_error, "Pattern file contains invalid data.
// Please review its contents.", naming the first such section) after all sections ran; a
// missing data line throws EmotionShortFile (a std::out_of_range with the same message) at
// once.
// Indices are not checked here; the appraisal checks them against the condition.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/emotion/EmotionRecords.h"
#include "app/emotion/zoPaerserModule_Base.h"

class zoParserModule_Pattern : public zoPaerserModule_Base {
public:
    // Parses the lines (clearing them on success); throws when the file is invalid.
    // sourceName names the file in the failures.
    explicit zoParserModule_Pattern(EmotionLines& lines, std::string sourceName = "pattern file");

    bool parse(EmotionLines& lines) override;

    int32_t related_condition = 0;
    int32_t pattern_id = 0;
    std::vector<int32_t> mood_feelings;
    std::vector<float> mood_intensities;
    std::map<int32_t, std::vector<float>> attitudes;
    std::map<int32_t, std::vector<float>> standards;
    std::vector<int32_t> needs;
    std::vector<int32_t> reactions;

    // The pattern built by a successful parse; empty before.
    std::optional<Pattern> pattern;

private:
    bool parsePatternId(const EmotionLines& lines);
    bool parseRelatedCondition(const EmotionLines& lines);
    bool parseMood(const EmotionLines& lines);
    bool parseAttitudes(const EmotionLines& lines);
    bool parseStandards(const EmotionLines& lines);
    bool parseNeeds(const EmotionLines& lines);
    bool parseReactions(const EmotionLines& lines);

    std::string sourceName_;
};
