#include "engine/runtime/SlabAllocator.h"

#include "engine/runtime/LargeBlocks.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

// Linux 6.1 and later; the C library's headers may not name it yet.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace vn {

// The chunk's first granule; blocks follow it.
struct SlabAllocator::Chunk {
    Chunk* prev = nullptr; // in its class's list of chunks with a free block
    Chunk* next = nullptr;
    void* freeList = nullptr; // blocks given back, each holding the next one's address
    char* bump = nullptr;     // the first block never handed out
    std::size_t live = 0;
    std::size_t classIndex = 0;
    std::size_t blockBytes = 0;
    bool listed = false;
    bool huge = false;

    char* end() { return reinterpret_cast<char*>(this) + chunkBytes; }
    bool full() { return freeList == nullptr && bump + blockBytes > end(); }
};

namespace {

static_assert(SlabAllocator::chunkBytes == hugePageBytes, "a chunk is one huge page");

std::size_t classOf(std::size_t size)
{
    return (size + SlabAllocator::granule - 1) / SlabAllocator::granule - 1;
}

// Where the chunk that would hold the block starts.
std::uintptr_t chunkStart(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block) & ~(SlabAllocator::chunkBytes - 1);
}

} // namespace

SlabAllocator::~SlabAllocator()
{
    while (!chunkStarts_.empty())
        unmapChunk(reinterpret_cast<Chunk*>(*chunkStarts_.begin()));
}

SlabAllocator& SlabAllocator::nodes()
{
    static SlabAllocator* const allocator = new SlabAllocator;
    return *allocator;
}

std::size_t SlabAllocator::chunkCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return chunkStarts_.size();
}

std::size_t SlabAllocator::hugeChunkCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hugeChunkCount_;
}

void* SlabAllocator::allocate(std::size_t size)
{
    if (!serves(size))
        return nullptr;
    const std::size_t index = classOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    SizeClass& sizeClass = classes_[index];
    Chunk* chunk = sizeClass.available;
    if (chunk == nullptr) {
        chunk = mapChunk(index);
        if (chunk == nullptr)
            return nullptr;
    }
    void* block;
    if (chunk->freeList) {
        block = chunk->freeList;
        std::memcpy(&chunk->freeList, block, sizeof(void*));
    } else {
        block = chunk->bump;
        chunk->bump += chunk->blockBytes;
    }
    ++chunk->live;
    if (sizeClass.empty == chunk)
        sizeClass.empty = nullptr; // the kept empty chunk is in use again
    if (chunk->full())
        unlink(chunk);
    return block;
}

void SlabAllocator::deallocate(void* block)
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    deallocateLocked(block);
}

bool SlabAllocator::owns(const void* block) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return chunkStarts_.count(chunkStart(block)) != 0;
}

bool SlabAllocator::deallocateIfOwned(void* block)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (block == nullptr || chunkStarts_.count(chunkStart(block)) == 0)
        return false;
    deallocateLocked(block);
    return true;
}

void SlabAllocator::deallocateLocked(void* block)
{
    Chunk* chunk = reinterpret_cast<Chunk*>(chunkStart(block));
    std::memcpy(block, &chunk->freeList, sizeof(void*));
    chunk->freeList = block;
    if (!chunk->listed)
        linkFront(chunk);
    if (--chunk->live == 0) {
        SizeClass& sizeClass = classes_[chunk->classIndex];
        if (sizeClass.empty)
            unmapChunk(chunk);
        else
            sizeClass.empty = chunk;
    }
}

SlabAllocator::Chunk* SlabAllocator::mapChunk(std::size_t classIndex)
{
    void* mapped = mapHugePageAligned(chunkBytes);
    if (mapped == nullptr)
        return nullptr;
    const std::uintptr_t aligned = reinterpret_cast<std::uintptr_t>(mapped);
    try {
        chunkStarts_.insert(aligned);
    } catch (const std::bad_alloc&) {
        munmap(reinterpret_cast<void*>(aligned), chunkBytes);
        return nullptr;
    }

    // Huge pages only once a class outgrows its first chunk (each is 2 MiB resident), asked
    // for before the first write: a small page in the range would keep it small. The first
    // chunk refuses them, for systems that back every aligned 2 MiB range with one.
    SizeClass& sizeClass = classes_[classIndex];
    bool huge = false;
    if (sizeClass.chunks == 0)
        madvise(reinterpret_cast<void*>(aligned), chunkBytes, MADV_NOHUGEPAGE);
    else
        huge = madvise(reinterpret_cast<void*>(aligned), chunkBytes, MADV_HUGEPAGE) == 0;
    Chunk* chunk = new (reinterpret_cast<void*>(aligned)) Chunk;
    chunk->classIndex = classIndex;
    chunk->blockBytes = (classIndex + 1) * granule;
    chunk->bump = reinterpret_cast<char*>(chunk) + granule;
    chunk->huge = huge;
    if (huge) {
        ++hugeChunkCount_;
        // The class's first chunk, full by now, goes over to huge pages as well (the advice
        // replaces its refusal), collapsed at once where the kernel can (a copy of 2 MiB, once
        // per class), otherwise in the background.
        for (std::uintptr_t start : chunkStarts_) {
            Chunk* first = reinterpret_cast<Chunk*>(start);
            if (first != chunk && first->classIndex == classIndex && !first->huge &&
                madvise(first, chunkBytes, MADV_HUGEPAGE) == 0) {
                madvise(first, chunkBytes, MADV_COLLAPSE); // refused by older kernels: no matter
                first->huge = true;
                ++hugeChunkCount_;
            }
        }
    }
    ++sizeClass.chunks;
    linkFront(chunk);
    return chunk;
}

void SlabAllocator::unmapChunk(Chunk* chunk)
{
    if (chunk->listed)
        unlink(chunk);
    SizeClass& sizeClass = classes_[chunk->classIndex];
    if (sizeClass.empty == chunk)
        sizeClass.empty = nullptr;
    --sizeClass.chunks;
    if (chunk->huge)
        --hugeChunkCount_;
    chunkStarts_.erase(reinterpret_cast<std::uintptr_t>(chunk));
    munmap(chunk, chunkBytes);
}

void SlabAllocator::linkFront(Chunk* chunk)
{
    SizeClass& sizeClass = classes_[chunk->classIndex];
    chunk->prev = nullptr;
    chunk->next = sizeClass.available;
    if (sizeClass.available)
        sizeClass.available->prev = chunk;
    sizeClass.available = chunk;
    chunk->listed = true;
}

void SlabAllocator::unlink(Chunk* chunk)
{
    SizeClass& sizeClass = classes_[chunk->classIndex];
    if (chunk->prev)
        chunk->prev->next = chunk->next;
    else
        sizeClass.available = chunk->next;
    if (chunk->next)
        chunk->next->prev = chunk->prev;
    chunk->prev = chunk->next = nullptr;
    chunk->listed = false;
}

} // namespace vn
