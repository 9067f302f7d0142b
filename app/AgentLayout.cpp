/*
 * Draws what each agent stands for and where it starts from one private random engine, inside
 * bounds set half a texture in from the edges.
 */
#include "app/AgentLayout.h"

#include <algorithm>

AgentLayout::AgentLayout(uint32_t objectCount, uint32_t actorCount, const SpawnBounds& bounds)
    : objectCount_(std::max<uint32_t>(objectCount, 1)), actorCount_(std::max<uint32_t>(actorCount, 1)),
      bounds_(bounds)
{
}

// The draws share one engine, so their order decides the layout. With a single object the first
// draw uses no output, and the next draw gets it.
AgentPlacement AgentLayout::next()
{
    AgentPlacement placement;
    placement.objectIndex =
        static_cast<uint32_t>(drawInclusive(engine_, 0, static_cast<int32_t>(objectCount_ - 1)));
    placement.actorIndex =
        static_cast<uint32_t>(drawInclusive(engine_, 0, static_cast<int32_t>(actorCount_ - 1)));
    placement.x = drawInclusive(engine_, bounds_.xMin, bounds_.xMax);
    placement.y = drawInclusive(engine_, bounds_.yMin, bounds_.yMax);
    return placement;
}

SpawnBounds AgentLayout::spawnBounds(float textureWidth, const vn::Point& origin, const vn::Size& visible)
{
    // Width 40, origin 0 and a view 960 wide give x 20 .. 940; a view 30 wide gives 20 .. 10,
    // raised to 20 .. 20.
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
