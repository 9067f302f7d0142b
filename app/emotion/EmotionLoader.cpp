/*
 * Brings a condition file and a pattern file into the process-wide pool and appraises the pattern.
 * The condition comes first because the pool is built from its records, the data center from the
 * pool, and the pattern is stored in the pool that the data center refers to. Pool and center are
 * created only when absent, so a repeated load goes on with the existing ones. Each file's module
 * lives only for its step; what must last is moved out of it.
 */
#include "app/emotion/EmotionLoader.h"

#include <stdexcept>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionError.h"

EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile)
{
    return loadEmotionModelFiles(conditionFile, patternFile, readEmotionFile);
}

EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile,
                                   const EmotionFileSource& read)
{
    EmotionModel model;
    // `records` points into the module that `condition` owns, so `condition` must stay in scope
    // until the pool has taken the records.
    ParsedEmotionFile condition = read(conditionFile);
    zoParserModule_Conditions* records = condition.conditions();
    if (records == nullptr)
        throw EmotionInvalidFile(conditionFile, "", "Condition file isn't valid!");

    Datapool* pool = Datapool::instance();
    if (pool == nullptr) {
        try {
            pool = &Datapool::create(std::move(static_cast<ConditionData&>(*records)));
        } catch (const std::out_of_range&) {
            // The pool takes the categories of the first need.
            throw EmotionShortFile(conditionFile, ":needs", invalidConditionMessage);
        }
    }
    Datacenter* center = Datacenter::instance();
    if (center == nullptr)
        center = &Datacenter::create(*pool, Appraiser{});
    model.datacenter = center;

    loadPatternFile(model, patternFile, read);

    model.result = nullptr;
    // The result stays null when the id is not found, when the key is -1, or when no result is
    // stored under the key.
    if (const Pattern* pattern = center->findPattern(model.patternId)) {
        int32_t key = center->evaluatePattern(*pattern);
        if (key != -1)
            model.result = center->findResult(key);
    }
    if (model.result != nullptr) {
        // front() on an empty list is undefined, so the list is checked first; without a result,
        // missing reactions are no error.
        if (pool->reactions.empty())
            throw EmotionShortFile(conditionFile, ":reactions", invalidConditionMessage);
        model.result->chosen_reaction = &pool->reactions.front();
    }
    return model; // the condition module goes with `condition`; the pool owns its records
}

void loadPatternFile(EmotionModel& model, const std::string& patternFile, const EmotionFileSource& read)
{
    if (model.datacenter == nullptr)
        throw std::runtime_error("First init Datapool and Datacenter!");
    ParsedEmotionFile parsed = read(patternFile);
    zoParserModule_Pattern* module = parsed.pattern();
    if (module == nullptr || !module->pattern)
        throw EmotionInvalidFile(patternFile, "", "Pattern file isn't valid!");
    const int32_t id = module->pattern->pattern_id;
    model.datacenter->pool.patterns.emplace(id,
                                            std::move(*module->pattern)); // an id present keeps its pattern
    // Set even when the id was already present, so the model then refers to the pattern stored
    // earlier, not to the one just read.
    model.patternId = id;
}

void resetEmotionModel()
{
    // The data center goes first because it refers to the pool.
    Datacenter::destroyInstance();
    Datapool::destroyInstance();
}
