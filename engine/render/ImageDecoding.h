// Shared by the image decoders: the decoded result each one fills, the hardware facts that
// decide between keeping compressed data and decoding it in software, the size limits every
// header is checked against, and byte readers. Decoders are free functions that read from
// memory, log one line and answer false on bad input, and never touch OpenGL, so they run
// on the texture loader thread and in fuzzers alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/render/ImageFormats.h"
#include "engine/runtime/ByteBuffer.h"

namespace vn {

// Larger than any texture side the engine can upload; a header asking for more is hostile.
constexpr uint32_t maxImageSide = 16384; // pixels
// Decoded bytes of one image, all mipmap levels together; keeps a tiny hostile file from
// asking for gigabytes.
constexpr std::size_t maxImageBytes = std::size_t{256} << 20;

struct DecodedImage {
    struct Level {
        std::size_t offset = 0; // into pixels
        std::size_t length = 0;
    };

    ByteBuffer pixels;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::NONE;
    bool premultiplied = false;
    bool usesOwnPremultipliedFlag = true;
    Level levels[maxMipmapLevels];
    int levelCount = 0; // 0 for the formats that carry no mipmap levels
    // Set by the caller before decoding, may be null: asked with the size and the pixel
    // format the image decodes to before any pixel memory is allocated; false refuses it.
    const std::function<bool(int width, int height, PixelFormat format, int levels)>* sizeCheck = nullptr;
};

// What the graphics hardware can take as it is; all false until the GL facts are gathered.
struct DecoderSupport {
    bool npot = false;
    bool pvrtc = false;
    bool bgra8888 = false;
    bool s3tc = false;
    bool atitc = false;

    static DecoderSupport fromConfiguration();
};

// width x height x bitsPerPixel / 8 rounded up, or 0 when a side is 0 or above
// maxImageSide, or the bytes exceed maxImageBytes.
std::size_t checkedImageBytes(uint64_t width, uint64_t height, unsigned bitsPerPixel);
// The log line for a size checkedImageBytes refused.
void logRefusedImageSize(const char* format, uint64_t width, uint64_t height);
// Asks request's size check, when there is one, about a width x height image decoding to
// `format` in `levels` mipmap levels (0 for none; sides already within maxImageSide); false
// when it refuses (it logs why).
bool admitDecodedSize(const DecodedImage& request, uint32_t width, uint32_t height, PixelFormat format,
                      int levels = 0);

inline uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint16_t readBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t readLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t readBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint64_t readLE64(const uint8_t* p)
{
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

} // namespace vn
