// vn::SpriteFrame: a rectangle of a texture as a sprite shows it: where it lies in the
// texture (possibly stored rotated by 90 degrees), how large the untrimmed image was and
// by how much its centre is offset from the trimmed rectangle's. Kept both in pixels and in
// points (pixels / the director's content scale factor). Holds its texture (retained) or
// only the texture's file name, loaded through the texture cache on first request.
// Made by create() (autoreleased); the sprite-frame cache keeps frames by name.
// Main thread only.
//
//     SpriteFrame* f = SpriteFrame::create(texture, Rect(0, 0, 32, 32));
//     Sprite* s = Sprite::createWithSpriteFrame(f);
#pragma once

#include <string>

#include "engine/runtime/Clonable.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

class Texture2D;

class SpriteFrame : public Object, public Clonable {
public:
    // Rectangles, offsets and sizes in pixels. The short forms: not rotated, no offset,
    // untrimmed size = the rectangle's size. Null for a null texture.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels);
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Point& offsetInPixels, const Size& untrimmedSizeInPixels);
    static SpriteFrame* create(const std::string& textureFileName, const Rect& rectInPixels);
    static SpriteFrame* create(const std::string& textureFileName, const Rect& rectInPixels, bool rotated,
                               const Point& offsetInPixels, const Size& untrimmedSizeInPixels);

    SpriteFrame();
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Point& offsetInPixels, const Size& untrimmedSizeInPixels);
    bool initWithTextureFileName(const std::string& textureFileName, const Rect& rectInPixels, bool rotated,
                                 const Point& offsetInPixels, const Size& untrimmedSizeInPixels);

    // An autoreleased copy sharing the texture (or the file name).
    SpriteFrame* clone() const override;

    // "<SpriteFrame | TextureFilename = %s, Rect = (%.2f, %.2f, %.2f, %.2f)>"
    std::string describe() const;

    // Points. Each setter keeps the pixel form in step.
    const Rect& rect() const { return rect_; }
    void setRect(const Rect& rect);
    const Point& offset() const { return offset_; }
    void setOffset(const Point& offset);
    const Size& untrimmedSize() const { return untrimmedSize_; }
    void setUntrimmedSize(const Size& size);

    // Pixels. Each setter keeps the point form in step.
    const Rect& rectInPixels() const { return rectInPixels_; }
    void setRectInPixels(const Rect& rect);
    const Point& offsetInPixels() const { return offsetInPixels_; }
    void setOffsetInPixels(const Point& offset);
    const Size& untrimmedSizeInPixels() const { return untrimmedSizeInPixels_; }
    void setUntrimmedSizeInPixels(const Size& size);

    bool isRotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }

    // The texture; when the frame only has a file name, it is loaded through the texture
    // cache now (null when that fails, or when no texture cache exists).
    Texture2D* texture();
    void setTexture(Texture2D* texture);
    const std::string& textureFileName() const { return textureFileName_; }

private:
    Point offset_;
    Size untrimmedSize_;
    Rect rectInPixels_;
    bool rotated_ = false;
    Rect rect_;
    Point offsetInPixels_;
    Size untrimmedSizeInPixels_;
    RefPtr<Texture2D> texture_;
    std::string textureFileName_;
};

} // namespace vn
