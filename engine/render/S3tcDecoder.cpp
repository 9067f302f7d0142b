/*
 * Turns a DDS container of DXT1, DXT3 or DXT5 blocks into an image, either by copying the blocks
 * as they are or by decoding every mipmap level to RGBA8888. decodeS3tc checks the header, the
 * level count and the sizes before it allocates, then walks the levels from the largest down.
 * Software decoding goes through decodeS3tcLevel, which picks a colour decoder and an alpha kind
 * for decodeBlockLevel. No state is kept between calls, and the finished image is moved into out
 * as the last step.
 */
#include "engine/render/S3tcDecoder.h"

#include <cstring>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t ddsHeaderSize = 128; // "DDS " and the 124-byte header
constexpr uint32_t ddsHeaderStructSize = 124;
constexpr uint32_t ddsPixelFormatStructSize = 32;
// Offsets count from the start of the data, magic included, so the header's own size field sits at
// byte 4.
constexpr std::size_t ddsHeaderSizeOffset = 4;
constexpr std::size_t ddsPixelFormatSizeOffset = 76;
constexpr std::size_t ddsHeightOffset = 12;
constexpr std::size_t ddsWidthOffset = 16;
constexpr std::size_t ddsMipmapCountOffset = 28;
constexpr std::size_t ddsFourCcOffset = 84;

std::size_t blockBytes(PixelFormat format)
{
    return format == PixelFormat::S3TC_DXT1 ? 8 : 16;
}

// A partly covered block counts whole: a 5 x 3 level takes 2 x 1 blocks, which is 16 bytes as DXT1
// and 32 bytes otherwise.
uint64_t levelBytes(PixelFormat format, uint64_t width, uint64_t height)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes(format);
}

// Decodes the 8-byte colour block into 16 RGBA pixels (row by row). DXT1 alone has the
// three-colour mode with transparent black.
void decodeColourBlock(const uint8_t* block, bool allowThreeColour, uint8_t pixels[16][4])
{
    const uint16_t c0 = readLE16(block), c1 = readLE16(block + 2);
    uint8_t colours[4][4];
    expandRgb565(c0, colours[0]);
    expandRgb565(c1, colours[1]);
    colours[0][3] = colours[1][3] = 255;
    // The order of the two end points selects the mode. In four-colour mode the extra entries lie
    // at one and two thirds: red 255 and 0 give 170 and 85. Without allowThreeColour the order has
    // no meaning and this branch is taken either way.
    if (c0 > c1 || !allowThreeColour) {
        for (int c = 0; c < 3; ++c) {
            colours[2][c] = static_cast<uint8_t>((2 * colours[0][c] + colours[1][c]) / 3);
            colours[3][c] = static_cast<uint8_t>((colours[0][c] + 2 * colours[1][c]) / 3);
        }
        colours[2][3] = colours[3][3] = 255;
    } else {
        for (int c = 0; c < 3; ++c) {
            colours[2][c] = static_cast<uint8_t>((colours[0][c] + colours[1][c]) / 2);
            colours[3][c] = 0;
        }
        colours[2][3] = 255;
        colours[3][3] = 0;
    }
    // Two bits per pixel, lowest first: pixel 5 takes bits 10 and 11. The mask keeps the index
    // within the four palette entries.
    const uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(pixels[i], colours[(indices >> (2 * i)) & 3], 4);
}

// Fixes the mode flag so that the function fits ColourBlockDecoder, which has no parameter for it.
void decodeDxt1ColourBlock(const uint8_t* block, uint8_t pixels[16][4])
{
    decodeColourBlock(block, true, pixels);
}

void decodeFourColourBlock(const uint8_t* block, uint8_t pixels[16][4])
{
    decodeColourBlock(block, false, pixels);
}

} // namespace

// Repeats each channel's top bits in the low bits it gains, so 0 stays 0 and the maximum reaches
// 255: red 31 becomes 248 | 7 = 255, where a shift alone would stop at 248.
void expandRgb565(uint16_t value, uint8_t rgb[3])
{
    const int r = (value >> 11) & 0x1F, g = (value >> 5) & 0x3F, b = value & 0x1F;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

void decodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
{
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    // With a0 > a1 there are six steps between the end points: 210 and 0 give 180, 150, 120, 90,
    // 60 and 30. Otherwise there are four, with 0 and 255 as fixed entries: 0 and 100 give 20, 40,
    // 60 and 80. Equal end points take the second way.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    // The 16 indices fill 48 bits and some cross a byte border (pixel 2 uses bits 6 to 8), so the
    // six bytes are joined into one number first, lowest byte first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        alpha[i] = static_cast<uint8_t>(values[(bits >> (3 * i)) & 7]);
}

// rgba must have room for width x height x 4 bytes; rows are written without padding. Neither
// buffer's length is known here, so the caller has to have checked both.
void decodeBlockLevel(const uint8_t* blocks, ColourBlockDecoder decodeColour, BlockAlpha alpha, int width,
                      int height, uint8_t* rgba)
{
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    const std::size_t stride = alpha == BlockAlpha::none ? 8 : 16;
    uint8_t pixels[16][4];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = blocks + (static_cast<std::size_t>(by) * blocksWide + bx) * stride;
            if (alpha == BlockAlpha::none) {
                decodeColour(block, pixels);
            } else {
                // The colour decoder writes all four channels, so the alpha values have to be
                // stored after it or they would be overwritten with 255.
                decodeColour(block + 8, pixels);
                uint8_t values[16];
                if (alpha == BlockAlpha::explicit4Bit) {
                    // Two pixels share a byte, the first in the low four bits. Multiplying by 17
                    // spreads 0 to 15 over 0 to 255: 8 becomes 136.
                    for (int i = 0; i < 16; ++i)
                        values[i] = static_cast<uint8_t>(((block[i / 2] >> (4 * (i % 2))) & 0xF) * 17);
                } else {
                    decodeInterpolatedAlpha(block, values);
                }
                for (int i = 0; i < 16; ++i)
                    pixels[i][3] = values[i];
            }
            // Clips blocks that reach over the right or bottom edge: in a level 5 pixels wide, the
            // second block of a row gives only its first column.
            for (int y = 0; y < 4 && by * 4 + y < height; ++y)
                for (int x = 0; x < 4 && bx * 4 + x < width; ++x)
                    std::memcpy(rgba + ((static_cast<std::size_t>(by) * 4 + y) * width + bx * 4 + x) * 4,
                                pixels[y * 4 + x], 4);
        }
    }
}

// Any format other than DXT1 and DXT3 is decoded as interpolated alpha, so callers must pass one
// of the three S3TC formats.
void decodeS3tcLevel(const uint8_t* blocks, PixelFormat format, int width, int height, uint8_t* rgba)
{
    if (format == PixelFormat::S3TC_DXT1)
        decodeBlockLevel(blocks, decodeDxt1ColourBlock, BlockAlpha::none, width, height, rgba);
    else
        decodeBlockLevel(blocks, decodeFourColourBlock,
                         format == PixelFormat::S3TC_DXT3 ? BlockAlpha::explicit4Bit
                                                          : BlockAlpha::interpolated,
                         width, height, rgba);
}

// The length test stands first in the header condition, so the magic and the fields are read only
// when all 128 header bytes are present.
bool decodeS3tc(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out)
{
    // Recognised by "DDS" alone; the whole magic and both structure sizes make it one.
    if (size < ddsHeaderSize || std::memcmp(data, "DDS ", 4) != 0 ||
        readLE32(data + ddsHeaderSizeOffset) != ddsHeaderStructSize ||
        readLE32(data + ddsPixelFormatSizeOffset) != ddsPixelFormatStructSize) {
        engineLog("Image: S3TC data has no valid DDS header (magic \"DDS \", header of %u bytes, pixel "
                  "format of %u)",
                  ddsHeaderStructSize, ddsPixelFormatStructSize);
        return false;
    }
    const uint32_t height = readLE32(data + ddsHeightOffset), width = readLE32(data + ddsWidthOffset);
    const uint32_t statedLevels = readLE32(data + ddsMipmapCountOffset);
    const uint8_t* fourCc = data + ddsFourCcOffset;
    PixelFormat format = PixelFormat::NONE;
    if (std::memcmp(fourCc, "DXT1", 4) == 0)
        format = PixelFormat::S3TC_DXT1;
    else if (std::memcmp(fourCc, "DXT3", 4) == 0)
        format = PixelFormat::S3TC_DXT3;
    else if (std::memcmp(fourCc, "DXT5", 4) == 0)
        format = PixelFormat::S3TC_DXT5;
    if (format == PixelFormat::NONE) {
        engineLog("Image: DDS data is not DXT1, DXT3 or DXT5 compressed");
        return false;
    }
    // A stated count of 0 means that the header gives no mipmaps; the image itself is still one
    // level.
    const uint32_t levels = statedLevels == 0 ? 1 : statedLevels;
    // This limit bounds both level loops below and the index into decoded.levels.
    if (levels > static_cast<uint32_t>(maxMipmapLevels)) {
        engineLog("Image: DDS data has %u mipmap levels, more than %d", levels, maxMipmapLevels);
        return false;
    }
    if (checkedImageBytes(width, height, 32) == 0) {
        logRefusedImageSize("S3TC", width, height);
        return false;
    }

    // Check every level against the data present before allocating anything.
    uint64_t compressedBytes = 0, decodedBytes = 0;
    // Each side halves, rounding down, and stays at 1 once there. For 5 x 3 as DXT1 the levels are
    // 5 x 3, 2 x 1 and 1 x 1: 16 + 8 + 8 bytes of blocks, 60 + 8 + 4 bytes decoded.
    uint64_t w = width, h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        compressedBytes += levelBytes(format, w, h);
        decodedBytes += w * h * 4;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The subtraction cannot wrap, since size was found to be at least the header's. Extra bytes
    // after the last level are accepted and ignored.
    if (compressedBytes > size - ddsHeaderSize) {
        engineLog("Image: S3TC data is truncated (%llu bytes of blocks stated, %zu present)",
                  static_cast<unsigned long long>(compressedBytes), size - ddsHeaderSize);
        return false;
    }
    const bool keepCompressed = support.s3tc;
    // The size check above looked at the first level only; a full chain adds about a third to it,
    // so the sum is tested again when it is going to be allocated.
    if (!keepCompressed && decodedBytes > maxImageBytes) {
        logRefusedImageSize("S3TC", width, height);
        return false;
    }
    if (!admitDecodedSize(out, width, height, keepCompressed ? format : PixelFormat::RGBA8888,
                          static_cast<int>(levels)))
        return false;

    DecodedImage decoded;
    const uint8_t* blocks = data + ddsHeaderSize;
    decoded.pixels = keepCompressed ? ByteBuffer(blocks, static_cast<std::size_t>(compressedBytes))
                                    : ByteBuffer(static_cast<std::size_t>(decodedBytes));
    // source walks the blocks and target the decoded pixels. Kept blocks are copied in one piece,
    // so there source is also the level's offset in the result.
    std::size_t source = 0, target = 0;
    w = width;
    h = height;
    for (uint32_t i = 0; i < levels; ++i) {
        // These sizes must follow the same halving as the sums above, because the buffer was
        // allocated from those sums.
        const auto compressed = static_cast<std::size_t>(levelBytes(format, w, h));
        const auto plain = static_cast<std::size_t>(w * h * 4);
        if (keepCompressed) {
            decoded.levels[i] = {source, compressed};
        } else {
            decodeS3tcLevel(blocks + source, format, static_cast<int>(w), static_cast<int>(h),
                            decoded.pixels.bytes() + target);
            decoded.levels[i] = {target, plain};
            target += plain;
        }
        source += compressed;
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
