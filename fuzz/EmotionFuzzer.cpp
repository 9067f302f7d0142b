// Feeds arbitrary bytes through the emotion model: reading both files, the loading sequence
// with its appraisal, a few evaluations and the colour rules. The input is split at its first
// NUL byte: the condition file before it, the pattern file after it (empty without one).
// Exceptions, including the value checks' EmotionExit, are expected outcomes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionLoader.h"

namespace {

constexpr std::size_t maxActors = 4; // situations tried per load: actors x objects
constexpr std::size_t maxObjects = 4;
constexpr int evaluationRounds = 2;

void evaluateSome(const EmotionModel& model)
{
    const Datapool* pool = Datapool::instance();
    if (model.result == nullptr || pool == nullptr)
        return;
    for (int round = 0; round < evaluationRounds; ++round) {
        for (std::size_t a = 0; a < pool->akteurs.size() && a < maxActors; ++a) {
            for (std::size_t o = 0; o < pool->objects.size() && o < maxObjects; ++o) {
                const Situation situation{" ", &pool->akteurs[a], &pool->objects[o]};
                try {
                    model.result->evaluateSituation(situation);
                } catch (const std::exception&) {
                }
                (void)agentTint(*model.result, situation.actor, situation.object);
                (void)moodTargetColor(*model.result);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string condition = input.substr(0, split);
    const std::string pattern = split == std::string::npos ? std::string() : input.substr(split + 1);
    auto read = [&](const std::string& name) {
        return readEmotionText(name == "fuzz.svc" ? condition : pattern, name);
    };

    resetEmotionModel();
    // A second load exercises the reuse of the pool and the data center.
    for (int load = 0; load < 2; ++load) {
        try {
            evaluateSome(loadEmotionModelFiles("fuzz.svc", "fuzz.svp", read));
        } catch (const EmotionExit&) {
            break;
        } catch (const std::exception&) {
            break;
        }
    }
    resetEmotionModel();
    return 0;
}
