// The loaded emotion model: the records of one condition file and the patterns read for
// it. One per process, reached through instance() (null until create()); it lives until the
// process ends, so everything may point into its lists. Main thread only; created without
// locking by the scene's loading sequence.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/emotion/EmotionRecords.h"

class Datapool {
public:
    // Takes over the condition's records (moved, so the actor and object pointers of its
    // attitudes and standards stay valid). The categories come from the first need: a
    // condition without needs throws std::out_of_range and no pool is made. Only while
    // instance() is null (std::logic_error otherwise).
    static Datapool& create(ConditionData&& condition);
    static Datapool* instance();

    // Destroys the pool. For tests and the fuzzer only: every result, situation and agent
    // that points into the pool dangles afterwards, so destroy the Datacenter first.
    static void destroyInstance();

    int32_t condition_id = 0;
    FeelingTable feelings;
    std::vector<ActorEntry> akteurs;
    std::vector<ObjectEntry> objects;
    std::vector<AttitudeEntry> attitudes;
    std::vector<StandardEntry> standards;
    std::vector<NeedEntry> needs;
    std::shared_ptr<NeedCategories> categories; // the copy that the needs share
    std::vector<ReactionEntry> reactions;
    std::map<int32_t, Pattern> patterns; // key: pattern_id

    Datapool(const Datapool&) = delete;
    Datapool& operator=(const Datapool&) = delete;

private:
    explicit Datapool(ConditionData&& condition);
};
