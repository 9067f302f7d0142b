// The two colour rules the simulation scene reads from an appraisal result: the mood's
// target colour for the central image and an agent's tint. Plain bytes, no engine types, so
// the scene wraps them in its own colour type. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/EmotionRecords.h"

struct EmotionColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

inline bool operator==(const EmotionColor& a, const EmotionColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// truncate(intensity x 255) stored as one byte: the product is truncated toward zero and
// wraps modulo 256 like a byte store (1.2 gives 50, -0.1 gives 231). A product that is not
// a finite number gives 0.
uint8_t intensityToByte(float intensity);

// The colour of the first three mood intensities; none when the mood is missing or has
// fewer than three entries (the scene then keeps its old target).
std::optional<EmotionColor> moodTargetColor(const AppraisalResult& result);
std::optional<EmotionColor> moodTargetColor(const FeelingList& mood);

// Red and green from the first two intensities of the actor's attitude copy, blue from the
// first of the object's standard copy; 0 for whatever is absent (no copy, a missing field,
// or a copy with only one feeling for green).
EmotionColor agentTint(const AppraisalResult& result, const ActorEntry* actor, const ObjectEntry* object);
