// The front through which the scene uses the emotion model: finds patterns in the Datapool,
// has them appraised and keeps the results in its ResultRegistry under random keys. One per
// process, reached through instance() (null until create()); lives until the process ends.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/Appraiser.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionRecords.h"
#include "app/emotion/ResultRegistry.h"

class Datacenter {
public:
    // Creates the registry around the appraiser (seeding rand()). Only while instance() is
    // null (std::logic_error otherwise).
    static Datacenter& create(Datapool& pool, const Appraiser& appraiser);
    static Datacenter* instance();

    // Destroys the data center with its registry and every result. For tests and the fuzzer
    // only; whoever holds a result pointer must drop it first.
    static void destroyInstance();

    // The pattern stored under the id in the pool, or null.
    const Pattern* findPattern(int32_t patternId) const;

    // Appraises the pattern and stores the outcome (a result, or null when refused) under a
    // new key drawn from rand(), which it answers. On a key already present the earlier entry
    // stays and the new outcome is dropped.
    int32_t evaluatePattern(const Pattern& pattern);

    // The result stored under the key, or null (missing key, or a refused pattern).
    AppraisalResult* findResult(int32_t key) const;

    Datapool& pool;
    std::unique_ptr<ResultRegistry> registry;

    Datacenter(const Datacenter&) = delete;
    Datacenter& operator=(const Datacenter&) = delete;

private:
    Datacenter(Datapool& pool, const Appraiser& appraiser);
};
