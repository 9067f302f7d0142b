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

// Every 8 x 8 block of the full-resolution component costs at least one bit of entropy-coded
// data (a Huffman code is never shorter, in sequential and progressive files alike), so a
// frame with more blocks than its scans have bits is not backed by its data.
constexpr uint64_t jpegBlocksPerEntropyByte = 8;
// Each scan walks the whole image; thousands of tiny scans would take minutes.
constexpr int maxJpegScans = 500;
// libjpeg's own working memory (coefficient buffers of progressive files).
constexpr long maxJpegWorkingMemory = 512L << 20;

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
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
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_EXTRANEOUS_DATA:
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

// Bytes of entropy-coded data in every scan of the file (restart markers included), found by
// walking its marker segments; stops at the end-of-image marker or where the structure
// breaks, since libjpeg reports that itself.
uint64_t entropyCodedBytes(const uint8_t* data, std::size_t size)
{
    uint64_t total = 0;
    std::size_t at = 2; // after the start-of-image marker
    while (at + 1 < size) {
        if (data[at] != 0xFF)
            return total;
        while (at + 1 < size && data[at + 1] == 0xFF)
            ++at; // fill bytes
        if (at + 1 >= size)
            return total;
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xD9)
            return total;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length field
        if (at + 2 > size)
            return total;
        const std::size_t length = readBE16(data + at);
        if (length < 2 || length > size - at)
            return total;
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
        total += at - start;
    }
    return total;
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

    jpeg_read_header(info, TRUE);
    const bool grey = info->jpeg_color_space == JCS_GRAYSCALE;
    info->out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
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
    const uint64_t entropyBytes = entropyCodedBytes(state.data, state.size);
    if (blocks > entropyBytes * jpegBlocksPerEntropyByte) {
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
        static_cast<unsigned>(info->output_components) != channels) {
        std::snprintf(state.error.message, sizeof state.error.message, "unexpected output layout");
        std::longjmp(state.error.jump, 1);
    }
    state.out->pixels = ByteBuffer(bytes);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = state.out->pixels.bytes() + info->output_scanline * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);

    state.out->width = static_cast<int>(width);
    state.out->height = static_cast<int>(height);
    state.out->format = grey ? PixelFormat::I8 : PixelFormat::RGB888;
    state.out->premultiplied = false;
    return true;
}

}  // namespace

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

}  // namespace vn
