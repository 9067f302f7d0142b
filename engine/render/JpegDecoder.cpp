#include "engine/render/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/runtime/Log.h"

namespace vn {

namespace {

// Every 8 x 8 block of the full-resolution component costs at least one bit of Huffman-coded
// data (a code is never shorter, in sequential and progressive files alike), so such a frame
// with more blocks than its scans have bits is not backed by its data. Arithmetic coding has
// no such floor: a flat picture takes a few bytes, and the coder legally reads zeros past
// the end of its data.
constexpr uint64_t jpegBlocksPerEntropyByte = 8;
// Each scan walks every block of its components, however few bytes it holds (an AC scan of a
// flat picture takes a handful); thousands of tiny scans would take minutes.
constexpr int maxJpegScans = 500;
// So the scans together may walk the picture's blocks only so many times: the usual
// progressions walk them 5 to 10 times, one scan per coefficient 64 times.
constexpr uint64_t maxJpegBlockWalks = 32;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long maxJpegWorkingMemory = 512L << 20;

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool readingHeader;
};

// Everything that changes while libjpeg runs lives here, outside the frame that calls
// setjmp, so nothing with a destructor is skipped by the long jump.
struct JpegState {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    DecodedImage* out = nullptr;
    ByteBuffer inkRow; // one row of CMYK samples, turned into RGB
};

void exitWithError(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// libjpeg only warns about damaged or missing entropy-coded data, fills the gap with zeros
// and carries on; such a picture is not the file's, so those warnings end the decode.
void refuseCorruptData(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        // Stray bytes between the segments before the first scan hide no picture; after a
        // scan they are what the decoder left of entropy-coded data it did not expect.
        if (error->readingHeader) {
            ++info->err->num_warnings;
            break;
        }
        exitWithError(info);
        break;
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
        exitWithError(info);
        break;
    default:
        ++info->err->num_warnings;
        break;
    }
}

// What the scans of a file hold, found by walking its marker segments once the frame header
// is read: the bytes of entropy-coded data (restart markers included) and the blocks the
// scans walk together. Stray bytes between segments are skipped as libjpeg skips them; the
// walk stops at the end-of-image marker or where the structure breaks, since libjpeg
// reports that itself.
struct ScanCensus {
    uint64_t entropyBytes = 0;
    uint64_t walkedBlocks = 0;
};

uint64_t blocksOfComponent(const jpeg_decompress_struct& info, int id)
{
    for (int i = 0; i < info.num_components; ++i)
        if (info.comp_info[i].component_id == id)
            return static_cast<uint64_t>(info.comp_info[i].width_in_blocks) *
                   info.comp_info[i].height_in_blocks;
    return 0;
}

ScanCensus censusOfScans(const jpeg_decompress_struct& info, const uint8_t* data, std::size_t size)
{
    ScanCensus census;
    std::size_t at = 2; // after the start-of-image marker
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at + 1 < size && data[at + 1] == 0xFF)
            ++at; // fill bytes
        if (at + 1 >= size)
            return census;
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xD9)
            return census;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length field
        if (at + 2 > size)
            return census;
        const std::size_t length = readBE16(data + at);
        if (length < 2 || length > size - at)
            return census;
        if (marker == 0xDA && length >= 3) {
            // The scan header lists its components, two bytes each after their count.
            const unsigned count = data[at + 2];
            for (unsigned i = 0; i < count && 3 + 2 * i < length; ++i)
                census.walkedBlocks += blocksOfComponent(info, data[at + 3 + 2 * i]);
        }
        at += length;
        if (marker != 0xDA)
            continue;
        // The scan's data runs to the next marker that is neither a stuffed 0xFF 0x00 nor a
        // restart marker.
        const std::size_t start = at;
        while (at + 1 < size) {
            if (data[at] == 0xFF) {
                const uint8_t next = data[at + 1];
                if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7) && next != 0xFF)
                    break;
            }
            ++at;
        }
        if (at + 1 >= size)
            at = size;
        census.entropyBytes += at - start;
    }
    return census;
}

void initSource(j_decompress_ptr) {}

// Called only when the data is used up: the file is truncated.
boolean fillInputBuffer(j_decompress_ptr info)
{
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer)
        ERREXIT(info, JERR_INPUT_EOF);
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void termSource(j_decompress_ptr) {}

void limitScans(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > maxJpegScans) {
        auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", maxJpegScans);
        std::longjmp(error->jump, 1);
    }
}

bool decodeWithLibjpeg(JpegState& state)
{
    jpeg_decompress_struct* info = &state.info;
    info->err = jpeg_std_error(&state.error.base);
    state.error.base.error_exit = exitWithError;
    state.error.base.output_message = ignoreMessage;
    state.error.base.emit_message = refuseCorruptData;
    if (setjmp(state.error.jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = maxJpegWorkingMemory;

    state.source.init_source = initSource;
    state.source.fill_input_buffer = fillInputBuffer;
    state.source.skip_input_data = skipInputData;
    state.source.resync_to_restart = jpeg_resync_to_restart;
    state.source.term_source = termSource;
    state.source.next_input_byte = state.data;
    state.source.bytes_in_buffer = state.size;
    info->src = &state.source;
    state.progress.progress_monitor = limitScans;
    info->progress = &state.progress;

    state.error.readingHeader = true;
    jpeg_read_header(info, TRUE);
    state.error.readingHeader = false;
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
    // libjpeg turns YCCK into CMYK but neither into RGB; that last step is done here.
    const bool ink = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
    const unsigned channels = grey ? 1 : 3;
    const uint64_t width = info->image_width, height = info->image_height;
    const std::size_t bytes = checkedImageBytes(width, height, channels * 8);
    if (bytes == 0) {
        std::snprintf(state.error.message, sizeof state.error.message,
                      "%llu x %llu pixels: empty or larger than the size limits",
                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
        jpeg_destroy_decompress(info);
        return false;
    }
    const uint64_t blocks = ((width + 7) / 8) * ((height + 7) / 8);
    uint64_t pictureBlocks = 0; // of every component
    for (int i = 0; i < info->num_components; ++i)
        pictureBlocks +=
            static_cast<uint64_t>(info->comp_info[i].width_in_blocks) * info->comp_info[i].height_in_blocks;
    const ScanCensus census = censusOfScans(*info, state.data, state.size);
    const uint64_t entropyBytes = census.entropyBytes;
    if (census.walkedBlocks > maxJpegBlockWalks * pictureBlocks) {
        std::snprintf(state.error.message, sizeof state.error.message,
                      "its scans walk the picture's %llu blocks more than %llu times",
                      static_cast<unsigned long long>(pictureBlocks),
                      static_cast<unsigned long long>(maxJpegBlockWalks));
        jpeg_destroy_decompress(info);
        return false;
    }
    if (!info->arith_code && blocks > entropyBytes * jpegBlocksPerEntropyByte) {
        std::snprintf(state.error.message, sizeof state.error.message,
                      "%llu x %llu pixels cannot come from %llu bytes of coded data",
                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                      static_cast<unsigned long long>(entropyBytes));
        jpeg_destroy_decompress(info);
        return false;
    }
    if (!admitDecodedSize(*state.out, width, height, grey ? PixelFormat::I8 : PixelFormat::RGB888)) {
        std::snprintf(state.error.message, sizeof state.error.message, "refused before decoding");
        jpeg_destroy_decompress(info);
        return false;
    }

    jpeg_start_decompress(info);
    if (info->output_width != width || info->output_height != height ||
        static_cast<unsigned>(info->output_components) != (ink ? 4u : channels)) {
        std::snprintf(state.error.message, sizeof state.error.message, "unexpected output layout");
        std::longjmp(state.error.jump, 1);
    }
    state.out->pixels = ByteBuffer(bytes);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    if (ink)
        state.inkRow = ByteBuffer(static_cast<std::size_t>(width) * 4);
    // Adobe's files (and libjpeg's, which carry its marker) store ink inverted: 255 is none.
    const bool inverted = info->saw_Adobe_marker != 0;
    while (info->output_scanline < info->output_height) {
        uint8_t* target = state.out->pixels.bytes() + info->output_scanline * rowBytes;
        JSAMPROW row = ink ? state.inkRow.bytes() : target;
        jpeg_read_scanlines(info, &row, 1);
        if (!ink)
            continue;
        for (std::size_t x = 0; x < width; ++x) {
            // What each ink lets through, 255 for none: red is what cyan and black leave.
            const uint8_t* cmyk = row + x * 4;
            const unsigned black = inverted ? cmyk[3] : 255u - cmyk[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned colour = inverted ? cmyk[c] : 255u - cmyk[c];
                target[x * 3 + c] = static_cast<uint8_t>((colour * black + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);

    state.out->width = static_cast<int>(width);
    state.out->height = static_cast<int>(height);
    state.out->format = grey ? PixelFormat::I8 : PixelFormat::RGB888;
    state.out->premultiplied = false;
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    JpegState state;
    state.data = data;
    state.size = size;
    DecodedImage decoded;
    decoded.sizeCheck = out.sizeCheck;
    state.out = &decoded;
    if (!decodeWithLibjpeg(state)) {
        engineLog("Image: cannot decode JPEG data (%s)", state.error.message);
        return false;
    }
    out = std::move(decoded);
    return true;
}

} // namespace vn
