/*
 * Turns a PVR container held in memory into a DecodedImage without converting a pixel. Both header
 * versions first fill the same set of locals (size, format, data range, level limit, images per
 * level), so one run of checks and one walk over the levels serves both. The walk notes where each
 * level's first image lies; then one buffer takes everything from the first level to the end of
 * the last. A refusal answers false, and the new image is built apart and moved into the result as
 * the last step.
 */
#include "engine/render/PvrDecoder.h"

#include <cstring>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t pvrHeaderSize = 52;    // bytes, both versions
constexpr uint32_t pvr3Version = 0x03525650; // "PVR" 0x03 read little-endian
constexpr uint32_t pvr2FlagAlpha = 0x8000;
constexpr uint32_t pvr3FlagPremultiplied = 0x02;

// The size test has to come first: the tag occupies bytes 44 to 47, so a shorter buffer would be
// read past its end.
bool isPvr2(const uint8_t* data, std::size_t size)
{
    return size >= pvrHeaderSize && std::memcmp(data + 44, "PVR!", 4) == 0;
}

bool isPvr3(const uint8_t* data, std::size_t size)
{
    return size >= pvrHeaderSize && readLE32(data) == pvr3Version;
}

bool isPowerOfTwo(uint32_t v)
{
    // Clearing the lowest set bit leaves 0 only when a single bit was set: 64 & 63 is 0, 96 & 95
    // is 64. Zero would pass that test too and is excluded by itself.
    return v != 0 && (v & (v - 1)) == 0;
}

bool isPvrtc(PixelFormat format)
{
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

// Bytes of one level; PVRTC works on 4x4 (4 bpp) or 8x4 (2 bpp) blocks of 8 bytes and
// stores at least 2 x 2 blocks.
uint64_t levelBytes(PixelFormat format, uint64_t width, uint64_t height)
{
    if (isPvrtc(format)) {
        const bool twoBits = format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
        const uint64_t blockWidth = twoBits ? 8 : 4;
        // Rounds up to whole blocks: at 2 bpp a width of 20 takes (20 + 7) / 8 = 3 blocks.
        uint64_t blocksWide = (width + blockWidth - 1) / blockWidth;
        uint64_t blocksHigh = (height + 3) / 4;
        // The minimum matters for the small end of a mipmap chain: a 1 x 1 level rounds up to one
        // block but occupies 2 x 2 of them, 32 bytes.
        if (blocksWide < 2)
            blocksWide = 2;
        if (blocksHigh < 2)
            blocksHigh = 2;
        return blocksWide * blocksHigh * 8;
    }
    // Rows are packed without padding: 100 x 50 pixels of 16 bits take 10000 bytes.
    return width * height * static_cast<uint64_t>(bitsPerPixelOf(format)) / 8;
}

// The low byte of the flags selects the format. The alpha bit is consulted only for the two PVRTC
// types; the other types settle their alpha by themselves. NONE tells decodePvr to refuse the
// data.
PixelFormat pvr2Format(uint32_t flags)
{
    const bool alpha = (flags & pvr2FlagAlpha) != 0;
    switch (flags & 0xFF) {
    case 0x10:
        return PixelFormat::RGBA4444;
    case 0x11:
        return PixelFormat::RGB5A1;
    case 0x12:
        return PixelFormat::RGBA8888;
    case 0x13:
        return PixelFormat::RGB565;
    case 0x15:
        return PixelFormat::RGB888;
    case 0x16:
        return PixelFormat::I8;
    case 0x17:
        return PixelFormat::AI88;
    case 0x18:
        return alpha ? PixelFormat::PVRTC2A : PixelFormat::PVRTC2;
    case 0x19:
        return alpha ? PixelFormat::PVRTC4A : PixelFormat::PVRTC4;
    case 0x1A:
        return PixelFormat::BGRA8888;
    case 0x1B:
        return PixelFormat::A8;
    default:
        return PixelFormat::NONE;
    }
}

// Version 3 names uncompressed layouts by channel letters (low four bytes) and bit counts
// (high four bytes); compressed ones by a small number with zero high bytes.
constexpr uint64_t pvr3Layout(const char (&channels)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    // The casts to uint8_t keep a signed char from spreading its sign over the higher bytes, and
    // the widening must precede the shifts, which go beyond 32 bits. "rgb\0" with 5, 6, 5, 0 gives
    // 0x0005060500626772.
    return static_cast<uint64_t>(static_cast<uint8_t>(channels[0])) |
           (static_cast<uint64_t>(static_cast<uint8_t>(channels[1])) << 8) |
           (static_cast<uint64_t>(static_cast<uint8_t>(channels[2])) << 16) |
           (static_cast<uint64_t>(static_cast<uint8_t>(channels[3])) << 24) |
           (static_cast<uint64_t>(b0) << 32) | (static_cast<uint64_t>(b1) << 40) |
           (static_cast<uint64_t>(b2) << 48) | (static_cast<uint64_t>(b3) << 56);
}

// The layouts can be case labels because pvr3Layout is constexpr. Channel order and bit counts
// must both match exactly; anything else is NONE.
PixelFormat pvr3Format(uint64_t code)
{
    switch (code) {
    case 0:
        return PixelFormat::PVRTC2;
    case 1:
        return PixelFormat::PVRTC2A;
    case 2:
        return PixelFormat::PVRTC4;
    case 3:
        return PixelFormat::PVRTC4A;
    case pvr3Layout("rgba", 8, 8, 8, 8):
        return PixelFormat::RGBA8888;
    case pvr3Layout("bgra", 8, 8, 8, 8):
        return PixelFormat::BGRA8888;
    case pvr3Layout("rgba", 4, 4, 4, 4):
        return PixelFormat::RGBA4444;
    case pvr3Layout("rgba", 5, 5, 5, 1):
        return PixelFormat::RGB5A1;
    case pvr3Layout("rgb\0", 5, 6, 5, 0):
        return PixelFormat::RGB565;
    case pvr3Layout("rgb\0", 8, 8, 8, 0):
        return PixelFormat::RGB888;
    case pvr3Layout("a\0\0\0", 8, 0, 0, 0):
        return PixelFormat::A8;
    case pvr3Layout("l\0\0\0", 8, 0, 0, 0):
        return PixelFormat::I8;
    case pvr3Layout("la\0\0", 8, 8, 0, 0):
        return PixelFormat::AI88;
    default:
        return PixelFormat::NONE;
    }
}

// Where each level starts (relative to the pixel data) and how long its first image is.
struct LevelPlan {
    // Both arrays start uninitialised: only entries below count may be read.
    std::size_t offsets[maxMipmapLevels];
    std::size_t lengths[maxMipmapLevels];
    int count = 0;
    std::size_t end = 0; // offset just past the last level used
};

} // namespace

// Looks at the header tag alone, so decodePvr can still refuse data that passes here.
bool isPvrData(const uint8_t* data, std::size_t size)
{
    return isPvr2(data, size) || isPvr3(data, size);
}

bool decodePvr(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out)
{
    // Version 2 is tested first, so data that matched both tags would be read as version 2.
    const bool version2 = isPvr2(data, size);
    if (!version2 && !isPvr3(data, size)) {
        engineLog("Image: PVR data has no valid header");
        return false;
    }

    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::NONE;
    std::size_t dataStart = pvrHeaderSize;
    uint64_t dataEnd = 0;
    // One more than the arrays hold, so that surplus levels enter the loop once more and are
    // refused there instead of being dropped silently.
    uint32_t levelLimit = maxMipmapLevels + 1; // version 2: levels run until the data ends
    uint64_t copies = 1;
    bool premultiplied = false;
    if (version2) {
        height = readLE32(data + 4);
        width = readLE32(data + 8);
        const uint32_t flags = readLE32(data + 16);
        const uint32_t dataLength = readLE32(data + 20);
        format = pvr2Format(flags);
        if (format == PixelFormat::NONE) {
            engineLog("Image: PVR pixel type 0x%02x is not supported", flags & 0xFF);
            return false;
        }
        if (!support.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
            engineLog("Image: PVR size %u x %u is not a power of two and non-power-of-two textures are not "
                      "supported",
                      width, height);
            return false;
        }
        if (isPvrtc(format) && !support.pvrtc) {
            engineLog("Image: PVR data is PVRTC compressed and PVRTC textures are not supported");
            return false;
        }
        if (format == PixelFormat::BGRA8888 && !support.bgra8888) {
            engineLog("Image: PVR data is BGRA8888 and BGRA textures are not supported");
            return false;
        }
        // Added in 64 bits, so a huge stated length cannot wrap round and slip past the comparison
        // with size below.
        dataEnd = static_cast<uint64_t>(dataStart) + dataLength;
    } else {
        const uint32_t flags = readLE32(data + 4);
        const uint64_t code = readLE64(data + 8);
        height = readLE32(data + 24);
        width = readLE32(data + 28);
        const uint32_t depth = readLE32(data + 32);
        const uint32_t surfaces = readLE32(data + 36);
        const uint32_t faces = readLE32(data + 40);
        const uint32_t levels = readLE32(data + 44);
        const uint32_t metadataLength = readLE32(data + 48);
        format = pvr3Format(code);
        if (format == PixelFormat::NONE) {
            engineLog("Image: PVR pixel format 0x%016llx is not supported",
                      static_cast<unsigned long long>(code));
            return false;
        }
        // The subtraction cannot go below zero, since isPvr3 has already required a full header;
        // adding the two lengths instead could overflow.
        if (metadataLength > size - pvrHeaderSize) {
            engineLog("Image: PVR data is truncated (metadata of %u bytes)", metadataLength);
            return false;
        }
        dataStart = pvrHeaderSize + metadataLength;
        dataEnd = size;
        levelLimit = levels == 0 ? 1 : levels;
        // Each level holds depth x surfaces x faces images; only the first is used.
        copies = static_cast<uint64_t>(depth ? depth : 1) * (surfaces ? surfaces : 1);
        // Both factors are below 2^32, so their product fits 64 bits. Holding it to 32 bits here
        // leaves room for the multiplication by faces.
        if (copies > UINT32_MAX) {
            engineLog("Image: PVR data states %u slices of %u surfaces", depth, surfaces);
            return false;
        }
        copies *= faces ? faces : 1;
        premultiplied = (flags & pvr3FlagPremultiplied) != 0;
        if (levelLimit > maxMipmapLevels) {
            engineLog("Image: PVR data has %u mipmap levels, more than %d", levels, maxMipmapLevels);
            return false;
        }
    }
    // Must precede the walk, which divides by a level's length: a zero width or height would make
    // that length 0.
    if (checkedImageBytes(width, height, static_cast<unsigned>(bitsPerPixelOf(format))) == 0) {
        logRefusedImageSize("PVR", width, height);
        return false;
    }
    if (dataEnd > size) {
        engineLog("Image: PVR data is truncated (%llu bytes stated, %zu present)",
                  static_cast<unsigned long long>(dataEnd - dataStart), size - dataStart);
        return false;
    }

    LevelPlan plan;
    uint64_t offset = dataStart;
    uint64_t levelWidth = width, levelHeight = height;
    // A version 2 file of 8 x 8 RGBA8888 with 340 data bytes yields lengths 256, 64, 16 and 4 at
    // offsets 0, 256, 320 and 336, and stops because the data is used up.
    while (offset < dataEnd && static_cast<uint32_t>(plan.count) < levelLimit) {
        if (plan.count == maxMipmapLevels) {
            engineLog("Image: PVR data holds more than %d mipmap levels", maxMipmapLevels);
            return false;
        }
        const uint64_t length = levelBytes(format, levelWidth, levelHeight);
        // Dividing avoids the overflow that length * copies could have. Once this passes, the
        // product fits the remaining bytes, so offset never goes beyond dataEnd.
        if (copies > (dataEnd - offset) / length) { // length > 0: both sides are at least 1
            engineLog("Image: PVR data is truncated (level %d of %llu x %llu pixels)", plan.count,
                      static_cast<unsigned long long>(levelWidth),
                      static_cast<unsigned long long>(levelHeight));
            return false;
        }
        plan.offsets[plan.count] = static_cast<std::size_t>(offset - dataStart);
        plan.lengths[plan.count] = static_cast<std::size_t>(length);
        ++plan.count;
        // Steps over the level's other images as well: with 6 faces of 64 bytes the next level
        // starts 384 bytes on.
        offset += length * copies;
        levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    }
    // Data that ends exactly between two levels leaves the loop without an error. Version 2
    // accepts the levels found so far; version 3 stated a number and must have them all.
    if (plan.count == 0 || (!version2 && static_cast<uint32_t>(plan.count) < levelLimit)) {
        engineLog("Image: PVR data is truncated (no pixel data for %s)",
                  plan.count == 0 ? "any level" : "every level");
        return false;
    }
    plan.end = static_cast<std::size_t>(offset - dataStart);
    // Checked apart from the base size because the kept range also includes smaller levels and the
    // unused images between them.
    if (plan.end > maxImageBytes) {
        logRefusedImageSize("PVR", width, height);
        return false;
    }
    if (!admitDecodedSize(out, width, height, format, plan.count))
        return false;

    DecodedImage decoded;
    // Starts at dataStart, which is what the level offsets are relative to.
    decoded.pixels = ByteBuffer(data + dataStart, plan.end);
    for (int i = 0; i < plan.count; ++i)
        decoded.levels[i] = {plan.offsets[i], plan.lengths[i]};
    decoded.levelCount = plan.count;
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.format = format;
    decoded.premultiplied = premultiplied;
    decoded.usesOwnPremultipliedFlag = !version2;
    out = std::move(decoded);
    return true;
}

} // namespace vn
