// vn::TextureAtlas: a block of `capacity` textured quads of one texture, the first
// totalQuads() of them in use, kept for nodes that draw many quads with one command
// (sprite batch nodes, atlas nodes). Holds one reference to its texture; owns its quads.
// Made by create() (autoreleased). Main thread only.
//
//     TextureAtlas* atlas = TextureAtlas::create(texture, 29);
//     atlas->insertQuad(quad, 0);          // later quads move up by one
//     atlas->updateQuad(quad, 3);          // totalQuads() becomes at least 4
//     command.init(0, 0, name, program, blend, atlas->quads(), atlas->totalQuads(), mv);
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

class TextureAtlas : public Object {
public:
    // Null (with a log line) when the quads cannot be allocated.
    static TextureAtlas* create(Texture2D* texture, int32_t capacity);
    // The texture from the texture cache; null when it cannot be loaded.
    static TextureAtlas* create(const std::string& file, int32_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    // Retains the texture and allocates capacity zeroed quads (a negative capacity counts as
    // 0). False, with the texture released again, when the allocation fails.
    [[nodiscard]] bool initFromTexture(Texture2D* texture, int32_t capacity);
    [[nodiscard]] bool initFromFile(const std::string& file, int32_t capacity);

    // "<TextureAtlas | totalQuads = %d>"
    std::string describe() const;

    // Index in [0, totalQuads] with room left; quads from index on move up by one.
    // Anything else is refused with a log line.
    void insertQuad(const TexturedQuad& quad, int32_t index);
    // Index in [0, totalQuads); the following quads move down by one.
    void removeQuadAtIndex(int32_t index);
    // Index in [0, capacity); totalQuads becomes at least index + 1.
    void updateQuad(const TexturedQuad& quad, int32_t index);
    // Exchanges two quads in use; out-of-range indices are refused.
    void swapQuads(int32_t first, int32_t second);
    // Grows or shrinks to n quads (new ones zeroed); totalQuads becomes min(totalQuads, n).
    // On allocation failure both counts become 0 and the answer is false.
    bool resizeCapacity(int32_t n);
    void removeAllQuads() { totalQuads_ = 0; }

    // The quad at index when 0 <= index < totalQuads(), else null.
    TexturedQuad* quadInUse(int32_t index)
    {
        return index >= 0 && index < totalQuads_ ? &quads_[index] : nullptr;
    }
    TexturedQuad* quads() { return quads_; }
    const TexturedQuad* quads() const { return quads_; }
    int32_t totalQuads() const { return totalQuads_; }
    int32_t capacity() const { return capacity_; }
    Texture2D* texture() const { return texture_.get(); }
    void setTexture(Texture2D* texture);

private:
    void freeQuads(); // and the capacity with them

    // From allocateLargeBlock (a frame reads them all), so that growing can fail without throwing.
    TexturedQuad* quads_ = nullptr;
    int32_t totalQuads_ = 0;
    int32_t capacity_ = 0;
    RefPtr<Texture2D> texture_;
};

} // namespace vn
