/*
 * Turns a PKM file holding ETC1 blocks into a tightly packed RGB888 image. decodeEtc checks the
 * header, the sizes and the amount of block data before it allocates pixels, then walks the block
 * grid. Each 8-byte block goes through decodeEtc1Block into a 48-byte scratch block, from which
 * only the pixels inside the original size are copied out. There is no shared state, and the
 * result is moved into the caller's image after the last block.
 */
#include "engine/render/EtcDecoder.h"

#include <cstring>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t pkmHeaderSize = 16;
constexpr uint16_t pkmEtc1NoMipmaps = 0;

// Intensity modifiers per table codeword, indexed by the 2-bit pixel index (msb, lsb).
constexpr int etcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
int extend4(int v)
{
    return (v << 4) | v;
}
// Repeats the top bits in the low ones so that the full range is reached: 31 gives 255, 16 gives
// 128 | 4 = 132.
int extend5(int v)
{
    return (v << 3) | (v >> 2);
}

} // namespace

// Checks no lengths: the caller must supply 8 readable and 48 writable bytes.
void decodeEtc1Block(const uint8_t* block, uint8_t* rgb)
{
    const uint32_t high = readBE32(block);    // colours, codewords, diff and flip bits
    const uint32_t low = readBE32(block + 4); // pixel index bits: msb plane, then lsb plane
    const bool differential = (high & 0x2) != 0;
    const bool flip = (high & 0x1) != 0;
    int base[2][3];
    if (differential) {
        for (int c = 0; c < 3; ++c) {
            const int shift = 27 - 8 * c; // R at bits 59..63 of the block, G at 51..55, B at 43..47
            const int value = static_cast<int>((high >> shift) & 0x1F);
            // The delta is a 3-bit two's complement number: 5 stands for 5 - 8 = -3, so a base of
            // 10 gives a second colour of 7.
            int delta = static_cast<int>((high >> (shift - 3)) & 0x7);
            if (delta >= 4)
                delta -= 8;
            int second = value + delta;
            second = second < 0 ? 0 : second > 31 ? 31 : second; // out of range is invalid data
            base[0][c] = extend5(value);
            base[1][c] = extend5(second);
        }
    } else {
        // Without the diff bit each channel byte holds two separate 4-bit values, the high nibble
        // for the first half of the block and the low one for the second.
        for (int c = 0; c < 3; ++c) {
            const int shift = 28 - 8 * c;
            base[0][c] = extend4(static_cast<int>((high >> shift) & 0xF));
            base[1][c] = extend4(static_cast<int>((high >> (shift - 4)) & 0xF));
        }
    }
    const int table[2] = {static_cast<int>((high >> 5) & 0x7), static_cast<int>((high >> 2) & 0x7)};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int bit = x * 4 + y; // pixels are numbered down the columns
            // For x = 1, y = 2 the pixel number is 6, so its index takes bit 22 as the high bit
            // and bit 6 as the low one.
            const int index = static_cast<int>((((low >> (bit + 16)) & 1) << 1) | ((low >> bit) & 1));
            // The flip bit splits the block into top and bottom halves instead of left and right.
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const int modifier = etcModifiers[table[sub]][index];
            uint8_t* pixel = rgb + (y * 4 + x) * 3;
            for (int c = 0; c < 3; ++c)
                pixel[c] = clampByte(base[sub][c] + modifier);
        }
    }
}

bool decodeEtc(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    if (size < pkmHeaderSize || std::memcmp(data, "PKM 10", 6) != 0) {
        engineLog("Image: ETC data has no valid PKM header");
        return false;
    }
    const uint16_t type = readBE16(data + 6);
    const uint32_t paddedWidth = readBE16(data + 8), paddedHeight = readBE16(data + 10);
    const uint32_t width = readBE16(data + 12), height = readBE16(data + 14);
    if (type != pkmEtc1NoMipmaps) {
        engineLog("Image: ETC data of PKM type %u is not supported", type);
        return false;
    }
    const std::size_t bytes = checkedImageBytes(width, height, 24);
    // Padding no smaller than the picture guarantees that the block grid covers every output
    // pixel.
    if (bytes == 0 || paddedWidth < width || paddedHeight < height) {
        logRefusedImageSize("ETC", width, height);
        return false;
    }
    const uint32_t blocksWide = (paddedWidth + 3) / 4, blocksHigh = (paddedHeight + 3) / 4;
    // A 5 x 3 picture padded to 8 x 4 needs 2 x 1 blocks, 16 bytes. The 64-bit product cannot
    // wrap, and the header check above keeps the subtraction below from underflowing.
    const uint64_t needed = static_cast<uint64_t>(blocksWide) * blocksHigh * 8;
    if (needed > size - pkmHeaderSize) {
        engineLog("Image: ETC data is truncated (%llu bytes of blocks stated, %zu present)",
                  static_cast<unsigned long long>(needed), size - pkmHeaderSize);
        return false;
    }
    if (!admitDecodedSize(out, width, height, PixelFormat::RGB888))
        return false;

    DecodedImage decoded;
    decoded.pixels = ByteBuffer(bytes);
    uint8_t* pixels = decoded.pixels.bytes();
    uint8_t block[48];
    // Blocks past the original size only pad the image; they are skipped.
    for (uint32_t by = 0; by < blocksHigh && by * 4 < height; ++by) {
        for (uint32_t bx = 0; bx < blocksWide && bx * 4 < width; ++bx) {
            // The row stride is the padded block count, so skipped padding blocks still count in
            // the offset.
            decodeEtc1Block(data + pkmHeaderSize + (static_cast<std::size_t>(by) * blocksWide + bx) * 8,
                            block);
            // Clips blocks that straddle the right or bottom edge: at width 5 the second block
            // gives one column.
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    std::memcpy(pixels + ((static_cast<std::size_t>(by) * 4 + y) * width + bx * 4 + x) * 3,
                                block + (y * 4 + x) * 3, 3);
        }
    }
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.format = PixelFormat::RGB888;
    decoded.premultiplied = false;
    out = std::move(decoded);
    return true;
}

} // namespace vn
