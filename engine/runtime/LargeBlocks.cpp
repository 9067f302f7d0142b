#include "engine/runtime/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace vn {

namespace {

bool mapped(std::size_t bytes)
{
    return ownMappings && bytes >= hugePageBytes;
}

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + hugePageBytes - 1) & ~(hugePageBytes - 1);
}

} // namespace

void* mapHugePageAligned(std::size_t bytes) noexcept
{
    // One huge page more, then the unaligned ends cut off: the kernel aligns only to pages.
    void* region =
        mmap(nullptr, bytes + hugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = (start + hugePageBytes - 1) & ~(hugePageBytes - 1);
    if (aligned > start)
        munmap(region, aligned - start);
    const std::uintptr_t end = start + bytes + hugePageBytes;
    if (aligned + bytes < end)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    return reinterpret_cast<void*>(aligned);
}

void* allocateLargeBlock(std::size_t bytes) noexcept
{
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) / 2 - hugePageBytes)
        return nullptr;
    if (!mapped(bytes))
        return std::malloc(bytes);
    // Mapped here rather than by malloc, which may answer from its heap, whose pages may be
    // in use already: advice must come before the first write.
    const std::size_t rounded = roundedUp(bytes);
    void* block = mapHugePageAligned(rounded);
    if (block == nullptr)
        return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE); // only advice: small pages do if it is refused
    return block;
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (mapped(bytes))
        munmap(block, roundedUp(bytes));
    else
        std::free(block);
}

} // namespace vn
