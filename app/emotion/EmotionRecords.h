// The records of the emotion model: feelings, actors, objects, attitudes, standards, needs,
// reactions, one condition's data, one pattern, and what an evaluation reads and remembers.
// Plain data: owned lists are values, everything else is a non-owning pointer into the lists
// of the Datapool, which lives for the whole run. Main thread only.
//
// How the pieces fit, step by step:
//   1. readEmotionFile parses a condition file (zoParserModule_Conditions, a ConditionData)
//      and a pattern file (zoParserModule_Pattern, one Pattern).
//   2. The Datapool takes over the condition's records and stores the patterns.
//   3. The Datacenter has its Appraiser turn a Pattern into an AppraisalResult.
//   4. AppraisalResult::evaluateSituation updates that result for each event.
//   loadEmotionModelFiles (EmotionLoader.h) runs steps 1 to 3 as the scene does.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A feeling is one entry of the condition's feeling table. It is referred to by its
// zero-based index in that table, so two references mean the same feeling exactly when they
// hold the same index; names are never compared (two entries with the same text are two
// feelings). Ordering by index is the table order.
using FeelingId = int32_t;

struct FeelingTable {
    std::vector<std::string> names; // position = feeling index
    float first_number = 0.0f;      // stored only; no computation reads it
    float default_intensity = 0.0f; // starting intensity of every FeelingRef a condition file creates
};

struct FeelingRef {
    FeelingId feeling = 0; // index into the one FeelingTable of the loaded condition
    float intensity = 0.0f;
};

using FeelingList = std::vector<FeelingRef>;

// Actors and objects are identified by the entry itself (its address in the pool's list).
struct ActorEntry {
    std::string name;
};

struct ObjectEntry {
    std::string name;
};

struct AttitudeEntry {
    std::string name;
    FeelingList feelings;
    const ActorEntry* actor = nullptr; // an entry of the condition's akteurs
};

struct StandardEntry {
    std::string name;
    FeelingList feelings;
    const ObjectEntry* object = nullptr; // an entry of the condition's objects
};

// Each value is below 1.0 once read; a value the file leaves out is -1.0.
struct NeedCategories {
    float p = -1.0f;
    float s = -1.0f;
    float t = -1.0f;
};

struct NeedEntry {
    std::string name;
    FeelingList feelings; // intensities overwritten by ":need_values"
    int32_t category = 0; // 0 'p', 1 's', 2 't'
    // The need's weight; points into *categories (its p, s or t).
    const float* level = nullptr;
    // The one copy of the need categories that all needs of a condition share.
    std::shared_ptr<NeedCategories> categories;
};

struct ReactionEntry {
    std::string name;
    FeelingList feelings; // intensities overwritten by ":reaction_values"
};

// One condition file. Actor and object pointers in attitudes and standards point into
// akteurs and objects; moving a ConditionData keeps them valid (vector moves keep element
// addresses), copying it does not.
struct ConditionData {
    FeelingTable feelings;
    std::vector<ActorEntry> akteurs;
    std::vector<ObjectEntry> objects;
    std::vector<AttitudeEntry> attitudes;
    std::vector<StandardEntry> standards;
    NeedCategories need_category;
    std::vector<NeedEntry> needs;
    std::vector<ReactionEntry> reactions;
    int32_t condition_id = 0;

    ConditionData() = default;
    ConditionData(ConditionData&&) = default;
    ConditionData& operator=(ConditionData&&) = default;
    ConditionData(const ConditionData&) = delete;
    ConditionData& operator=(const ConditionData&) = delete;
};

// One pattern file. Indices refer to the lists of the condition; they are checked only when
// the pattern is appraised.
struct Pattern {
    int32_t related_condition = 0;
    int32_t pattern_id = 0;
    std::vector<int32_t> mood_feelings;
    std::vector<float> mood_intensities;             // same length as mood_feelings
    std::map<int32_t, std::vector<float>> attitudes; // attitude index -> one intensity per feeling
    std::map<int32_t, std::vector<float>> standards; // standard index -> one intensity per feeling
    std::vector<int32_t> needs;
    std::vector<int32_t> reactions;
};

// Input of one evaluation. The model does not read text.
struct Situation {
    std::string text;
    const ActorEntry* actor = nullptr;
    const ObjectEntry* object = nullptr;
};

struct MemoryEntry {
    const void* key = nullptr; // the ActorEntry or ObjectEntry remembered
    FeelingList feelings;
};

struct Memories {
    std::vector<MemoryEntry> by_actor;  // keys are ActorEntry pointers
    std::vector<MemoryEntry> by_object; // keys are ObjectEntry pointers
};
