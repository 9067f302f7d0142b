// Decoding through the libraries (PNG, JPEG, TIFF, WebP), format recognition, the
// compressed wrappers, raw pixels and loading by file name.
#include "engine/render/Image.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/render/CompressedContainer.h"
#include "engine/render/ImageDecoding.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "tests/engine/render/ImageTestSupport.h"

using namespace vn;
using namespace vntest;

namespace {

// The answer to bad data: false, one log line at least, and the image left as it was.
void expectRefused(const Bytes& bytes, const char* what)
{
    // The image is new for each call, so a format other than NONE after the refusal would mean
    // that the failed load had already stored part of its result.
    SCOPED_TRACE(what);
    Image image;
    expectRefusedInto(image, bytes);
    EXPECT_EQ(image.renderFormat(), PixelFormat::NONE);
}

// Keeps the first keep bytes. keep must not exceed bytes.size(), because the end iterator is
// computed without a check.
Bytes truncated(const Bytes& bytes, std::size_t keep)
{
    return Bytes(bytes.begin(), bytes.begin() + keep);
}

} // namespace

// Works on the bytes alone, without decoding, so the arrays need not be complete files. TGA has no
// signature at its start and is the answer when nothing else matches. That is why short or foreign
// data is expected as TGA here and is left for the decoder to refuse.
TEST(ImageRecognition, FirstBytesDecideTheFormat)
{
    struct Case {
        const char* name;
        Bytes bytes;
        ImageFormat expected;
    };
    // Several cases sit on both sides of a length limit: nine bytes starting with the PNG
    // signature are PNG but the bare eight are not, five bytes of JPEG are enough and four are
    // not, and three bytes of DDS suffice where two do not. The RIFF pair shows that the tag at
    // byte 8 decides, not the container's own name.
    const Case cases[] = {
        {"PNG signature and more", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}, ImageFormat::PNG},
        {"PNG signature alone is too short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ImageFormat::TGA},
        {"JPEG start of image", {0xFF, 0xD8, 0xFF, 0xE0, 0}, ImageFormat::JPG},
        {"JPEG of four bytes is too short", {0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::TGA},
        {"TIFF little-endian", {'I', 'I', 0x2A, 0, 8}, ImageFormat::TIFF},
        {"TIFF big-endian", {'M', 'M', 0, 0x2A, 0}, ImageFormat::TIFF},
        {"WebP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, ImageFormat::WEBP},
        {"RIFF but not WebP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0}, ImageFormat::TGA},
        {"PVR version 3", pvr3(1, 1, 0, 1, {}), ImageFormat::PVR},
        {"PVR version 2", pvr2(1, 1, 0x12, {}), ImageFormat::PVR},
        {"PKM", {'P', 'K', 'M', ' ', '1', '0'}, ImageFormat::ETC},
        {"DDS", {'D', 'D', 'S'}, ImageFormat::S3TC},
        {"KTX", {0xAB, 'K', 'T', 'X'}, ImageFormat::ATITC},
        {"two bytes of DDS", {'D', 'D'}, ImageFormat::TGA},
        {"anything else", {1, 2, 3}, ImageFormat::TGA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::detectFormat(c.bytes.data(), c.bytes.size()), c.expected);
    }
}

TEST(ImagePng, EachColourTypeBecomesItsPixelFormat)
{
    struct Case {
        const char* name;
        PngPicture picture;
        PixelFormat format;
        Bytes pixels;
    };
    // The packed cases read from the high bits down. 0xA5 is 10100101, which gives 255, 0, 255, 0,
    // 0, 255, 0, 255. 0x1B is 00 01 10 11, so it names palette entries 0, 1, 2 and 3; the
    // transparency list covers only the first two (0 and 128) and the others become opaque. 16-bit
    // samples keep their high byte: 0x1234 becomes 0x12. A transparent grey value adds an alpha
    // channel, so 7 gets alpha 0 and 8 gets 255.
    const Case cases[] = {
        {"RGBA",
         pngPicture(2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 50, 60, 70, 80}),
         PixelFormat::RGBA8888,
         {10, 20, 30, 40, 50, 60, 70, 80}},
        {"1x1 RGBA",
         pngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 128}),
         PixelFormat::RGBA8888,
         {255, 0, 0, 128}},
        {"RGB",
         pngPicture(1, 2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}),
         PixelFormat::RGB888,
         {1, 2, 3, 4, 5, 6}},
        {"grey", pngPicture(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}), PixelFormat::I8, {0, 128, 255}},
        {"grey with alpha",
         pngPicture(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 200, 90, 100}),
         PixelFormat::AI88,
         {9, 200, 90, 100}},
        {"1-bit grey expands to 8",
         pngPicture(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5}),
         PixelFormat::I8,
         {255, 0, 255, 0, 0, 255, 0, 255}},
        {"16-bit RGB stripped to 8",
         pngPicture(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}),
         PixelFormat::RGB888,
         {0x12, 0xAB, 0xFF}},
        {"palette",
         pngPicture(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{1, 2, 3}, {200, 100, 50}}),
         PixelFormat::RGB888,
         {200, 100, 50, 1, 2, 3}},
        {"2-bit palette with transparency",
         pngPicture(4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x1B},
                    {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}}, {0, 128}),
         PixelFormat::RGBA8888,
         {10, 10, 10, 0, 20, 20, 20, 128, 30, 30, 30, 255, 40, 40, 40, 255}},
        {"grey with transparent value",
         pngPicture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 8}, {}, {}, 7),
         PixelFormat::AI88,
         {7, 0, 8, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, encodePng(c.picture)));
        EXPECT_EQ(image.fileFormat(), ImageFormat::PNG);
        EXPECT_EQ(image.renderFormat(), c.format);
        EXPECT_EQ(image.width(), c.picture.width);
        EXPECT_EQ(image.height(), c.picture.height);
        // PNG stores colour that is not multiplied by alpha, and it must stay so: the RGBA case
        // keeps 10, 20, 30 beside alpha 40.
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        EXPECT_EQ(image.mipmapCount(), 0);
        EXPECT_EQ(pixelsOf(image), c.pixels);
    }
}

TEST(ImagePng, InterlacedRowsComeOutInOrder)
{
    PngPicture picture = pngPicture(5, 5, PNG_COLOR_TYPE_RGB, 8, {});
    // 5 x 5 pixels of three bytes make 75 samples running from 0 to 222 in steps of 3. None wraps
    // or repeats, so a pixel put in the wrong place by an interlace pass cannot go unnoticed.
    for (int i = 0; i < 75; ++i)
        picture.rows.push_back(static_cast<uint8_t>(i * 3));
    picture.interlaced = true;
    Image image;
    ASSERT_TRUE(load(image, encodePng(picture)));
    EXPECT_EQ(pixelsOf(image), picture.rows);
}

TEST(ImagePng, BrokenFilesAreRefused)
{
    const Bytes png = encodePng(pngPicture(4, 4, PNG_COLOR_TYPE_RGBA, 8, Bytes(64, 77)));
    Bytes badCrc = png;
    // The signature, chunk length and type take 16 bytes and the width four more, so this is the
    // top byte of the height: 4 becomes 16777220 while the CRC at byte 29 keeps its old value.
    badCrc[20] ^= 0x01; // inside the header chunk
    Bytes hugeHeader = encodePng(pngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}));
    putBE32(hugeHeader, 16, 16000); // width and height of the header chunk, CRC fixed below
    putBE32(hugeHeader, 20, 16000);
    // The CRC covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is stored
    // right after them at byte 29. Without the new value the file would be refused for its
    // checksum and the stated size would go untested.
    putBE32(hugeHeader, 29, static_cast<uint32_t>(crc32(0, hugeHeader.data() + 12, 17)));
    expectRefused(truncated(png, png.size() / 2), "cut in the pixel data");
    // Only the last byte of the end chunk's CRC is missing. All pixel data is there, yet the file
    // must still be refused.
    expectRefused(truncated(png, png.size() - 1), "cut in the end chunk");
    expectRefused(truncated(png, 20), "cut in the header");
    expectRefused(badCrc, "header checksum wrong");
    expectRefused(hugeHeader, "16000 x 16000 pixels stated by a 70-byte file");
}

TEST(ImageJpeg, GreyAndColourDecode)
{
    // Flat 8 x 8 blocks survive quality 100 within a unit or two.
    Bytes grey(16 * 8);
    // The step from 40 to 220 falls at x = 8, the edge between the two 8 x 8 blocks, so each block
    // holds a single value and has no edge for the quantiser to blur.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            grey[y * 16 + x] = x < 8 ? 40 : 220;
    // Colour halves split on a 16-row boundary, so subsampled chroma does not mix them.
    Bytes rgb(16 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &rgb[(y * 16 + x) * 3];
            p[0] = y < 16 ? 250 : 10;
            p[1] = 60;
            p[2] = y < 16 ? 30 : 200;
        }
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        PixelFormat format;
        Bytes expected;
    };
    const Case cases[] = {
        {"grey", encodeJpeg(16, 8, 1, grey), 16, 8, PixelFormat::I8, grey},
        {"colour", encodeJpeg(16, 32, 3, rgb), 16, 32, PixelFormat::RGB888, rgb},
        {"progressive colour", encodeJpeg(16, 32, 3, rgb, true), 16, 32, PixelFormat::RGB888, rgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, c.file));
        EXPECT_EQ(image.fileFormat(), ImageFormat::JPG);
        EXPECT_EQ(image.renderFormat(), c.format);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        const Bytes pixels = pixelsOf(image);
        // The sizes must agree before the loop below indexes both arrays with one counter. ASSERT
        // inside that loop stops at the first wrong byte instead of reporting each one.
        ASSERT_EQ(pixels.size(), c.expected.size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_NEAR(pixels[i], c.expected[i], 3) << "byte " << i;
    }
}

TEST(ImageJpeg, OtherCodingsAndColourSpacesDecode)
{
    // Solid pictures: arithmetic coding spends a few bytes on them, far less than a bit a block.
    const Bytes blue = [] {
        Bytes rgb(512 * 512 * 3);
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 51;
            rgb[i + 1] = 102;
            rgb[i + 2] = 170;
        }
        return rgb;
    }();
    // The same blue as inverted CMYK, the convention of Adobe's files and libjpeg's marker.
    const Bytes inkBlue = [] {
        // With inverted ink a channel is the stored ink times the stored black over 255: 77 * 170
        // / 255 is 51, 153 * 170 / 255 is 102 and 255 * 170 / 255 is 170, the same colour as the
        // RGB picture.
        Bytes cmyk(16 * 16 * 4);
        for (std::size_t i = 0; i < cmyk.size(); i += 4) {
            cmyk[i] = 77;
            cmyk[i + 1] = 153;
            cmyk[i + 2] = 255;
            cmyk[i + 3] = 170;
        }
        return cmyk;
    }();
    JpegCoding arithmetic;
    arithmetic.arithmetic = true;
    // Copied from the setting above, so this one is both arithmetic-coded and progressive.
    JpegCoding arithmeticProgressive = arithmetic;
    arithmeticProgressive.progressive = true;
    JpegCoding ycck;
    ycck.stored = JCS_YCCK;
    // Without Adobe's marker ink is stored as it is: 255 is full.
    Bytes plainInk(inkBlue.size());
    // 77 becomes 178 and the black 170 becomes 85, which describes the same ink the other way
    // round. Both CMYK files must give the same RGB, so a decoder that ignored whether the marker
    // is present would fail one of them.
    for (std::size_t i = 0; i < plainInk.size(); ++i)
        plainInk[i] = static_cast<uint8_t>(255 - inkBlue[i]);
    JpegCoding noMarker;
    noMarker.adobeMarker = false;
    // Two stray bytes between the first two segments of the header.
    Bytes gapInHeader = encodeJpeg(16, 16, 3, Bytes(blue.begin(), blue.begin() + 16 * 16 * 3));
    // The start marker and the first segment's marker take four bytes, and the length at byte 4
    // counts itself, so the next segment starts at 4 + length. A length of 16, for instance, puts
    // it at byte 20.
    const std::size_t afterApp0 = 4 + readBE16(gapInHeader.data() + 4);
    gapInHeader.insert(gapInHeader.begin() + static_cast<std::ptrdiff_t>(afterApp0), {0, 0});
    struct Case {
        const char* name;
        Bytes file;
        int side;
        PixelFormat format;
        Bytes pixel;
    };
    // The two large solid pictures are valid although their files are tiny. They are the
    // counterpart of the refusals of frames whose data cannot hold them: a size limit based on a
    // minimum number of bits per block has to make room for arithmetic coding.
    const Case cases[] = {
        {"arithmetic-coded colour",
         encodeJpegWith(512, 512, 3, blue, arithmetic),
         512,
         PixelFormat::RGB888,
         {51, 102, 170}},
        {"arithmetic-coded progressive grey",
         encodeJpegWith(1024, 1024, 1, Bytes(1024 * 1024, 90), arithmeticProgressive),
         1024,
         PixelFormat::I8,
         {90}},
        {"CMYK", encodeJpegWith(16, 16, 4, inkBlue, JpegCoding()), 16, PixelFormat::RGB888, {51, 102, 170}},
        {"YCCK", encodeJpegWith(16, 16, 4, inkBlue, ycck), 16, PixelFormat::RGB888, {51, 102, 170}},
        {"CMYK without Adobe's marker",
         encodeJpegWith(16, 16, 4, plainInk, noMarker),
         16,
         PixelFormat::RGB888,
         {51, 102, 170}},
        {"stray bytes between header segments", gapInHeader, 16, PixelFormat::RGB888, {51, 102, 170}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        const bool loaded = load(image, c.file);
        EXPECT_TRUE(loaded);
        // EXPECT with continue, rather than ASSERT, lets the remaining codings run when one fails
        // to load, and keeps the checks below away from an image without pixels.
        if (!loaded)
            continue;
        EXPECT_EQ(image.renderFormat(), c.format);
        ASSERT_EQ(image.width(), c.side);
        ASSERT_EQ(image.height(), c.side);
        const Bytes pixels = pixelsOf(image);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.side) * c.side * c.pixel.size());
        // The expected pixel repeats over the whole picture; the remainder picks the channel, with
        // three values for RGB and one for grey.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_NEAR(pixels[i], c.pixel[i % c.pixel.size()], 3) << "byte " << i;
    }
}

TEST(ImageJpeg, BrokenFilesAreRefused)
{
    const Bytes jpeg = encodeJpeg(16, 16, 3, Bytes(16 * 16 * 3, 128));
    Bytes noSize = jpeg;
    // Zero the height and width of the frame header (after its marker, length and precision).
    for (std::size_t i = 2; i + 8 < noSize.size(); ++i)
        if (noSize[i] == 0xFF && noSize[i + 1] == 0xC0) {
            // From the marker at i, the length is at i + 2, the precision at i + 4, the height at
            // i + 5 and the width at i + 7, both of two bytes. The loop's bound of i + 8 keeps the
            // last of these inside the file.
            noSize[i + 5] = noSize[i + 6] = noSize[i + 7] = noSize[i + 8] = 0;
            break;
        }
    Bytes huge = jpeg;
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            // Only the high bytes change, so 16 (0x0010) becomes 0xFF10, which is 65296. That is
            // below libjpeg's usual limit of 65500 a side, so the refusal has to come from
            // comparing the size with the data.
            huge[i + 5] = huge[i + 7] = 0xFF; // 65 000-odd pixels on a side
            break;
        }
    expectRefused(truncated(jpeg, jpeg.size() / 2), "cut in the scan");
    // This drops only the second byte of the end marker, so the scan itself is complete and the
    // file must be refused all the same.
    expectRefused(truncated(jpeg, jpeg.size() - 1), "cut in the end marker");
    // Five bytes are just enough to be recognised as JPEG, so the refusal comes from the JPEG path
    // and not from the TGA fallback.
    expectRefused(truncated(jpeg, 5), "cut in the first segment");
    expectRefused(noSize, "frame of zero pixels");
    expectRefused(huge, "huge frame in a small file");
}

TEST(ImageTiff, DecodesToPremultipliedRgba)
{
    struct Case {
        const char* name;
        int samples;
        Bytes stored;
        Bytes expected;
    };
    // Colours are multiplied by alpha: 200 * 128 / 255 is 100, 100 gives 50 and 50 gives 25.
    // Pictures without alpha become opaque, and grey is copied to all three colour channels.
    const Case cases[] = {
        {"RGBA with unassociated alpha",
         4,
         {200, 100, 50, 128, 255, 255, 255, 255},
         {100, 50, 25, 128, 255, 255, 255, 255}},
        {"RGB", 3, {1, 2, 3, 250, 251, 252}, {1, 2, 3, 255, 250, 251, 252, 255}},
        {"grey", 1, {0, 99}, {0, 0, 0, 255, 99, 99, 99, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load(image, encodeTiff(2, 1, c.samples, c.stored)));
        EXPECT_EQ(image.fileFormat(), ImageFormat::TIFF);
        EXPECT_EQ(image.renderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        const Bytes pixels = pixelsOf(image);
        ASSERT_EQ(pixels.size(), c.expected.size());
        // The tolerance of 1 allows for either way of rounding the product with alpha.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            EXPECT_NEAR(pixels[i], c.expected[i], 1) << "byte " << i;
    }

    // Rows come out top first.
    Image tall;
    // The upper row is 10 and the lower one 90, so a picture read from the bottom row up would
    // come out with 90 first.
    ASSERT_TRUE(load(tall, encodeTiff(1, 2, 3, {10, 10, 10, 90, 90, 90})));
    EXPECT_EQ(pixelsOf(tall), (Bytes{10, 10, 10, 255, 90, 90, 90, 255}));
}

// A flat picture is where each scheme packs the most into a byte.
TEST(ImageTiff, EachCompressionDecodes)
{
    const Bytes flat(256 * 256 * 3, 77);
    // LZMA, Zstandard and WebP are optional parts of a libtiff build, and nothing here skips a
    // scheme that is absent. The scheme number in the trace tells which one failed.
    const uint16_t schemes[] = {COMPRESSION_LZW,  COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS,
                                COMPRESSION_LZMA, COMPRESSION_ZSTD,          COMPRESSION_WEBP,
                                COMPRESSION_JPEG};
    for (const uint16_t scheme : schemes) {
        SCOPED_TRACE(scheme);
        Image image;
        ASSERT_TRUE(load(image, encodeTiff(256, 256, 3, flat, scheme)));
        const Bytes pixels = pixelsOf(image);
        ASSERT_EQ(pixels.size(), 256u * 256u * 4u);
        // The first and last pixels are compared exactly, for the JPEG and WebP schemes too, since
        // a flat 77 has no detail to lose. The last pixel shows that decoding reached the end of
        // the picture.
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{77, 77, 77, 255}));
        EXPECT_EQ(Bytes(pixels.end() - 4, pixels.end()), (Bytes{77, 77, 77, 255}));
    }
}

TEST(ImageTiff, BrokenFilesAreRefused)
{
    const Bytes tiff = encodeTiff(8, 8, 3, Bytes(8 * 8 * 3, 60));
    Bytes badDirectory = tiff;
    // Bytes 4 to 7 of the header hold the first directory's offset. This value is still positive
    // as a signed 32-bit number, so it tests the comparison with the file's size rather than a
    // sign error.
    putLE32(badDirectory, 4, 0x7FFFFFF0); // first directory far past the end
    Bytes huge = encodeTiff(1, 1, 3, {1, 2, 3});
    // The writer puts the directory after the pixels; find the width tag (256) and enlarge it.
    const uint32_t directory = readLE32(huge.data() + 4);
    // A directory is a 16-bit count followed by entries of 12 bytes: tag at 0, type at 2, count at
    // 4 and value at 8. Hence the entry position of directory + 2 + 12 * e below.
    const uint16_t entries = readLE16(huge.data() + directory);
    for (uint16_t e = 0; e < entries; ++e) {
        const std::size_t at = directory + 2 + e * 12u;
        // Tag 257 is the height. Type 3 is a 16-bit value, which cannot hold 100000, so it gets
        // 60000; written as 32 bits this also clears the unused upper half of the field. The loop
        // goes on after a match because both tags have to change.
        if (readLE16(huge.data() + at) == 256 || readLE16(huge.data() + at) == 257)
            putLE32(huge, at + 8, readLE16(huge.data() + at + 2) == 3 ? 60000u : 100000u);
    }
    expectRefused(truncated(tiff, tiff.size() / 2), "cut before the directory");
    // Six bytes are enough to be recognised as TIFF but end in the middle of the directory offset.
    expectRefused(truncated(tiff, 6), "cut in the header");
    expectRefused(badDirectory, "directory offset past the end");
    expectRefused(huge, "huge size stated in a tiny file");
}

TEST(ImageWebp, LosslessIsExactAndLossyIsClose)
{
    const Bytes rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    Image lossless;
    ASSERT_TRUE(load(lossless, encodeWebpLossless(2, 2, rgba)));
    EXPECT_EQ(lossless.fileFormat(), ImageFormat::WEBP);
    EXPECT_EQ(lossless.renderFormat(), PixelFormat::RGBA8888);
    // The second pixel shows the difference: green 255 with alpha 128 must stay 255, where
    // premultiplying would make it 128.
    EXPECT_FALSE(lossless.hasPremultipliedAlpha());
    EXPECT_EQ(lossless.width(), 2);
    // Fully transparent pixels may lose their colour in lossless encoding; alpha is exact.
    Bytes pixels = pixelsOf(lossless);
    ASSERT_EQ(pixels.size(), rgba.size());
    // Pixel 2 is the one with alpha 0, so its colour bytes 8, 9 and 10 are left out, while its
    // alpha at byte 11 is still compared.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        if (i / 4 != 2 || i % 4 == 3) {
            EXPECT_EQ(pixels[i], rgba[i]) << "byte " << i;
        }

    Image lossy;
    ASSERT_TRUE(load(lossy, encodeWebpLossy(16, 16, Bytes(16 * 16 * 3, 120))));
    EXPECT_EQ(lossy.renderFormat(), PixelFormat::RGBA8888);
    pixels = pixelsOf(lossy);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    // The source had no alpha, yet the result has four channels: each fourth byte must be about
    // 255 and the others close to 120.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(pixels[i], i % 4 == 3 ? 255 : 120, 3) << "byte " << i;
}

TEST(ImageWebp, BrokenFilesAreRefused)
{
    const Bytes webp = encodeWebpLossy(16, 16, Bytes(16 * 16 * 3, 120));
    Bytes corrupt = webp;
    // The RIFF header takes 12 bytes and the first chunk's header 8, so scrambling starts at the
    // chunk's data. The file is still recognised as WebP and its sizes still fit; only the
    // bitstream is damaged.
    for (std::size_t i = 20; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<uint8_t>(corrupt[i] ^ 0x5A);
    expectRefused(truncated(webp, webp.size() - 4), "cut in the bitstream");
    // Thirteen bytes are the 12-byte RIFF header and one more, the length at which the recognition
    // test above already expects WebP.
    expectRefused(truncated(webp, 13), "cut after the RIFF header");
    expectRefused(corrupt, "scrambled bitstream");
}

TEST(ImageContainers, CompressedWrappersAreTakenOffFirst)
{
    const Bytes png = encodePng(pngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}));
    Image plain;
    ASSERT_TRUE(load(plain, ccz(png)));
    EXPECT_EQ(plain.fileFormat(), ImageFormat::PNG);
    EXPECT_EQ(pixelsOf(plain), (Bytes{1, 2, 3, 4}));

    Image gzipped;
    ASSERT_TRUE(load(gzipped, gzipCompress(png)));
    EXPECT_EQ(pixelsOf(gzipped), (Bytes{1, 2, 3, 4}));

    // A gzip stream larger than the first inflate buffer, so the buffer has to grow.
    Bytes large = tga(3, 1024, 512, 8, 0x20, Bytes(1024 * 512, 9));
    Image grown;
    ASSERT_TRUE(load(grown, gzipCompress(large)));
    EXPECT_EQ(grown.dataLength(), 1024 * 512);
    // The last pixel lies at the far end of the inflated data, so it is right only if the bytes
    // written after the buffer grew were kept as well.
    EXPECT_EQ(grown.data()[1024 * 512 - 1], 9);

    // Enciphered: refused without a key, decoded with it.
    const uint32_t key[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    Bytes enciphered = ccz(png, 0);
    enciphered[3] = 'p';
    // Scrambling starts at byte 12, so the inflated length in bytes 12 to 15 is enciphered along
    // with the stream, while the magic ending in 'p' and the compression type stay readable.
    scrambleContainerWords(enciphered.data() + 12, enciphered.size() - 12, key);
    // This has to come before the key is set, since the same bytes load once it is.
    expectRefused(enciphered, "enciphered without a key");
    setCompressedContainerKey(key[0], key[1], key[2], key[3]);
    Image deciphered;
    // EXPECT rather than ASSERT, so that a failure does not leave the test before the key is reset
    // below. The key is set by a free function, not on an image, and would otherwise carry over
    // into later tests.
    EXPECT_TRUE(load(deciphered, enciphered));
    EXPECT_EQ(pixelsOf(deciphered), (Bytes{1, 2, 3, 4}));
    setCompressedContainerKey(0, 0, 0, 0);

    Bytes badVersion = ccz(png, 3);
    Bytes badType = ccz(png);
    // The compression type is a big-endian 16-bit field at byte 4, so this makes it 1.
    badType[5] = 1;
    Bytes lyingLength = ccz(png);
    // Deflate packs at most about 1032 bytes into one, so a stream made from this tiny PNG cannot
    // come near the 2147483647 bytes stated. The refusal should not need a buffer of that size.
    putBE32(lyingLength, 12, 0x7FFFFFFF);
    Bytes shortLength = ccz(png);
    // One byte short is enough: the stream inflates to more than the length stated, and the result
    // must not be cut to fit.
    putBE32(shortLength, 12, static_cast<uint32_t>(png.size() - 1));
    const Bytes gz = gzipCompress(png);
    expectRefused(badVersion, "container version 3");
    expectRefused(badType, "container compression type 1");
    expectRefused(lyingLength, "inflated length beyond what the data can hold");
    expectRefused(shortLength, "inflated length too small");
    // Twenty bytes leave the 16-byte header and four bytes of the stream.
    expectRefused(truncated(ccz(png), 20), "container cut in the stream");
    // A gzip trailer is eight bytes, the CRC and the length. Cutting six leaves the deflate data
    // whole, so only the incomplete trailer gives the damage away.
    expectRefused(truncated(gz, gz.size() - 6), "gzip cut before its end");
    expectRefused(gzipOfZeros(300u << 20), "gzip inflating past the size limit");
}

TEST(ImageLoading, RawPixelsAreCheckedAndCopied)
{
    const Bytes rgba{1, 2, 3, 4, 5, 6, 7, 8};
    Image image;
    // Two pixels of four 8-bit channels need exactly the 8 bytes given. Nothing in the data tells
    // whether alpha is premultiplied, so the caller's last argument decides.
    ASSERT_TRUE(image.loadRaw(rgba.data(), 8, 2, 1, 8, true));
    EXPECT_EQ(image.renderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image.hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image), rgba);

    ScopedLogCapture log;
    Image other;
    EXPECT_FALSE(other.loadRaw(rgba.data(), 8, 0, 1, 8, false));
    EXPECT_FALSE(other.loadRaw(rgba.data(), 8, 2, 0, 8, false));
    EXPECT_FALSE(other.loadRaw(rgba.data(), 7, 2, 1, 8, false)) << "fewer bytes than the size needs";
    EXPECT_FALSE(other.loadRaw(nullptr, 8, 2, 1, 8, false));
    EXPECT_EQ(other.data(), nullptr);
    // One log line for each of the four refusals above. The count is taken before the loadData
    // calls so that whatever they log does not change it.
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_FALSE(other.loadData(nullptr, 8));
    EXPECT_FALSE(other.loadData(rgba.data(), 0));
    EXPECT_FALSE(other.loadData(rgba.data(), -1));
}

TEST(ImageLoading, FilesAreFoundThroughTheFileUtilities)
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and must end with them.
    char pattern[] = "/tmp/vn-image-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const Bytes png = encodePng(pngPicture(1, 1, PNG_COLOR_TYPE_RGB, 8, {9, 8, 7}));
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed before it is loaded below.
    std::ofstream(dir + "/pic.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), png.size());
    std::ofstream(dir + "/empty.png", std::ios::binary).flush();
    // The file utilities are one shared instance. Dropping it first keeps search paths set by
    // earlier tests from deciding which pic.png is found.
    FileUtils::destroyInstance();
    FileUtils::instance()->setSearchPaths({dir});

    Image image;
    ASSERT_TRUE(image.loadFile("pic.png"));
    // The image reports the full path the name was resolved to, not the name it was asked for.
    EXPECT_EQ(image.filePath(), dir + "/pic.png");
    EXPECT_EQ(pixelsOf(image), (Bytes{9, 8, 7}));
    Image again;
    ASSERT_TRUE(again.loadFileFromFullPath(dir + "/pic.png"));
    EXPECT_EQ(pixelsOf(again), (Bytes{9, 8, 7}));

    ScopedLogCapture log;
    Image missing;
    EXPECT_FALSE(missing.loadFile("nothing.png"));
    // This file exists and is found, but it has no bytes, so finding a file is not enough for a
    // load to succeed.
    EXPECT_FALSE(missing.loadFile("empty.png"));
    EXPECT_TRUE(log.contains("nothing.png"));
    EXPECT_EQ(missing.data(), nullptr);

    // Drops the search path before its directory is deleted, so that later tests do not look
    // there.
    FileUtils::destroyInstance();
    std::filesystem::remove_all(dir);
}
