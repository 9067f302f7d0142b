// vn::SlabAllocator: fixed-size blocks of a few size classes (multiples of 128 bytes, up to
// maxBlockBytes), carved from 2 MiB chunks aligned to their size. Scene nodes come from it
// (Node's operator new): a frame walks every node of a scene, and nodes made one after the
// other lie at one stride in a few chunks, where the hardware prefetcher follows them, and a
// class's chunks after its first are backed by huge pages where the system offers them, so
// that a walk of many nodes misses the TLB once per 2 MiB instead of once per 4 KiB. A
// class's first chunk stays on small pages: a scene of a few nodes keeps a few pages.
// A chunk is handed back to the system once all its blocks are free, except for one empty
// chunk a class keeps for the next burst. Any thread; one lock.
//
//     SlabAllocator slabs;
//     void* p = slabs.allocate(768);   // null: not a size it serves (0, or > maxBlockBytes)
//     slabs.deallocate(p);
//     slabs.deallocateIfOwned(q);      // false: q is not from here
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace vn {

class SlabAllocator {
public:
    static constexpr std::size_t granule = 128;
    static constexpr std::size_t maxBlockBytes = 4096;
    static constexpr std::size_t chunkBytes = std::size_t(2) << 20; // a huge page

    SlabAllocator() = default;
    // Unmaps every chunk: blocks still out are gone with them.
    ~SlabAllocator();
    SlabAllocator(const SlabAllocator&) = delete;
    SlabAllocator& operator=(const SlabAllocator&) = delete;

    // Whether allocate(size) is served here.
    static bool serves(std::size_t size) { return size > 0 && size <= maxBlockBytes; }
    // A block of at least size bytes aligned to granule; null when the size is not served or
    // the system has no memory left.
    void* allocate(std::size_t size);
    // Takes back a block that allocate answered (its chunk knows its size); null does nothing.
    void deallocate(void* block);
    // Whether the block lies in one of its chunks.
    bool owns(const void* block) const;
    // Takes the block back when it lies in one of its chunks (and answers true); otherwise
    // does nothing and answers false, for the caller to give it to its own allocator.
    bool deallocateIfOwned(void* block);

    // Chunks mapped now, and how many of them asked for huge pages (for tests and tools).
    std::size_t chunkCount() const;
    std::size_t hugeChunkCount() const;

    // The allocator of scene nodes; never destroyed, so that nodes freed at exit still find it.
    static SlabAllocator& nodes();

private:
    struct Chunk;
    static constexpr std::size_t classCount = maxBlockBytes / granule;

    struct SizeClass {
        Chunk* available = nullptr; // chunks with a free block, most recent first
        std::size_t chunks = 0;
        Chunk* empty = nullptr; // the one empty chunk kept
    };

    Chunk* mapChunk(std::size_t classIndex);
    void unmapChunk(Chunk* chunk);
    void unlink(Chunk* chunk);
    void linkFront(Chunk* chunk);
    void deallocateLocked(void* block);

    mutable std::mutex mutex_;
    SizeClass classes_[classCount];
    std::unordered_set<std::uintptr_t> chunkStarts_; // every mapped chunk
    std::size_t hugeChunkCount_ = 0;
};

} // namespace vn
