/*
 * Holds the process's one Datacenter in a static slot and carries a pattern from the pool through
 * the appraiser into the registry. The key from evaluatePattern is what findResult later needs to
 * reach the outcome.
 */
#include "app/emotion/Datacenter.h"

#include <cstdlib>
#include <stdexcept>

namespace {

std::unique_ptr<Datacenter>& centerSlot()
{
    static std::unique_ptr<Datacenter> center;
    return center;
}

} // namespace

// The pool is kept by reference, so it must outlive this object.
Datacenter::Datacenter(Datapool& pool, const Appraiser& appraiser)
    : pool(pool), registry(std::make_unique<ResultRegistry>(appraiser))
{
}

Datacenter& Datacenter::create(Datapool& pool, const Appraiser& appraiser)
{
    if (centerSlot())
        throw std::logic_error("Datacenter: already created; use instance()");
    // The constructor is private, so std::make_unique could not call it.
    centerSlot().reset(new Datacenter(pool, appraiser));
    return *centerSlot();
}

Datacenter* Datacenter::instance()
{
    return centerSlot().get();
}

void Datacenter::destroyInstance()
{
    centerSlot().reset();
}

const Pattern* Datacenter::findPattern(int32_t patternId) const
{
    auto it = pool.patterns.find(patternId);
    return it != pool.patterns.end() ? &it->second : nullptr;
}

int32_t Datacenter::evaluatePattern(const Pattern& pattern)
{
    std::unique_ptr<AppraisalResult> result = registry->appraiser.appraise(pattern);
    // rand() answers 0..RAND_MAX, so a key is never negative and never -1.
    const int32_t key = static_cast<int32_t>(std::rand());
    registry->results.emplace(key, std::move(result));
    return key;
}

AppraisalResult* Datacenter::findResult(int32_t key) const
{
    auto it = registry->results.find(key);
    // The registry keeps ownership; the caller gets a borrowed pointer.
    return it != registry->results.end() ? it->second.get() : nullptr;
}
