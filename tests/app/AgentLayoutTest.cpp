// Where the simulation scene places its agents: the uniform draws from MT19937, the order
// of the draws, the spawn bounds, and the same layout on every run.
#include "app/AgentLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

// Raw outputs of a fresh MT19937 with the layout's seed.
std::vector<uint32_t> rawOutputs(std::size_t n)
{
    std::mt19937 engine(AgentLayout::seed);
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<uint32_t>(engine()));
    return out;
}

// An engine that answers a script of outputs, to reach the rejected zone on purpose.
struct ScriptedEngine {
    std::vector<uint32_t> outputs;
    std::size_t next = 0;
    uint32_t operator()() { return outputs.at(next++); }
};

TEST(AgentLayoutDraws, OneOutputPerValueReducedModuloTheRange)
{
    struct Range {
        int32_t low, high;
    };
    const Range ranges[] = {{0, 6}, {0, 4}, {24, 876}, {24, 616}, {-5, 5}, {0, 1}};
    const std::vector<uint32_t> raw = rawOutputs(20);
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.low << ".." << r.high);
        std::mt19937 engine(AgentLayout::seed);
        const uint32_t count = static_cast<uint32_t>(r.high - r.low) + 1;
        for (uint32_t value : raw)
            EXPECT_EQ(AgentLayout::drawInclusive(engine, r.low, r.high),
                      r.low + static_cast<int32_t>(value % count));
    }
}

TEST(AgentLayoutDraws, EdgesOfTheRange)
{
    // The top outputs that would favour small values are drawn again: for 7 values the last
    // complete block ends below 4294967292.
    ScriptedEngine scripted{{UINT32_MAX, 4294967292u, 4294967291u, 10}};
    EXPECT_EQ(AgentLayout::drawInclusive(scripted, 0, 6), 4294967291u % 7);
    EXPECT_EQ(scripted.next, 3u);
    EXPECT_EQ(AgentLayout::drawInclusive(scripted, 0, 6), 3);

    // A single value consumes no output; the full span answers the output as it is.
    std::mt19937 engine(AgentLayout::seed);
    EXPECT_EQ(AgentLayout::drawInclusive(engine, 42, 42), 42);
    const std::vector<uint32_t> raw = rawOutputs(2);
    EXPECT_EQ(AgentLayout::drawInclusive(engine, 0, 1), static_cast<int32_t>(raw[0] % 2));
    EXPECT_EQ(AgentLayout::drawInclusive(engine, INT32_MIN, INT32_MAX), static_cast<int32_t>(raw[1]));
}

TEST(AgentLayoutBounds, HalfATextureInsideTheVisibleAreaWithoutTheOriginAtTheTop)
{
    struct Case {
        const char* name;
        float textureWidth;
        vn::Point origin;
        vn::Size visible;
        SpawnBounds expected;
    };
    const Case cases[] = {
        {"the application's window", 48, {0, 0}, {900, 640}, {24, 876, 24, 616}},
        {"an origin moves only the lower bounds", 48, {10.5f, 20.5f}, {900, 640}, {34, 876, 44, 616}},
        {"fractions are truncated", 33, {0, 0}, {900, 640}, {16, 883, 16, 623}},
        {"a texture wider than the window", 1000, {0, 0}, {900, 640}, {500, 500, 500, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpawnBounds b = AgentLayout::spawnBounds(c.textureWidth, c.origin, c.visible);
        EXPECT_EQ(b.xMin, c.expected.xMin);
        EXPECT_EQ(b.xMax, c.expected.xMax);
        EXPECT_EQ(b.yMin, c.expected.yMin);
        EXPECT_EQ(b.yMax, c.expected.yMax);
    }
}

TEST(AgentLayoutSequence, ObjectActorXYInThatOrderAndTheSameOnEveryRun)
{
    const SpawnBounds bounds{24, 876, 24, 616};
    AgentLayout first(7, 5, bounds);
    AgentLayout second(7, 5, bounds);
    const std::vector<uint32_t> raw = rawOutputs(8);

    const AgentPlacement a = first.next();
    EXPECT_EQ(a.objectIndex, raw[0] % 7);
    EXPECT_EQ(a.actorIndex, raw[1] % 5);
    EXPECT_EQ(a.x, 24 + static_cast<int32_t>(raw[2] % 853));
    EXPECT_EQ(a.y, 24 + static_cast<int32_t>(raw[3] % 593));
    const AgentPlacement b = first.next();
    EXPECT_EQ(b.objectIndex, raw[4] % 7);
    EXPECT_EQ(b.y, 24 + static_cast<int32_t>(raw[7] % 593));

    // Golden values of the first agents, so a change of engine or draw shows at once.
    EXPECT_EQ(a.objectIndex, 1u);
    EXPECT_EQ(a.actorIndex, 2u);
    EXPECT_EQ(a.x, 565);
    EXPECT_EQ(a.y, 476);

    AgentLayout replay(7, 5, bounds);
    for (int i = 0; i < 1000; ++i) {
        const AgentPlacement p = second.next();
        const AgentPlacement q = replay.next();
        ASSERT_EQ(p.objectIndex, q.objectIndex);
        ASSERT_EQ(p.actorIndex, q.actorIndex);
        ASSERT_EQ(p.x, q.x);
        ASSERT_EQ(p.y, q.y);
        ASSERT_LT(p.objectIndex, 7u);
        ASSERT_LT(p.actorIndex, 5u);
        ASSERT_GE(p.x, 24);
        ASSERT_LE(p.x, 876);
        ASSERT_GE(p.y, 24);
        ASSERT_LE(p.y, 616);
    }
}

} // namespace
