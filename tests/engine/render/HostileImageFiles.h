// Small hostile image files: headers that claim far more than their data holds, chunks that
// claim gigabytes, gzip bombs. Shared by the image tests, the peak-memory benchmark and the
// image fuzzer's seeds, so all three look at the same bytes. Test code only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/engine/render/ImageTestEncoders.h"

namespace vntest {

// A chunk with its length, type, data and CRC.
inline Bytes pngChunk(const char type[4], const Bytes& data)
{
    Bytes chunk(8, 0);
    putBE32(chunk, 0, static_cast<uint32_t>(data.size()));
    std::memcpy(chunk.data() + 4, type, 4);
    append(chunk, data);
    Bytes crc(4);
    putBE32(crc, 0, static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    append(chunk, crc);
    return chunk;
}

inline Bytes pngHeader(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                       bool interlaced = false)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr(13, 0);
    putBE32(ihdr, 0, width);
    putBE32(ihdr, 4, height);
    ihdr[8] = bitDepth;
    ihdr[9] = colourType;
    ihdr[12] = interlaced ? 1 : 0;
    append(png, pngChunk("IHDR", ihdr));
    return png;
}

// 44 bytes: a 1 x 1 header, then an ancillary chunk (tEXt, zTXt, iTXt, sPLT, pCAL, sCAL)
// whose length field says 2 GiB - 1 and whose data stops after three bytes.
inline Bytes pngWithHugeChunk(const char type[4])
{
    Bytes png = pngHeader(1, 1, 8, 6);
    Bytes head(8, 0);
    putBE32(head, 0, 0x7FFFFFFFu);
    std::memcpy(head.data() + 4, type, 4);
    append(png, head);
    append(png, {'k', 0, 'v'});
    return png;
}

// A valid 1-bit grey PNG of side x side pixels, all black: about 33 KB for 16384.
inline Bytes pngOneBitBlack(uint32_t side)
{
    const std::size_t rowBytes = 1 + (side + 7) / 8; // filter byte, then the packed row
    const Bytes raw(rowBytes * side, 0);
    Bytes png = pngHeader(side, side, 1, 0);
    append(png, pngChunk("IDAT", zlibCompress(raw)));
    append(png, pngChunk("IEND", {}));
    return png;
}

// A 1 x 1 grey PNG whose one compressed stream goes on past the pixel with `zeroMib` MiB of
// zeros: about 1 KB of file per MiB, all of it inflated by a decoder that reads the stream to
// its end. interlaced: the same with the header's interlace flag.
inline Bytes pngWithZlibTail(uint32_t zeroMib, bool interlaced = false)
{
    Bytes png = pngHeader(1, 1, 8, 0, interlaced);
    z_stream stream{};
    deflateInit(&stream, 9);
    const Bytes pixel = {0, 7}; // filter byte, grey
    const Bytes zeros(1u << 20, 0);
    Bytes compressed;
    uint8_t out[65536];
    auto pump = [&](const Bytes& in, int flush) {
        stream.next_in = const_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(in.size());
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            compressed.insert(compressed.end(), out, out + (sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    pump(pixel, Z_NO_FLUSH);
    for (uint32_t i = 0; i < zeroMib; ++i)
        pump(zeros, Z_NO_FLUSH);
    pump({}, Z_FINISH);
    deflateEnd(&stream);
    append(png, pngChunk("IDAT", compressed));
    append(png, pngChunk("IEND", {}));
    return png;
}

// Where the frame header's height field sits in a baseline JPEG (after FF C0, length and
// precision), or 0 when there is none.
inline std::size_t jpegFrameSizeOffset(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    return 0;
}

// A JPEG that states width x height in its frame header while its scan holds a 16 x 16
// grey picture, padded with comment segments after the start marker to `padTo` bytes.
inline Bytes jpegClaimingFrame(uint16_t width, uint16_t height, std::size_t padTo)
{
    Bytes small = encodeJpeg(16, 16, 1, Bytes(16 * 16, 128));
    const std::size_t at = jpegFrameSizeOffset(small);
    putBE16(small, at, height);
    putBE16(small, at + 2, width);
    Bytes out(small.begin(), small.begin() + 2);
    while (out.size() + small.size() - 2 + 4 < padTo) {
        const std::size_t room = padTo - (out.size() + small.size() - 2) - 4;
        const std::size_t payload = room < 65533 ? room : 65533;
        Bytes comment(4 + payload, 'c');
        comment[0] = 0xFF;
        comment[1] = 0xFE;
        putBE16(comment, 2, static_cast<uint16_t>(payload + 2));
        append(out, comment);
    }
    out.insert(out.end(), small.begin() + 2, small.end());
    return out;
}

// A valid run-length TGA of width x height 32-bit pixels in runs of 128: about 40 bytes of
// file per 1 KB of pixels.
inline Bytes tgaOfRuns(uint16_t width, uint16_t height)
{
    const std::size_t pixels = std::size_t{width} * height;
    Bytes runs;
    runs.reserve(pixels / 128 * 5 + 5);
    for (std::size_t done = 0; done < pixels; done += 128) {
        const std::size_t count = pixels - done < 128 ? pixels - done : 128;
        append(runs, {static_cast<uint8_t>(0x80 | (count - 1)), 10, 20, 30, 255});
    }
    return tga(10, width, height, 32, 0x28, runs);
}

// 34 bytes: a lossy WebP whose key-frame header says width x height, with four bytes of
// partition data.
inline Bytes webpClaiming(uint16_t width, uint16_t height)
{
    Bytes b(34, 0);
    std::memcpy(b.data(), "RIFF", 4);
    putLE32(b, 4, 26);
    std::memcpy(b.data() + 8, "WEBPVP8 ", 8);
    putLE32(b, 16, 14);
    // Frame tag: key frame, version 0, shown, first partition of the four bytes that follow.
    const uint32_t tag = 0x10u | (4u << 5);
    b[20] = static_cast<uint8_t>(tag);
    b[21] = static_cast<uint8_t>(tag >> 8);
    b[22] = static_cast<uint8_t>(tag >> 16);
    b[23] = 0x9D;
    b[24] = 0x01;
    b[25] = 0x2A;
    putLE16(b, 26, width);
    putLE16(b, 28, height);
    return b;
}

// 528 bytes: an RGB TIFF of width x height in one strip at byte 200 that holds
// stripBytes bytes (the rest of the file is filler), stored with `compression` (1 none,
// 8 deflate, or any other TIFF scheme number). With the default count the strip reaches
// far past the end of the file.
inline Bytes tiffClaiming(uint32_t width, uint32_t height, uint16_t compression = 1, uint32_t stripBytes = 0)
{
    Bytes b(528, 0x55);
    b[0] = 'I';
    b[1] = 'I';
    putLE16(b, 2, 42);
    putLE32(b, 4, 8);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, width},       // image width
        {257, 4, 1, height},      // image length
        {258, 3, 1, 8},           // bits per sample (one value for every sample)
        {259, 3, 1, compression}, // compression
        {262, 3, 1, 2},           // RGB
        {273, 4, 1, 200},         // strip offset
        {277, 3, 1, 3},           // samples per pixel
        {278, 4, 1, height},      // rows per strip: one strip
        {279, 4, 1, stripBytes ? stripBytes : width * height * 3}, // strip byte count
        {284, 3, 1, 1},                                            // contiguous samples
    };
    const uint16_t count = sizeof entries / sizeof entries[0];
    putLE16(b, 8, count);
    std::size_t at = 10;
    for (const Entry& e : entries) {
        putLE16(b, at, e.tag);
        putLE16(b, at + 2, e.type);
        putLE32(b, at + 4, e.count);
        if (e.type == 3) {
            putLE32(b, at + 8, 0);
            putLE16(b, at + 8, static_cast<uint16_t>(e.value));
        } else {
            putLE32(b, at + 8, e.value);
        }
        at += 12;
    }
    putLE32(b, at, 0); // no next directory
    return b;
}

// tiffClaiming's file with `strip` as the strip's bytes at byte 200.
inline Bytes tiffWithStrip(uint32_t width, uint32_t height, uint16_t compression, const Bytes& strip)
{
    Bytes b = tiffClaiming(width, height, compression, static_cast<uint32_t>(strip.size()));
    b.resize(200);
    append(b, strip);
    return b;
}

// tiffWithStrip's file as one bit per pixel (white is 0).
inline Bytes tiffBilevelWithStrip(uint32_t width, uint32_t height, uint16_t compression, const Bytes& strip)
{
    Bytes b = tiffWithStrip(width, height, compression, strip);
    putLE16(b, 10 + 2 * 12 + 8, 1); // bits per sample
    putLE16(b, 10 + 4 * 12 + 8, 0); // white is zero
    putLE16(b, 10 + 6 * 12 + 8, 1); // samples per pixel
    return b;
}

// The 20-byte header of a JBIG stream of one plane stating width x height, and `tail` bytes,
// its bits reversed as libtiff stores JBIG under the default fill order.
inline Bytes jbigHeader(uint32_t width, uint32_t height, std::size_t tail)
{
    Bytes b(20 + tail, 0);
    b[2] = 1; // planes
    putBE32(b, 4, width);
    putBE32(b, 8, height);
    putBE32(b, 12, 128); // lines per stripe
    for (uint8_t& byte : b) {
        uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed = static_cast<uint8_t>(reversed | (((byte >> bit) & 1) << (7 - bit)));
        byte = reversed;
    }
    return b;
}

} // namespace vntest
