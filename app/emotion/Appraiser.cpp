/*
 * Turns a pattern's indices and intensities into an AppraisalResult that rests on the loaded pool.
 * Each step gives an optional that is emptied by the first index or length that doesn't fit, and
 * its flag is read before the optional is moved into the result. Attitudes and standards are
 * copied because evaluations change their intensities, while needs and reactions remain pointers
 * into the pool, which must therefore outlive the result.
 */
#include "app/emotion/Appraiser.h"

#include "app/emotion/Datapool.h"

namespace {

// With size 3 the indices 0 to 2 pass while -1 and 3 fail; an empty list accepts none.
bool validIndex(int32_t index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// Copies of the pool's attitudes or standards named by the map, ascending by key, with the
// pattern's intensities; missing when a key is unknown or a list has the wrong length.
template <typename Entry>
std::optional<std::vector<Entry>> copyWithIntensities(const std::map<int32_t, std::vector<float>>& map,
                                                      const std::vector<Entry>& pool)
{
    std::vector<Entry> copies;
    for (const auto& [key, values] : map) {
        if (!validIndex(key, pool.size()))
            return std::nullopt;
        const Entry& original = pool[static_cast<std::size_t>(key)];
        // Values are matched to feelings by position, so equal lengths keep the loop in bounds and
        // leave no pool intensity in the copy.
        if (values.size() != original.feelings.size())
            return std::nullopt;
        Entry copy = original;
        for (std::size_t i = 0; i < values.size(); ++i)
            copy.feelings[i].intensity = values[i];
        copies.push_back(std::move(copy));
    }
    return copies;
}

template <typename Entry>
std::optional<std::vector<const Entry*>> referencesTo(const std::vector<int32_t>& indices,
                                                      const std::vector<Entry>& pool)
{
    std::vector<const Entry*> references;
    for (int32_t index : indices) {
        if (!validIndex(index, pool.size()))
            return std::nullopt;
        // Points at the pool's own element, so the list must not reallocate later; a repeated
        // index gives a repeated pointer.
        references.push_back(&pool[static_cast<std::size_t>(index)]);
    }
    return references;
}

} // namespace

std::unique_ptr<AppraisalResult> Appraiser::appraise(const Pattern& pattern)
{
    const Datapool* pool = Datapool::instance();
    if (pool == nullptr || pool->condition_id != pattern.related_condition)
        return nullptr;

    std::optional<FeelingList> mood = FeelingList{};
    for (std::size_t i = 0; i < pattern.mood_feelings.size(); ++i) {
        FeelingId feeling = pattern.mood_feelings[i];
        if (!validIndex(feeling, pool->feelings.names.size())) {
            // One unknown feeling discards the entries already added too, whereas a pattern
            // without mood feelings yields a present but empty mood.
            mood.reset();
            break;
        }
        mood->push_back(FeelingRef{feeling, pattern.mood_intensities.at(i)});
    }
    moodSucceeded = mood.has_value();

    std::optional<std::vector<StandardEntry>> standards =
        copyWithIntensities(pattern.standards, pool->standards);
    standardsSucceeded = standards.has_value();

    std::optional<std::vector<AttitudeEntry>> attitudes =
        copyWithIntensities(pattern.attitudes, pool->attitudes);
    attitudesSucceeded = attitudes.has_value();

    std::optional<std::vector<const NeedEntry*>> needs = referencesTo(pattern.needs, pool->needs);
    needsSucceeded = needs.has_value();

    std::optional<std::vector<const ReactionEntry*>> reactions =
        referencesTo(pattern.reactions, pool->reactions);
    reactionsSucceeded = reactions.has_value();
    // Tested after all five flags are set, since the result's reactions field is no optional and
    // can't be marked missing.
    if (!reactions)
        return nullptr;

    auto result = std::make_unique<AppraisalResult>();
    result->mood = std::move(mood);
    result->reactions = std::move(*reactions);
    result->attitudes = std::move(attitudes);
    result->standards = std::move(standards);
    result->needs = std::move(needs);
    return result;
}
