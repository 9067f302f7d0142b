#include "engine/render/WebpDecoder.h"

#include <webp/decode.h>

#include "engine/runtime/Log.h"

namespace vn {

namespace {

// The features state the size from the first header alone. libwebp checks the rest of the
// headers (partition sizes, lossless transforms and codes) only when it decodes, so one
// pixel is decoded into its own buffer first: a file that lies about its size fails there,
// before the image's buffer is allocated.
VP8StatusCode probe(const uint8_t* data, std::size_t size)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return VP8_STATUS_INVALID_PARAM;
    config.options.use_cropping = 1;
    config.options.crop_left = 0;
    config.options.crop_top = 0;
    config.options.crop_width = 1;
    config.options.crop_height = 1;
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    return status;
}

} // namespace

bool webpHeadersDecode(const uint8_t* data, std::size_t size)
{
    return probe(data, size) == VP8_STATUS_OK;
}

bool decodeWebp(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK) {
        engineLog("Image: cannot decode WebP data (libwebp status %d)", static_cast<int>(status));
        return false;
    }
    if (features.width <= 0 || features.height <= 0) {
        logRefusedImageSize("WebP", 0, 0);
        return false;
    }
    const auto width = static_cast<uint32_t>(features.width), height = static_cast<uint32_t>(features.height);
    const std::size_t bytes = checkedImageBytes(width, height, 32);
    if (bytes == 0) {
        logRefusedImageSize("WebP", width, height);
        return false;
    }
    if (features.has_animation) {
        engineLog("Image: cannot decode WebP data (animated images are not supported)");
        return false;
    }
    status = probe(data, size);
    if (status != VP8_STATUS_OK) {
        engineLog(
            "Image: cannot decode WebP data of %u x %u pixels (libwebp status %d: corrupt or truncated)",
            width, height, static_cast<int>(status));
        return false;
    }
    if (!admitDecodedSize(out, width, height, PixelFormat::RGBA8888))
        return false;
    DecodedImage decoded;
    decoded.pixels = ByteBuffer(bytes);
    const int stride = 4 * features.width;
    if (!WebPDecodeRGBAInto(data, size, decoded.pixels.bytes(), bytes, stride)) {
        engineLog("Image: cannot decode WebP data (corrupt or truncated)");
        return false;
    }
    decoded.width = features.width;
    decoded.height = features.height;
    decoded.format = PixelFormat::RGBA8888;
    decoded.premultiplied = false;
    out = std::move(decoded);
    return true;
}

} // namespace vn
