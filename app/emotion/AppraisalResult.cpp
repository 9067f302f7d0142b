#include "app/emotion/AppraisalResult.h"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

constexpr float averagingWeight = 0.5f;      // attitude with standard; two memories
constexpr float initialNeedDistance = 1e9f;  // larger than any real distance
constexpr float specialNeedDistance = -1.0f; // zero deviation, or a need without feelings
constexpr float initialReactionScore = 1e8f; // larger than any real score
constexpr std::size_t none = static_cast<std::size_t>(-1);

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

} // namespace

// Where each feeling stands in one list: its first entry, and from every entry the next one
// of the same feeling. Every "the first entry with that feeling" of an evaluation is a
// look-up here instead of a search, so an evaluation is linear in the number of feelings.
// Positions, not pointers: a list may grow while it is indexed (append()).
class AppraisalResult::FeelingIndex {
public:
    explicit FeelingIndex(const FeelingList& list) : next_(list.size(), none)
    {
        first_.reserve(list.size());
        for (std::size_t i = list.size(); i-- > 0;) {
            auto [it, inserted] = first_.try_emplace(list[i].feeling, i);
            if (!inserted) {
                next_[i] = it->second;
                it->second = i;
            }
        }
    }

    // The position of the first entry with the feeling, or none.
    std::size_t first(FeelingId feeling) const
    {
        auto it = first_.find(feeling);
        return it == first_.end() ? none : it->second;
    }
    // The position of the next entry after position with the same feeling, or none.
    std::size_t next(std::size_t position) const { return next_[position]; }

    // Records an entry appended at position (for a feeling not listed so far).
    void append(FeelingId feeling, std::size_t position)
    {
        first_.try_emplace(feeling, position);
        next_.push_back(none);
    }

private:
    std::unordered_map<FeelingId, std::size_t> first_;
    std::vector<std::size_t> next_;
};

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
        map.emplace(ref.feeling, ref.intensity); // a feeling listed twice keeps its first intensity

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
    if (!needs || !mood)
        return nullptr;
    const FeelingIndex moodIndex(*mood);
    const FeelingIndex combinedIndex(combined);
    float best = initialNeedDistance;
    const float* chosen = nullptr;
    for (const NeedEntry* need : *needs) {
        float distance = needDistance(*need, combined, moodIndex, combinedIndex);
        if (best > distance) { // ties keep the earlier need; NaN never wins
            best = distance;
            chosen = need->level;
        }
    }
    return chosen;
}

float AppraisalResult::needDistance(const NeedEntry& need, const FeelingList& combined) const
{
    if (!mood)
        return std::numeric_limits<float>::quiet_NaN(); // never selected
    return needDistance(need, combined, FeelingIndex(*mood), FeelingIndex(combined));
}

float AppraisalResult::needDistance(const NeedEntry& need, const FeelingList& combined,
                                    const FeelingIndex& moodIndex, const FeelingIndex& combinedIndex) const
{
    const float lambda = *need.level;
    float sum = 0.0f;
    int count = 0;
    for (const FeelingRef& n : need.feelings) {
        // A feeling that the mood or the combined list lacks is stood in for by its first entry.
        const std::size_t inMood = moodIndex.first(n.feeling);
        const FeelingRef& m = inMood == none ? mood->at(0) : (*mood)[inMood];
        const std::size_t inCombined = combinedIndex.first(n.feeling);
        const FeelingRef& c = inCombined == none ? combined.at(0) : combined[inCombined];
        float e = n.intensity - (lambda * c.intensity + (1.0f - lambda) * m.intensity);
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
    FeelingIndex remembered(memory.feelings);
    for (const FeelingRef& c : combined) {
        const std::size_t at = remembered.first(c.feeling);
        if (at != none) {
            FeelingRef& entry = memory.feelings[at];
            entry.intensity = (1.0f - lambda) * entry.intensity + lambda * c.intensity;
        } else {
            memory.feelings.push_back(c);
            remembered.append(c.feeling, memory.feelings.size() - 1);
        }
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

    // Each remembered feeling moves the first entry of that feeling only.
    auto drift = [lambda](FeelingList& target, const FeelingList& memory) {
        const FeelingIndex index(target);
        for (const FeelingRef& remembered : memory) {
            const std::size_t at = index.first(remembered.feeling);
            if (at != none)
                target[at].intensity = target[at].intensity * (1.0f - lambda) + remembered.intensity * lambda;
        }
    };
    drift(standard->feelings, o);
    drift(attitude->feelings, a);

    // The longer memory leads (the actor's on a tie); feelings only the other one has are left out.
    const bool actorLeads = a.size() >= o.size();
    const FeelingList& leading = actorLeads ? a : o;
    const FeelingList& other = actorLeads ? o : a;
    const FeelingIndex otherIndex(other);
    FeelingList merged;
    merged.reserve(leading.size());
    for (const FeelingRef& x : leading) {
        const std::size_t at = otherIndex.first(x.feeling);
        if (at != none)
            merged.push_back(
                FeelingRef{x.feeling, x.intensity * averagingWeight + other[at].intensity * averagingWeight});
        else
            merged.push_back(x);
    }

    const FeelingIndex moodIndex(*mood);
    for (const FeelingRef& g : merged) {
        const std::size_t at = moodIndex.first(g.feeling);
        if (at != none)
            (*mood)[at].intensity = g.intensity * lambda + (*mood)[at].intensity * (1.0f - lambda);
    }
    return true;
}

bool AppraisalResult::chooseReaction()
{
    if (reactions.empty() || !mood)
        return false;
    const FeelingIndex moodIndex(*mood);
    float best = initialReactionScore;
    const ReactionEntry* chosen = nullptr;
    for (const ReactionEntry* reaction : reactions) {
        int count = 0;
        float sum = 0.0f;
        for (const FeelingRef& f : reaction->feelings) {
            // Every pair, in mood order: a feeling that the mood lists twice counts twice.
            for (std::size_t at = moodIndex.first(f.feeling); at != none; at = moodIndex.next(at)) {
                ++count;
                sum += std::fabs(f.intensity - (*mood)[at].intensity);
            }
        }
        if (count == 0)
            continue; // no shared feeling: no score
        float score = sum / static_cast<float>(count);
        if (best > score) { // ties keep the earlier reaction
            best = score;
            chosen = reaction;
        }
    }
    if (chosen == nullptr)
        return false;
    chosen_reaction = chosen;
    return true;
}
