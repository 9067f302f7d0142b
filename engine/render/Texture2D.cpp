/*
 * Uploads pixels into OpenGL textures and keeps the size, format, filters and alpha kind that
 * belong to them. initFromImage and initFromData both end in initFromMipmaps, which checks its
 * input, fills a new GL texture and swaps it in only when every level has gone through, so a
 * failed call leaves the earlier texture in place. That step also resets the content size and the
 * premultiplied flag, so callers set their own values after it. Binding and deletion go through
 * GLStateCache, and uploads need a current context.
 */
#include "engine/render/Texture2D.h"

#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/PixelFormatInfo.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/TextureMemoryLimit.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// Shared by all textures and read during initFromImage, so a change affects later uploads and not
// existing textures.
PixelFormat defaultFormat = PixelFormat::AUTO;
bool pvrPremultiplied = false;

// The largest unpack alignment (8, 4, 2, 1) that divides a row, so rows need no padding.
GLint unpackAlignmentFor(std::size_t rowBytes)
{
    // A row of 100 four-byte pixels is 400 bytes and gets 8; a row of 101 three-byte pixels is 303
    // bytes and gets 1. With an alignment that does not divide the row, OpenGL would skip bytes
    // after each row and the picture would come out skewed.
    if (rowBytes % 8 == 0)
        return 8;
    if (rowBytes % 4 == 0)
        return 4;
    if (rowBytes % 2 == 0)
        return 2;
    return 1;
}

void discardStaleGLErrors()
{
    // Errors left by earlier calls would otherwise be blamed on this upload; bounded
    // because a lost context may report an error forever.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

Texture2D* Texture2D::create()
{
    return createAutoreleased<Texture2D>([](Texture2D*) { return true; });
}

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    // Name 0 means that no upload has succeeded, so there is nothing to delete.
    if (name_ != 0)
        GLStateCache::deleteTexture(name_);
}

void Texture2D::setDefaultPixelFormat(PixelFormat format)
{
    defaultFormat = format;
}

PixelFormat Texture2D::defaultPixelFormat()
{
    return defaultFormat;
}

void Texture2D::setPVRImagesHavePremultipliedAlpha(bool premultiplied)
{
    pvrPremultiplied = premultiplied;
}

bool Texture2D::pvrImagesPremultiplied()
{
    return pvrPremultiplied;
}

bool Texture2D::initFromImage(Image* image, PixelFormat format)
{
    if (!image) {
        engineLog("Texture2D: no image to make a texture from");
        return false;
    }
    const int wide = image->width();
    const int high = image->height();
    if (!image->data() || wide <= 0 || high <= 0) {
        engineLog("Texture2D: the image holds no pixels");
        return false;
    }
    const int maxSize = Configuration::instance()->maxTextureSize();
    if (maxSize <= 0) {
        // No context has been asked for its facts, so there is nothing to upload into.
        engineLog(
            "Texture2D: image of %d x %d not uploaded: the OpenGL facts are not gathered yet (no context)",
            wide, high);
        return false;
    }
    const PixelFormat imageFormat = image->renderFormat();
    // Before converting: the converted copy and the GL's own are what a huge image costs.
    const TextureMemoryLimit limit = TextureMemoryLimit::current();
    // An image with its own mipmaps is uploaded in the format it has, without conversion, so the
    // limit is asked about that format and not about the one requested.
    const PixelFormat uploadFormat =
        image->mipmapCount() >= 2 ? imageFormat : limit.uploadFormat(imageFormat, format);
    const std::string what = image->filePath().empty() ? std::string("image") : "'" + image->filePath() + "'";
    if (!limit.admits(wide, high, uploadFormat, "Texture2D", what, image->mipmapCount()))
        return false;
    bool uploaded = false;
    // Mipmaps are tested first, so a compressed image with several levels passes all of them on.
    // The next branch wraps a single compressed level, which is uploaded as it stands, and only
    // plain pixels reach the conversion.
    if (image->mipmapCount() >= 2) {
        uploaded = initFromMipmaps(image->mipmaps(), image->mipmapCount(), imageFormat, wide, high);
    } else if (isCompressedPixelFormat(imageFormat)) {
        MipmapInfo whole;
        whole.address = image->data();
        whole.length = image->dataLength();
        uploaded = initFromMipmaps(&whole, 1, imageFormat, wide, high);
    } else {
        // A format named by the caller wins; AUTO and NONE both fall back to the shared default.
        const PixelFormat wanted =
            (format == PixelFormat::AUTO || format == PixelFormat::NONE) ? defaultFormat : format;
        // level.address may point into this buffer, so it has to live until initFromMipmaps
        // returns.
        std::vector<uint8_t> converted;
        const PixelFormat result = convertPixels(image->data(), static_cast<std::size_t>(image->dataLength()),
                                                 imageFormat, wanted, converted);
        MipmapInfo level;
        // An unchanged format means that the image's own pixels are uploaded and the converted
        // buffer is not looked at.
        if (result != imageFormat) {
            level.address = converted.data();
            level.length = static_cast<int>(converted.size());
        } else {
            level.address = image->data();
            level.length = image->dataLength();
        }
        uploaded = initFromMipmaps(&level, 1, result, wide, high);
    }
    if (!uploaded)
        return false; // initFromMipmaps logged why and left the texture as it was

    contentSize_ = Size(static_cast<float>(wide), static_cast<float>(high));
    // Has to follow the upload, which sets the flag to false. An image that knows its own alpha
    // kind decides; for the others only a PVR file can count as premultiplied, and then only while
    // the shared setting is on.
    if (image->usesOwnPremultipliedFlag())
        premultipliedAlpha_ = image->hasPremultipliedAlpha();
    else
        premultipliedAlpha_ = image->fileFormat() == ImageFormat::PVR && pvrPremultiplied;
    return true;
}

// Levels come largest first. wide and high belong to level 0, and each later level is taken to be
// half the one before, rounded down and at least 1. The texture's members are written only after
// the last level is uploaded.
bool Texture2D::initFromMipmaps(const MipmapInfo* levels, int count, PixelFormat format, int wide, int high)
{
    if (!levels || count <= 0 || count > maxMipmapLevels) {
        engineLog("Texture2D: %d mipmap levels cannot be uploaded (1 to %d)", count, maxMipmapLevels);
        return false;
    }
    const PixelFormatInfo* info = pixelFormatInfoFor(format);
    if (!info) {
        engineLog("Texture2D: pixel format %s cannot become a texture", pixelFormatName(format));
        return false;
    }
    if (wide <= 0 || high <= 0) {
        engineLog("Texture2D: a texture of %d x %d pixels cannot be made", wide, high);
        return false;
    }
    if (info->compressed) {
        const Configuration* config = Configuration::instance();
        if (!config->supportsPVRTC() && !config->supportsS3TC() && !config->supportsATITC()) {
            engineLog("Texture2D: compressed pixel format %s is not supported by this OpenGL",
                      pixelFormatName(format));
            return false;
        }
    } else {
        // glTexImage2D reads the whole level: a short one would be read past its end.
        int w = wide;
        int h = high;
        for (int i = 0; i < count; ++i) {
            // Multiplied as size_t so that large sides do not overflow int. At 16 bits per pixel a
            // 64 x 32 level needs 4096 bytes and the 32 x 16 level after it 1024.
            const std::size_t needed = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                                       static_cast<std::size_t>(info->bitsPerPixel) / 8;
            if (!levels[i].address || levels[i].length < 0 ||
                static_cast<std::size_t>(levels[i].length) < needed) {
                engineLog("Texture2D: mipmap level %d of %d x %d %s pixels needs %zu bytes, %d given", i, w,
                          h, pixelFormatName(format), needed, levels[i].length);
                return false;
            }
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }

    // With several levels the row length changes from one to the next, so they keep 1, which fits
    // any row without padding. A single plain level gets the largest alignment its rows allow.
    GLint alignment = 1;
    if (count == 1 && !info->compressed)
        alignment = unpackAlignmentFor(static_cast<std::size_t>(info->bitsPerPixel) *
                                       static_cast<std::size_t>(wide) / 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    discardStaleGLErrors();
    // A fresh name is filled while name_ still refers to the old texture, which can therefore be
    // kept if a level fails.
    GLuint name = 0;
    glGenTextures(1, &name);
    GLStateCache::bindTexture(name);
    TexParams params;
    // The filter has to suit the level count: OpenGL's default minifying filter reads mipmaps, and
    // a texture with only one level would be incomplete under it.
    params.minFilter = count == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    applyTexParameters(params);

    int w = wide;
    int h = high;
    for (int i = 0; i < count; ++i) {
        if (info->compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, w, h, 0, levels[i].length,
                                   levels[i].address);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), w, h, 0, info->format,
                         info->type, levels[i].address);
        // Asked after each level so that the log names the one that failed. Deleting the new name
        // also drops the levels already uploaded to it.
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            engineLog("Texture2D: OpenGL error 0x%04X uploading mipmap level %d (%d x %d, %s)", error, i, w,
                      h, pixelFormatName(format));
            GLStateCache::deleteTexture(name);
            return false;
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }

    if (name_ != 0)
        GLStateCache::deleteTexture(name_); // a texture initialised again lets go of its old pixels
    // Nothing from here on can make the call fail, so the members change together and describe the
    // new texture.
    name_ = name;
    contentSize_ = Size(static_cast<float>(wide), static_cast<float>(high));
    pixelFormat_ = format;
    pixelsWide_ = wide;
    pixelsHigh_ = high;
    // The pixels fill the whole texture with no padding around them, so the far edges lie at
    // coordinate 1.
    maxS_ = 1.0f;
    maxT_ = 1.0f;
    // Raw levels say nothing about their alpha; initFromImage replaces this value when it knows
    // better.
    premultipliedAlpha_ = false;
    hasMipmaps_ = count > 1;
    texParams_ = params;
    // The first texture made may cause the cache to build its programs here. The result is null
    // when that program failed to build.
    setShaderProgram(ShaderCache::instance()->programForKey(GLProgram::shaderPositionTexture));
    return true;
}

bool Texture2D::initFromData(const void* data, std::size_t length, PixelFormat format, int wide, int high,
                             const Size& contentSizeInPixels)
{
    // The level's length is stored as an int, so a larger value would not survive the cast below.
    if (length > static_cast<std::size_t>(INT32_MAX)) {
        engineLog("Texture2D: %zu bytes of pixels are too many for one texture", length);
        return false;
    }
    if (isCompressedPixelFormat(format)) {
        engineLog("Texture2D: raw pixels must be uncompressed, not %s", pixelFormatName(format));
        return false;
    }
    MipmapInfo level;
    level.address = static_cast<uint8_t*>(const_cast<void*>(data)); // only read
    level.length = static_cast<int>(length);
    // Null data and a length too short for the stated size are refused in there, before OpenGL
    // reads anything.
    if (!initFromMipmaps(&level, 1, format, wide, high))
        return false;
    // Replaces the full size that the upload stored, because the content may cover only part of
    // the texture, such as 100 x 60 pixels in one of 128 x 64.
    contentSize_ = contentSizeInPixels;
    return true;
}

// The stored size is in pixels and the answer is divided by the director's scale: 200 pixels at
// scale 2 give 100. Without a director the scale counts as 1.
Size Texture2D::contentSize() const
{
    const float scale = Director::exists() ? Director::instance()->contentScaleFactor() : 1.0f;
    return Size(contentSize_.width / scale, contentSize_.height / scale);
}

void Texture2D::setShaderProgram(GLProgram* program)
{
    shaderProgram_ = program;
}

// Answers 0 when the format has no entry in the format table.
int Texture2D::bitsPerPixel() const
{
    const PixelFormatInfo* info = pixelFormatInfoFor(pixelFormat_);
    return info ? info->bitsPerPixel : 0;
}

void Texture2D::bind() const
{
    GLStateCache::bindTexture(name_);
}

namespace {
// Answers true for anything but the two plain filters, unknown values included, so isMinFilter has
// to be asked first.
bool readsMipmaps(GLenum filter)
{
    return filter != GL_NEAREST && filter != GL_LINEAR;
}
bool isMinFilter(GLenum filter)
{
    return filter == GL_NEAREST || filter == GL_LINEAR || filter == GL_NEAREST_MIPMAP_NEAREST ||
           filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_NEAREST_MIPMAP_LINEAR ||
           filter == GL_LINEAR_MIPMAP_LINEAR;
}
bool isWrap(GLenum wrap)
{
    return wrap == GL_CLAMP_TO_EDGE || wrap == GL_REPEAT || wrap == GL_MIRRORED_REPEAT;
}
} // namespace

// Acts on whichever texture is bound to GL_TEXTURE_2D, so the caller binds the right one
// beforehand.
void Texture2D::applyTexParameters(const TexParams& params)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

// All checks come before the first GL call, so a refusal changes neither the GL state nor
// texParams_.
bool Texture2D::setTexParameters(const TexParams& params)
{
    if (name_ == 0) {
        engineLog("Texture2D: filtering and wrapping refused for a texture without pixels");
        return false;
    }
    if (!isMinFilter(params.minFilter) || (params.magFilter != GL_NEAREST && params.magFilter != GL_LINEAR) ||
        !isWrap(params.wrapS) || !isWrap(params.wrapT)) {
        engineLog(
            "Texture2D: filtering and wrapping refused for texture %u: 0x%X, 0x%X, 0x%X, 0x%X are not the "
            "filters and wrap modes they stand for",
            name_, params.minFilter, params.magFilter, params.wrapS, params.wrapT);
        return false;
    }
    // A texture with a single level is incomplete under a mipmap filter, and sampling it would not
    // give its pixels.
    if (readsMipmaps(params.minFilter) && !hasMipmaps_) {
        engineLog("Texture2D: a mipmap filter refused for texture %u, which has no mipmaps", name_);
        return false;
    }
    // The texture stays bound afterwards; the binding that was there before is not restored.
    GLStateCache::bindTexture(name_);
    applyTexParameters(params);
    texParams_ = params;
    return true;
}

void Texture2D::setAliasTexParameters()
{
    // Starts from the current parameters so that the wrap modes are kept and only the filters
    // change.
    TexParams params = texParams_;
    params.minFilter = hasMipmaps_ ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    params.magFilter = GL_NEAREST;
    setTexParameters(params);
}

void Texture2D::setAntiAliasTexParameters()
{
    TexParams params = texParams_;
    // With mipmaps this smooths within the nearest level and does not blend two levels, the same
    // choice as at upload.
    params.minFilter = hasMipmaps_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    params.magFilter = GL_LINEAR;
    setTexParameters(params);
}

std::string Texture2D::description() const
{
    // The casts make the arguments match %ld and %.2f, since variable arguments are not converted
    // to what the format expects.
    return formatString("<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                        name_, static_cast<long>(pixelsWide_), static_cast<long>(pixelsHigh_),
                        static_cast<double>(maxS_), static_cast<double>(maxT_));
}

} // namespace vn
