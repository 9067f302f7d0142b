// The slab allocator's blocks (sizes served, alignment, no two blocks sharing a byte, reuse),
// its chunks given back to the system, nodes whose constructor throws, and the large-block
// functions and their container allocator.
#include "engine/runtime/SlabAllocator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/LargeBlocks.h"
#include "engine/scene/Node.h"

namespace {

using vn::SlabAllocator;

// The kernel's flags for the mapping that holds address ("hg": huge pages asked for, "nh":
// refused), from /proc/self/smaps; empty when no mapping holds it.
std::set<std::string> mappingFlags(const void* address)
{
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
            inside = wanted >= start && wanted < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream words(line.substr(8));
            return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        }
    }
    return {};
}

TEST(SlabAllocatorBlocks, ServesSizesUpToItsLargestClass)
{
    SlabAllocator slabs;
    const struct {
        std::size_t size;
        bool served;
    } cases[] = {{0, false}, {1, true}, {128, true}, {129, true}, {4096, true}, {4097, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(SlabAllocator::serves(c.size), c.served);
        void* block = slabs.allocate(c.size);
        EXPECT_EQ(block != nullptr, c.served);
        if (block) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % SlabAllocator::granule, 0u);
            EXPECT_TRUE(slabs.owns(block));
            slabs.deallocate(block);
        }
    }
}

TEST(SlabAllocatorBlocks, BlocksOfMixedSizesNeverShareAByteAndFreedOnesAreUsedAgain)
{
    SlabAllocator slabs;
    struct Held {
        unsigned char* bytes;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Held> held;
    const std::size_t sizes[] = {1, 100, 128, 200, 768, 4096};
    // More blocks of 768 and 4096 bytes than one chunk holds: those classes span chunks.
    for (int i = 0; i < 18000; ++i) {
        const std::size_t size = sizes[i % 6];
        auto* bytes = static_cast<unsigned char*>(slabs.allocate(size));
        ASSERT_NE(bytes, nullptr);
        const auto mark = static_cast<unsigned char>(i);
        std::memset(bytes, mark, size);
        held.push_back({bytes, size, mark});
    }
    const std::size_t chunks = slabs.chunkCount();
    EXPECT_GT(chunks, 4u); // four classes, two of them over several chunks
    // Every other block back, then as many again: the room freed serves them, no chunk more.
    for (std::size_t i = 0; i < held.size(); i += 2)
        slabs.deallocate(held[i].bytes);
    for (std::size_t i = 0; i < held.size(); i += 2) {
        auto* bytes = static_cast<unsigned char*>(slabs.allocate(held[i].size));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, held[i].mark, held[i].size);
        held[i].bytes = bytes;
    }
    EXPECT_EQ(slabs.chunkCount(), chunks);
    for (const Held& h : held)
        for (std::size_t b = 0; b < h.size; ++b)
            ASSERT_EQ(h.bytes[b], h.mark) << "a block of " << h.size << " bytes was overwritten";
    for (const Held& h : held)
        slabs.deallocate(h.bytes);
}

TEST(SlabAllocatorChunks, ChunksWhoseBlocksAreAllFreeGoBackButOneEmptyChunkPerClassStays)
{
    SlabAllocator slabs;
    std::vector<void*> blocks;
    const std::size_t perChunk = (SlabAllocator::chunkBytes - SlabAllocator::granule) / 512;
    for (std::size_t i = 0; i < 3 * perChunk + 1; ++i)
        blocks.push_back(slabs.allocate(512));
    EXPECT_EQ(slabs.chunkCount(), 4u);
    for (void* block : blocks)
        slabs.deallocate(block);
    EXPECT_EQ(slabs.chunkCount(), 1u);
    // The kept chunk serves the next burst; no chunk is mapped for the first blocks.
    void* again = slabs.allocate(512);
    EXPECT_EQ(slabs.chunkCount(), 1u);
    EXPECT_TRUE(slabs.owns(again));
    slabs.deallocate(again);

    int onStack = 0;
    auto onHeap = std::make_unique<int>(0);
    EXPECT_FALSE(slabs.owns(&onStack));
    EXPECT_FALSE(slabs.owns(onHeap.get()));
}

TEST(SlabAllocatorChunks, AClassKeepsItsFirstChunkOffHugePagesUntilItOutgrowsIt)
{
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "no transparent huge pages on this system";
    SlabAllocator slabs;
    std::vector<void*> blocks{slabs.allocate(512)};
    // Refused outright: a system set to "always" would back it with 2 MiB for one block.
    const std::set<std::string> first = mappingFlags(blocks[0]);
    EXPECT_EQ(first.count("nh"), 1u);
    EXPECT_EQ(first.count("hg"), 0u);
    EXPECT_EQ(slabs.hugeChunkCount(), 0u);

    const std::size_t perChunk = (SlabAllocator::chunkBytes - SlabAllocator::granule) / 512;
    while (blocks.size() < perChunk + 1)
        blocks.push_back(slabs.allocate(512));
    ASSERT_EQ(slabs.chunkCount(), 2u);
    EXPECT_EQ(slabs.hugeChunkCount(), 2u);
    for (const void* block : {blocks.front(), blocks.back()}) {
        const std::set<std::string> flags = mappingFlags(block);
        EXPECT_EQ(flags.count("hg"), 1u);
        EXPECT_EQ(flags.count("nh"), 0u);
    }
    for (void* block : blocks)
        slabs.deallocate(block);
}

class ThrowingNode : public vn::Node {
public:
    ThrowingNode() { throw std::runtime_error("no"); }
};

TEST(SlabAllocatorNodes, ANodeWhoseConstructorThrowsGivesItsMemoryBack)
{
    // The nothrow form, as the create() helper uses it: its delete does not know the size.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(vn::createAutoreleased<ThrowingNode>([](ThrowingNode*) { return true; }),
                     std::runtime_error);
    EXPECT_THROW(delete new ThrowingNode, std::runtime_error);
    // The blocks went back where they came from: the next nodes are made and freed whole.
    for (int i = 0; i < 3; ++i) {
        vn::RefPtr<vn::Node> node(vn::Node::create());
        ASSERT_NE(node, nullptr);
        node->setPositionXY(1, 2);
    }
}

struct StrictlyAlignedNode : vn::Node {
    alignas(256) unsigned char payload[16] = {};
};
struct LargeNode : vn::Node {
    unsigned char payload[5000] = {};
};

// Made with both new forms and released through Object, as the engine frees nodes.
template <class T> void expectMadeAndFreed(bool fromSlabs)
{
    for (T* node : {new T(), new (std::nothrow) T()}) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(T), 0u);
        EXPECT_EQ(SlabAllocator::nodes().owns(node), fromSlabs && vn::ownMappings);
        node->release();
    }
}

TEST(SlabAllocatorNodes, NodesOfStricterAlignmentOrOverTheLargestClassComeFromTheSystemAndGoBackThere)
{
    static_assert(alignof(StrictlyAlignedNode) > SlabAllocator::granule, "stricter than a block");
    static_assert(sizeof(LargeNode) > SlabAllocator::maxBlockBytes, "larger than a block");
    expectMadeAndFreed<vn::Node>(true);
    expectMadeAndFreed<StrictlyAlignedNode>(false);
    expectMadeAndFreed<LargeNode>(false);
}

TEST(SlabAllocatorNodes, PlacementNewBuildsANodeInTheCallersStorage)
{
    alignas(vn::Node) unsigned char storage[sizeof(vn::Node)];
    vn::Node* node = new (storage) vn::Node();
    EXPECT_EQ(static_cast<void*>(node), static_cast<void*>(storage));
    node->setPositionXY(3, 4);
    EXPECT_EQ(node->positionX(), 3);
    node->~Node();
}

TEST(LargeBlocks, BlocksOnBothSidesOfAHugePageAreWholeAndContainersGrowAcrossIt)
{
    for (std::size_t bytes : {std::size_t(1), std::size_t(4096), vn::hugePageBytes - 1, vn::hugePageBytes,
                              3 * vn::hugePageBytes + 5}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(vn::allocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, 0xa5, bytes);
        EXPECT_EQ(block[bytes - 1], 0xa5);
        vn::freeLargeBlock(block, bytes);
    }
    EXPECT_EQ(vn::allocateLargeBlock(0), nullptr);
    EXPECT_EQ(vn::allocateLargeBlock(static_cast<std::size_t>(-1)), nullptr);
    vn::freeLargeBlock(nullptr, 10);

    // From malloc to mapped blocks and back while the contents move along.
    std::vector<uint32_t, vn::LargeBlockAllocator<uint32_t>> values;
    for (uint32_t i = 0; i < 3 * vn::hugePageBytes / sizeof(uint32_t); ++i)
        values.push_back(i);
    values.resize(10);
    values.shrink_to_fit();
    ASSERT_EQ(values.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(values[i], i);
    EXPECT_THROW(values.reserve(values.max_size()), std::bad_alloc);
}

} // namespace
