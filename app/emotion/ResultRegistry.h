// The appraisal results of the run under int32 keys, and the Appraiser that made them. One
// per process, owned by the Datacenter; results live until the process ends. Creating it
// seeds the process-wide rand() generator with the time. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/Appraiser.h"

class ResultRegistry {
public:
    explicit ResultRegistry(const Appraiser& appraiser);

    // A key's value is null when the appraisal refused the pattern.
    std::map<int32_t, std::unique_ptr<AppraisalResult>> results;
    Appraiser appraiser;
};
