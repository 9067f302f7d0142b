// Hostile image files: headers and chunks that claim far more than their data holds are
// refused before the pixel memory is allocated (the size check an image is given is never
// reached), damaged JPEG data is refused instead of padded, and bytes that only look like a
// DDS, KTX or TGA header are refused. The peak memory of the same files is measured by
// bench_image_memory.
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/render/ImageDecoding.h"
#include "engine/runtime/Log.h"
#include "tests/engine/render/HostileImageFiles.h"
#include "tests/engine/render/ImageTestSupport.h"

using namespace vn;
using namespace vntest;

namespace {

struct HostileCase {
    const char* name;
    Bytes file;
    const char* logged; // a part of the refusal's log lines
};

// Refused with a log line containing c.logged, no pixels, and the size check never asked:
// nothing was allocated for the pixels.
void expectRefusedEarly(const HostileCase& c)
{
    SCOPED_TRACE(c.name);
    Image image;
    int asked = 0;
    image.setSizeCheck([&asked](int, int, PixelFormat, int) {
        ++asked;
        return true;
    });
    ScopedLogCapture log;
    EXPECT_FALSE(load(image, c.file));
    EXPECT_TRUE(log.contains(c.logged))
        << (log.lines().empty() ? std::string("no log line") : log.lines().front());
    EXPECT_EQ(image.data(), nullptr);
    EXPECT_EQ(asked, 0) << "the pixels' size was asked for, so they were about to be allocated";
}

// Each byte of the entropy-coded data between the first scan header and the end marker,
// except marker bytes and what follows them, XORed with a pattern that never makes 0xFF.
Bytes scrambledScan(Bytes jpeg)
{
    std::size_t scan = 0;
    for (std::size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            scan = i + 2 + readBE16(jpeg.data() + i + 2);
            break;
        }
    for (std::size_t i = scan + 8; i + 2 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF || jpeg[i - 1] == 0xFF)
            continue;
        const auto scrambled = static_cast<uint8_t>(jpeg[i] ^ (0x5A + i % 7));
        jpeg[i] = scrambled == 0xFF ? 0xFE : scrambled;
    }
    return jpeg;
}

Bytes withFrameMarker(Bytes jpeg, uint8_t marker)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 1] = marker;
            break;
        }
    return jpeg;
}

Bytes withFrameSize(Bytes jpeg, uint16_t width, uint16_t height)
{
    const std::size_t at = jpegFrameSizeOffset(jpeg);
    putBE16(jpeg, at, height);
    putBE16(jpeg, at + 2, width);
    return jpeg;
}

// Pseudo-random samples: they keep the entropy-coded data long.
Bytes noise(std::size_t n)
{
    Bytes bytes(n);
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state);
    }
    return bytes;
}

// A gzip stream whose trailer's length field says `stated`.
Bytes withGzipLength(Bytes gz, uint32_t stated)
{
    putLE32(gz, gz.size() - 4, stated);
    return gz;
}

} // namespace

TEST(ImageHostileFiles, ClaimsBeyondTheDataAreRefusedBeforeAllocating)
{
    const HostileCase cases[] = {
        {"PNG tEXt chunk of 2 GiB", pngWithHugeChunk("tEXt"), "cannot decode PNG data"},
        {"PNG zTXt chunk of 2 GiB", pngWithHugeChunk("zTXt"), "cannot decode PNG data"},
        {"PNG iTXt chunk of 2 GiB", pngWithHugeChunk("iTXt"), "cannot decode PNG data"},
        {"PNG sPLT chunk of 2 GiB", pngWithHugeChunk("sPLT"), "cannot decode PNG data"},
        {"PNG pCAL chunk of 2 GiB", pngWithHugeChunk("pCAL"), "cannot decode PNG data"},
        {"PNG sCAL chunk of 2 GiB", pngWithHugeChunk("sCAL"), "cannot decode PNG data"},
        {"JPEG of 9000 x 9000 padded with comments", jpegClaimingFrame(9000, 9000, 60 * 1024),
         "cannot come from"},
        {"gzip of 300 MiB of zeros", gzipOfZeros(std::size_t{300} << 20), "inflates to more than"},
        {"gzip stating fewer bytes than it inflates to", withGzipLength(gzipOfZeros(1u << 20), 1000),
         "does not inflate"},
        {"gzip stating more bytes than it inflates to", withGzipLength(gzipCompress(Bytes(100, 7)), 5000),
         "does not inflate"},
        {"WebP header of 8192 x 8192", webpClaiming(8192, 8192), "corrupt or truncated"},
        {"TIFF strip past the end of the file", tiffClaiming(8192, 8192), "lies outside"},
        {"TIFF deflate strip too short", tiffClaiming(8192, 8192, 8, 300), "cannot come from"},
        // libtiff clears a strip's whole buffer before decoding into it: 192 MB resident here.
        {"TIFF LZMA strip too short", tiffClaiming(8192, 8192, 34925, 300),
         "cannot decode TIFF data of 8192 x 8192 pixels"},
        {"TIFF Zstandard strip too short", tiffClaiming(8192, 8192, 50000, 300),
         "cannot decode TIFF data of 8192 x 8192 pixels"},
        {"TIFF compressed by a scheme libtiff cannot decode", tiffClaiming(8192, 8192, 34712, 300),
         "compression scheme 34712 cannot be decoded"},
        {"TIFF JBIG strip of 8-bit colour samples", tiffClaiming(8192, 8192, 34661, 300),
         "JBIG holds one bit per pixel"},
        // Its own header sizes what JBIG-KIT allocates: 512 MB here, 26 s for a like file; it
        // aborts the process when the allocation fails.
        {"TIFF of 640 x 480 whose JBIG strip states 65536 x 65536",
         tiffBilevelWithStrip(640, 480, 34661, jbigHeader(65536, 65536, 64)), "states 65536 x 65536"},
        {"TIFF of 640 x 480 whose JBIG strip states 2^31 x 2^31",
         tiffBilevelWithStrip(640, 480, 34661, jbigHeader(1u << 31, 1u << 31, 64)),
         "states 2147483648 x 2147483648"},
        {"TIFF WebP strip that is no WebP", tiffClaiming(8192, 8192, 50001, 300), "is no WebP image"},
        // libtiff only warns that the strip's JPEG is 16 x 16, and "decodes" 8192 x 8192.
        {"TIFF JPEG strip of 16 x 16 pixels",
         tiffWithStrip(8192, 8192, 7, encodeJpeg(16, 16, 3, Bytes(16 * 16 * 3, 100))), "cannot come from"},
    };
    for (const HostileCase& c : cases)
        expectRefusedEarly(c);
}

// libpng inflates the rest of the stream after the last row, however long it is: 1 KB of
// file per MiB, about 2.5 ms each.
TEST(ImageHostileFiles, CompressedDataPastThePixelsIsRefused)
{
    const HostileCase cases[] = {
        {"PNG of 1 x 1 whose stream holds 80 MiB more", pngWithZlibTail(80),
         "more compressed data than its pixels need"},
        {"the same interlaced", pngWithZlibTail(80, true), "more compressed data than its pixels need"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ScopedLogCapture log;
        EXPECT_FALSE(load(image, c.file));
        EXPECT_TRUE(log.contains(c.logged))
            << (log.lines().empty() ? std::string("no log line") : log.lines().front());
        EXPECT_EQ(image.data(), nullptr);
    }
    // Rows of noise stored in chunks of 100 bytes: the last row's data comes in many reads.
    const Bytes noisy = noise(4096 * 4 * 3);
    PngPicture picture = pngPicture(4096, 3, PNG_COLOR_TYPE_RGBA, 8, noisy);
    const Bytes whole = encodePng(picture);
    Bytes split(whole.begin(), whole.begin() + 33); // signature and header
    for (std::size_t at = 33; at + 12 <= whole.size();) {
        const std::size_t length = readBE32(whole.data() + at);
        const char* type = reinterpret_cast<const char*>(whole.data() + at + 4);
        const Bytes data(whole.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         whole.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        if (std::memcmp(type, "IDAT", 4) == 0) {
            for (std::size_t i = 0; i < data.size(); i += 100)
                append(split, pngChunk("IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(i),
                                                     data.begin() + static_cast<std::ptrdiff_t>(
                                                                        std::min(i + 100, data.size())))));
        } else {
            char name[5] = {};
            std::memcpy(name, type, 4);
            append(split, pngChunk(name, data));
        }
        at += 12 + length;
    }
    for (const Bytes& file : {whole, split}) {
        Image image;
        ASSERT_TRUE(load(image, file));
        EXPECT_EQ(pixelsOf(image), noisy);
    }
    picture.interlaced = true;
    Image interlaced;
    ASSERT_TRUE(load(interlaced, encodePng(picture)));
    EXPECT_EQ(pixelsOf(interlaced), noisy);
}

TEST(ImageHostileFiles, DamagedJpegDataIsRefusedNotPadded)
{
    const Bytes picture = noise(64 * 64 * 3);
    const Bytes baseline = encodeJpeg(64, 64, 3, picture);
    const Bytes progressive = encodeJpeg(64, 64, 3, picture, true);
    const HostileCase cases[] = {
        {"scrambled entropy-coded data", scrambledScan(baseline), "Corrupt JPEG data"},
        {"progressive scans under a baseline frame marker", withFrameMarker(progressive, 0xC0),
         "Invalid SOS"},
        {"JPEG of 33 x 17 stating 16384 x 64",
         withFrameSize(encodeJpeg(33, 17, 3, noise(33 * 17 * 3)), 16384, 64),
         "premature end of data segment"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ScopedLogCapture log;
        EXPECT_FALSE(load(image, c.file));
        EXPECT_TRUE(log.contains(c.logged))
            << (log.lines().empty() ? std::string("no log line") : log.lines().front());
        EXPECT_EQ(image.data(), nullptr);
    }
    // The files they were made from are fine.
    Image whole;
    EXPECT_TRUE(load(whole, baseline));
    EXPECT_TRUE(load(whole, progressive));
}

// Each scan walks every block of its components, while an AC scan of a flat picture costs
// a few bytes: 97 scans over 16384 x 15000 took 10 s from 500 KB. The scans may walk the
// picture's blocks 32 times in all.
TEST(ImageHostileFiles, ScansThatWalkThePictureTooOftenAreRefused)
{
    const Bytes flat(64 * 64, 100);
    struct Case {
        const char* name;
        int scans;
        bool loads;
    };
    const Case cases[] = {
        {"32 scans", 32, true},
        {"33 scans", 33, false},
        {"one scan for each coefficient", 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegCoding coding;
        coding.scans = greyScansOneCoefficientEach(c.scans);
        Image image;
        ScopedLogCapture log;
        EXPECT_EQ(load(image, encodeJpegWith(64, 64, 1, flat, coding)), c.loads);
        if (!c.loads) {
            EXPECT_TRUE(log.contains("scans walk the picture's 64 blocks more than 32 times"))
                << (log.lines().empty() ? std::string("no log line") : log.lines().front());
        }
    }
}

TEST(ImageHostileFiles, FilesThatLookLikeAFormatMustBeOne)
{
    Bytes ddsx = dds(4, 4, "DXT1", 1, Bytes(8, 0));
    ddsx[3] = 'X';
    putLE32(ddsx, 4, 0);
    Bytes ddsNoHeaderSize = dds(4, 4, "DXT1", 1, Bytes(8, 0));
    putLE32(ddsNoHeaderSize, 4, 0);
    Bytes ddsNoPixelFormatSize = dds(4, 4, "DXT1", 1, Bytes(8, 0));
    putLE32(ddsNoPixelFormatSize, 76, 24);
    Bytes ktxThreeBytes = ktx(4, 4, 0x8C92, {Bytes(8, 0)});
    for (std::size_t i = 4; i < 12; ++i)
        ktxThreeBytes[i] = 0; // only "KTX" of the identifier is right
    Bytes ktxCube = ktx(4, 4, 0x8C92, {Bytes(8, 0)});
    putLE32(ktxCube, 52, 6);
    Bytes ktxArray = ktx(4, 4, 0x8C92, {Bytes(8, 0)});
    putLE32(ktxArray, 48, 3);

    // 40 bytes that happen to start like an uncompressed 1 x 1 TGA.
    Bytes arbitrary = noise(40);
    arbitrary[0] = 0;
    arbitrary[1] = 0;
    arbitrary[2] = 2;
    putLE16(arbitrary, 12, 1);
    putLE16(arbitrary, 14, 1);
    arbitrary[16] = 24;
    Bytes tgaMapFieldsWithoutMap = tga(2, 1, 1, 24, 0, {1, 2, 3});
    putLE16(tgaMapFieldsWithoutMap, 5, 16);
    Bytes tgaMapOfOddEntries = tga(2, 1, 1, 24, 0, Bytes(2 * 1 + 3, 0));
    tgaMapOfOddEntries[1] = 1;
    putLE16(tgaMapOfOddEntries, 5, 2);
    tgaMapOfOddEntries[7] = 7;

    const HostileCase cases[] = {
        {"DDS with the magic DDSX and header size 0", ddsx, "no valid DDS header"},
        {"DDS with header size 0", ddsNoHeaderSize, "no valid DDS header"},
        {"DDS with a pixel format of 24 bytes", ddsNoPixelFormatSize, "no valid DDS header"},
        {"KTX right only in three bytes", ktxThreeBytes, "no valid KTX header"},
        {"KTX cube map", ktxCube, "not a single 2-D texture"},
        {"KTX array", ktxArray, "not a single 2-D texture"},
        {"40 arbitrary bytes", arbitrary, "colour-map fields are impossible"},
        {"TGA with colour-map fields but no map", tgaMapFieldsWithoutMap, "colour-map fields are impossible"},
        {"TGA colour map of 7-bit entries", tgaMapOfOddEntries, "colour-map fields are impossible"},
        {"TGA 24-bit with 8 alpha bits", tga(2, 1, 1, 24, 0x08, {1, 2, 3}), "descriptor 0x08 is impossible"},
        {"TGA 32-bit with 4 alpha bits", tga(2, 1, 1, 32, 0x04, {1, 2, 3, 4}),
         "descriptor 0x04 is impossible"},
        {"TGA with interleaved rows", tga(3, 1, 1, 8, 0x40, {1}), "descriptor 0x40 is impossible"},
    };
    for (const HostileCase& c : cases)
        expectRefusedEarly(c);

    // What is still read: a true-colour TGA whose colour map is skipped, a TGA found by the
    // fallback, and complete chunks and streams the engine does not use.
    Bytes withMap = tga(2, 1, 1, 24, 0x20, {9, 9, 9, 9, 9, 9, 1, 2, 3});
    withMap[1] = 1;
    putLE16(withMap, 5, 2);
    withMap[7] = 24;
    Bytes longText = pngHeader(1, 1, 8, 2);
    append(longText, pngChunk("tEXt", Bytes(6u << 20, 'x')));
    const Bytes rgb = encodePng(pngPicture(1, 1, PNG_COLOR_TYPE_RGB, 8, {3, 2, 1}));
    longText.insert(longText.end(), rgb.begin() + 33, rgb.end()); // its IDAT and IEND
    Bytes trailingBytes = gzipCompress(rgb);
    append(trailingBytes, Bytes(8, 0));
    struct Readable {
        const char* name;
        Bytes file;
        Bytes pixels;
    };
    const Readable readable[] = {
        {"TGA with a colour map to skip", withMap, {3, 2, 1}},
        {"PNG with a 6 MiB text chunk", longText, {3, 2, 1}},
        {"gzip with bytes after the stream", trailingBytes, {3, 2, 1}},
    };
    for (const Readable& r : readable) {
        SCOPED_TRACE(r.name);
        Image image;
        ASSERT_TRUE(load(image, r.file));
        EXPECT_EQ(pixelsOf(image), r.pixels);
    }
}
