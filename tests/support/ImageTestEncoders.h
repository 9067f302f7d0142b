// Small image writers for the image tests and the fuzz seeds: PNG, JPEG, TIFF and WebP
// through their libraries, the container formats byte by byte. Each answers the encoded
// file's bytes. Test code only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

namespace vntest {

using Bytes = std::vector<uint8_t>;

// The put functions overwrite bytes that must already exist; they do not grow the vector. 0x1234
// is stored as 34 12.
inline void putLE16(Bytes& b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Lowest byte first: 0x11223344 becomes 44 33 22 11, the shifts being 0, 8, 16 and 24.
inline void putLE32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Highest byte first: 0x1234 is stored as 12 34.
inline void putBE16(Bytes& b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
// The shifts run 24, 16, 8, 0, so 0x11223344 is stored as 11 22 33 44.
inline void putBE32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Not vector::insert: GCC 12 at -O3 reports the range insert's memcpy as out of bounds.
inline void append(Bytes& b, const Bytes& more)
{
    const std::size_t at = b.size();
    b.resize(at + more.size());
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!more.empty())
        std::memcpy(b.data() + at, more.data(), more.size());
}

// --- PNG ----------------------------------------------------------------------------------

struct PngPicture {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    Bytes rows; // packed rows as stored (16-bit samples big-endian)
    std::vector<png_color> palette;
    Bytes paletteAlpha;       // tRNS for palettes
    // Negative means no transparent grey; 0 cannot serve for that, as black is a valid choice.
    int transparentGrey = -1; // tRNS for grey images
    bool interlaced = false;
};

// Interlacing is not among the parameters: the result has it off, and a caller who wants it sets
// the field before encoding.
inline PngPicture pngPicture(int width, int height, int colorType, int bitDepth, Bytes rows,
                             std::vector<png_color> palette = {}, Bytes paletteAlpha = {},
                             int transparentGrey = -1)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = colorType;
    picture.bitDepth = bitDepth;
    picture.rows = std::move(rows);
    picture.palette = std::move(palette);
    picture.paletteAlpha = std::move(paletteAlpha);
    picture.transparentGrey = transparentGrey;
    return picture;
}

// libpng calls this repeatedly with pieces of the file. The io pointer is the vector that
// encodePng registered with png_set_write_fn.
inline void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// The bytes go straight into the vector, so there is nothing to flush. Passing null instead would
// select libpng's default flush, which takes the io pointer for a FILE.
inline void pngFlush(png_structp) {}

inline Bytes encodePng(const PngPicture& picture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a picture it refuses to write gives an empty
    // result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    // The alpha list may be shorter than the palette; PNG treats the entries past its end as
    // opaque.
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()),
                     nullptr);
    if (picture.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(picture.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // The row length comes from the data, not from width and depth: 16 bytes for a 2 x 2 RGBA
    // picture make rows of 8. The height must not be 0, and rows must hold as many bytes per row
    // as the format needs, because libpng reads that many.
    const std::size_t rowBytes = picture.rows.size() / static_cast<std::size_t>(picture.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(picture.rows.data()) + y * rowBytes;
    // png_write_image makes the Adam7 passes itself, so interlaced pictures use the same full row
    // pointers.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG ---------------------------------------------------------------------------------

// How encodeJpegWith codes the picture beyond libjpeg's defaults at quality 100.
struct JpegCoding {
    bool progressive = false;
    bool arithmetic = false;
    J_COLOR_SPACE stored = JCS_UNKNOWN; // JCS_UNKNOWN: libjpeg's choice for the input
    std::vector<jpeg_scan_info> scans;  // a progression of one's own, for a grey picture
    bool adobeMarker = true;            // written for CMYK and YCCK unless false
};

// A valid progression of `count` scans (2 to 64) for one component: the DC scan, then AC
// coefficients one a scan, the last scan taking the rest up to 63.
inline std::vector<jpeg_scan_info> greyScansOneCoefficientEach(int count)
{
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    // A count of 4 gives the coefficient ranges 0-0, 1-1, 2-2 and 3-63; a count of 2 gives 0-0 and
    // 1-63. The ranges join without gaps, and at 64 the last scan holds coefficient 63 alone.
    for (int k = 1; k < count; ++k)
        scans.push_back({1, {0, 0, 0, 0}, k, k == count - 1 ? 63 : k, 0, 0});
    return scans;
}

// components 1 (grey), 3 (RGB) or 4 (CMYK, stored as given).
inline Bytes encodeJpegWith(int width, int height, int components, const Bytes& pixels,
                            const JpegCoding& coding)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. This standard handler ends the process on a fatal error, so such an error does
    // not come back as an empty result.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the output and enlarges it as
    // needed. The memory belongs to the caller, hence the free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // jpeg_set_defaults picks the stored colour space from this field, so it has to be set first.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    // jpeg_set_colorspace also sets the Adobe marker flag and the sampling factors, so the lines
    // that override those come after it.
    if (coding.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, coding.stored);
    if (!coding.adobeMarker)
        info.write_Adobe_marker = FALSE;
    jpeg_set_quality(&info, 100, TRUE);
    // Full-resolution chroma: flat areas then decode within a unit or two.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    // The standard progression depends on the stored colour space, which is final by now.
    if (coding.progressive)
        jpeg_simple_progression(&info);
    // Scans given by the caller replace those of jpeg_simple_progression when both are asked for.
    // libjpeg keeps only the pointer, so coding.scans must stay alive until compression is
    // finished.
    if (!coding.scans.empty()) {
        info.scan_info = coding.scans.data();
        info.num_scans = static_cast<int>(coding.scans.size());
    }
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + info.next_scanline * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the remaining data and stores the final pointer and length in buffer
    // and size, so the copy can be made only afterwards.
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

inline Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, bool progressive = false)
{
    JpegCoding coding;
    coding.progressive = progressive;
    return encodeJpegWith(width, height, components, pixels, coding);
}

// --- TIFF ---------------------------------------------------------------------------------

// samples: 1 grey, 3 RGB, 4 RGBA with unassociated alpha; in one strip stored with
// `compression` (WebP losslessly).
inline Bytes encodeTiff(int width, int height, int samples, const Bytes& pixels,
                        uint16_t compression = COMPRESSION_NONE)
{
    // TIFFOpen works on a path, so the picture goes through a temporary file. mkstemp fills in the
    // name and creates the file, and mode "w" then opens it again from empty.
    char path[] = "/tmp/vn-tiff-XXXXXX";
    const int fd = ::mkstemp(path);
    ::close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // The lossless setting belongs to the WebP codec, and libtiff knows the tag only once that
    // compression has been chosen.
    if (compression == COMPRESSION_WEBP)
        TIFFSetField(tiff, TIFFTAG_WEBP_LOSSLESS, 1);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    // The RGB photometric accounts for three samples, so the fourth must be declared as an extra
    // one, with its meaning.
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<uint8_t*>(pixels.data()) + y * width * samples,
                          static_cast<uint32_t>(y), 0);
    // Closing writes the pending data and the directory; before that the file is not a complete
    // TIFF to read back.
    TIFFClose(tiff);
    Bytes out;
    if (std::FILE* f = std::fopen(path, "rb")) {
        uint8_t chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        std::fclose(f);
    }
    ::unlink(path);
    return out;
}

// --- WebP ---------------------------------------------------------------------------------

inline Bytes encodeWebpLossless(int width, int height, const Bytes& rgba)
{
    uint8_t* output = nullptr;
    // The stride is in bytes, 4 for each RGBA pixel. libwebp allocates the output, which is why
    // WebPFree releases it, and a failed encoding has size 0 and so gives an empty result.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

inline Bytes encodeWebpLossy(int width, int height, const Bytes& rgb)
{
    uint8_t* output = nullptr;
    // Input is RGB, so the stride is 3 bytes a pixel and there is no alpha. Lossy WebP stores
    // subsampled chroma even at quality 100, so decoded colours can differ from the input.
    const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 100.0f, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// --- Containers ---------------------------------------------------------------------------

// PVR version 2: 52-byte header, then the levels as given.
inline Bytes pvr2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& levels,
                  uint32_t extraFlags = 0)
{
    // The header starts as zeros, so fields not written below read as 0. Height comes before width
    // in this layout.
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, height);
    putLE32(b, 8, width);
    // Type and flags share one word, so extraFlags must not touch the bits that hold the type.
    putLE32(b, 16, pixelType | extraFlags);
    putLE32(b, 20, static_cast<uint32_t>(levels.size()));
    std::memcpy(b.data() + 44, "PVR!", 4);
    putLE32(b, 48, 1);
    append(b, levels);
    return b;
}

// PVR version 3: 52-byte header, metadata, then the levels as given.
inline Bytes pvr3(uint32_t width, uint32_t height, uint64_t format, uint32_t levelCount, const Bytes& levels,
                  uint32_t flags = 0, uint32_t metadataBytes = 0)
{
    Bytes b(52, 0);
    putLE32(b, 0, 0x03525650);
    putLE32(b, 4, flags);
    // The 64-bit format is stored low word first, which gives the same bytes as one little-endian
    // 64-bit value.
    putLE32(b, 8, static_cast<uint32_t>(format));
    putLE32(b, 12, static_cast<uint32_t>(format >> 32));
    putLE32(b, 24, height);
    putLE32(b, 28, width);
    putLE32(b, 32, 1);
    putLE32(b, 36, 1);
    putLE32(b, 40, 1);
    putLE32(b, 44, levelCount);
    putLE32(b, 48, metadataBytes);
    // The levels start at 52 + metadataBytes, so 12 bytes of metadata put them at offset 64. The
    // filler is not zero, which sets it apart from unset header fields.
    b.resize(b.size() + metadataBytes, 0xEE);
    append(b, levels);
    return b;
}

// Numbers are big-endian here, unlike in the PVR, DDS and KTX writers. The padded size is stored
// as given, not worked out: with 4 x 4 blocks, a 5 x 3 picture would be passed with a padded size
// of 8 x 4.
inline Bytes pkm(uint16_t paddedWidth, uint16_t paddedHeight, uint16_t width, uint16_t height,
                 const Bytes& blocks)
{
    Bytes b(16, 0);
    std::memcpy(b.data(), "PKM 10", 6);
    putBE16(b, 6, 0);
    putBE16(b, 8, paddedWidth);
    putBE16(b, 10, paddedHeight);
    putBE16(b, 12, width);
    putBE16(b, 14, height);
    append(b, blocks);
    return b;
}

inline Bytes dds(uint32_t width, uint32_t height, const char* fourCc, uint32_t levelCount,
                 const Bytes& blocks)
{
    // The 128 bytes are the 4-byte magic and the 124-byte header, whose own size is written at
    // offset 4. The 32 at offset 76 is the size of the pixel format part within it.
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    putLE32(b, 4, 124);
    putLE32(b, 12, height);
    putLE32(b, 16, width);
    putLE32(b, 28, levelCount);
    putLE32(b, 76, 32);
    // Exactly four characters are copied, so fourCc must point to at least that many.
    std::memcpy(b.data() + 84, fourCc, 4);
    append(b, blocks);
    return b;
}

// KTX with each level as (size word, blocks).
inline Bytes ktx(uint32_t width, uint32_t height, uint32_t internalFormat, const std::vector<Bytes>& levels,
                 uint32_t keyValueBytes = 0)
{
    const uint8_t identifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(64, 0);
    std::memcpy(b.data(), identifier, 12);
    // This is KTX's byte order mark. Written as 01 02 03 04, it tells a reader that the other
    // header words are little-endian too.
    putLE32(b, 12, 0x04030201);
    putLE32(b, 28, internalFormat);
    putLE32(b, 36, width);
    putLE32(b, 40, height);
    putLE32(b, 52, 1);
    putLE32(b, 56, static_cast<uint32_t>(levels.size()));
    putLE32(b, 60, keyValueBytes);
    // Key and value data is only zero filler here; it moves the first level's size word to 64 +
    // keyValueBytes.
    b.resize(b.size() + keyValueBytes, 0);
    // Without key and value data, a 16-byte first level takes bytes 64 to 83 with its size word,
    // and the next size word is at 84. No padding is added, so level lengths should be multiples
    // of 4 to keep those words aligned.
    for (const Bytes& level : levels) {
        Bytes size(4);
        putLE32(size, 0, static_cast<uint32_t>(level.size()));
        append(b, size);
        append(b, level);
    }
    return b;
}

inline Bytes tga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                 const Bytes& pixels, const std::string& id = "")
{
    // The id sits between the 18-byte header and the pixels, so with the id "ab" the pixels start
    // at byte 20. Its length is stored in one byte, which limits it to 255 characters.
    Bytes b(18 + id.size(), 0);
    b[0] = static_cast<uint8_t>(id.size());
    b[2] = type;
    putLE16(b, 12, width);
    putLE16(b, 14, height);
    b[16] = depth;
    b[17] = descriptor;
    std::memcpy(b.data() + 18, id.data(), id.size());
    append(b, pixels);
    return b;
}

inline Bytes zlibCompress(const Bytes& data)
{
    // size has two roles: it goes into compress2 as the room available, here the worst case for
    // this input, and comes back as the length written, to which the vector is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

inline Bytes ccz(const Bytes& inner, uint16_t version = 2)
{
    Bytes b(16, 0);
    std::memcpy(b.data(), "CCZ!", 4);
    putBE16(b, 6, version);
    // The length stored is that of the data before compression, so a reader knows how much room
    // unpacking needs. Bytes 4, 5 and 8 to 11 stay 0.
    putBE32(b, 12, static_cast<uint32_t>(inner.size()));
    append(b, zlibCompress(inner));
    return b;
}

inline Bytes gzipCompress(const Bytes& data)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead
    // of its own.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the stream's settings, so it follows deflateInit2. With that much
    // room, one deflate call with Z_FINISH can complete the whole stream.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The length is taken from the stream before deflateEnd releases its state.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// gzip of `size` zero bytes, compressed in pieces so the input never exists whole.
inline Bytes gzipOfZeros(std::size_t size)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    const Bytes zeros(1u << 20, 0);
    Bytes out;
    uint8_t chunk[65536];
    std::size_t left = size;
    int flush = Z_NO_FLUSH;
    // For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, and only the last goes in with Z_FINISH. A size
    // of 0 still makes one pass, with an empty piece and Z_FINISH, which gives a valid gzip of
    // nothing.
    do {
        const std::size_t piece = left < zeros.size() ? left : zeros.size();
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // Each piece reads the same block of zeros from its start, so memory use does not grow
        // with size, apart from the compressed output.
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        // A completely filled chunk means that deflate may hold more output, so it is called
        // again. Room left in the chunk means that the piece is used up and, under Z_FINISH, that
        // the stream is complete.
        do {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            deflate(&stream, flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace vntest
