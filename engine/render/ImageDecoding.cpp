/*
 * Holds the checks that decoders share before allocating pixels: a fixed limit on sides and bytes,
 * then an optional check supplied by the caller. It also copies the hardware support flags from
 * the configuration into a plain struct.
 */
#include "engine/render/ImageDecoding.h"

#include "engine/runtime/Configuration.h"
#include "engine/runtime/Log.h"

namespace vn {

DecoderSupport DecoderSupport::fromConfiguration()
{
    const Configuration* configuration = Configuration::instance();
    DecoderSupport support;
    support.npot = configuration->supportsNPOT();
    support.pvrtc = configuration->supportsPVRTC();
    support.bgra8888 = configuration->supportsBGRA8888();
    support.s3tc = configuration->supportsS3TC();
    support.atitc = configuration->supportsATITC();
    return support;
}

std::size_t checkedImageBytes(uint64_t width, uint64_t height, unsigned bitsPerPixel)
{
    if (width == 0 || height == 0 || width > maxImageSide || height > maxImageSide)
        return 0;
    // Adding 7 rounds up to whole bytes: 3 x 3 pixels at 4 bits are 36 bits, giving 5 bytes.
    const uint64_t bytes = (width * height * bitsPerPixel + 7) / 8; // sides <= 2^14: no overflow
    // The limit itself is allowed: 8192 x 8192 at 32 bits is exactly 256 MiB and passes, while
    // 16384 x 16384 yields 0.
    return bytes > maxImageBytes ? 0 : static_cast<std::size_t>(bytes);
}

void logRefusedImageSize(const char* format, uint64_t width, uint64_t height)
{
    engineLog(
        "Image: %s image of %llu x %llu pixels is refused (empty, or over %u pixels on a side or %zu bytes)",
        format, static_cast<unsigned long long>(width), static_cast<unsigned long long>(height), maxImageSide,
        maxImageBytes);
}

bool admitDecodedSize(const DecodedImage& request, uint32_t width, uint32_t height, PixelFormat format,
                      int levels)
{
    // Both tests are needed: the pointer may be null, and it may point to an empty std::function,
    // which throws when called.
    if (!request.sizeCheck || !*request.sizeCheck)
        return true;
    return (*request.sizeCheck)(static_cast<int>(width), static_cast<int>(height), format, levels);
}

} // namespace vn
