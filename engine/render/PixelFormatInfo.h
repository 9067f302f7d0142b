// The pixel formats that can become a texture, with the OpenGL formats they are uploaded
// in, and the CPU conversion of decoded pixels into another of them. A format without an
// entry (AUTO, NONE, the ATC formats) cannot be uploaded. Plain functions on plain data;
// any thread (nothing here calls OpenGL).
//
//     std::vector<uint8_t> converted;
//     PixelFormat out = convertPixels(pixels, length, PixelFormat::RGBA8888, PixelFormat::RGB565, converted);
//     // out == RGB565 and converted holds 2 bytes a pixel; unchanged formats leave it empty
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/ImageFormats.h"

namespace vn {

struct PixelFormatInfo {
    GLenum internalFormat;
    GLenum format; // 0 for compressed formats
    GLenum type;   // 0 for compressed formats
    int bitsPerPixel;
    bool compressed;
    bool alpha;
};

// The table entry of the format, or null when it cannot be uploaded.
const PixelFormatInfo* pixelFormatInfoFor(PixelFormat format);

// The pixel format's name for descriptions and log lines ("RGBA8888", "AUTO", "unknown").
const char* pixelFormatName(PixelFormat format);

// Converts pixelCount pixels (the byte count of data divided by the source's bytes per
// pixel) from `from` into `to`. Sources: RGBA8888, RGB888, I8, AI88; targets per source:
//   RGBA8888 -> RGB888 RGB565 A8 I8 AI88 RGBA4444 RGB5A1
//   RGB888   -> RGBA8888 RGB565 I8 AI88 RGBA4444 RGB5A1
//   I8       -> RGBA8888 RGB888 RGB565 AI88 RGBA4444 RGB5A1
//   AI88     -> RGBA8888 RGB888 RGB565 A8 I8 RGBA4444 RGB5A1
// Answers the format of the result. Any other pair (AUTO and NONE targets included) answers
// `from` and leaves `out` empty: the caller keeps using the source bytes. 16-bit results are
// in host byte order, as the packed GL types expect.
PixelFormat convertPixels(const uint8_t* data, std::size_t length, PixelFormat from, PixelFormat to,
                          std::vector<uint8_t>& out);
// The format convertPixels answers for the pair, without converting anything.
PixelFormat convertedFormat(PixelFormat from, PixelFormat to);

// Grey of a colour: (299 r + 587 g + 114 b + 500) / 1000, in integers.
constexpr uint8_t greyOf(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

} // namespace vn
