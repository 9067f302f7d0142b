// The container formats read byte by byte (PVR, PKM, DDS, KTX, TGA), their software
// decoders, and the refusal of truncated, corrupt and hostile headers.
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include "engine/render/AtitcDecoder.h"
#include "engine/render/PvrDecoder.h"
#include "engine/render/S3tcDecoder.h"
#include "engine/runtime/Log.h"
#include "tests/engine/render/ImageTestSupport.h"

using namespace vn;
using namespace vntest;

namespace {

// Copies one level out through the address and length that the image records for it, so a wrong
// offset or size in the level table shows up as differing bytes. The index is not checked, so
// callers compare mipmapCount() first.
Bytes levelOf(const Image& image, int level)
{
    const MipmapInfo& info = image.mipmaps()[level];
    return Bytes(info.address, info.address + info.length);
}

Bytes repeat(const Bytes& unit, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        append(out, unit);
    return out;
}

Bytes le16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
Bytes le32(uint32_t v)
{
    // Shifting instead of copying memory gives the same file bytes on every host: 0x12345678
    // becomes 78 56 34 12.
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// 64-bit ETC1 block from its fields, big-endian as stored.
Bytes etcBlock(uint32_t high, uint32_t msbPlane, uint32_t lsbPlane)
{
    Bytes b(8);
    putBE32(b, 0, high);
    // The index of a pixel is split over two 16-bit planes, the high bit in the upper half of this
    // word and the low bit in the lower half. The same bit position in both planes belongs to one
    // pixel.
    putBE32(b, 4, (msbPlane << 16) | lsbPlane);
    return b;
}

// S3TC / ATC colour block: two end points and the 2-bit indices 0, 1, 2, 3 repeated.
Bytes colourBlock(uint16_t c0, uint16_t c1)
{
    Bytes b = le16(c0);
    append(b, le16(c1));
    // 0xE4 is 11 10 01 00 in binary, read from the low end as 0, 1, 2, 3. Each byte is one row of
    // four pixels, so every column shows one palette entry and pixel i has index i % 4, which
    // expectedBlock relies on.
    append(b, le32(0xE4E4E4E4));
    return b;
}

Bytes explicitAlphaRamp() // pixel i has alpha nibble i
{
    Bytes b;
    // The even pixel sits in the low nibble: k = 1 gives 0x32, which is pixel 2 with alpha 2 and
    // pixel 3 with alpha 3.
    for (int k = 0; k < 8; ++k)
        b.push_back(static_cast<uint8_t>((2 * k) | ((2 * k + 1) << 4)));
    return b;
}

Bytes interpolatedAlpha(uint8_t a0, uint8_t a1) // pixel i has index i % 8
{
    Bytes b{a0, a1};
    uint64_t bits = 0;
    // Sixteen 3-bit indices fill exactly 48 bits, so some of them straddle byte borders. Building
    // them in one 64-bit value and then writing its six low bytes, lowest first, avoids splitting
    // indices by hand.
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(i % 8) << (3 * i);
    for (int i = 0; i < 6; ++i)
        b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return b;
}

// 16 RGBA pixels from four colours, pixel i taking colour i % 4, with the given alphas.
Bytes expectedBlock(const uint8_t colours[4][3], const int alpha[16])
{
    Bytes out;
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c)
            out.push_back(colours[i % 4][c]);
        out.push_back(static_cast<uint8_t>(alpha[i]));
    }
    return out;
}

// The trace names the case in a failure message, since the real checks run inside
// expectRefusedInto and would otherwise report the same place for every caller.
void expectRefused(const Bytes& bytes, const char* what)
{
    SCOPED_TRACE(what);
    Image image;
    expectRefusedInto(image, bytes);
}

// Every cut of a valid file before its end is refused.
void expectEveryCutRefused(const Bytes& bytes, const char* what)
{
    SCOPED_TRACE(what);
    // Starts at one byte, so empty input is not covered here, and stops one short of the full
    // size, because the whole file is valid. The caller must pass a file without spare bytes at
    // its end, or the longest cuts would load.
    for (std::size_t keep = 1; keep < bytes.size(); ++keep) {
        Image image;
        // A fresh capture for each cut, so a message logged for an earlier length cannot satisfy
        // the check for this one.
        ScopedLogCapture log;
        // A failed ASSERT leaves only this helper, not the calling test. It stops the loop at the
        // first bad length instead of repeating the failure for all the later ones.
        ASSERT_FALSE(load(image, Bytes(bytes.begin(), bytes.begin() + keep))) << "kept " << keep << " bytes";
        ASSERT_FALSE(log.lines().empty()) << "kept " << keep << " bytes";
    }
}

const int opaque[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

} // namespace

TEST(ImagePvr, Version2KeepsLevelsAsStoredAndDefersPremultiplication)
{
    // A 2 x 2 level of 4-byte pixels takes 16 bytes and the 1 x 1 level below it 4, hence two
    // levels from 20 bytes. The values differ between the levels, so swapped or overlapping levels
    // are noticed.
    const Bytes level0{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, level1{21, 22, 23, 24};
    Bytes levels = level0;
    append(levels, level1);
    Image image;
    ASSERT_TRUE(load(image, pvr2(2, 2, 0x12, levels)));
    EXPECT_EQ(image.fileFormat(), ImageFormat::PVR);
    EXPECT_EQ(image.renderFormat(), PixelFormat::RGBA8888);
    // Unlike the version 3 files below, which carry a premultiplied flag, a version 2 file leaves
    // the image without a statement of its own.
    EXPECT_FALSE(image.usesOwnPremultipliedFlag());
    EXPECT_EQ(image.mipmapCount(), 2);
    EXPECT_EQ(levelOf(image, 0), level0);
    EXPECT_EQ(levelOf(image, 1), level1);
    EXPECT_EQ(pixelsOf(image), levels);

    struct Case {
        const char* name;
        uint32_t type;
        PixelFormat format;
        // Size of a single 4 x 4 level: 16 pixels times 1, 2 or 3 bytes. The data ends there, so
        // exactly one level must be found.
        int bytes;
    };
    const Case formats[] = {
        {"RGBA4444", 0x10, PixelFormat::RGBA4444, 32},
        {"RGB5A1", 0x11, PixelFormat::RGB5A1, 32},
        {"RGB565", 0x13, PixelFormat::RGB565, 32},
        {"RGB888", 0x15, PixelFormat::RGB888, 48},
        {"I8", 0x16, PixelFormat::I8, 16},
        {"AI88", 0x17, PixelFormat::AI88, 32},
        {"A8", 0x1B, PixelFormat::A8, 16},
    };
    for (const Case& c : formats) {
        SCOPED_TRACE(c.name);
        Image one;
        ASSERT_TRUE(load(one, pvr2(4, 4, c.type, Bytes(static_cast<std::size_t>(c.bytes), 7))));
        EXPECT_EQ(one.renderFormat(), c.format);
        EXPECT_EQ(one.mipmapCount(), 1);
        EXPECT_EQ(one.dataLength(), c.bytes);
    }
}

TEST(ImagePvr, Version2RefusalsFollowTheHardware)
{
    // Calls decodePvr directly with an explicit DecoderSupport, so the result does not depend on
    // the hardware running the test. Each file is tried twice, and only the support differs
    // between the two calls.
    DecoderSupport none;
    DecoderSupport all;
    all.npot = all.pvrtc = all.bgra8888 = true;
    struct Case {
        const char* name;
        Bytes file;
        bool withoutSupport, withSupport;
        PixelFormat format;
    };
    const Case cases[] = {
        {"non-power-of-two size", pvr2(3, 2, 0x12, Bytes(24, 1)), false, true, PixelFormat::RGBA8888},
        {"PVRTC 4 bpp with alpha", pvr2(8, 8, 0x19, Bytes(32, 1), 0x8000), false, true, PixelFormat::PVRTC4A},
        {"PVRTC 2 bpp", pvr2(8, 8, 0x18, Bytes(32, 1)), false, true, PixelFormat::PVRTC2},
        {"BGRA8888", pvr2(2, 2, 0x1A, Bytes(16, 1)), false, true, PixelFormat::BGRA8888},
        {"RGB555 is not an engine format", pvr2(2, 2, 0x14, Bytes(8, 1)), false, false, PixelFormat::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage out;
        ScopedLogCapture log;
        EXPECT_EQ(decodePvr(c.file.data(), c.file.size(), none, out), c.withoutSupport);
        // Must stay between the two decodes: it counts the one message of the first refusal, and
        // the RGB555 file is refused again by the second call.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(decodePvr(c.file.data(), c.file.size(), all, out), c.withSupport);
        // The format is compared only after a success; for a file refused both times the expected
        // value NONE is just a placeholder.
        if (c.withSupport) {
            EXPECT_EQ(out.format, c.format);
        }
    }
}

TEST(ImagePvr, Version3NamesItsLayoutAndPremultiplication)
{
    struct Case {
        const char* name;
        uint64_t code;
        PixelFormat format;
        uint32_t bytesPerPixel;
    };
    // Builds the 64-bit pixel format of version 3: channel letters in the low four bytes, their
    // bit widths in the high four, both in the same order. "rgb" with 5, 6, 5 gives
    // 0x0005060500626772; the unused fourth channel stays zero in both halves.
    auto layout = [](const char* letters, std::initializer_list<uint8_t> bits) {
        uint64_t code = 0;
        for (int i = 0; i < 4 && letters[i]; ++i)
            code |= static_cast<uint64_t>(static_cast<uint8_t>(letters[i])) << (8 * i);
        int i = 0;
        for (uint8_t b : bits)
            code |= static_cast<uint64_t>(b) << (32 + 8 * i++);
        return code;
    };
    const Case cases[] = {
        {"rgba8888", layout("rgba", {8, 8, 8, 8}), PixelFormat::RGBA8888, 4},
        {"bgra8888", layout("bgra", {8, 8, 8, 8}), PixelFormat::BGRA8888, 4},
        {"rgba4444", layout("rgba", {4, 4, 4, 4}), PixelFormat::RGBA4444, 2},
        {"rgba5551", layout("rgba", {5, 5, 5, 1}), PixelFormat::RGB5A1, 2},
        {"rgb565", layout("rgb", {5, 6, 5}), PixelFormat::RGB565, 2},
        {"rgb888", layout("rgb", {8, 8, 8}), PixelFormat::RGB888, 3},
        {"a8", layout("a", {8}), PixelFormat::A8, 1},
        {"l8", layout("l", {8}), PixelFormat::I8, 1},
        {"la88", layout("la", {8, 8}), PixelFormat::AI88, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 4 x 2 with two levels (4 x 2, then 2 x 1), 8 bytes of metadata, premultiplied flag.
        Bytes level0, level1;
        for (uint32_t i = 0; i < 8 * c.bytesPerPixel; ++i)
            level0.push_back(static_cast<uint8_t>(i));
        // Level 0 counts up from 0 to at most 31, so starting at 100 keeps the two levels apart.
        // If the 8 metadata bytes were not skipped, both comparisons below would be shifted.
        for (uint32_t i = 0; i < 2 * c.bytesPerPixel; ++i)
            level1.push_back(static_cast<uint8_t>(100 + i));
        Bytes levels = level0;
        append(levels, level1);
        Image image;
        ASSERT_TRUE(load(image, pvr3(4, 2, c.code, 2, levels, 0x02, 8)));
        EXPECT_EQ(image.renderFormat(), c.format);
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        EXPECT_TRUE(image.usesOwnPremultipliedFlag());
        ASSERT_EQ(image.mipmapCount(), 2);
        EXPECT_EQ(levelOf(image, 0), level0);
        EXPECT_EQ(levelOf(image, 1), level1);
    }

    Image plain;
    // A format whose high 32 bits are zero is a number from a list instead of a channel layout; 3
    // selects PVRTC 4 bpp with alpha. No flag is passed, so premultiplication must come out false.
    ASSERT_TRUE(load(plain, pvr3(8, 8, 3, 1, Bytes(32, 5))));
    EXPECT_EQ(plain.renderFormat(), PixelFormat::PVRTC4A);
    EXPECT_FALSE(plain.hasPremultipliedAlpha());
    EXPECT_TRUE(plain.isCompressed());

    // 2 x 2 pixels of 8 bytes are 32 bytes, so the data is complete and the layout itself is the
    // ground for refusal. In the next case 16 bytes cover level 0 and leave nothing for the 1 x 1
    // level.
    expectRefused(pvr3(2, 2, layout("rgba", {16, 16, 16, 16}), 1, Bytes(32, 0)), "64-bit pixels");
    expectRefused(pvr3(2, 2, layout("rgba", {8, 8, 8, 8}), 2, Bytes(16, 0)), "second level missing");
    Bytes longMetadata = pvr3(2, 2, layout("rgba", {8, 8, 8, 8}), 1, Bytes(16, 0));
    // Offset 48 of the version 3 header holds the metadata size. 1000 bytes reach far beyond the
    // 16 bytes of pixels that follow the header.
    putLE32(longMetadata, 48, 1000);
    expectRefused(longMetadata, "metadata past the end");
    expectRefused(pvr3(2, 2, layout("rgba", {8, 8, 8, 8}), 17, Bytes(16, 0)), "17 levels");
}

TEST(ImageEtc, BlocksDecodeInSoftwareToRgb888)
{
    // Individual colours, side-by-side halves, codewords 0 and 1; pixel (0,0) index 3 (-8),
    // pixel (3,1) index 2 (-5), all others index 0.
    const uint32_t individual =
        (8u << 28) | (4u << 24) | (8u << 20) | (4u << 16) | (8u << 12) | (4u << 8) | (0u << 5) | (1u << 2);
    // Pixels are numbered down the columns, so pixel (x, y) uses bit x * 4 + y and (3,1) is bit
    // 13. Pixel (0,0) has its bit in both planes, index 3; (3,1) only in the high plane, index 2.
    const Bytes block1 = etcBlock(individual, (1u << 0) | (1u << 13), 1u << 0);
    Image image;
    ASSERT_TRUE(load(image, pkm(4, 4, 4, 4, block1)));
    EXPECT_EQ(image.fileFormat(), ImageFormat::ETC);
    EXPECT_EQ(image.renderFormat(), PixelFormat::RGB888);
    ASSERT_EQ(image.dataLength(), 48);
    Bytes expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The 4-bit colours widen by 17: left 8 becomes 136, right 4 becomes 68. Index 0 adds
            // 2 under codeword 0 and 5 under codeword 1, giving 138 and 73; the two special pixels
            // are 136 - 8 and 68 - 5.
            int v = x < 2 ? 138 : 73;
            if (x == 0 && y == 0)
                v = 128;
            if (x == 3 && y == 1)
                v = 63;
            expected.insert(expected.end(), 3, static_cast<uint8_t>(v));
        }
    EXPECT_EQ(pixelsOf(image), expected);

    // Differential colours (R 16 -1, G 20 +3, B 0 +2), stacked halves, codewords 7 and 7:
    // top half index 0 (+47), bottom half index 2 (-47).
    const uint32_t differential = (16u << 27) | (7u << 24) | (20u << 19) | (3u << 16) | (0u << 11) |
                                  (2u << 8) | (7u << 5) | (7u << 2) | 0x2 | 0x1;
    // Sets the high index bit for rows 2 and 3 of each column. The low plane stays zero, so these
    // pixels get index 2 and the top rows index 0.
    uint32_t bottomMsb = 0;
    for (int x = 0; x < 4; ++x)
        bottomMsb |= (1u << (x * 4 + 2)) | (1u << (x * 4 + 3));
    Image stacked;
    // 3 x 2 of a padded 4 x 4: only the top-left pixels are kept.
    ASSERT_TRUE(load(stacked, pkm(4, 4, 3, 3, etcBlock(differential, bottomMsb, 0))));
    EXPECT_EQ(stacked.width(), 3);
    EXPECT_EQ(stacked.height(), 3);
    Bytes expected2;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Top: 5-bit 16, 20, 0 widen to 132, 165, 0, and adding 47 gives 179, 212, 47. Bottom:
            // 15, 23, 2 widen to 123, 189, 16, and subtracting 47 gives 76, 142 and a blue clamped
            // to 0. Rows 0 and 1 come from the top half, row 2 from the bottom one.
            const Bytes top{179, 212, 47}, bottom{76, 142, 0};
            append(expected2, y < 2 ? top : bottom);
        }
    EXPECT_EQ(pixelsOf(stacked), expected2);

    // Two blocks side by side.
    Bytes two = block1;
    append(two, etcBlock(individual, 0, 0));
    Image wide;
    ASSERT_TRUE(load(wide, pkm(8, 4, 8, 4, two)));
    // Pixel (4,0) belongs to the second block, whose left half has the same base 136 and index 0.
    // A decoder that wrote blocks one after another instead of row by row would put another pixel
    // here.
    EXPECT_EQ(wide.data()[(0 * 8 + 4) * 3], 138) << "first pixel of the second block";

    Bytes otherType = pkm(4, 4, 4, 4, block1);
    // The type is a big-endian 16-bit field at bytes 6 and 7, so this changes only its low byte.
    otherType[7] = 1;
    expectRefused(otherType, "PKM type 1");
    expectRefused(pkm(4, 4, 8, 4, block1), "original larger than padded");
    expectEveryCutRefused(pkm(8, 4, 8, 4, two), "PKM");
}

TEST(ImageS3tc, DecodesInSoftwareWithoutHardwareSupport)
{
    // With the first end point numerically larger (0xF800 > 0x001F), DXT1 has four opaque colours,
    // the last two being blends at one and two thirds: 255 * 2 / 3 = 170 and 255 / 3 = 85.
    const uint8_t fourColours[4][3] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};
    Image dxt1;
    ASSERT_TRUE(load(dxt1, dds(4, 4, "DXT1", 1, colourBlock(0xF800, 0x001F))));
    EXPECT_EQ(dxt1.fileFormat(), ImageFormat::S3TC);
    EXPECT_EQ(dxt1.renderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(dxt1.mipmapCount(), 1);
    EXPECT_EQ(pixelsOf(dxt1), expectedBlock(fourColours, opaque));

    // Swapping the end points makes the first one smaller, which selects the three-colour mode:
    // index 2 is the midpoint, 127 after truncation, and index 3 is transparent black. The header
    // also states 0 levels here, and the single level must still load.
    const uint8_t threeColours[4][3] = {{0, 0, 255}, {255, 0, 0}, {127, 0, 127}, {0, 0, 0}};
    const int punchThrough[16] = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
    Image dxt1a;
    ASSERT_TRUE(load(dxt1a, dds(4, 4, "DXT1", 0, colourBlock(0x001F, 0xF800))));
    EXPECT_EQ(pixelsOf(dxt1a), expectedBlock(threeColours, punchThrough));

    Bytes block3 = explicitAlphaRamp();
    append(block3, colourBlock(0x001F, 0xF800)); // DXT3/5 colour is always four-colour
    const uint8_t blueRed[4][3] = {{0, 0, 255}, {255, 0, 0}, {85, 0, 170}, {170, 0, 85}};
    int ramp[16];
    for (int i = 0; i < 16; ++i)
        ramp[i] = i * 17;
    Image dxt3;
    ASSERT_TRUE(load(dxt3, dds(4, 4, "DXT3", 1, block3)));
    EXPECT_EQ(pixelsOf(dxt3), expectedBlock(blueRed, ramp));

    struct AlphaCase {
        uint8_t a0, a1;
        // With a0 > a1, six blends in sevenths follow the end points, truncated: 255 * 6 / 7 =
        // 218. Otherwise there are four blends in fifths, 100 / 5 = 20 and so on, and indices 6
        // and 7 mean 0 and 255.
        int values[8];
    };
    const AlphaCase alphaCases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {0, 100, {0, 100, 20, 40, 60, 80, 0, 255}},
    };
    for (const AlphaCase& c : alphaCases) {
        SCOPED_TRACE(int(c.a0));
        Bytes block5 = interpolatedAlpha(c.a0, c.a1);
        append(block5, colourBlock(0xF800, 0x001F));
        int alpha[16];
        for (int i = 0; i < 16; ++i)
            alpha[i] = c.values[i % 8];
        Image dxt5;
        ASSERT_TRUE(load(dxt5, dds(4, 4, "DXT5", 1, block5)));
        EXPECT_EQ(pixelsOf(dxt5), expectedBlock(fourColours, alpha));
    }
}

TEST(ImageS3tc, LevelsAndPartialBlocks)
{
    // 8 x 4 with two levels: two blocks, then one block for 4 x 2.
    auto solid = [](uint16_t colour) { // every index 0: the first end point
        Bytes b = le16(colour);
        append(b, le16(0));
        append(b, le32(0));
        return b;
    };
    Bytes blocks = solid(0xF800);  // red
    append(blocks, solid(0x07E0)); // green
    append(blocks, solid(0x001F)); // blue
    const Bytes file = dds(8, 4, "DXT1", 2, blocks);
    Image image;
    ASSERT_TRUE(load(image, file));
    ASSERT_EQ(image.mipmapCount(), 2);
    EXPECT_EQ(image.mipmaps()[0].length, 8 * 4 * 4);
    // The 4 x 2 level is stored as a whole 4 x 4 block, but only its 8 visible pixels are kept, 32
    // bytes.
    EXPECT_EQ(image.mipmaps()[1].length, 4 * 2 * 4);
    EXPECT_EQ(levelOf(image, 0)[0], 255) << "red at the left";
    // Pixel (4,0) starts at byte 16, and + 1 picks its green channel.
    EXPECT_EQ(levelOf(image, 0)[4 * 4 + 1], 255) << "green from the second block";
    EXPECT_EQ(levelOf(image, 1), repeat({0, 0, 255, 255}, 8));

    Image small;
    ASSERT_TRUE(load(small, dds(2, 2, "DXT1", 1, colourBlock(0xF800, 0x001F))));
    // Each row of the block starts with indices 0 and 1, so cropping to 2 x 2 leaves red, blue in
    // both rows.
    EXPECT_EQ(pixelsOf(small), (Bytes{255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}));

    // With support stated, the blocks must pass through untouched. The offsets then count
    // compressed bytes: two 8-byte blocks for level 0, so level 1 starts at 16.
    DecoderSupport s3tc;
    s3tc.s3tc = true;
    DecodedImage kept;
    ASSERT_TRUE(decodeS3tc(file.data(), file.size(), s3tc, kept));
    EXPECT_EQ(kept.format, PixelFormat::S3TC_DXT1);
    EXPECT_EQ(kept.levelCount, 2);
    EXPECT_EQ(Bytes(kept.pixels.bytes(), kept.pixels.bytes() + kept.pixels.size()), blocks);
    EXPECT_EQ(kept.levels[1].offset, 16u);
    EXPECT_EQ(kept.levels[1].length, 8u);

    expectRefused(dds(4, 4, "DXT2", 1, Bytes(16, 0)), "DXT2");
    // Seventeen levels of one 8-byte block need 136 bytes, so 200 are enough and the level count
    // alone is at fault. Likewise the 16 bytes for DXT2 form a full block.
    expectRefused(dds(4, 4, "DXT1", 17, Bytes(200, 0)), "17 levels");
    expectEveryCutRefused(file, "DDS");
}

TEST(ImageAtitc, DecodesInSoftwareWithoutHardwareSupport)
{
    // Mode 0: red and blue with blends at 3/8 and 5/8.
    const uint8_t blends[4][3] = {{255, 0, 0}, {159, 0, 95}, {95, 0, 159}, {0, 0, 255}};
    Image rgb;
    ASSERT_TRUE(load(rgb, ktx(4, 4, 0x8C92, {colourBlock(0x7C00, 0x001F)})));
    EXPECT_EQ(rgb.fileFormat(), ImageFormat::ATITC);
    EXPECT_EQ(rgb.renderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pixelsOf(rgb), expectedBlock(blends, opaque));

    // Mode 1: black, colour 0 less a quarter of colour 1, colour 0, colour 1.
    const uint8_t mode1[4][3] = {{0, 0, 0}, {192, 0, 0}, {255, 0, 0}, {255, 255, 255}};
    Image rgb1;
    ASSERT_TRUE(load(rgb1, ktx(4, 4, 0x8C92, {colourBlock(0x8000 | 0x7C00, 0xFFFF)})));
    EXPECT_EQ(pixelsOf(rgb1), expectedBlock(mode1, opaque));

    Bytes explicitBlock = explicitAlphaRamp();
    append(explicitBlock, colourBlock(0x7C00, 0x001F));
    int ramp[16];
    for (int i = 0; i < 16; ++i)
        ramp[i] = i * 17;
    Image explicitAlpha;
    ASSERT_TRUE(load(explicitAlpha, ktx(4, 4, 0x8C93, {explicitBlock})));
    EXPECT_EQ(pixelsOf(explicitAlpha), expectedBlock(blends, ramp));

    Bytes interpolatedBlock = interpolatedAlpha(255, 0);
    append(interpolatedBlock, colourBlock(0x7C00, 0x001F));
    // Same alpha scheme as DXT5 with a0 > a1; only the colour half of the block differs between
    // the two families.
    const int values[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    int alpha[16];
    for (int i = 0; i < 16; ++i)
        alpha[i] = values[i % 8];
    Image interpolated;
    ASSERT_TRUE(load(interpolated, ktx(4, 4, 0x87EE, {interpolatedBlock}, 16)));
    EXPECT_EQ(pixelsOf(interpolated), expectedBlock(blends, alpha));

    // Two levels; kept compressed when the hardware takes ATITC.
    const Bytes file =
        ktx(8, 4, 0x8C92, {repeat(colourBlock(0x7C00, 0x7C00), 2), colourBlock(0x001F, 0x001F)});
    Image levels;
    ASSERT_TRUE(load(levels, file));
    ASSERT_EQ(levels.mipmapCount(), 2);
    EXPECT_EQ(levelOf(levels, 1), repeat({0, 0, 255, 255}, 8));
    DecoderSupport atitc;
    atitc.atitc = true;
    DecodedImage kept;
    ASSERT_TRUE(decodeAtitc(file.data(), file.size(), atitc, kept));
    EXPECT_EQ(kept.format, PixelFormat::ATC_RGB);
    // Three 8-byte blocks. KTX puts a 4-byte size before every level; those words must not end up
    // in the kept pixels, or the total and the second offset would be larger.
    EXPECT_EQ(kept.pixels.size(), 24u);
    EXPECT_EQ(kept.levels[1].offset, 16u);

    Bytes swapped = ktx(4, 4, 0x8C92, {colourBlock(0x7C00, 0x001F)});
    putLE32(swapped, 12, 0x12345678);
    expectRefused(swapped, "bad endianness mark");
    // An ETC1 block also takes 8 bytes, so the sizes agree and only the internal format can cause
    // the refusal. The next case has the right format but half a block.
    expectRefused(ktx(4, 4, 0x8D64, {Bytes(8, 0)}), "ETC1 internal format");
    expectRefused(ktx(4, 4, 0x8C92, {Bytes(4, 0)}), "level smaller than its blocks");
    expectEveryCutRefused(file, "KTX");
}

TEST(ImageTga, TrueColourRunLengthAndGrey)
{
    // The descriptor byte passed before the data has the number of alpha bits in its low four
    // bits, 0x10 for right-to-left and 0x20 for top-down. Without 0x20 the first stored row is the
    // bottom one.
    struct Case {
        const char* name;
        Bytes file;
        PixelFormat format;
        Bytes pixels;
    };
    // 16-bit stored A1 R5 G5 B5 = 1 11111 00000 10101 -> RGB5A1 0xF82B, native order.
    const Case cases[] = {
        {"24-bit, bottom-left origin: rows flipped, BGR swapped",
         tga(2, 2, 2, 24, 0x00, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         PixelFormat::RGB888,
         {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {"32-bit, top-left origin",
         tga(2, 1, 2, 32, 0x28, {1, 2, 3, 4, 5, 6, 7, 8}),
         PixelFormat::RGBA8888,
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"32-bit, right-to-left",
         tga(2, 2, 1, 32, 0x38, {1, 2, 3, 4, 5, 6, 7, 8}),
         PixelFormat::RGBA8888,
         {7, 6, 5, 8, 3, 2, 1, 4}},
        {"16-bit with an alpha bit", tga(2, 1, 1, 16, 0x21, {0x15, 0xFC}), PixelFormat::RGB5A1, {0x2B, 0xF8}},
        {"16-bit without alpha bits is opaque",
         tga(2, 1, 1, 16, 0x20, {0x15, 0x7C}),
         PixelFormat::RGB5A1,
         {0x2B, 0xF8}},
        {"grey with an id field", tga(3, 2, 1, 8, 0x20, {40, 50}, "hello"), PixelFormat::I8, {40, 50}},
        {"run-length across rows",
         tga(10, 3, 2, 24, 0x20, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
         PixelFormat::RGB888,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"run-length from the bottom right",
         tga(10, 3, 2, 24, 0x10, {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}),
         PixelFormat::RGB888,
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"16-bit from the bottom right",
         tga(2, 2, 2, 16, 0x11, {1, 0, 2, 0x80, 3, 0, 4, 0x80}),
         PixelFormat::RGB5A1,
         {0x09, 0x00, 0x06, 0x00, 0x05, 0x00, 0x02, 0x00}},
    };
    // Packets start with a count byte: 0x83 repeats one pixel 4 times, 0x01 copies 2 pixels. In
    // the 3 x 2 images the run therefore crosses into the second row, and from the bottom right
    // the whole sequence comes out reversed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, c.file));
        EXPECT_EQ(image.fileFormat(), ImageFormat::TGA);
        EXPECT_EQ(image.renderFormat(), c.format);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(image), c.pixels);
    }

    expectRefused(tga(2, 2, 1, 8, 0, {1, 2}), "8-bit true colour");
    expectRefused(tga(3, 2, 1, 16, 0, {1, 2, 3, 4}), "16-bit grey");
    expectRefused(tga(1, 2, 1, 8, 0, {1, 2}), "colour-mapped");
    // 0x82 is a run of 3 pixels for an image of 2. In the next case the first packet is fine, but
    // the second promises two 3-byte pixels and only two bytes follow.
    expectRefused(tga(10, 2, 1, 24, 0x20, {0x82, 1, 2, 3}), "run past the end of the image");
    expectRefused(tga(10, 2, 2, 24, 0x20, {0x81, 1, 2, 3, 0x01, 4, 5}), "run-length data cut");
    expectEveryCutRefused(tga(2, 2, 2, 24, 0x00, Bytes(12, 1)), "uncompressed TGA");
}

TEST(ImageHostileHeaders, HugeStatedSizesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    // A packet covers at most 128 pixels, so 8192 x 8192 needs at least 524288 packets, and this
    // file holds one. Run-length data has no fixed size, but this lower bound can still be
    // compared with the file.
    Bytes bigRle = tga(10, 8192, 8192, 32, 0x20, {0xFF, 1, 2, 3, 4});
    Bytes lyingKtx = ktx(1024, 1024, 0x8C92, {Bytes(8, 0)});
    // Offset 64 is the size word of the first level, right behind the 64-byte header. The value is
    // the largest that fits a signed 32-bit integer, so a test for negative sizes does not catch
    // it.
    putLE32(lyingKtx, 64, 0x7FFFFFFF);
    // Several sizes are chosen around arithmetic limits: 65536 x 65536 is 2^32 pixels, which wraps
    // to 0 in 32 bits and would make even an empty file look long enough.
    const Case cases[] = {
        {"PVR 65536 x 65536", pvr2(65536, 65536, 0x12, {})},
        {"PVR 4096 x 4096 with ten bytes", pvr2(4096, 4096, 0x12, Bytes(10, 0))},
        {"PVR v2 stating 64 MiB of data",
         [] {
             Bytes b = pvr2(4096, 4096, 0x12, Bytes(16, 0));
             // Offset 20 is the stated data size. 64 MiB is exactly 4096 x 4096 x 4, so the header
             // agrees with itself and only the 16 bytes really present contradict it.
             putLE32(b, 20, 64u << 20);
             return b;
         }()},
        {"PVR v3 with 2^32 - 1 slices",
         [] {
             Bytes b = pvr3(4, 4, 2, 1, Bytes(64, 0));
             // Depth and surface count are both set to 2^32 - 1. Multiplied in 32 bits they wrap
             // to 1, which would pass for an ordinary single image.
             putLE32(b, 32, 0xFFFFFFFF);
             putLE32(b, 36, 0xFFFFFFFF);
             return b;
         }()},
        {"PKM 65535 x 65535", pkm(65535, 65535, 65535, 65535, {})},
        {"PKM 1024 x 1024 without blocks", pkm(1024, 1024, 1024, 1024, Bytes(8, 0))},
        {"DDS 16384 x 16384", dds(16384, 16384, "DXT1", 1, Bytes(8, 0))},
        {"DDS 1024 x 1024 without blocks", dds(1024, 1024, "DXT5", 1, Bytes(16, 0))},
        {"KTX level size of 2 GiB", lyingKtx},
        {"KTX key/value data of 4 GiB",
         [] {
             Bytes b = ktx(4, 4, 0x8C92, {Bytes(8, 0)});
             // Adding the 64-byte header to this size in 32 bits wraps to 48, a position inside
             // the file, so the sum has to be checked without overflow.
             putLE32(b, 60, 0xFFFFFFF0);
             return b;
         }()},
        {"TGA 65535 x 65535", tga(2, 65535, 65535, 32, 0, Bytes(4, 0))},
        {"TGA 8192 x 8192 run-length from five bytes", bigRle},
        {"zero-sized TGA", tga(2, 0, 5, 24, 0, {})},
    };
    for (const Case& c : cases)
        expectRefused(c.file, c.name);
}
