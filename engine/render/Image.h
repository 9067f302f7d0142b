// vn::Image: an image file (or bytes in memory) decoded into pixels in one of the engine's
// pixel formats, ready for a texture. The file format is recognised by its first bytes after
// any compressed wrapper is taken off (CCZ, gzip); see the decoder headers beside this one
// for what each format becomes. Made by create() (autoreleased) or, off the main thread, by
// the constructor (the caller releases it). Decoding never calls OpenGL, so the texture
// loader thread may decode; loadFile* read through FileUtils, whose instance must exist.
//
//     RefPtr<Image> image(Image::create());
//     if (image->loadFile("Icon.png"))        // false (and a log line) on any bad input
//         upload(image->data(), image->width(), image->height(), image->renderFormat());
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/render/ImageFormats.h"
#include "engine/runtime/ByteBuffer.h"
#include "engine/runtime/Object.h"

namespace vn {

struct DecodedImage;

class Image : public Object {
public:
    // Asked with the size, the pixel format and the number of mipmap levels (0 for none) of
    // the pixels once a decoder has read them from the header, before it allocates them;
    // false refuses the image (the check logs why). The texture cache checks a texture's
    // memory this way.
    using SizeCheck = std::function<bool(int width, int height, PixelFormat format, int levels)>;

    // An empty image, autoreleased.
    static Image* create();
    Image();
    ~Image() override;

    // Resolves path through FileUtils (stored as filePath), reads the file and decodes it.
    // On failure the pixels are unchanged.
    [[nodiscard]] bool loadFile(const std::string& path);
    // The same for a path already resolved; the form the loader thread uses.
    [[nodiscard]] bool loadFileFromFullPath(const std::string& fullPath);
    // Unwraps, recognises and decodes length bytes; false for no bytes or length <= 0.
    [[nodiscard]] bool loadData(const uint8_t* data, std::ptrdiff_t length);
    // The check every later decode asks before allocating pixels; empty for none (the
    // default). It runs on the decoding thread.
    void setSizeCheck(SizeCheck check) { sizeCheck_ = std::move(check); }

    // Copies width x height RGBA8888 pixels; false when a side is not positive or data holds
    // fewer than width x height x 4 bytes. bitsPerComponent is not used.
    [[nodiscard]] bool loadRaw(const uint8_t* data, std::ptrdiff_t length, int width, int height,
                               int bitsPerComponent, bool premultiplied);

    // Pixels of every mipmap level, one after another; null while empty.
    const uint8_t* data() const { return pixelData_.bytes(); }
    uint8_t* data() { return pixelData_.bytes(); }
    int dataLength() const { return dataLength_; }
    int width() const { return width_; }
    int height() const { return height_; }
    ImageFormat fileFormat() const { return fileFormat_; }
    PixelFormat renderFormat() const { return renderFormat_; }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    // Levels of formats that store them (PVR, DDS, KTX); mipmapCount() is 0 for the others,
    // whose pixels are the one level.
    const MipmapInfo* mipmaps() const { return mipmaps_; }
    int mipmapCount() const { return mipmapCount_; }
    // False for PVR version 2: the texture then takes its premultiplied setting instead.
    bool usesOwnPremultipliedFlag() const { return usesOwnPremultipliedFlag_; }
    const std::string& filePath() const { return filePath_; }
    bool isCompressed() const { return isCompressedPixelFormat(renderFormat_); }
    bool hasAlpha() const { return pixelFormatHasAlpha(renderFormat_); }
    int bitsPerPixel() const { return bitsPerPixelOf(renderFormat_); }

    // The format the bytes would be decoded as (after unwrapping), TGA when nothing else fits.
    static ImageFormat detectFormat(const uint8_t* data, std::size_t length);

private:
    void adopt(DecodedImage& decoded, ImageFormat format);

    ByteBuffer pixelData_;
    int dataLength_ = 0;
    int width_ = 0;
    int height_ = 0;
    ImageFormat fileFormat_ = ImageFormat::UNKNOWN;
    PixelFormat renderFormat_ = PixelFormat::NONE;
    bool premultiplied_ = false;
    MipmapInfo mipmaps_[maxMipmapLevels];
    int mipmapCount_ = 0;
    bool usesOwnPremultipliedFlag_ = true;
    std::string filePath_;
    SizeCheck sizeCheck_;
};

} // namespace vn
