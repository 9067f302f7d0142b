// vn::Texture2D: one OpenGL 2-D texture made from decoded pixels, converted on the way into
// the pixel format asked for. Whoever keeps a texture retains it (the texture cache holds
// one reference to each texture it caches); the last release deletes the GL texture
// through the GL state cache. Main thread only (the thread that owns the GL context).
// Text textures are made by the labels: their text image (loadTextImage) goes through
// initFromImage with the default pixel format.
//
//     RefPtr<Image> image(Image::create());
//     RefPtr<Texture2D> texture = RefPtr<Texture2D>::adopt(new Texture2D());
//     if (image->loadFile("Icon.png") && texture->initFromImage(image.get()))
//         sprite->setTexture(texture.get());   // texture->name() is the GL name
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/ImageFormats.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

class GLProgram;
class Image;

class Texture2D : public Object {
public:
    // A texture without pixels (name 0), autoreleased; an init gives it its GL texture.
    static Texture2D* create();
    Texture2D();
    ~Texture2D() override;

    // The format textures are converted to when AUTO or NONE is asked for. AUTO at start,
    // which converts nothing; the director sets it from "vn.texture.pixel_format_for_png".
    static void setDefaultPixelFormat(PixelFormat format);
    static PixelFormat defaultPixelFormat();
    // Whether PVR version 2 images (which carry no flag of their own) are premultiplied;
    // false at start, set by the director from "vn.texture.pvrv2_has_alpha_premultiplied".
    static void setPVRImagesHavePremultipliedAlpha(bool premultiplied);
    static bool pvrImagesPremultiplied();

    // Uploads the image, converting uncompressed pixels to `format` (AUTO and NONE: the
    // default format). False, with a log line and the texture unchanged, for no image, an
    // image without pixels, a side above the maximum texture size (0 while the GL facts are
    // not gathered, so nothing is uploaded without a context), a texture over the memory
    // limit (TextureMemoryLimit, checked before converting) or data that cannot be
    // uploaded (see initFromMipmaps). Sets premultipliedAlpha from the image (PVR version
    // 2: the engine-wide setting).
    [[nodiscard]] bool initFromImage(Image* image, PixelFormat format = PixelFormat::AUTO);
    // Uploads `count` levels as they are, the first pixelsWide x pixelsHigh, each next one
    // half as wide and high (at least 1). False, with a log line and the texture unchanged,
    // for a count outside 1..16, a format that cannot be uploaded, a compressed format the
    // hardware does not take, a level shorter than its size needs, or a GL error.
    [[nodiscard]] bool initFromMipmaps(const MipmapInfo* levels, int count, PixelFormat format,
                                       int pixelsWide, int pixelsHigh);
    // One level of raw pixels already in `format` (length bytes, at least wide x high x
    // bits per pixel / 8), with contentSize (pixels) as the part of it that is shown.
    [[nodiscard]] bool initFromData(const void* data, std::size_t length, PixelFormat format, int pixelsWide,
                                    int pixelsHigh, const Size& contentSizeInPixels);

    PixelFormat pixelFormat() const { return pixelFormat_; }
    int pixelsWide() const { return pixelsWide_; }
    int pixelsHigh() const { return pixelsHigh_; }
    GLuint name() const { return name_; }
    float maxS() const { return maxS_; }
    float maxT() const { return maxT_; }
    void setMaxS(float s) { maxS_ = s; }
    void setMaxT(float t) { maxT_ = t; }
    const Size& contentSizeInPixels() const { return contentSize_; }
    // The pixel size divided by the director's content scale factor.
    Size contentSize() const;
    bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }
    bool hasMipmaps() const { return hasMipmaps_; }
    // "ShaderPositionTexture" once initialised; retained.
    GLProgram* shaderProgram() const { return shaderProgram_.get(); }
    void setShaderProgram(GLProgram* program);

    // How the texture is sampled: the GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,
    // GL_TEXTURE_WRAP_S and GL_TEXTURE_WRAP_T values. An init sets linear filtering (linear
    // between the nearest mipmap level when there are levels) and clamping to the edge.
    struct TexParams {
        GLenum minFilter = GL_LINEAR;
        GLenum magFilter = GL_LINEAR;
        GLenum wrapS = GL_CLAMP_TO_EDGE;
        GLenum wrapT = GL_CLAMP_TO_EDGE;
    };
    // Sets all four, binding the texture to unit 0 through the GL state cache. False, with a
    // log line and nothing changed, before an init, for a value that is not a filter or wrap
    // mode of its kind, or for a minifying filter that reads mipmaps the texture does not have
    // (it would sample as incomplete, in black).
    bool setTexParameters(const TexParams& params);
    const TexParams& texParameters() const { return texParams_; }
    // Nearest texel both ways, for pixel art: texels stay sharp squares when drawn larger.
    void setAliasTexParameters();
    // Linear both ways (between the nearest mipmap level when there are levels): as an init
    // leaves it.
    void setAntiAliasTexParameters();

    // Bits per pixel of the texture's own format (0 before an init).
    int bitsPerPixel() const;
    // Binds the texture to unit 0 through the GL state cache.
    void bind() const;

    // "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>"
    virtual std::string description() const;

private:
    // Sets the four on the texture bound to unit 0.
    void applyTexParameters(const TexParams& params);

    PixelFormat pixelFormat_ = PixelFormat::AUTO;
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    GLuint name_ = 0;
    float maxS_ = 0.0f;
    float maxT_ = 0.0f;
    Size contentSize_;
    bool premultipliedAlpha_ = false;
    bool hasMipmaps_ = false;
    RefPtr<GLProgram> shaderProgram_;
    TexParams texParams_;
};

} // namespace vn
