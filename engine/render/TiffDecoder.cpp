#include "engine/render/TiffDecoder.h"

#include <cstdio>
#include <cstring>

#include <tiffio.h>

#include "engine/render/WebpDecoder.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

struct TiffSource {
    const uint8_t* data = nullptr;
    toff_t size = 0;
    toff_t offset = 0;
    char message[256] = {};
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (count <= 0 || source->offset >= source->size)
        return 0;
    const toff_t available = source->size - source->offset;
    const toff_t n = static_cast<toff_t>(count) < available ? static_cast<toff_t>(count) : available;
    std::memcpy(buffer, source->data + source->offset, static_cast<std::size_t>(n));
    source->offset += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->offset;
    else if (whence == SEEK_END)
        base = source->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets come from the file; treat the unsigned value as the signed one libtiff meant.
    const int64_t target = static_cast<int64_t>(base) + static_cast<int64_t>(offset);
    if (target < 0)
        return static_cast<toff_t>(-1);
    source->offset = static_cast<toff_t>(target);
    return source->offset;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

// No mapping: libtiff then copies what it reads and never looks at the caller's bytes in place.
int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

int keepFirstError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto* source = static_cast<TiffSource*>(userData);
    if (source->message[0] == 0) {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(source->message, sizeof source->message, "%s: %s", module ? module : "libtiff", text);
    }
    return 1; // handled: nothing is printed
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// How many bytes one stored byte can become under a compression scheme, for pixels of
// `samples` samples of `bits` bits; 0 where no useful bound exists (fax codes, WebP and the
// like), leaving only the check of presence. libtiff clears a strip's whole buffer before
// decoding into it, so without a bound a few hundred bytes of any other scheme would make it
// write the size they claim.
uint64_t maxExpansion(uint16_t compression, uint16_t samples, uint16_t bits)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // a two-byte run stands for 128 bytes
    case COMPRESSION_LZW:
        return 4096; // a 12-bit code stands for fewer than 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    case COMPRESSION_LZMA:
        return 16384; // xz makes 6900 bytes of zeros from one; twice that and more
    case COMPRESSION_ZSTD:
        return 65536; // a 4-byte run-length block stands for 128 KiB
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        // A Huffman code of a bit at least for each 8 x 8 block (libtiff only warns when a
        // strip's JPEG is smaller than the strip).
        return 8 * 64 * static_cast<uint64_t>(samples) * ((bits + 7u) / 8u);
    default:
        return 0;
    }
}

// The 20-byte header a JBIG stream starts with: planes at byte 2, then the width and height
// (big-endian) at bytes 4 and 8. libtiff stores the stream with its bits reversed under the
// first fill order (its default), and reverses them back before decoding.
struct JbigHeader {
    bool valid = false;
    uint32_t width = 0, height = 0;
};

JbigHeader jbigHeaderOf(const uint8_t* stream, uint64_t bytes, bool reversed)
{
    JbigHeader header;
    if (bytes < 20)
        return header;
    uint8_t bih[20];
    std::memcpy(bih, stream, sizeof bih);
    if (reversed)
        TIFFReverseBits(bih, sizeof bih);
    header.width = readBE32(bih + 4);
    header.height = readBE32(bih + 8);
    header.valid = bih[2] == 1 && header.width != 0 && header.height != 0;
    return header;
}

// Whether the strips (or tiles) lie inside the data and can hold the pixels they are for;
// writes why not into source.message.
bool stripDataPresent(TIFF* tiff, TiffSource& source)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        std::snprintf(source.message, sizeof source.message, "compression scheme %u cannot be decoded",
                      compression);
        return false;
    }
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1, bits = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // A bilevel code with no bound on its ratio: what libtiff clears for it is kept to a bit
    // a pixel by refusing anything else, which it cannot decode anyway.
    if (compression == COMPRESSION_JBIG && (bits != 1 || samples != 1)) {
        std::snprintf(source.message, sizeof source.message,
                      "JBIG holds one bit per pixel, not %u samples of %u bits", samples, bits);
        return false;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    const bool tiled = TIFFIsTiled(tiff) != 0;
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (count == 0) {
        std::snprintf(source.message, sizeof source.message, "no strips or tiles");
        return false;
    }
    uint64_t present = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed || bytes == 0 || offset > source.size || bytes > source.size - offset) {
            std::snprintf(source.message, sizeof source.message,
                          "%s %u of %u lies outside the %llu bytes of data", tiled ? "tile" : "strip", i,
                          count, static_cast<unsigned long long>(source.size));
            return false;
        }
        // Each is a WebP file of its own, whose ratio has no bound; its headers can be checked.
        if (compression == COMPRESSION_WEBP &&
            !webpHeadersDecode(source.data + offset, static_cast<std::size_t>(bytes))) {
            std::snprintf(source.message, sizeof source.message, "%s %u of %u is no WebP image",
                          tiled ? "tile" : "strip", i, count);
            return false;
        }
        // JBIG-KIT allocates what the stream's own header states, and aborts the process when
        // that fails: one plane within the image is all a strip may state.
        if (compression == COMPRESSION_JBIG) {
            const JbigHeader header =
                jbigHeaderOf(source.data + offset, bytes, fillOrder == FILLORDER_MSB2LSB);
            if (!header.valid || header.width > width || header.height > height) {
                std::snprintf(source.message, sizeof source.message,
                              "%s %u of %u is no JBIG image of one plane within %u x %u (it states %u x %u)",
                              tiled ? "tile" : "strip", i, count, width, height, header.width, header.height);
                return false;
            }
        }
        present += bytes;
    }
    const uint64_t expansion = maxExpansion(compression, samples, bits);
    // Tiles are whole even at the edges; strips cover the rows once in every plane.
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const uint64_t needed = tiled ? TIFFTileSize64(tiff) * count : TIFFVStripSize64(tiff, height) * planes;
    if (expansion != 0 && needed > present * expansion) {
        std::snprintf(source.message, sizeof source.message,
                      "%llu bytes of samples cannot come from %llu stored bytes (compression %u)",
                      static_cast<unsigned long long>(needed), static_cast<unsigned long long>(present),
                      compression);
        return false;
    }
    return true;
}

} // namespace

bool decodeTiff(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    TiffSource source;
    source.data = data;
    source.size = size;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        engineLog("Image: cannot decode TIFF data (out of memory)");
        return false;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxImageBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepFirstError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", &source, readProc, writeProc, seekProc, closeProc,
                                   sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        engineLog("Image: cannot decode TIFF data (%s)",
                  source.message[0] ? source.message : "not a TIFF file");
        return false;
    }

    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    const std::size_t bytes = checkedImageBytes(width, height, 32);
    if (bytes == 0) {
        logRefusedImageSize("TIFF", width, height);
        TIFFClose(tiff);
        return false;
    }
    if (!stripDataPresent(tiff, source)) {
        engineLog("Image: cannot decode TIFF data of %u x %u pixels (%s)", width, height, source.message);
        TIFFClose(tiff);
        return false;
    }
    if (!admitDecodedSize(out, width, height, PixelFormat::RGBA8888)) {
        TIFFClose(tiff);
        return false;
    }

    DecodedImage decoded;
    decoded.pixels = ByteBuffer(bytes);
    // new[] blocks are aligned for any fundamental type, so the raster can be uint32_t.
    auto* raster = reinterpret_cast<uint32_t*>(decoded.pixels.bytes());
    const int stopOnError = 1;
    const bool read =
        TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, stopOnError) == 1;
    TIFFClose(tiff);
    if (!read) {
        engineLog("Image: cannot decode TIFF data (%s)",
                  source.message[0] ? source.message : "unreadable pixels");
        return false;
    }
    // libtiff packs A, B, G, R from the high byte down; lay the bytes out as R, G, B, A.
    uint8_t* bytesOut = decoded.pixels.bytes();
    for (std::size_t i = 0; i < bytes / 4; ++i) {
        const uint32_t pixel = raster[i];
        bytesOut[i * 4 + 0] = static_cast<uint8_t>(TIFFGetR(pixel));
        bytesOut[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(pixel));
        bytesOut[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(pixel));
        bytesOut[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(pixel));
    }
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.format = PixelFormat::RGBA8888;
    decoded.premultiplied = true;
    out = std::move(decoded);
    return true;
}

} // namespace vn
