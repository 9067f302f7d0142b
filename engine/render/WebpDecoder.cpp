#include "engine/render/WebpDecoder.h"

#include <webp/decode.h>

#include "engine/runtime/Log.h"

namespace vn {

bool decodeWebp(const uint8_t* data, std::size_t size, DecodedImage& out)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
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
    DecodedImage decoded;
    decoded.pixels = ByteBuffer(bytes);
    const int stride = 4 * features.width;
    if (!WebPDecodeRGBAInto(data, size, decoded.pixels.bytes(), bytes, stride)) {
        engineLog("Image: cannot decode WebP data (%s)",
                  features.has_animation ? "animated images are not supported" : "corrupt or truncated");
        return false;
    }
    decoded.width = features.width;
    decoded.height = features.height;
    decoded.format = PixelFormat::RGBA8888;
    decoded.premultiplied = false;
    out = std::move(decoded);
    return true;
}

}  // namespace vn
