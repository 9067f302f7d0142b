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

// Even a progressive file of DC scans spends at least a bit per block, so a real JPEG never
// decodes to more than a few thousand bytes per input byte; a header asking for more is not
// backed by its data.
constexpr uint64_t maxJpegExpansion = 4096;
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
    if (bytes > static_cast<uint64_t>(state.size) * maxJpegExpansion + (1u << 20)) {
        std::snprintf(state.error.message, sizeof state.error.message,
                      "%llu x %llu pixels cannot come from %zu bytes", static_cast<unsigned long long>(width),
                      static_cast<unsigned long long>(height), state.size);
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
    state.out = &decoded;
    if (!decodeWithLibjpeg(state)) {
        engineLog("Image: cannot decode JPEG data (%s)", state.error.message);
        return false;
    }
    out = std::move(decoded);
    return true;
}

}  // namespace vn
