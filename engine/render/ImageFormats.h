// The engine's pixel formats and image file formats, and the mipmap level record that an
// image hands to a texture. Plain values; any thread.
#pragma once

#include <cstdint>

namespace vn {

enum class PixelFormat : int32_t {
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    NONE = -1,
};

enum class ImageFormat : int32_t {
    JPG = 0,
    PNG = 1,
    TIFF = 2,
    WEBP = 3,
    PVR = 4,
    ETC = 5,
    S3TC = 6,
    ATITC = 7,
    TGA = 8,
    UNKNOWN = 10,
};

// An image holds at most this many mipmap levels.
constexpr int maxMipmapLevels = 16;

// One mipmap level: an address inside the image's pixel data and its length in bytes.
struct MipmapInfo {
    uint8_t* address = nullptr;
    int length = 0;
};

// Block-compressed formats are uploaded as they are, never converted.
constexpr bool isCompressedPixelFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_RGB:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return true;
    default:
        return false;
    }
}

// Bits one pixel takes in the format (averaged over a block for compressed ones); 0 for
// AUTO and NONE.
constexpr int bitsPerPixelOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
        return 32;
    case PixelFormat::RGB888:
        return 24;
    case PixelFormat::RGB565:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return 16;
    case PixelFormat::A8:
    case PixelFormat::I8:
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return 8;
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::ATC_RGB:
        return 4;
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return 2;
    default:
        return 0;
    }
}

constexpr bool pixelFormatHasAlpha(PixelFormat format)
{
    switch (format) {
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88:
    case PixelFormat::A8:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2A:
    case PixelFormat::S3TC_DXT1:
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return true;
    default:
        return false;
    }
}

} // namespace vn
