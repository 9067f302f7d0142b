// AgentLayout: where the simulation scene puts its agents and what they stand for. A fresh
// MT19937 generator with its default seed 5489 per layout, so every scene start lays out the
// same agents at the same places. Values are drawn the way the Windows build's C++ library
// draws uniform integers (one 32-bit output per value, a rejected top zone, then modulo), so
// the layout does not depend on the standard library we are built with. A plain value;
// any thread.
//
//     AgentLayout layout(objectCount, actorCount, AgentLayout::spawnBounds(tw, origin, size));
//     AgentPlacement p = layout.next();   // objectIndex, actorIndex, x, y
#pragma once

#include <cstdint>
#include <random>

#include "engine/runtime/Types.h"

struct SpawnBounds {
    int32_t xMin = 0, xMax = 0; // inclusive
    int32_t yMin = 0, yMax = 0;
};

struct AgentPlacement {
    uint32_t objectIndex = 0;
    uint32_t actorIndex = 0;
    int32_t x = 0;
    int32_t y = 0;
};

class AgentLayout {
public:
    static constexpr uint32_t seed = 5489; // std::mt19937's default seed

    // Counts of at least 1 (a count of 0 is taken as 1: the caller checks first).
    AgentLayout(uint32_t objectCount, uint32_t actorCount, const SpawnBounds& bounds);

    // The next agent: object index, actor index, x, y, drawn in that order.
    AgentPlacement next();

    // x from textureWidth / 2 + ox to w - textureWidth / 2, y likewise, each truncated from
    // a float; the upper bounds leave out the origin. An upper bound below its lower bound
    // (a window narrower than the texture) is raised to it.
    static SpawnBounds spawnBounds(float textureWidth, const vn::Point& origin, const vn::Size& visible);

    // A uniform integer in [low, high] (low <= high) from any engine of 32-bit outputs over
    // the full range. A range of one value draws nothing.
    template <class Engine> static int32_t drawInclusive(Engine& engine, int32_t low, int32_t high);

private:
    std::mt19937 engine_{seed};
    uint32_t objectCount_;
    uint32_t actorCount_;
    SpawnBounds bounds_;
};

template <class Engine> int32_t AgentLayout::drawInclusive(Engine& engine, int32_t low, int32_t high)
{
    // Unsigned arithmetic keeps the full 32-bit span well defined.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    if (span == UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(engine()));
    const uint32_t count = span + 1;
    if (count == 1)
        return low;
    for (;;) {
        const uint32_t value = static_cast<uint32_t>(engine());
        // Outputs in the incomplete last block of `count` values would favour small results.
        if (value / count < UINT32_MAX / count || UINT32_MAX % count == count - 1)
            return static_cast<int32_t>(static_cast<uint32_t>(low) + value % count);
    }
}
