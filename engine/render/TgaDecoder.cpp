/*
 * Decodes a TGA image held in memory into a top-first, left-first pixel buffer. The header is
 * checked field by field, then the pixel size and the amount of stored data, and only then is the
 * buffer allocated. Stored pixels are copied or run-length expanded into it, and rows, columns and
 * channel order are corrected in the same memory. Each refusal made here writes a log line and
 * returns false. The output image receives the result in one move after all steps have succeeded.
 */
#include "engine/render/TgaDecoder.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t tgaHeaderSize = 18;
constexpr uint8_t tgaTrueColour = 2;
constexpr uint8_t tgaGrey = 3;
constexpr uint8_t tgaTrueColourRle = 10;
constexpr uint8_t tgaTopOrigin = 0x20;
constexpr uint8_t tgaRightOrigin = 0x10;

// One stored pixel (little-endian BGR order) to the engine's layout.
void convertPixel(const uint8_t* in, unsigned bytesPerPixel, bool alphaBit, uint8_t* out)
{
    // Input and output must not overlap: the three- and four-byte cases write out[0] before they
    // read in[0].
    switch (bytesPerPixel) {
    case 1:
        out[0] = in[0];
        break;
    case 2: {
        // Stored A1 R5 G5 B5; RGB5A1 is r in bits 11-15, g 6-10, b 1-5, alpha in bit 0.
        const uint16_t v = readLE16(in);
        // Pure red 0x7C00 gives r = 31 and packs to 0xF800, plus the alpha bit. Without declared
        // alpha the pixel is made opaque, giving 0xF801, because the stored top bit then has no
        // meaning.
        const uint16_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
        const uint16_t a = alphaBit ? (v >> 15) : 1;
        const auto packed = static_cast<uint16_t>((r << 11) | (g << 6) | (b << 1) | a);
        std::memcpy(out, &packed, 2); // native order, as GL reads 16-bit packed pixels
        break;
    }
    case 3:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        break;
    default:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    }
}

} // namespace

bool decodeTga(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    // The fixed header offsets up to byte 17 are read without further checks, so this test has to
    // come first.
    if (size < tgaHeaderSize) {
        engineLog("Image: data of %zu bytes is in no known image format", size);
        return false;
    }
    const uint8_t idLength = data[0], colourMapType = data[1], type = data[2];
    const uint16_t colourMapFirst = readLE16(data + 3), colourMapLength = readLE16(data + 5);
    const uint8_t colourMapEntryBits = data[7];
    const uint32_t width = readLE16(data + 12), height = readLE16(data + 14);
    const uint8_t depth = data[16], descriptor = data[17];
    if ((type != tgaTrueColour && type != tgaGrey && type != tgaTrueColourRle) || colourMapType > 1) {
        engineLog("Image: data is in no known image format (nor a TGA of a supported type)");
        return false;
    }
    // Any bytes are tried as a TGA, so every field that a real file fixes is checked: no map
    // means zero map fields, a map (skipped here) has entries of a real size.
    const bool colourMapOk =
        colourMapType == 0 ? (colourMapFirst | colourMapLength | colourMapEntryBits) == 0
                           : colourMapLength != 0 && (colourMapEntryBits == 15 || colourMapEntryBits == 16 ||
                                                      colourMapEntryBits == 24 || colourMapEntryBits == 32);
    if (!colourMapOk) {
        engineLog("Image: TGA colour-map fields are impossible (map type %u, first %u, length %u, %u bits)",
                  colourMapType, colourMapFirst, colourMapLength, colourMapEntryBits);
        return false;
    }
    // Grey is limited to 8 bits and colour to whole 2, 3 or 4 bytes, which is what makes the later
    // division of depth by 8 exact.
    const bool depthOk = type == tgaGrey ? depth == 8 : (depth == 16 || depth == 24 || depth == 32);
    if (!depthOk) {
        engineLog("Image: TGA depth of %u bits is not supported for image type %u", depth, type);
        return false;
    }
    // Alpha bits that fit the depth; the two top bits (interleaving) are zero in real files.
    const unsigned alphaBits = descriptor & 0x0Fu;
    const bool alphaOk = depth == 32   ? (alphaBits == 0 || alphaBits == 8)
                         : depth == 16 ? alphaBits <= 1
                                       : alphaBits == 0;
    if (!alphaOk || (descriptor & 0xC0) != 0) {
        engineLog("Image: TGA image descriptor 0x%02x is impossible for %u-bit pixels", descriptor, depth);
        return false;
    }
    const PixelFormat format = depth == 8    ? PixelFormat::I8
                               : depth == 16 ? PixelFormat::RGB5A1
                               : depth == 24 ? PixelFormat::RGB888
                                             : PixelFormat::RGBA8888;
    const unsigned bytesPerPixel = depth / 8u;
    // Zero is the refusal result, so it is handled before the value is used as a size.
    const std::size_t bytes = checkedImageBytes(width, height, depth);
    if (bytes == 0) {
        logRefusedImageSize("TGA", width, height);
        return false;
    }
    // Entry bits round up to whole bytes: a 15-bit entry takes 2, and 256 entries of 24 bits take
    // 768 bytes to skip.
    const uint64_t colourMapBytes =
        colourMapType == 1 ? uint64_t{colourMapLength} * ((colourMapEntryBits + 7u) / 8u) : 0;
    const uint64_t start = tgaHeaderSize + idLength + colourMapBytes;
    // The first test guards the second: with start beyond size, the unsigned subtraction would
    // wrap to a huge number. Run-length data is exempt from the exact comparison because it may be
    // shorter than the pixels it yields.
    if (start > size || (type != tgaTrueColourRle && bytes > size - start)) {
        engineLog("Image: TGA data is truncated (%zu bytes of pixels needed, %llu present)", bytes,
                  static_cast<unsigned long long>(start > size ? 0 : size - start));
        return false;
    }

    // A run packet of 1 + depth bytes stands for at most 128 pixels.
    if (type == tgaTrueColourRle && bytes / 128 > size - start) {
        engineLog("Image: TGA data is truncated (%zu bytes of pixels cannot come from %llu run-length bytes)",
                  bytes, static_cast<unsigned long long>(size - start));
        return false;
    }

    // Asked before the allocation, so a size that is turned down costs no pixel memory.
    if (!admitDecodedSize(out, width, height, format))
        return false;

    // Into the image's own buffer in stored order first (the run-length form runs across
    // rows), then rows, pixels and channels are put in place there: one block of pixels.
    DecodedImage decoded;
    decoded.pixels = ByteBuffer(bytes);
    uint8_t* pixels = decoded.pixels.bytes();
    if (type == tgaTrueColourRle) {
        std::size_t in = static_cast<std::size_t>(start), produced = 0;
        // Every packet yields at least one whole pixel, so the loop advances and produced stays a
        // multiple of the pixel size, at most bytes.
        while (produced < bytes) {
            if (in >= size) {
                engineLog("Image: TGA data is truncated (run-length data ends at pixel %zu of %zu)",
                          produced / bytesPerPixel, bytes / bytesPerPixel);
                return false;
            }
            const uint8_t header = data[in++];
            // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats
            // one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const std::size_t count = (header & 0x7Fu) + 1u;
            const std::size_t runBytes = count * bytesPerPixel;
            // Compared with the room left, not by adding to produced; this check keeps both copies
            // below inside the buffer.
            if (runBytes > bytes - produced) {
                engineLog("Image: TGA run-length data runs past the end of the image");
                return false;
            }
            // A run stores a single pixel however long it is, so only that much input is needed
            // and consumed.
            const std::size_t literalBytes = (header & 0x80) ? bytesPerPixel : runBytes;
            if (literalBytes > size - in) {
                engineLog("Image: TGA data is truncated (run-length data ends at pixel %zu of %zu)",
                          produced / bytesPerPixel, bytes / bytesPerPixel);
                return false;
            }
            if (header & 0x80) {
                for (std::size_t i = 0; i < count; ++i)
                    std::memcpy(pixels + produced + i * bytesPerPixel, data + in, bytesPerPixel);
            } else {
                std::memcpy(pixels + produced, data + in, runBytes);
            }
            in += literalBytes;
            produced += runBytes;
        }
    } else {
        std::memcpy(pixels, data + start, bytes);
    }

    const bool topFirst = (descriptor & tgaTopOrigin) != 0;
    const bool rightFirst = (descriptor & tgaRightOrigin) != 0;
    // Matters for 16-bit pixels only; the other depths ignore it during conversion.
    const bool alphaBit = (descriptor & 0x0F) != 0;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    if (!topFirst) {
        // Half the rows are enough, as each swap settles two: with height 5, rows 0 and 4 then 1
        // and 3 trade places, and row 2 stays.
        for (uint32_t y = 0; y < height / 2; ++y) {
            uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
            std::swap_ranges(row, row + rowBytes,
                             pixels + static_cast<std::size_t>(height - 1 - y) * rowBytes);
        }
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<std::size_t>(y) * rowBytes;
        if (rightFirst) {
            // Whole pixels are exchanged, keeping the bytes within each in stored order for the
            // conversion that follows.
            for (uint32_t x = 0; x < width / 2; ++x) {
                uint8_t* left = row + static_cast<std::size_t>(x) * bytesPerPixel;
                std::swap_ranges(left, left + bytesPerPixel,
                                 row + static_cast<std::size_t>(width - 1 - x) * bytesPerPixel);
            }
        }
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // The copy lets the conversion write over the pixel it reads. Input and output pixels
            // have the same size at every depth, so no neighbour is touched.
            uint8_t stored[4];
            std::memcpy(stored, pixel, bytesPerPixel);
            convertPixel(stored, bytesPerPixel, alphaBit, pixel);
        }
    }
    // Both sides come from 16-bit header fields, so at most 65535, and fit an int.
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.format = format;
    decoded.premultiplied = false;
    out = std::move(decoded);
    return true;
}

} // namespace vn
