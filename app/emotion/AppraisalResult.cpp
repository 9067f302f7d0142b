#include "app/emotion/AppraisalResult.h"

#include <cmath>

namespace {

constexpr float averagingWeight = 0.5f;         // attitude with standard; two memories
constexpr float initialNeedDistance = 1e9f;     // larger than any real distance
constexpr float specialNeedDistance = -1.0f;    // zero deviation, or a need without feelings
constexpr float initialReactionScore = 1e8f;    // larger than any real score

FeelingRef* firstWith(FeelingList& list, FeelingId feeling)
{
    for (FeelingRef& ref : list) {
        if (ref.feeling == feeling)
            return &ref;
    }
    return nullptr;
}

const FeelingRef* firstWith(const FeelingList& list, FeelingId feeling)
{
    for (const FeelingRef& ref : list) {
        if (ref.feeling == feeling)
            return &ref;
    }
    return nullptr;
}

MemoryEntry* memoryFor(std::vector<MemoryEntry>& memories, const void* key)
{
    for (MemoryEntry& entry : memories) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

MemoryEntry& memoryOrNew(std::vector<MemoryEntry>& memories, const void* key)
{
    if (MemoryEntry* entry = memoryFor(memories, key))
        return *entry;
    memories.push_back(MemoryEntry{key, {}});
    return memories.back();
}

}  // namespace

const AttitudeEntry* AppraisalResult::findAttitude(const ActorEntry* actor) const
{
    if (!attitudes)
        return nullptr;
    for (const AttitudeEntry& attitude : *attitudes) {
        if (attitude.actor == actor)
            return &attitude;
    }
    return nullptr;
}

const StandardEntry* AppraisalResult::findStandard(const ObjectEntry* object) const
{
    if (!standards)
        return nullptr;
    for (const StandardEntry& standard : *standards) {
        if (standard.object == object)
            return &standard;
    }
    return nullptr;
}

AttitudeEntry* AppraisalResult::attitudeCopy(const ActorEntry* actor)
{
    if (!attitudes)
        return nullptr;
    for (AttitudeEntry& attitude : *attitudes) {
        if (attitude.actor == actor)
            return &attitude;
    }
    return nullptr;
}

StandardEntry* AppraisalResult::standardCopy(const ObjectEntry* object)
{
    if (!standards)
        return nullptr;
    for (StandardEntry& standard : *standards) {
        if (standard.object == object)
            return &standard;
    }
    return nullptr;
}

bool AppraisalResult::evaluateSituation(const Situation& situation)
{
    if (!mood)
        return false;
    std::optional<FeelingList> combined = combineFeelings(situation);
    if (!combined)
        return false;
    const float* level = selectNeed(*combined);
    if (level == nullptr)
        return false;
    const float lambda = *level;
    updateMemories(*combined, lambda, situation);
    if (!updateFromMemories(situation, lambda))
        return false;
    return chooseReaction();
}

std::optional<FeelingList> AppraisalResult::combineFeelings(const Situation& situation) const
{
    const AttitudeEntry* attitude = findAttitude(situation.actor);
    if (attitude == nullptr)
        return std::nullopt;
    CombinedFeelings map;
    for (const FeelingRef& ref : attitude->feelings)
        map.emplace(ref.feeling, ref.intensity);  // a feeling listed twice keeps its first intensity

    const StandardEntry* standard = findStandard(situation.object);
    if (standard == nullptr)
        return std::nullopt;
    for (const FeelingRef& ref : standard->feelings) {
        auto it = map.find(ref.feeling);
        if (it != map.end())
            it->second = (ref.intensity + it->second) * averagingWeight;
        else
            map.emplace(ref.feeling, ref.intensity);
    }

    FeelingList combined;
    for (const auto& [feeling, intensity] : map)
        combined.push_back(FeelingRef{feeling, intensity});
    return combined;
}

const float* AppraisalResult::selectNeed(const FeelingList& combined) const
{
    if (!needs)
        return nullptr;
    float best = initialNeedDistance;
    const float* chosen = nullptr;
    for (const NeedEntry* need : *needs) {
        float distance = needDistance(*need, combined);
        if (best > distance) {  // ties keep the earlier need; NaN never wins
            best = distance;
            chosen = need->level;
        }
    }
    return chosen;
}

float AppraisalResult::needDistance(const NeedEntry& need, const FeelingList& combined) const
{
    const float lambda = *need.level;
    float sum = 0.0f;
    int count = 0;
    for (const FeelingRef& n : need.feelings) {
        // A feeling that the mood or the combined list lacks is stood in for by its first entry.
        const FeelingRef* m = firstWith(*mood, n.feeling);
        if (m == nullptr)
            m = &mood->at(0);
        const FeelingRef* c = firstWith(combined, n.feeling);
        if (c == nullptr)
            c = &combined.at(0);
        float e = n.intensity - (lambda * c->intensity + (1.0f - lambda) * m->intensity);
        sum += std::fabs(e);
        ++count;
    }
    if (count == 0 || sum == 0.0f)
        return specialNeedDistance;
    return sum / static_cast<float>(count);
}

void AppraisalResult::updateMemories(const FeelingList& combined, float lambda, const Situation& situation)
{
    blendIntoMemory(combined, memoryOrNew(memories.by_actor, situation.actor), lambda);
    blendIntoMemory(combined, memoryOrNew(memories.by_object, situation.object), lambda);
}

void AppraisalResult::blendIntoMemory(const FeelingList& combined, MemoryEntry& memory, float lambda)
{
    for (const FeelingRef& c : combined) {
        if (FeelingRef* remembered = firstWith(memory.feelings, c.feeling))
            remembered->intensity = (1.0f - lambda) * remembered->intensity + lambda * c.intensity;
        else
            memory.feelings.push_back(c);
    }
}

bool AppraisalResult::updateFromMemories(const Situation& situation, float lambda)
{
    const MemoryEntry* actorMemory = memoryFor(memories.by_actor, situation.actor);
    const MemoryEntry* objectMemory = memoryFor(memories.by_object, situation.object);
    if (actorMemory == nullptr || objectMemory == nullptr)
        return false;
    // The copies found here are the ones combineFeelings used.
    AttitudeEntry* attitude = attitudeCopy(situation.actor);
    StandardEntry* standard = standardCopy(situation.object);
    if (attitude == nullptr || standard == nullptr)
        return false;
    const FeelingList& a = actorMemory->feelings;
    const FeelingList& o = objectMemory->feelings;

    for (const FeelingRef& remembered : o) {
        if (FeelingRef* s = firstWith(standard->feelings, remembered.feeling))
            s->intensity = s->intensity * (1.0f - lambda) + remembered.intensity * lambda;
    }
    for (const FeelingRef& remembered : a) {
        if (FeelingRef* t = firstWith(attitude->feelings, remembered.feeling))
            t->intensity = t->intensity * (1.0f - lambda) + remembered.intensity * lambda;
    }

    // The longer memory leads (the actor's on a tie); feelings only the other one has are left out.
    const bool actorLeads = a.size() >= o.size();
    const FeelingList& leading = actorLeads ? a : o;
    const FeelingList& other = actorLeads ? o : a;
    FeelingList merged;
    for (const FeelingRef& x : leading) {
        if (const FeelingRef* y = firstWith(other, x.feeling))
            merged.push_back(FeelingRef{x.feeling, x.intensity * averagingWeight + y->intensity * averagingWeight});
        else
            merged.push_back(x);
    }

    for (const FeelingRef& g : merged) {
        if (FeelingRef* m = firstWith(*mood, g.feeling))
            m->intensity = g.intensity * lambda + m->intensity * (1.0f - lambda);
    }
    return true;
}

bool AppraisalResult::chooseReaction()
{
    if (reactions.empty())
        return false;
    float best = initialReactionScore;
    const ReactionEntry* chosen = nullptr;
    for (const ReactionEntry* reaction : reactions) {
        int count = 0;
        float sum = 0.0f;
        for (const FeelingRef& f : reaction->feelings) {
            for (const FeelingRef& m : *mood) {  // every pair: a feeling the mood lists twice counts twice
                if (m.feeling == f.feeling) {
                    ++count;
                    sum += std::fabs(f.intensity - m.intensity);
                }
            }
        }
        if (count == 0)
            continue;  // no shared feeling: no score
        float score = sum / static_cast<float>(count);
        if (best > score) {  // ties keep the earlier reaction
            best = score;
            chosen = reaction;
        }
    }
    if (chosen == nullptr)
        return false;
    chosen_reaction = chosen;
    return true;
}
