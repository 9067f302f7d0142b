// The appraised pattern that lives through events: the mood, copies of the attitudes and
// standards taking part, the needs and reactions, the chosen reaction, and what the
// evaluations remembered per actor and per object. Made by Appraiser::appraise and owned by
// the ResultRegistry for the whole run; it points into the Datapool without owning. The
// pool's own records never change through it. Main thread only.
//
//     Situation situation{" ", &pool.akteurs[0], &pool.objects[0]};
//     result->evaluateSituation(situation);       // false when it stopped early
//     std::optional<EmotionColor> target = moodTargetColor(*result);  // EmotionColors.h
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "app/emotion/EmotionRecords.h"

class AppraisalResult {
public:
    // Runs one event: combine the feelings of the actor's attitude and the object's standard,
    // select the closest need (its level is the rate λ), remember the combined feelings,
    // let standard, attitude and mood drift toward the memories, choose the reaction closest
    // to the mood. Answers false when it stopped early: the actor has no attitude or the
    // object no standard here, there is no need, or no reaction shares a feeling with the
    // mood (the earlier steps' changes then stay). A result without mood (its appraisal step
    // failed) answers false and changes nothing. std::out_of_range when a need must fall back
    // on the first entry of an empty mood or combined list; nothing has changed then.
    bool evaluateSituation(const Situation& situation);

    // The first attitude copy for the actor / standard copy for the object, or null (also
    // when the field is missing).
    const AttitudeEntry* findAttitude(const ActorEntry* actor) const;
    const StandardEntry* findStandard(const ObjectEntry* object) const;

    // A field is missing (nullopt) when its appraisal step failed, which differs from empty.
    Memories memories;
    std::optional<FeelingList> mood;
    const ReactionEntry* chosen_reaction = nullptr;
    std::vector<const ReactionEntry*> reactions;
    std::optional<std::vector<AttitudeEntry>> attitudes;
    std::optional<std::vector<StandardEntry>> standards;
    std::optional<std::vector<const NeedEntry*>> needs;

private:
    friend class AppraisalResultProbe; // tests look at the steps' intermediate values

    // Feeling -> intensity, ordered by feeling-table index.
    using CombinedFeelings = std::map<FeelingId, float>;
    class FeelingIndex;

    AttitudeEntry* attitudeCopy(const ActorEntry* actor);
    StandardEntry* standardCopy(const ObjectEntry* object);

    std::optional<FeelingList> combineFeelings(const Situation& situation) const;
    const float* selectNeed(const FeelingList& combined) const;
    float needDistance(const NeedEntry& need, const FeelingList& combined) const;
    float needDistance(const NeedEntry& need, const FeelingList& combined, const FeelingIndex& moodIndex,
                       const FeelingIndex& combinedIndex) const;
    void updateMemories(const FeelingList& combined, float lambda, const Situation& situation);
    static void blendIntoMemory(const FeelingList& combined, MemoryEntry& memory, float lambda);
    bool updateFromMemories(const Situation& situation, float lambda);
    bool chooseReaction();
};
