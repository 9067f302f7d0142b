/*
 * Maps pixel formats to their OpenGL upload parameters and names, and converts pixels on the CPU.
 * The upload table and the conversion are independent: BGRA8888 and the compressed formats have
 * table entries but are neither source nor target of a conversion. convertPixels and
 * convertedFormat share one test of the format pair, so they agree on what is supported. A
 * conversion then takes each pixel through a common intermediate form, which lets one reader and
 * one writer cover the pairs. Nothing here keeps state between calls; the table is constant.
 */
#include "engine/render/PixelFormatInfo.h"

#include <cstring>

namespace vn {

namespace {

// Missing from older GL headers; the values are the extensions' own.
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

struct TableEntry {
    PixelFormat format;
    PixelFormatInfo info;
};

// The alpha column says whether the texture is treated as having alpha; the DXT formats
// are listed without, as the engine always has.
const TableEntry uploadTable[] = {
    {PixelFormat::BGRA8888, {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
    {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
    {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
    {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
    {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
    {PixelFormat::PVRTC2, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 2, true, false}},
    {PixelFormat::PVRTC2A, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 2, true, true}},
    {PixelFormat::PVRTC4, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 4, true, false}},
    {PixelFormat::PVRTC4A, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 4, true, true}},
    {PixelFormat::S3TC_DXT1, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 4, true, false}},
    {PixelFormat::S3TC_DXT3, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 8, true, false}},
    {PixelFormat::S3TC_DXT5, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 8, true, false}},
};

// One source pixel, spread out. grey is the source's own grey byte for I8 and AI88 and
// the weighted grey of the colour otherwise.
struct Texel {
    // Each value is 0 to 255, held unsigned so that the packing shifts in writeTexel work without
    // sign trouble.
    unsigned r, g, b, a, grey;
};

// Expects a source that converts has accepted, since the default branch takes whatever is left as
// AI88 and reads two bytes. Sources without alpha get 255, fully opaque. Pure red (255, 0, 0) gets
// grey (76245 + 500) / 1000 = 76.
Texel readTexel(const uint8_t* p, PixelFormat from)
{
    switch (from) {
    case PixelFormat::RGBA8888:
        return {p[0], p[1], p[2], p[3], greyOf(p[0], p[1], p[2])};
    case PixelFormat::RGB888:
        return {p[0], p[1], p[2], 255, greyOf(p[0], p[1], p[2])};
    case PixelFormat::I8:
        return {p[0], p[0], p[0], 255, p[0]};
    default:
        return {p[0], p[0], p[0], p[1], p[0]}; // AI88
    }
}

bool sourceHasAlpha(PixelFormat from)
{
    return from == PixelFormat::RGBA8888 || from == PixelFormat::AI88;
}

// Zero marks a format that cannot be a source; converts must rule it out before convertPixels
// divides by this value.
int sourceBytesPerPixel(PixelFormat from)
{
    switch (from) {
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::AI88:
        return 2;
    case PixelFormat::I8:
        return 1;
    default:
        return 0;
    }
}

// Must agree with the bytes writeTexel stores for each format, because convertPixels sizes the
// output and steps through it by this number.
int targetBytesPerPixel(PixelFormat to)
{
    switch (to) {
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::RGB565:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return 2;
    case PixelFormat::A8:
    case PixelFormat::I8:
        return 1;
    default:
        return 0;
    }
}

// The pairs the conversion handles; everything else keeps its pixels.
bool converts(PixelFormat from, PixelFormat to)
{
    // Equal formats count as no conversion, so the caller keeps its own bytes instead of getting a
    // copy.
    if (sourceBytesPerPixel(from) == 0 || targetBytesPerPixel(to) == 0 || from == to)
        return false;
    // Alpha only exists where the source has it.
    if (to == PixelFormat::A8)
        return sourceHasAlpha(from);
    return true;
}

// Copying the bytes puts no alignment demand on out, which is a plain byte pointer.
void store16(uint8_t* out, uint16_t value)
{
    std::memcpy(out, &value, sizeof value);
}

void writeTexel(uint8_t* out, PixelFormat to, const Texel& t, bool hasAlpha)
{
    switch (to) {
    case PixelFormat::RGBA8888:
        out[0] = static_cast<uint8_t>(t.r);
        out[1] = static_cast<uint8_t>(t.g);
        out[2] = static_cast<uint8_t>(t.b);
        out[3] = static_cast<uint8_t>(t.a);
        break;
    case PixelFormat::RGB888:
        out[0] = static_cast<uint8_t>(t.r);
        out[1] = static_cast<uint8_t>(t.g);
        out[2] = static_cast<uint8_t>(t.b);
        break;
    case PixelFormat::RGB565:
        // The low bits are dropped, not rounded: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 =
        // 0xFC00.
        store16(out, static_cast<uint16_t>(((t.r >> 3) << 11) | ((t.g >> 2) << 5) | (t.b >> 3)));
        break;
    case PixelFormat::A8:
        out[0] = static_cast<uint8_t>(t.a);
        break;
    case PixelFormat::I8:
        out[0] = static_cast<uint8_t>(t.grey);
        break;
    case PixelFormat::AI88:
        out[0] = static_cast<uint8_t>(t.grey);
        out[1] = static_cast<uint8_t>(t.a);
        break;
    case PixelFormat::RGBA4444:
        // The top four bits of each channel become one hex digit: 0x12, 0x34, 0x56, 0x78 pack to
        // 0x1357.
        store16(out, static_cast<uint16_t>(((t.r >> 4) << 12) | ((t.g >> 4) << 8) | ((t.b >> 4) << 4) |
                                           (t.a >> 4)));
        break;
    case PixelFormat::RGB5A1:
        // One bit of alpha remains, with the cut at half: 127 becomes 0 and 128 becomes 1.
        store16(out, static_cast<uint16_t>(((t.r >> 3) << 11) | ((t.g >> 3) << 6) | ((t.b >> 3) << 1) |
                                           (hasAlpha ? (t.a >> 7) : 1u)));
        break;
    default:
        break;
    }
}

} // namespace

// The pointer leads into the constant table, so it stays valid while the program runs and must not
// be freed.
const PixelFormatInfo* pixelFormatInfoFor(PixelFormat format)
{
    for (const TableEntry& entry : uploadTable)
        if (entry.format == format)
            return &entry.info;
    return nullptr;
}

const char* pixelFormatName(PixelFormat format)
{
    switch (format) {
    case PixelFormat::AUTO:
        return "AUTO";
    case PixelFormat::BGRA8888:
        return "BGRA8888";
    case PixelFormat::RGBA8888:
        return "RGBA8888";
    case PixelFormat::RGB888:
        return "RGB888";
    case PixelFormat::RGB565:
        return "RGB565";
    case PixelFormat::A8:
        return "A8";
    case PixelFormat::I8:
        return "I8";
    case PixelFormat::AI88:
        return "AI88";
    case PixelFormat::RGBA4444:
        return "RGBA4444";
    case PixelFormat::RGB5A1:
        return "RGB5A1";
    case PixelFormat::PVRTC4:
        return "PVRTC4";
    case PixelFormat::PVRTC4A:
        return "PVRTC4A";
    case PixelFormat::PVRTC2:
        return "PVRTC2";
    case PixelFormat::PVRTC2A:
        return "PVRTC2A";
    case PixelFormat::S3TC_DXT1:
        return "S3TC_DXT1";
    case PixelFormat::S3TC_DXT3:
        return "S3TC_DXT3";
    case PixelFormat::S3TC_DXT5:
        return "S3TC_DXT5";
    case PixelFormat::ATC_RGB:
        return "ATC_RGB";
    case PixelFormat::ATC_EXPLICIT_ALPHA:
        return "ATC_EXPLICIT_ALPHA";
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return "ATC_INTERPOLATED_ALPHA";
    case PixelFormat::NONE:
        return "NONE";
    }
    // Reached by a value outside the named cases, such as an integer cast to PixelFormat.
    return "unknown";
}

PixelFormat convertedFormat(PixelFormat from, PixelFormat to)
{
    return converts(from, to) ? to : from;
}

// The data must not point into out, which is cleared and may be reallocated before the first pixel
// is read. Input shorter than one pixel still answers `to` with an empty out, so the returned
// format, not emptiness, tells whether a conversion took place.
PixelFormat convertPixels(const uint8_t* data, std::size_t length, PixelFormat from, PixelFormat to,
                          std::vector<uint8_t>& out)
{
    // Clearing comes before the checks so that a refused call leaves no earlier result behind.
    out.clear();
    if (!data || !converts(from, to))
        return from;
    const auto inBytes = static_cast<std::size_t>(sourceBytesPerPixel(from));
    const auto outBytes = static_cast<std::size_t>(targetBytesPerPixel(to));
    // A trailing partial pixel is ignored: 10 bytes of RGB888 are 3 pixels, which fill 6 bytes as
    // RGB565.
    const std::size_t pixels = length / inBytes;
    const bool hasAlpha = sourceHasAlpha(from);
    out.resize(pixels * outBytes);
    const uint8_t* in = data;
    uint8_t* dst = out.data();
    for (std::size_t i = 0; i < pixels; ++i, in += inBytes, dst += outBytes)
        writeTexel(dst, to, readTexel(in, from), hasAlpha);
    return to;
}

} // namespace vn
