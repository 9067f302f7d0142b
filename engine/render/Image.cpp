/*
 * Turns encoded bytes or raw pixels into the one pixel buffer an Image holds. File loading reads
 * the bytes and passes them to loadData, which removes a compressed wrapper, picks a decoder from
 * the leading bytes and lets it fill a temporary DecodedImage. Raw pixels fill the same structure
 * directly after a size check. Both routes end in adopt(), the one place that replaces the pixels
 * and their description, so a failed load leaves the previous ones intact.
 */
#include "engine/render/Image.h"

#include <cstring>

#include "engine/render/AtitcDecoder.h"
#include "engine/render/CompressedContainer.h"
#include "engine/render/EtcDecoder.h"
#include "engine/render/ImageDecoding.h"
#include "engine/render/JpegDecoder.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/PvrDecoder.h"
#include "engine/render/S3tcDecoder.h"
#include "engine/render/TgaDecoder.h"
#include "engine/render/TiffDecoder.h"
#include "engine/render/WebpDecoder.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const char* formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::JPG:
        return "JPEG";
    case ImageFormat::PNG:
        return "PNG";
    case ImageFormat::TIFF:
        return "TIFF";
    case ImageFormat::WEBP:
        return "WebP";
    case ImageFormat::PVR:
        return "PVR";
    case ImageFormat::ETC:
        return "ETC";
    case ImageFormat::S3TC:
        return "S3TC";
    case ImageFormat::ATITC:
        return "ATITC";
    case ImageFormat::TGA:
        return "TGA";
    default:
        return "unknown";
    }
}

} // namespace

Image* Image::create()
{
    return createAutoreleased<Image>([](Image*) { return true; });
}

Image::Image() = default;

Image::~Image() = default;

// Tests run from the specific signatures down to a catch-all. Each length test comes before the
// bytes it guards, so short input is never read past its end.
ImageFormat Image::detectFormat(const uint8_t* data, std::size_t length)
{
    if (!data)
        return ImageFormat::UNKNOWN;
    if (length > 8 && std::memcmp(data, pngSignature, 8) == 0)
        return ImageFormat::PNG;
    if (length > 4 && data[0] == 0xFF && data[1] == 0xD8)
        return ImageFormat::JPG;
    // TIFF comes in two byte orders: "II" stores the number 42 low byte first, "MM" high byte
    // first.
    if (length > 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0) ||
                       (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 0x2A)))
        return ImageFormat::TIFF;
    // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are skipped.
    if (length > 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageFormat::WEBP;
    if (isPvrData(data, length))
        return ImageFormat::PVR;
    if (length >= 6 && std::memcmp(data, "PKM 10", 6) == 0)
        return ImageFormat::ETC;
    if (length >= 3 && std::memcmp(data, "DDS", 3) == 0)
        return ImageFormat::S3TC;
    // Byte 0 of a KTX identifier is not a letter, so the comparison starts at byte 1.
    if (length >= 4 && std::memcmp(data + 1, "KTX", 3) == 0)
        return ImageFormat::ATITC;
    // TGA has no signature at its start, so it can only be assumed once the other formats are
    // ruled out.
    return ImageFormat::TGA;
}

bool Image::loadFile(const std::string& path)
{
    FileUtils* files = FileUtils::instance();
    if (!files) {
        engineLog("Image: cannot load '%s' (no file utilities)", path.c_str());
        return false;
    }
    // Stored before reading, so filePath() names this file even if the load then fails. A direct
    // call to loadFileFromFullPath changes it only on success.
    filePath_ = files->fullPathFor(path);
    return loadFileFromFullPath(filePath_);
}

bool Image::loadFileFromFullPath(const std::string& fullPath)
{
    FileUtils* files = FileUtils::instance();
    ByteBuffer bytes = files ? files->readData(fullPath) : ByteBuffer();
    if (bytes.isNull()) {
        engineLog("Image: cannot read '%s' (missing, unreadable or empty)", fullPath.c_str());
        return false;
    }
    if (!loadData(bytes.bytes(), static_cast<std::ptrdiff_t>(bytes.size()))) {
        engineLog("Image: cannot decode '%s'", fullPath.c_str());
        return false;
    }
    filePath_ = fullPath;
    return true;
}

bool Image::loadData(const uint8_t* data, std::ptrdiff_t length)
{
    if (!data || length <= 0) {
        engineLog("Image: no data to decode");
        return false;
    }
    auto size = static_cast<std::size_t>(length);
    // Must live until decoding ends, because data points into it after a successful unwrap.
    ByteBuffer unwrapped;
    switch (unwrapCompressedContainer(data, size, unwrapped)) {
    case UnwrapResult::failed:
        return false;
    case UnwrapResult::unwrapped:
        data = unwrapped.bytes();
        size = unwrapped.size();
        break;
    case UnwrapResult::notWrapped:
        break;
    }

    const ImageFormat format = detectFormat(data, size);
    const DecoderSupport support = DecoderSupport::fromConfiguration();
    DecodedImage decoded;
    // Only a pointer to the member is lent, and decoded does not outlive this call. The function
    // behind it may be empty, which admitDecodedSize handles.
    decoded.sizeCheck = &sizeCheck_;
    bool ok = false;
    switch (format) {
    case ImageFormat::PNG:
        ok = decodePng(data, size, decoded);
        break;
    case ImageFormat::JPG:
        ok = decodeJpeg(data, size, decoded);
        break;
    case ImageFormat::TIFF:
        ok = decodeTiff(data, size, decoded);
        break;
    case ImageFormat::WEBP:
        ok = decodeWebp(data, size, decoded);
        break;
    case ImageFormat::PVR:
        ok = decodePvr(data, size, support, decoded);
        break;
    case ImageFormat::ETC:
        ok = decodeEtc(data, size, decoded);
        break;
    case ImageFormat::S3TC:
        ok = decodeS3tc(data, size, support, decoded);
        break;
    case ImageFormat::ATITC:
        ok = decodeAtitc(data, size, support, decoded);
        break;
    default:
        ok = decodeTga(data, size, decoded);
        break;
    }
    if (!ok)
        return false;
    // dataLength_ and the mipmap lengths are int, so a larger buffer could not be described by
    // them.
    if (decoded.pixels.size() > static_cast<std::size_t>(INT32_MAX)) {
        engineLog("Image: decoded %s image is too large", formatName(format));
        return false;
    }
    adopt(decoded, format);
    return true;
}

bool Image::loadRaw(const uint8_t* data, std::ptrdiff_t length, int width, int height, int bitsPerComponent,
                    bool premultiplied)
{
    (void)bitsPerComponent;
    if (width <= 0 || height <= 0) {
        engineLog("Image: raw pixels of %d x %d are refused", width, height);
        return false;
    }
    // Both sides are known to be positive here, so the casts to unsigned keep their values. At 32
    // bits per pixel, 100 x 50 pixels need 20000 bytes.
    const std::size_t bytes =
        checkedImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 32);
    if (bytes == 0) {
        logRefusedImageSize("raw", static_cast<uint64_t>(width), static_cast<uint64_t>(height));
        return false;
    }
    // The negative test must precede the cast, which would turn -1 into a huge size that passes
    // the comparison.
    if (!data || length < 0 || static_cast<std::size_t>(length) < bytes) {
        engineLog("Image: raw pixels of %d x %d need %zu bytes, %td given", width, height, bytes, length);
        return false;
    }
    DecodedImage decoded;
    // Takes just the bytes the size calls for; anything beyond them in data is ignored.
    decoded.pixels = ByteBuffer(data, bytes);
    decoded.width = width;
    decoded.height = height;
    decoded.format = PixelFormat::RGBA8888;
    decoded.premultiplied = premultiplied;
    // Raw pixels have no file format, so the one already recorded is passed back and stays.
    adopt(decoded, fileFormat_);
    return true;
}

void Image::adopt(DecodedImage& decoded, ImageFormat format)
{
    // The buffer is moved in before the level addresses are computed below, since they must point
    // into the image's own pixels. Decoders report offsets rather than addresses for the same
    // reason.
    pixelData_ = std::move(decoded.pixels);
    dataLength_ = static_cast<int>(pixelData_.size());
    width_ = decoded.width;
    height_ = decoded.height;
    fileFormat_ = format;
    renderFormat_ = decoded.format;
    premultiplied_ = decoded.premultiplied;
    usesOwnPremultipliedFlag_ = decoded.usesOwnPremultipliedFlag;
    mipmapCount_ = decoded.levelCount;
    // Runs over every slot, not just the used ones: after a five-level image, a one-level image
    // must clear slots 1 to 4, whose addresses pointed into the replaced buffer.
    for (int i = 0; i < maxMipmapLevels; ++i) {
        if (i < mipmapCount_)
            mipmaps_[i] = {pixelData_.bytes() + decoded.levels[i].offset,
                           static_cast<int>(decoded.levels[i].length)};
        else
            mipmaps_[i] = {};
    }
}

} // namespace vn
