#include "app/AgentLayout.h"

#include <algorithm>
#include <limits>

AgentLayout::AgentLayout(uint32_t objectCount, uint32_t actorCount, const SpawnBounds& bounds)
    : objectCount_(std::max<uint32_t>(objectCount, 1)), actorCount_(std::max<uint32_t>(actorCount, 1)),
      bounds_(bounds)
{
}

AgentPlacement AgentLayout::next()
{
    AgentPlacement placement;
    placement.objectIndex = static_cast<uint32_t>(drawInclusive(engine_, 0, static_cast<int32_t>(objectCount_ - 1)));
    placement.actorIndex = static_cast<uint32_t>(drawInclusive(engine_, 0, static_cast<int32_t>(actorCount_ - 1)));
    placement.x = drawInclusive(engine_, bounds_.xMin, bounds_.xMax);
    placement.y = drawInclusive(engine_, bounds_.yMin, bounds_.yMax);
    return placement;
}

SpawnBounds AgentLayout::spawnBounds(float textureWidth, const vn::Point& origin, const vn::Size& visible)
{
    const float half = textureWidth * 0.5f;
    SpawnBounds bounds;
    bounds.xMin = static_cast<int32_t>(half + origin.x);
    bounds.xMax = static_cast<int32_t>(visible.width - half);
    bounds.yMin = static_cast<int32_t>(half + origin.y);
    bounds.yMax = static_cast<int32_t>(visible.height - half);
    bounds.xMax = std::max(bounds.xMax, bounds.xMin);
    bounds.yMax = std::max(bounds.yMax, bounds.yMin);
    return bounds;
}

int32_t AgentLayout::drawInclusive(std::mt19937& engine, int32_t low, int32_t high)
{
    // Unsigned arithmetic keeps the full 32-bit span well defined.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    if (span == std::numeric_limits<uint32_t>::max())
        return static_cast<int32_t>(static_cast<uint32_t>(engine()));
    const uint32_t count = span + 1;
    if (count == 1)
        return low;
    constexpr uint32_t mask = std::numeric_limits<uint32_t>::max();
    for (;;) {
        const uint32_t value = static_cast<uint32_t>(engine());
        // Outputs in the incomplete last block of `count` values would favour small results.
        if (value / count < mask / count || mask % count == count - 1)
            return static_cast<int32_t>(static_cast<uint32_t>(low) + value % count);
    }
}
