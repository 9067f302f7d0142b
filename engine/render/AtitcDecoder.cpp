/*
 * Reads a KTX container holding ATC blocks and yields either the blocks themselves or RGBA8888
 * pixels, with the mipmap levels packed one after another in a single buffer. decodeAtitc checks
 * the header, then walks the levels twice: the first pass proves that the data is there and adds
 * up the sizes, the second copies or decodes into a buffer of exactly that size. Both passes must
 * halve the dimensions in the same way, or the offsets and the total no longer agree. In the
 * software path decodeAtitcLevel hands decodeAtcColourBlock to the shared block decoder as the
 * colour step.
 */
#include "engine/render/AtitcDecoder.h"

#include <cstring>

#include "engine/render/S3tcDecoder.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t ktxHeaderSize = 64;
constexpr uint8_t ktxIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
constexpr uint32_t ktxEndianness = 0x04030201;
constexpr uint32_t ktxEndiannessSwapped = 0x01020304;
constexpr uint32_t glAtcRgb = 0x8C92;
constexpr uint32_t glAtcExplicitAlpha = 0x8C93;
constexpr uint32_t glAtcInterpolatedAlpha = 0x87EE;

std::size_t blockBytes(PixelFormat format)
{
    return format == PixelFormat::ATC_RGB ? 8 : 16;
}

// Partly covered blocks count as whole ones: a 5 x 3 level in ATC_RGB has 2 x 1 blocks, so 16
// bytes. The 64-bit arithmetic keeps large header values from wrapping.
uint64_t levelBytes(PixelFormat format, uint64_t width, uint64_t height)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes(format);
}

// The ATC colour block: colour 0 is RGB555 with the mode in its top bit, colour 1 RGB565.
void decodeAtcColourBlock(const uint8_t* block, uint8_t pixels[16][4])
{
    const uint16_t c0 = readLE16(block), c1 = readLE16(block + 2);
    int first[3];
    {
        const int r = (c0 >> 10) & 0x1F, g = (c0 >> 5) & 0x1F, b = c0 & 0x1F;
        // The top bits are repeated in the low ones so that the full range is reached: 31 becomes
        // 255 and 16 becomes 132.
        first[0] = (r << 3) | (r >> 2);
        first[1] = (g << 3) | (g >> 2);
        first[2] = (b << 3) | (b >> 2);
    }
    uint8_t second[3];
    expandRgb565(c1, second);
    int colours[4][3];
    for (int c = 0; c < 3; ++c) {
        if (c0 & 0x8000) { // black, colour 0 less a quarter of colour 1, colour 0, colour 1
            colours[0][c] = 0;
            // This can go below zero, so it is held in an int and clamped: 100 and 80 give 80, but
            // 10 and 200 would give -40 and become 0.
            const int v = first[c] - second[c] / 4;
            colours[1][c] = v < 0 ? 0 : v;
            colours[2][c] = first[c];
            colours[3][c] = second[c];
        } else { // colour 0, two blends at 3/8 and 5/8, colour 1
            colours[0][c] = first[c];
            // With 80 and 160 the two blends are 110 and 130.
            colours[1][c] = (5 * first[c] + 3 * second[c]) / 8;
            colours[2][c] = (3 * first[c] + 5 * second[c]) / 8;
            colours[3][c] = second[c];
        }
    }
    const uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        // Two bits per pixel, lowest bits first: pixel 5 takes bits 10 and 11.
        const int index = static_cast<int>((indices >> (2 * i)) & 3);
        for (int c = 0; c < 3; ++c)
            pixels[i][c] = static_cast<uint8_t>(colours[index][c]);
        pixels[i][3] = 255;
    }
}

// Reads header words and level sizes in the byte order of the file. Only these words are swapped;
// the block data is used as it stands.
struct KtxReader {
    bool swapped = false;
    uint32_t word(const uint8_t* p) const
    {
        const uint32_t v = readLE32(p);
        return swapped ? __builtin_bswap32(v) : v;
    }
};

} // namespace

void decodeAtitcLevel(const uint8_t* blocks, PixelFormat format, int width, int height, uint8_t* rgba)
{
    const BlockAlpha alpha = format == PixelFormat::ATC_RGB              ? BlockAlpha::none
                             : format == PixelFormat::ATC_EXPLICIT_ALPHA ? BlockAlpha::explicit4Bit
                                                                         : BlockAlpha::interpolated;
    decodeBlockLevel(blocks, decodeAtcColourBlock, alpha, width, height, rgba);
}

bool decodeAtitc(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out)
{
    // Recognised by "KTX" alone; the whole identifier makes it one.
    if (size < ktxHeaderSize || std::memcmp(data, ktxIdentifier, sizeof ktxIdentifier) != 0) {
        engineLog("Image: ATITC data has no valid KTX header (identifier of 12 bytes)");
        return false;
    }
    KtxReader reader;
    const uint32_t endianness = readLE32(data + 12);
    if (endianness != ktxEndianness && endianness != ktxEndiannessSwapped) {
        engineLog("Image: KTX data has an invalid endianness mark 0x%08x", endianness);
        return false;
    }
    // The mark is read as little-endian, so a big-endian file shows it reversed and sets this
    // flag. It must be set before the first call of word().
    reader.swapped = endianness == ktxEndiannessSwapped;
    const uint32_t internalFormat = reader.word(data + 28);
    const uint32_t width = reader.word(data + 36), height = reader.word(data + 40);
    const uint32_t depth = reader.word(data + 44), arrayElements = reader.word(data + 48);
    const uint32_t faces = reader.word(data + 52);
    const uint32_t statedLevels = reader.word(data + 56);
    const uint32_t keyValueBytes = reader.word(data + 60);
    PixelFormat format = PixelFormat::NONE;
    if (internalFormat == glAtcRgb)
        format = PixelFormat::ATC_RGB;
    else if (internalFormat == glAtcExplicitAlpha)
        format = PixelFormat::ATC_EXPLICIT_ALPHA;
    else if (internalFormat == glAtcInterpolatedAlpha)
        format = PixelFormat::ATC_INTERPOLATED_ALPHA;
    if (format == PixelFormat::NONE) {
        engineLog("Image: KTX internal format 0x%04x is not an ATC format", internalFormat);
        return false;
    }
    // Volumes, arrays and cube maps lay their levels out differently; only a plain 2-D
    // texture is read.
    if (depth != 0 || arrayElements != 0 || faces != 1) {
        engineLog("Image: KTX data is not a single 2-D texture (depth %u, %u array elements, %u faces)",
                  depth, arrayElements, faces);
        return false;
    }
    // KTX allows a level count of 0, which asks the loader to generate mipmaps. Here it means that
    // just the base level is read.
    const uint32_t levels = statedLevels == 0 ? 1 : statedLevels;
    // This bound also protects blockOffsets and the levels array, which are indexed by level.
    if (levels > static_cast<uint32_t>(maxMipmapLevels)) {
        engineLog("Image: KTX data has %u mipmap levels, more than %d", levels, maxMipmapLevels);
        return false;
    }
    if (checkedImageBytes(width, height, 32) == 0) {
        logRefusedImageSize("ATITC", width, height);
        return false;
    }
    // The subtraction cannot wrap, because size was found to be at least ktxHeaderSize above.
    if (keyValueBytes > size - ktxHeaderSize) {
        engineLog("Image: ATITC data is truncated (key/value data of %u bytes)", keyValueBytes);
        return false;
    }

    // Walk the levels against the data present before allocating anything: each is a
    // 32-bit size, the blocks, and padding to four bytes.
    std::size_t blockOffsets[maxMipmapLevels];
    uint64_t compressedBytes = 0, decodedBytes = 0;
    uint64_t offset = ktxHeaderSize + keyValueBytes;
    uint64_t w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        // offset never exceeds size here, so the unsigned subtraction cannot wrap; the check above
        // and the clamp at the end of the loop see to that.
        if (size - offset < 4) {
            engineLog("Image: ATITC data is truncated (no size for level %u)", i);
            return false;
        }
        const uint32_t imageSize = reader.word(data + offset);
        const uint64_t needed = levelBytes(format, w, h);
        // A level may state more bytes than its blocks need; the surplus is skipped and not
        // copied.
        if (imageSize < needed || imageSize > size - offset - 4) {
            engineLog("Image: ATITC data is truncated (level %u states %u bytes, needs %llu)", i, imageSize,
                      static_cast<unsigned long long>(needed));
            return false;
        }
        blockOffsets[i] = static_cast<std::size_t>(offset + 4);
        compressedBytes += needed;
        decodedBytes += w * h * 4;
        // Four bytes for the size word, then the data rounded up to a multiple of four: a stated
        // size of 18 advances by 24. The cast comes before the + 3 so that a size near the 32-bit
        // limit cannot wrap.
        offset += 4 + ((static_cast<uint64_t>(imageSize) + 3) & ~uint64_t{3});
        if (offset > size)
            offset = size; // padding after the last level may be missing
        // Halves round down and stop at 1, so 5 x 3 is followed by 2 x 1 and then 1 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    const bool keepCompressed = support.atitc;
    // The limit applies to what will be allocated. An 8 x 8 ATC_RGB image with two levels counts
    // 40 bytes when kept compressed and 320 when decoded.
    if ((keepCompressed ? compressedBytes : decodedBytes) > maxImageBytes) {
        logRefusedImageSize("ATITC", width, height);
        return false;
    }
    if (!admitDecodedSize(out, width, height, keepCompressed ? format : PixelFormat::RGBA8888,
                          static_cast<int>(levels)))
        return false;

    // Built in a local object and moved to out at the very end, once every level is in place.
    DecodedImage decoded;
    decoded.pixels = ByteBuffer(static_cast<std::size_t>(keepCompressed ? compressedBytes : decodedBytes));
    std::size_t target = 0;
    w = width;
    h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        const auto compressed = static_cast<std::size_t>(levelBytes(format, w, h));
        const auto plain = static_cast<std::size_t>(w * h * 4);
        if (keepCompressed) {
            // Copies the computed size, not the stated one, so that the levels lie without gaps
            // and their sum matches the allocation.
            std::memcpy(decoded.pixels.bytes() + target, data + blockOffsets[i], compressed);
            decoded.levels[i] = {target, compressed};
            target += compressed;
        } else {
            decodeAtitcLevel(data + blockOffsets[i], format, static_cast<int>(w), static_cast<int>(h),
                             decoded.pixels.bytes() + target);
            decoded.levels[i] = {target, plain};
            target += plain;
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    decoded.levelCount = static_cast<int>(levels);
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.format = keepCompressed ? format : PixelFormat::RGBA8888;
    decoded.premultiplied = false;
    out = std::move(decoded);
    return true;
}

} // namespace vn
