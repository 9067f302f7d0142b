// Cost of one evaluation of a situation when the world has many feelings: N feelings, one
// actor and one object whose attitude and standard name every feeling, two needs and two
// reactions over every feeling, and a mood of every feeling. The reference does the same
// arithmetic, in the same order, on dense arrays indexed by feeling. Both paths run the same
// number of evaluations from the same state and must end with the same mood. Prints one
// JSON line per size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionLoader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The evaluations of a round build on each other, since each changes the mood, attitudes and
// memories that the next one reads. The timings are divided by this count.
constexpr int evaluationsPerRound = 4;
constexpr int rounds = 3;

// Intensities that differ per feeling, so no distance or score is special.
float attitudeValue(int i)
{
    // Repeats every 97 feelings and stays from 0.1 to just under 0.9. The other generators use
    // different prime periods, so the lists do not repeat in step.
    return 0.1f + 0.8f * static_cast<float>(i % 97) / 97.0f;
}
float standardValue(int i)
{
    return 0.2f + 0.7f * static_cast<float>(i % 89) / 89.0f;
}
float moodValue(int i)
{
    return 0.05f + 0.9f * static_cast<float>(i % 83) / 83.0f;
}
float needValue(int need, int i)
{
    // The second need is the first one's sequence shifted by 7 feelings: need 1 at feeling 0 gives
    // 0.3 + 0.5 * 7 / 71, about 0.349.
    return 0.3f + 0.5f * static_cast<float>((i + 7 * need) % 71) / 71.0f;
}
float reactionValue(int reaction, int i)
{
    return 0.1f + 0.6f * static_cast<float>((i + 13 * reaction) % 61) / 61.0f;
}

std::string indexList(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + std::to_string(i);
    return out;
}

template <class Value> std::string valueList(int n, Value value)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        char number[32];
        // Six significant digits round the value, which cannot set the paths apart: the reference
        // copies its numbers from the loaded model, not from these generators.
        std::snprintf(number, sizeof number, "%s%.6g", i ? "," : "", static_cast<double>(value(i)));
        out += number;
    }
    return out;
}

std::string conditionText(int n)
{
    // Feelings are referred to by their index in this list, so every index list runs from 0 to n -
    // 1, and the value lists follow the same order. The id 7 is repeated as the related condition
    // in patternText().
    std::string feelings;
    for (int i = 0; i < n; ++i)
        feelings += "f" + std::to_string(i) + ";";
    const std::string all = indexList(n);
    return "::emotion_condition\n:condition_id\n7;\n:feelings\n" + feelings + "\n0.5\n0.25\n" +
           ":akteurs\nMother;\n:objects\nBall;\n:attitudes\nliking:" + all + ":0;\n:standards\ntoy:" + all +
           ":0;\n:need_category\n0.5,0.25,0.75;\n:needs\nplay:" + all + ":p;rest:" + all + ":s;\n" +
           ":need_values\n0:" + valueList(n, [](int i) { return needValue(0, i); }) +
           ";1:" + valueList(n, [](int i) { return needValue(1, i); }) + ";\n:reactions\nlaugh:" + all +
           ";cry:" + all +
           ";\n:reaction_values\n0:" + valueList(n, [](int i) { return reactionValue(0, i); }) +
           ";1:" + valueList(n, [](int i) { return reactionValue(1, i); }) + ";\n";
}

std::string patternText(int n)
{
    std::string mood;
    for (int i = 0; i < n; ++i) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "%d:%.6g;", i, static_cast<double>(moodValue(i)));
        mood += entry;
    }
    return "::emotion_pattern\n:pattern_id\n1;\n:related_condition\n7;\n:mood\n" + mood +
           "\n:attitudes\n0:" + valueList(n, attitudeValue) +
           ";\n:standards\n0:" + valueList(n, standardValue) + ";\n:needs\n0;1;\n:reactions\n0;1;\n";
}

// The evaluation on dense arrays: every list of this world names each feeling once, so
// "the first entry with that feeling" is the entry at the feeling's index.
struct DenseWorld {
    std::vector<float> attitude, standard, mood;
    std::vector<std::vector<float>> needs, reactions;
    std::vector<float> levels;
    std::vector<float> actorMemory, objectMemory;
    // False until an evaluation first finds a need; both memories are empty until then.
    bool remembered = false;
    int chosenReaction = -1;

    void evaluate()
    {
        const std::size_t n = mood.size();
        std::vector<float> combined(n);
        // Taken before anything is updated, so the new attitudes and standards count only from the
        // next evaluation on.
        for (std::size_t i = 0; i < n; ++i)
            combined[i] = (standard[i] + attitude[i]) * 0.5f;
        float best = 1e9f, lambda = 0.0f;
        bool found = false;
        // Picks the need nearest to a blend of the combined values and the mood, weighted by the
        // need's level. With level 0.5, combined 0.6 and mood 0.2 the blend is 0.4, so a need
        // value of 0.5 adds 0.1 to the sum. On a tie the earlier need stays.
        for (std::size_t k = 0; k < needs.size(); ++k) {
            const float level = levels[k];
            float sum = 0.0f;
            for (std::size_t i = 0; i < n; ++i)
                sum += std::fabs(needs[k][i] - (level * combined[i] + (1.0f - level) * mood[i]));
            // An exact match becomes -1, below any mean distance, so no later need can replace it.
            const float distance = sum == 0.0f ? -1.0f : sum / static_cast<float>(n);
            if (best > distance) {
                best = distance;
                lambda = level;
                found = true;
            }
        }
        // Without a chosen need there is no lambda, and the whole state stays as it was.
        if (!found)
            return;
        // The first time there is nothing to blend with, so the memories take the combined values
        // whole. Later, lambda 0.25 moves a memory of 0.4 towards 0.8 to 0.5.
        if (!remembered) {
            actorMemory = combined;
            objectMemory = combined;
            remembered = true;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                actorMemory[i] = (1.0f - lambda) * actorMemory[i] + lambda * combined[i];
                objectMemory[i] = (1.0f - lambda) * objectMemory[i] + lambda * combined[i];
            }
        }
        // Needs the memories already updated above; standards follow the object's memory,
        // attitudes the actor's.
        for (std::size_t i = 0; i < n; ++i)
            standard[i] = standard[i] * (1.0f - lambda) + objectMemory[i] * lambda;
        for (std::size_t i = 0; i < n; ++i)
            attitude[i] = attitude[i] * (1.0f - lambda) + actorMemory[i] * lambda;
        for (std::size_t i = 0; i < n; ++i) {
            const float merged = actorMemory[i] * 0.5f + objectMemory[i] * 0.5f;
            mood[i] = merged * lambda + mood[i] * (1.0f - lambda);
        }
        // Scored against the mood just updated, so this has to come last. The lowest mean
        // difference wins, the first one on a tie.
        float bestScore = 1e8f;
        for (std::size_t r = 0; r < reactions.size(); ++r) {
            float sum = 0.0f;
            for (std::size_t i = 0; i < n; ++i)
                sum += std::fabs(reactions[r][i] - mood[i]);
            const float score = sum / static_cast<float>(n);
            if (bestScore > score) {
                bestScore = score;
                chosenReaction = static_cast<int>(r);
            }
        }
    }
};

// Stores intensities by their position in each list, which is the feeling's index only because the
// texts name the feelings in order. The copy shares nothing with the model, so it must be taken
// before the model is evaluated.
DenseWorld denseCopy(const AppraisalResult& result)
{
    DenseWorld world;
    auto values = [](const FeelingList& list) {
        std::vector<float> out;
        for (const FeelingRef& ref : list)
            out.push_back(ref.intensity);
        return out;
    };
    world.attitude = values(result.attitudes->front().feelings);
    world.standard = values(result.standards->front().feelings);
    world.mood = values(*result.mood);
    for (const NeedEntry* need : *result.needs) {
        world.needs.push_back(values(need->feelings));
        world.levels.push_back(*need->level);
    }
    for (const ReactionEntry* reaction : result.reactions)
        world.reactions.push_back(values(reaction->feelings));
    return world;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / evaluationsPerRound;
}

bool runSize(int n)
{
    const std::string condition = conditionText(n);
    const std::string pattern = patternText(n);
    // Serves both texts from memory, so no file access is involved.
    auto read = [&](const std::string& name) {
        return readEmotionText(name == "bench.svc" ? condition : pattern, name);
    };
    double bestOurs = 1e30, bestReference = 1e30;
    for (int round = 0; round < rounds; ++round) {
        // Each round loads the world afresh, because the evaluations change the mood they start
        // from.
        resetEmotionModel();
        const EmotionModel model = loadEmotionModelFiles("bench.svc", "bench.svp", read);
        const Datapool* pool = Datapool::instance();
        // The feeling count is checked too, as the comparison below indexes the mood up to n - 1.
        if (!model.result || !model.result->mood ||
            pool->feelings.names.size() != static_cast<std::size_t>(n)) {
            std::fprintf(stderr, "bench_appraisal: the world of %d feelings did not load\n", n);
            return false;
        }
        DenseWorld reference = denseCopy(*model.result);
        const Situation situation{" ", &pool->akteurs[0], &pool->objects[0]};

        Clock::time_point start = Clock::now();
        for (int e = 0; e < evaluationsPerRound; ++e)
            model.result->evaluateSituation(situation);
        bestOurs = std::min(bestOurs, millisecondsSince(start));

        start = Clock::now();
        for (int e = 0; e < evaluationsPerRound; ++e)
            reference.evaluate();
        bestReference = std::min(bestReference, millisecondsSince(start));

        // Compared exactly, without tolerance: regrouping the float arithmetic in DenseWorld, even
        // into an algebraically equal form, can make this fail.
        for (int i = 0; i < n; ++i) {
            if ((*model.result->mood)[i].intensity != reference.mood[i]) {
                std::fprintf(stderr, "bench_appraisal: n = %d: the paths disagree on mood feeling %d\n", n,
                             i);
                return false;
            }
        }
    }
    resetEmotionModel();
    std::printf("{\"bench\": \"appraisal_evaluate\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, "
                "\"ratio\": %.3f}\n",
                n, bestOurs, bestReference, bestOurs / bestReference);
    std::fflush(stdout);
    return true;
}

} // namespace

int main()
{
    // Ten times the feelings should cost about ten times as much if the work grows linearly. A
    // failed size ends the run with exit code 1.
    for (int n : {3000, 30000}) {
        if (!runSize(n))
            return 1;
    }
    return 0;
}
