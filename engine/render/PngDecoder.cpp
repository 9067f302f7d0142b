#include "engine/render/PngDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

// Deflate cannot shrink data by more than about 1032:1, so a header whose raw pixel rows
// exceed that multiple of the whole input cannot be backed by its data.
constexpr uint64_t maxDeflateRatio = 1032;
// What libpng may allocate for one ancillary chunk and how many it keeps: text and the
// like are never shown, so a few megabytes is plenty.
constexpr png_alloc_size_t maxPngChunkBytes = png_alloc_size_t{4} << 20;
constexpr png_uint_32 maxPngCachedChunks = 128;
// Chunks libpng would buffer whole (their length read from the file) that the engine never
// uses; libpng skips them unread instead. Chunk names, each with its terminating 0.
constexpr png_byte unusedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0eXIf";
constexpr int unusedChunkCount = 7;
// What the last row may read of the compressed stream beyond its own stored bytes: libpng's
// read-ahead and the end of the stream.
constexpr std::size_t finalRowSlack = 65536;

// Everything that changes while libpng runs lives here, outside the frame that calls
// setjmp, so nothing with a destructor is skipped by the long jump.
struct PngState {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    char message[200] = {};
    DecodedImage* out = nullptr;
    std::vector<png_bytep> rows;
    // libpng reads each chunk's header at its start, then its data and CRC in pieces; the
    // chunk being read is followed from those header reads.
    std::size_t nextChunk = 8; // after the signature
    std::size_t chunkData = 0, chunkEnd = 0;
    bool inImageData = false; // the chunk is an IDAT
    // From the call that reads the last row on, IDAT bytes read are counted against a budget.
    bool finalRow = false;
    std::size_t readInFinalRow = 0;
    std::size_t finalRowBudget = 0;
};

void readFromMemory(png_structp png, png_bytep target, png_size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > state->size - state->offset)
        png_error(png, "data ends early");
    const std::size_t at = state->offset;
    if (at == state->nextChunk && length >= 8) {
        const std::size_t dataLength = readBE32(state->data + at);
        state->chunkData = at + 8;
        state->chunkEnd =
            dataLength < state->size - state->chunkData ? state->chunkData + dataLength : state->size;
        state->nextChunk = state->chunkEnd + 4;
        state->inImageData = std::memcmp(state->data + at + 4, "IDAT", 4) == 0;
    }
    if (state->finalRow && state->inImageData && at >= state->chunkData && at < state->chunkEnd) {
        state->readInFinalRow += length < state->chunkEnd - at ? length : state->chunkEnd - at;
        if (state->readInFinalRow > state->finalRowBudget)
            png_error(png, "more compressed data than its pixels need");
    }
    std::memcpy(target, state->data + state->offset, length);
    state->offset += length;
}

void raiseError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

bool decodeWithLibpng(PngState& state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, raiseError, ignoreWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "cannot create the reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(state.message, sizeof state.message, "cannot create the reader");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, readFromMemory);
    png_set_user_limits(png, maxImageSide, maxImageSide);
    // A length over the chunk limit is only a warning to libpng, which then allocates and
    // clears it anyway; chunks skipped unread never get that far.
    png_set_chunk_malloc_max(png, maxPngChunkBytes);
    png_set_chunk_cache_max(png, maxPngCachedChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unusedChunks, unusedChunkCount);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    const uint64_t storedRowBytes =
        static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1; // with the filter byte
    const uint64_t rawBytes = storedRowBytes * height;
    if (rawBytes > static_cast<uint64_t>(state.size) * maxDeflateRatio + 1024)
        png_error(png, "the header asks for more pixels than the data can hold");

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    PixelFormat format = PixelFormat::NONE;
    unsigned channels = 0;
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        format = PixelFormat::I8;
        channels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        format = PixelFormat::AI88;
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        format = PixelFormat::RGB888;
        channels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = PixelFormat::RGBA8888;
        channels = 4;
        break;
    default:
        png_error(png, "unexpected colour type after expansion");
    }
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != static_cast<std::size_t>(width) * channels)
        png_error(png, "unexpected row size after expansion");
    const std::size_t bytes = checkedImageBytes(width, height, channels * 8);
    if (bytes == 0)
        png_error(png, "the image is empty or larger than the size limits");
    if (!admitDecodedSize(*state.out, width, height, format))
        png_error(png, "refused before decoding");

    state.out->pixels = ByteBuffer(bytes);
    state.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.out->pixels.bytes() + y * rowBytes;
    // As png_read_image does, but the last call, which also makes libpng inflate whatever is
    // left of the stream to its end (megabytes of it cost seconds), may read no more than
    // its row's stored bytes and some slack.
    state.finalRowBudget = static_cast<std::size_t>(2 * storedRowBytes) + finalRowSlack;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            state.finalRow = pass == passes - 1 && y == height - 1;
            png_read_row(png, state.rows[y], nullptr);
        }
    }
    state.finalRow = false;
    png_read_end(png, nullptr);

    state.out->width = static_cast<int>(width);
    state.out->height = static_cast<int>(height);
    state.out->format = format;
    state.out->premultiplied = false;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool decodePng(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    PngState state;
    state.data = data;
    state.size = size;
    DecodedImage decoded;
    decoded.sizeCheck = out.sizeCheck;
    state.out = &decoded;
    if (!decodeWithLibpng(state)) {
        engineLog("Image: cannot decode PNG data (%s)", state.message);
        return false;
    }
    out = std::move(decoded);
    return true;
}

} // namespace vn
