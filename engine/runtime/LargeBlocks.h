// Large blocks that a frame writes or reads whole (the quads of a batch node's atlas, the
// renderer's frame quads): from 2 MiB up they come aligned to 2 MiB with huge pages asked
// for before their first write, so that a pass over them misses the TLB once per 2 MiB
// instead of once per 4 KiB; smaller ones are plain malloc blocks. Either kind goes back
// through freeLargeBlock with the size it was asked for.
//
//     auto* quads = static_cast<TexturedQuad*>(allocateLargeBlock(n * sizeof(TexturedQuad)));
//     freeLargeBlock(quads, n * sizeof(TexturedQuad));
//     std::vector<TexturedQuad, LargeBlockAllocator<TexturedQuad>> frameQuads;
#pragma once

#include <cstddef>
#include <new>

namespace vn {

constexpr std::size_t hugePageBytes = std::size_t(2) << 20;

// Sanitizer builds take every block from the system allocator, which they watch.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VN_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VN_SANITIZED_BUILD 1
#endif
#endif
#ifndef VN_SANITIZED_BUILD
#define VN_SANITIZED_BUILD 0
#endif
constexpr bool ownMappings = !VN_SANITIZED_BUILD;

// bytes (a multiple of hugePageBytes) of fresh zero pages at an address aligned to
// hugePageBytes, given back with munmap; null when the system has none.
void* mapHugePageAligned(std::size_t bytes) noexcept;

// Uninitialised bytes, aligned at least as malloc aligns; null when there is no memory (or
// bytes is 0).
void* allocateLargeBlock(std::size_t bytes) noexcept;
// bytes: what allocateLargeBlock was asked for. Null does nothing.
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

// The standard allocator interface over the functions above, for containers.
template <class T> struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "malloc's alignment");
        if (n == 0)
            return nullptr;
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (void* block = allocateLargeBlock(n * sizeof(T)))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t n) noexcept { freeLargeBlock(block, n * sizeof(T)); }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const LargeBlockAllocator<U>&) const noexcept { return false; }
};

} // namespace vn
