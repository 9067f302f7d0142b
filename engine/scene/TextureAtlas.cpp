/*
 * Manages a block of quads and two counts, keeping 0 <= totalQuads_ <= capacity_. Inserting,
 * removing and updating work inside the existing block and refuse an index out of range; they do
 * not grow it, so callers make room with resizeCapacity() first. Changing the capacity or
 * initializing again replaces the block, after which pointers from quads() and quadInUse() must be
 * fetched anew.
 */
#include "engine/scene/TextureAtlas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/LargeBlocks.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// A negative count would turn into a huge size, so callers clamp or test theirs first.
std::size_t bytesOf(int32_t quads)
{
    return sizeof(TexturedQuad) * static_cast<std::size_t>(quads);
}

} // namespace

TextureAtlas* TextureAtlas::create(Texture2D* texture, int32_t capacity)
{
    return createAutoreleased<TextureAtlas>(
        [&](TextureAtlas* a) { return a->initFromTexture(texture, capacity); });
}

TextureAtlas* TextureAtlas::create(const std::string& file, int32_t capacity)
{
    return createAutoreleased<TextureAtlas>([&](TextureAtlas* a) { return a->initFromFile(file, capacity); });
}

TextureAtlas::~TextureAtlas()
{
    freeQuads();
}

// The block is freed with the size it was allocated with, so capacity_ may change only together
// with quads_. totalQuads_ is left to the caller.
void TextureAtlas::freeQuads()
{
    freeLargeBlock(quads_, bytesOf(capacity_));
    quads_ = nullptr;
    capacity_ = 0;
}

bool TextureAtlas::initFromFile(const std::string& file, int32_t capacity)
{
    TextureCache* cache = Director::instance()->textureCache();
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    if (!texture) {
        engineLog("TextureAtlas: no texture from \"%s\"", file.c_str());
        return false;
    }
    return initFromTexture(texture, capacity);
}

bool TextureAtlas::initFromTexture(Texture2D* texture, int32_t capacity)
{
    if (capacity < 0)
        capacity = 0;
    setTexture(texture);
    TexturedQuad* quads = nullptr;
    if (capacity > 0) {
        quads = static_cast<TexturedQuad*>(allocateLargeBlock(bytesOf(capacity)));
        if (!quads) {
            engineLog("TextureAtlas: no memory for %d quads", capacity);
            setTexture(nullptr);
            return false;
        }
        // Each slot gets a value up front, because updateQuad() can bring slots into use that were
        // never written.
        std::fill_n(quads, capacity, TexturedQuad{});
    }
    // The new block waits in a local until here, because freeQuads() resets both quads_ and
    // capacity_.
    freeQuads();
    quads_ = quads;
    capacity_ = capacity;
    totalQuads_ = 0;
    return true;
}

std::string TextureAtlas::describe() const
{
    return formatString("<TextureAtlas | totalQuads = %d>", totalQuads_);
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    texture_ = texture;
}

void TextureAtlas::insertQuad(const TexturedQuad& quad, int32_t index)
{
    // An index equal to totalQuads_ appends. A full atlas refuses every insertion.
    if (index < 0 || index > totalQuads_ || totalQuads_ >= capacity_) {
        engineLog("TextureAtlas: insertQuad at %d refused (%d of %d quads in use)", index, totalQuads_,
                  capacity_);
        return;
    }
    // With 5 quads in use and index 2, the 3 quads at 2 to 4 move to 3 to 5. The ranges overlap,
    // hence memmove, which needs TexturedQuad to stay trivially copyable.
    const int32_t moving = totalQuads_ - index;
    if (moving > 0)
        std::memmove(&quads_[index + 1], &quads_[index], bytesOf(moving));
    quads_[index] = quad;
    ++totalQuads_;
}

void TextureAtlas::removeQuadAtIndex(int32_t index)
{
    if (index < 0 || index >= totalQuads_) {
        engineLog("TextureAtlas: removeQuadAtIndex %d refused (%d quads in use)", index, totalQuads_);
        return;
    }
    // With 5 quads in use and index 1, the 3 quads at 2 to 4 move to 1 to 3. Removing the last one
    // moves nothing.
    const int32_t moving = totalQuads_ - index - 1;
    if (moving > 0)
        std::memmove(&quads_[index], &quads_[index + 1], bytesOf(moving));
    --totalQuads_;
}

void TextureAtlas::updateQuad(const TexturedQuad& quad, int32_t index)
{
    if (index < 0 || index >= capacity_) {
        engineLog("TextureAtlas: updateQuad at %d refused (capacity %d)", index, capacity_);
        return;
    }
    quads_[index] = quad;
    // Writing at 6 with 4 in use makes the count 7, so slots 4 and 5 come into use with whatever
    // they held: zeros or quads removed earlier.
    if (totalQuads_ < index + 1)
        totalQuads_ = index + 1;
}

void TextureAtlas::swapQuads(int32_t first, int32_t second)
{
    if (first < 0 || second < 0 || first >= totalQuads_ || second >= totalQuads_) {
        engineLog("TextureAtlas: swapQuads %d and %d refused (%d quads in use)", first, second, totalQuads_);
        return;
    }
    std::swap(quads_[first], quads_[second]);
}

bool TextureAtlas::resizeCapacity(int32_t n)
{
    if (n < 0)
        n = 0;
    if (n == capacity_)
        return true;
    // Cut before any block is replaced, so the count fits the new capacity on each path below.
    if (totalQuads_ > n)
        totalQuads_ = n;
    if (n == 0) {
        freeQuads();
        return true;
    }
    // Shrinking takes a new block as well, and the old one stays until the copy is done, so both
    // exist for a moment.
    auto* grown = static_cast<TexturedQuad*>(allocateLargeBlock(bytesOf(n)));
    if (!grown) {
        // The old block is dropped too, so that the counts stay truthful.
        engineLog("TextureAtlas: no memory to resize from %d to %d quads; the atlas is emptied", capacity_,
                  n);
        freeQuads();
        totalQuads_ = 0;
        return false;
    }
    // Based on the old capacity, not the quads in use, so slots beyond totalQuads_ are carried
    // over too. From 8 to 12, 8 are copied and 4 zeroed; from 12 to 8, 8 are copied.
    const int32_t kept = std::min(n, capacity_);
    if (kept > 0)
        std::memcpy(grown, quads_, bytesOf(kept));
    if (n > kept)
        std::fill_n(&grown[kept], n - kept, TexturedQuad{});
    // Must precede the assignments: it needs the old capacity_ and clears both members.
    freeQuads();
    quads_ = grown;
    capacity_ = n;
    return true;
}

} // namespace vn
