// vn::TextureMemoryLimit: how large one texture may be, as a plain value. Each side at most
// the OpenGL maximum texture size, and width x height x bytes per pixel of the format it is
// uploaded in at most the byte cap "vn.texture.max_bytes" of the configuration store
// (256 MiB unless set). current() reads both on the main thread; a copy may be used on any
// thread, so the texture loader checks images with it before it decodes them.
//
//     const TextureMemoryLimit limit = TextureMemoryLimit::current();
//     image->setSizeCheck([limit](int w, int h, PixelFormat f, int) {
//         return limit.admits(w, h, limit.uploadFormat(f, PixelFormat::AUTO), "TextureCache", "big.png");
//     });
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/ImageFormats.h"

namespace vn {

class Variant;

class TextureMemoryLimit {
public:
    static constexpr const char* maxBytesKey = "vn.texture.max_bytes";
    static constexpr uint64_t defaultMaxBytes = uint64_t{256} << 20;

    // From the configuration (maximum texture size, "vn.texture.max_bytes") and the
    // textures' default pixel format. Main thread.
    static TextureMemoryLimit current();
    // The byte cap a configuration value stands for: a number of at least 1 (an integer,
    // real or numeric string), the default for no value. Anything else is invalid and gives
    // the default; valid, when given, says which it was.
    static uint64_t maxBytesFrom(const Variant& value, bool* valid = nullptr);

    // A maxSide of 0 or less means not known yet (no context): sides are then not checked.
    TextureMemoryLimit(int maxSide, uint64_t maxBytes, PixelFormat defaultFormat);

    int maxSide() const { return maxSide_; }
    uint64_t maxBytes() const { return maxBytes_; }
    // The format pixels in imageFormat are uploaded in when `requested` is asked for (AUTO
    // and NONE: the default format): compressed ones as they are, others as converted.
    PixelFormat uploadFormat(PixelFormat imageFormat, PixelFormat requested) const;
    // True when a wide x high texture in uploadFormat fits, with all of its `levels` mipmap
    // levels (each half the last, down to 1 x 1) when there are two or more; otherwise one log
    // line that starts with `who` and names `what`, and false.
    bool admits(int wide, int high, PixelFormat uploadFormat, const char* who, const std::string& what,
                int levels = 1) const;

private:
    int maxSide_;
    uint64_t maxBytes_;
    PixelFormat defaultFormat_;
};

} // namespace vn
