/*
 * Moves a condition's records into the process's one pool, held in a static slot that stays null
 * until create() succeeds.
 */
#include "app/emotion/Datapool.h"

#include <stdexcept>

namespace {

std::unique_ptr<Datapool>& poolSlot()
{
    static std::unique_ptr<Datapool> pool;
    return pool;
}

} // namespace

// Members are initialised in declaration order, so needs is filled before categories reads its
// first element; declaring categories ahead of needs would read an unconstructed list.
Datapool::Datapool(ConditionData&& condition)
    : condition_id(condition.condition_id), feelings(std::move(condition.feelings)),
      akteurs(std::move(condition.akteurs)), objects(std::move(condition.objects)),
      attitudes(std::move(condition.attitudes)), standards(std::move(condition.standards)),
      needs(std::move(condition.needs)), categories(needs.at(0).categories),
      reactions(std::move(condition.reactions))
{
}

Datapool& Datapool::create(ConditionData&& condition)
{
    if (poolSlot())
        throw std::logic_error("Datapool: already created; use instance()");
    // The constructor throws for a condition without needs before anything is stored.
    poolSlot().reset(new Datapool(std::move(condition)));
    return *poolSlot();
}

Datapool* Datapool::instance()
{
    return poolSlot().get();
}

void Datapool::destroyInstance()
{
    poolSlot().reset();
}
