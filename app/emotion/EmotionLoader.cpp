#include "app/emotion/EmotionLoader.h"

#include <stdexcept>

#include "app/emotion/Datapool.h"

EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile)
{
    return loadEmotionModelFiles(conditionFile, patternFile, readEmotionFile);
}

EmotionModel loadEmotionModelFiles(const std::string& conditionFile, const std::string& patternFile,
                                   const EmotionFileSource& read)
{
    EmotionModel model;
    ParsedEmotionFile condition = read(conditionFile);
    zoParserModule_Conditions* records = condition.conditions();
    if (records == nullptr)
        throw std::runtime_error("Condition file isn't valid!");

    Datapool* pool = Datapool::instance();
    if (pool == nullptr)
        pool = &Datapool::create(std::move(static_cast<ConditionData&>(*records)));
    Datacenter* center = Datacenter::instance();
    if (center == nullptr)
        center = &Datacenter::create(*pool, Appraiser{});
    model.datacenter = center;

    loadPatternFile(model, patternFile, read);

    model.result = nullptr;
    if (const Pattern* pattern = center->findPattern(model.patternId)) {
        int32_t key = center->evaluatePattern(*pattern);
        if (key != -1)
            model.result = center->findResult(key);
    }
    if (model.result != nullptr)
        model.result->chosen_reaction = &pool->reactions.at(0);
    return model;  // the condition module goes with `condition`; the pool owns its records
}

void loadPatternFile(EmotionModel& model, const std::string& patternFile, const EmotionFileSource& read)
{
    if (model.datacenter == nullptr)
        throw std::runtime_error("First init Datapool and Datacenter!");
    ParsedEmotionFile parsed = read(patternFile);
    zoParserModule_Pattern* module = parsed.pattern();
    if (module == nullptr || !module->pattern)
        throw std::runtime_error("Pattern file isn't valid!");
    const int32_t id = module->pattern->pattern_id;
    model.datacenter->pool.patterns.emplace(id, std::move(*module->pattern));  // an id present keeps its pattern
    model.patternId = id;
}

void resetEmotionModel()
{
    Datacenter::destroyInstance();
    Datapool::destroyInstance();
}
