// The pixel formats textures take, without a GL context: the upload table, every
// conversion of decoded pixels against hand-computed bytes, the pairs left alone, the
// engine-wide defaults and how the director's configuration sets them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/PixelFormatInfo.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace {

using vn::PixelFormat;
using Bytes = std::vector<uint8_t>;

// Two bytes of a 16-bit packed pixel as they lie in memory (host order, as GL reads them).
Bytes packed16(std::initializer_list<uint16_t> values)
{
    Bytes out;
    for (uint16_t v : values) {
        // Copying through memcpy keeps the byte order of the host, so 0xC638 becomes 38 C6 on a
        // little-endian machine, which is how GL_UNSIGNED_SHORT types are read.
        uint8_t b[2];
        std::memcpy(b, &v, 2);
        out.insert(out.end(), b, b + 2);
    }
    return out;
}

TEST(PixelFormatTable, ListsEveryUploadableFormatWithItsGLFormats)
{
    // The GL format carries a trailing underscore because the name is taken by the PixelFormat.
    // Compressed rows have 0 for format and type, since a compressed upload names just its
    // internal format.
    struct Row {
        PixelFormat format;
        GLenum internalFormat, format_, type;
        int bits;
        bool compressed, alpha;
    };
    const Row rows[] = {
        {PixelFormat::BGRA8888, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true},
        {PixelFormat::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PixelFormat::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PixelFormat::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PixelFormat::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PixelFormat::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PixelFormat::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PixelFormat::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PixelFormat::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PixelFormat::PVRTC2, 0x8C01, 0, 0, 2, true, false},
        {PixelFormat::PVRTC2A, 0x8C03, 0, 0, 2, true, true},
        {PixelFormat::PVRTC4, 0x8C00, 0, 0, 4, true, false},
        {PixelFormat::PVRTC4A, 0x8C02, 0, 0, 4, true, true},
        {PixelFormat::S3TC_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 4, true, false},
        {PixelFormat::S3TC_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 8, true, false},
        {PixelFormat::S3TC_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 8, true, false},
    };
    for (const Row& row : rows) {
        // A null result must stop the test here, as the checks below read through the pointer.
        const vn::PixelFormatInfo* info = vn::pixelFormatInfoFor(row.format);
        ASSERT_NE(info, nullptr) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->internalFormat, row.internalFormat) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->format, row.format_) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->type, row.type) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->bitsPerPixel, row.bits) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->compressed, row.compressed) << vn::pixelFormatName(row.format);
        EXPECT_EQ(info->alpha, row.alpha) << vn::pixelFormatName(row.format);
    }
    // These values have no row, so the lookup answers null and a caller has to test for it. AUTO
    // and NONE are requests rather than pixel layouts, and the ATC formats are not uploadable; the
    // upload tests expect ATC_RGB and AUTO to be refused by name.
    for (PixelFormat absent : {PixelFormat::AUTO, PixelFormat::NONE, PixelFormat::ATC_RGB,
                               PixelFormat::ATC_EXPLICIT_ALPHA, PixelFormat::ATC_INTERPOLATED_ALPHA})
        EXPECT_EQ(vn::pixelFormatInfoFor(absent), nullptr) << vn::pixelFormatName(absent);
}

TEST(PixelFormatConversion, GreyIsTheRoundedWeightedSumInIntegers)
{
    // The weights are 299, 587 and 114 in a thousand: 59800 + 58700 + 5700 = 124200, plus 500 for
    // rounding gives the 124700 that is divided.
    EXPECT_EQ(vn::greyOf(200, 100, 50), 124); // 124700 / 1000
    // The weights add up to 1000, so white gives 255500 / 1000 = 255 and the result cannot leave
    // the range of a byte.
    EXPECT_EQ(vn::greyOf(255, 255, 255), 255);
    EXPECT_EQ(vn::greyOf(0, 0, 5), 1); // 570 + 500 rounds up
    EXPECT_EQ(vn::greyOf(0, 0, 4), 0); // 456 + 500 does not
    // One step of red is 299 + 500 = 799, still 0; two steps are 598 + 500 = 1098, which reaches
    // 1.
    EXPECT_EQ(vn::greyOf(1, 0, 0), 0);
    EXPECT_EQ(vn::greyOf(2, 0, 0), 1);
}

// One pair of formats with the pixels to convert and the full result. The whole vectors are
// compared, so a wrong length fails as well as a wrong byte.
struct ConversionCase {
    const char* name;
    PixelFormat from;
    Bytes source;
    PixelFormat to;
    Bytes expected;
};

// Pixel (200, 100, 50): r >> 3 = 25, g >> 2 = 25, g >> 3 = 12, b >> 3 = 6, nibbles C, 6, 3;
// grey 124: 124 >> 3 = 15, 124 >> 2 = 31, nibble 7. Alpha 128 sets the 5-5-5-1 bit, 127
// clears it.
const ConversionCase conversionCases[] = {
    // From RGBA8888
    {"RGBA8888 to RGB888",
     PixelFormat::RGBA8888,
     {200, 100, 50, 128, 1, 2, 3, 4},
     PixelFormat::RGB888,
     {200, 100, 50, 1, 2, 3}},
    {"RGBA8888 to RGB565",
     PixelFormat::RGBA8888,
     {200, 100, 50, 128, 255, 255, 255, 0},
     PixelFormat::RGB565,
     packed16({(25 << 11) | (25 << 5) | 6, 0xFFFF})},
    {"RGBA8888 to A8", PixelFormat::RGBA8888, {200, 100, 50, 128, 0, 0, 0, 7}, PixelFormat::A8, {128, 7}},
    {"RGBA8888 to I8", PixelFormat::RGBA8888, {200, 100, 50, 128, 0, 0, 5, 0}, PixelFormat::I8, {124, 1}},
    {"RGBA8888 to AI88", PixelFormat::RGBA8888, {200, 100, 50, 128}, PixelFormat::AI88, {124, 128}},
    {"RGBA8888 to RGBA4444",
     PixelFormat::RGBA8888,
     {200, 100, 50, 128, 0x1F, 0x2F, 0x3F, 0x4F},
     PixelFormat::RGBA4444,
     packed16({0xC638, 0x1234})},
    {"RGBA8888 to RGB5A1",
     PixelFormat::RGBA8888,
     {200, 100, 50, 128, 255, 255, 255, 127},
     PixelFormat::RGB5A1,
     packed16({(25 << 11) | (12 << 6) | (6 << 1) | 1, 0xFFFE})},
    // From RGB888: no alpha, so alpha is 255 and the 5-5-5-1 bit is set
    {"RGB888 to RGBA8888",
     PixelFormat::RGB888,
     {200, 100, 50, 9, 8, 7},
     PixelFormat::RGBA8888,
     {200, 100, 50, 255, 9, 8, 7, 255}},
    {"RGB888 to RGB565", PixelFormat::RGB888, {200, 100, 50}, PixelFormat::RGB565, packed16({0xCB26})},
    {"RGB888 to I8", PixelFormat::RGB888, {200, 100, 50, 255, 255, 255}, PixelFormat::I8, {124, 255}},
    {"RGB888 to AI88", PixelFormat::RGB888, {200, 100, 50}, PixelFormat::AI88, {124, 255}},
    {"RGB888 to RGBA4444", PixelFormat::RGB888, {200, 100, 50}, PixelFormat::RGBA4444, packed16({0xC63F})},
    {"RGB888 to RGB5A1",
     PixelFormat::RGB888,
     {200, 100, 50, 0, 0, 0},
     PixelFormat::RGB5A1,
     packed16({0xCB0D, 0x0001})},
    // From I8: the grey goes to r, g and b
    {"I8 to RGBA8888", PixelFormat::I8, {124, 0}, PixelFormat::RGBA8888, {124, 124, 124, 255, 0, 0, 0, 255}},
    {"I8 to RGB888", PixelFormat::I8, {124}, PixelFormat::RGB888, {124, 124, 124}},
    {"I8 to RGB565", PixelFormat::I8, {124}, PixelFormat::RGB565, packed16({(15 << 11) | (31 << 5) | 15})},
    {"I8 to AI88", PixelFormat::I8, {124, 3}, PixelFormat::AI88, {124, 255, 3, 255}},
    {"I8 to RGBA4444", PixelFormat::I8, {124}, PixelFormat::RGBA4444, packed16({0x777F})},
    {"I8 to RGB5A1",
     PixelFormat::I8,
     {124},
     PixelFormat::RGB5A1,
     packed16({(15 << 11) | (15 << 6) | (15 << 1) | 1})},
    // From AI88: grey byte first, then alpha
    {"AI88 to RGBA8888",
     PixelFormat::AI88,
     {124, 128, 9, 0},
     PixelFormat::RGBA8888,
     {124, 124, 124, 128, 9, 9, 9, 0}},
    {"AI88 to RGB888", PixelFormat::AI88, {124, 128}, PixelFormat::RGB888, {124, 124, 124}},
    {"AI88 to RGB565", PixelFormat::AI88, {124, 128}, PixelFormat::RGB565, packed16({0x7BEF})},
    {"AI88 to A8", PixelFormat::AI88, {124, 128, 5, 6}, PixelFormat::A8, {128, 6}},
    {"AI88 to I8", PixelFormat::AI88, {124, 128, 5, 6}, PixelFormat::I8, {124, 5}},
    {"AI88 to RGBA4444", PixelFormat::AI88, {124, 128}, PixelFormat::RGBA4444, packed16({0x7778})},
    {"AI88 to RGB5A1",
     PixelFormat::AI88,
     {124, 128, 124, 100},
     PixelFormat::RGB5A1,
     packed16({0x7BDF, 0x7BDE})},
};

TEST(PixelFormatConversion, EachListedPairGivesTheHandComputedBytes)
{
    // Channels are narrowed by dropping low bits, not by rounding. For RGB565 the sample pixel
    // gives 25 << 11 = 0xC800, 25 << 5 = 0x0320 and 6, together 0xCB26. For RGB5A1 from RGB888 it
    // gives 0xC800, 12 << 6 = 0x0300, 6 << 1 = 0x000C and the alpha bit, together 0xCB0D.
    for (const ConversionCase& c : conversionCases) {
        std::vector<uint8_t> out;
        // convertPixels returns the format the pixels ended up in, which is how a caller learns
        // whether a conversion took place.
        const PixelFormat result = vn::convertPixels(c.source.data(), c.source.size(), c.from, c.to, out);
        EXPECT_EQ(result, c.to) << c.name;
        // convertedFormat answers the same question without pixels and has to agree for each pair,
        // so that a format can be known before any conversion is done.
        EXPECT_EQ(vn::convertedFormat(c.from, c.to), c.to) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(PixelFormatConversion, PairsNotListedKeepThePixelsAndTheFormat)
{
    // A pair that must be left alone. The rows cover requests that name no layout, equal formats,
    // sources that are packed, compressed, BGRA8888 or A8, targets with no conversion, and A8
    // asked of RGB888 or I8, which have no alpha to give.
    struct Kept {
        PixelFormat from, to;
    };
    const Kept kept[] = {
        {PixelFormat::RGBA8888, PixelFormat::AUTO},
        {PixelFormat::RGBA8888, PixelFormat::NONE},
        {PixelFormat::RGBA8888, PixelFormat::RGBA8888},
        {PixelFormat::RGBA8888, PixelFormat::BGRA8888},
        {PixelFormat::RGBA8888, PixelFormat::S3TC_DXT1},
        {PixelFormat::RGB888, PixelFormat::A8},
        {PixelFormat::RGB888, PixelFormat::RGB888},
        {PixelFormat::I8, PixelFormat::A8},
        {PixelFormat::I8, PixelFormat::I8},
        {PixelFormat::AI88, PixelFormat::AI88},
        {PixelFormat::RGB565, PixelFormat::RGBA8888},
        {PixelFormat::RGBA4444, PixelFormat::RGBA8888},
        {PixelFormat::BGRA8888, PixelFormat::RGBA8888},
        {PixelFormat::A8, PixelFormat::RGBA8888},
        {PixelFormat::S3TC_DXT5, PixelFormat::RGBA8888},
    };
    // Twelve bytes are a whole number of pixels at 1, 2, 3 or 4 bytes each, so for the
    // uncompressed sources a refusal cannot come from a partial pixel.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Kept& k : kept) {
        // The leftover 42 shows that the output is emptied even when nothing is converted. The
        // source format returned with an empty output means that the caller should go on with its
        // own pixels.
        std::vector<uint8_t> out = {42};
        EXPECT_EQ(vn::convertPixels(pixels.data(), pixels.size(), k.from, k.to, out), k.from)
            << vn::pixelFormatName(k.from) << " to " << vn::pixelFormatName(k.to);
        EXPECT_TRUE(out.empty()) << vn::pixelFormatName(k.from) << " to " << vn::pixelFormatName(k.to);
        // The prediction without pixels must report the unchanged source format too.
        EXPECT_EQ(vn::convertedFormat(k.from, k.to), k.from);
    }
}

TEST(PixelFormatConversion, ABytesTailShorterThanAPixelIsNotRead)
{
    // Six bytes at four per pixel make one whole pixel. Rounding up to two would read past the end
    // of the buffer for the missing alpha byte.
    const Bytes pixels = {200, 100, 50, 128, 9, 9}; // one RGBA pixel and two stray bytes
    std::vector<uint8_t> out;
    EXPECT_EQ(vn::convertPixels(pixels.data(), pixels.size(), PixelFormat::RGBA8888, PixelFormat::A8, out),
              PixelFormat::A8);
    // A single byte, the alpha of the one whole pixel; the stray 9s leave no trace.
    EXPECT_EQ(out, Bytes({128}));
}

// Each test case runs in a process of its own (CTest), so this sees the values at start.
TEST(TextureDefaults, AutoAndNotPremultipliedAtStart)
{
    EXPECT_EQ(vn::Texture2D::defaultPixelFormat(), PixelFormat::AUTO);
    EXPECT_FALSE(vn::Texture2D::pvrImagesPremultiplied());
}

TEST(TextureDefaults, WithoutGatheredGLFactsNoImageIsUploaded)
{
    // adopt takes over the reference the new object is born with, so there is nothing to release
    // by hand.
    vn::RefPtr<vn::Image> image = vn::RefPtr<vn::Image>::adopt(new vn::Image());
    const uint8_t white[4] = {255, 255, 255, 255};
    // The image itself is valid, 1 x 1 with 4 bytes, so the refusal below can come just from the
    // missing GL facts.
    ASSERT_TRUE(image->loadRaw(white, 4, 1, 1, 8, false));
    vn::RefPtr<vn::Texture2D> texture = vn::RefPtr<vn::Texture2D>::adopt(new vn::Texture2D());
    vn::ScopedLogCapture log;
    // The refusal has to come before any OpenGL call, because this process has no context to
    // receive one.
    EXPECT_FALSE(texture->initFromImage(image.get()));
    EXPECT_TRUE(
        log.contains("Texture2D: image of 1 x 1 not uploaded: the OpenGL facts are not gathered yet"));
    // Name 0 is no OpenGL texture, and the description shows the same empty state with zero sizes
    // and coordinates.
    EXPECT_EQ(texture->name(), 0u);
    EXPECT_FALSE(texture->initFromImage(nullptr));
    EXPECT_TRUE(log.contains("Texture2D: no image to make a texture from"));
    EXPECT_EQ(texture->description(),
              "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
}

// The director reads its texture settings when it is made; each purge ends one director.
TEST(TextureDefaults, TheDirectorTakesThemFromTheConfiguration)
{
    struct Case {
        const char* text;
        PixelFormat expected;
        bool premultiplied;
    };
    // The order of the rows matters. The default format belongs to Texture2D and outlives each
    // director, so the unrecognised rgb565 in the third row still finds the RGB5A1 set by the
    // second.
    const Case cases[] = {
        {"rgba4444", PixelFormat::RGBA4444, true},
        {"rgba5551", PixelFormat::RGB5A1, false},
        {"rgb565", PixelFormat::RGB5A1, true}, // not one of the three: left as it was
        {"rgba8888", PixelFormat::RGBA8888, false},
    };
    for (const Case& c : cases) {
        // Both values must be stored before Director::instance() below creates the director, which
        // is when they are read. The purge of the previous pass took the configuration with it, so
        // they are stored again each time.
        vn::Configuration::instance()->setValue("vn.texture.pixel_format_for_png", vn::Variant(c.text));
        vn::Configuration::instance()->setValue("vn.texture.pvrv2_has_alpha_premultiplied",
                                                vn::Variant(c.premultiplied));
        vn::Director* director = vn::Director::instance();
        EXPECT_EQ(vn::Texture2D::defaultPixelFormat(), c.expected) << c.text;
        EXPECT_EQ(vn::Texture2D::pvrImagesPremultiplied(), c.premultiplied) << c.text;
        EXPECT_NE(director->textureCache(), nullptr);
        // end() only asks for the purge, which happens in the next frameStep. After that step the
        // director pointer must not be used, so the last check goes through the static exists().
        director->end();
        director->frameStep(); // the purge: the configuration and the director go
        EXPECT_FALSE(vn::Director::exists());
    }
}

TEST(TextureDefaults, WithoutConfigurationTheDirectorSelectsRGBA8888)
{
    vn::Director* director = vn::Director::instance();
    // A missing setting selects RGBA8888 in place of the AUTO that Texture2D starts with, unlike
    // an unrecognised text, which leaves the format as it was.
    EXPECT_EQ(vn::Texture2D::defaultPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(vn::Texture2D::pvrImagesPremultiplied());
    // Ending and stepping once purges this director too, so that none is left behind when the test
    // returns.
    director->end();
    director->frameStep();
}

} // namespace
