/*
 * Describes a piece of a texture in two units at once, pixels and points. The create functions end
 * in one of two init methods, one taking a texture and one only a file name, and both fill the
 * geometry through the pixel setters. Each setter stores the value it is given and derives the
 * other unit from the director's content scale factor, so the pairs agree as long as changes go
 * through the setters. A frame made from a file name stays without a texture until texture() is
 * first called, which loads it through the texture cache and keeps it.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// Read afresh for each conversion. Values already stored in a frame are not converted again if the
// factor changes later. It must not be zero, since the conversions to points divide by it.
float scaleFactor()
{
    return Director::instance()->contentScaleFactor();
}

// At a scale factor of 2, the pixel rectangle (10, 20, 64, 32) becomes (5, 10, 32, 16) in points:
// origin and size are scaled alike.
Rect toPoints(const Rect& r)
{
    const float s = scaleFactor();
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}
Rect toPixels(const Rect& r)
{
    const float s = scaleFactor();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}
Point toPoints(const Point& p)
{
    return p * (1.0f / scaleFactor());
}
Point toPixels(const Point& p)
{
    return p * scaleFactor();
}
Size toPoints(const Size& z)
{
    return Size(z.width / scaleFactor(), z.height / scaleFactor());
}
Size toPixels(const Size& z)
{
    return Size(z.width * scaleFactor(), z.height * scaleFactor());
}

} // namespace

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels)
{
    return create(texture, rectInPixels, false, Point::zero, rectInPixels.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Point& offsetInPixels, const Size& untrimmedSizeInPixels)
{
    return createAutoreleased<SpriteFrame>([&](SpriteFrame* f) {
        return f->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    });
}

SpriteFrame* SpriteFrame::create(const std::string& textureFileName, const Rect& rectInPixels)
{
    return create(textureFileName, rectInPixels, false, Point::zero, rectInPixels.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFileName, const Rect& rectInPixels, bool rotated,
                                 const Point& offsetInPixels, const Size& untrimmedSizeInPixels)
{
    return createAutoreleased<SpriteFrame>([&](SpriteFrame* f) {
        return f->initWithTextureFileName(textureFileName, rectInPixels, rotated, offsetInPixels,
                                          untrimmedSizeInPixels);
    });
}

// Out of line: the texture type is only declared in the header.
SpriteFrame::SpriteFrame() = default;
SpriteFrame::~SpriteFrame() = default;

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Point& offsetInPixels, const Size& untrimmedSizeInPixels)
{
    if (!texture) {
        engineLog("SpriteFrame: a frame needs a texture or a texture file name");
        return false;
    }
    setTexture(texture);
    // The setters are used instead of plain assignments because they also fill in the point
    // values.
    setRectInPixels(rectInPixels);
    rotated_ = rotated;
    setOffsetInPixels(offsetInPixels);
    setUntrimmedSizeInPixels(untrimmedSizeInPixels);
    return true;
}

// Only an empty name is refused. The file is not opened here, so a missing one shows up later, as
// a null result from texture().
bool SpriteFrame::initWithTextureFileName(const std::string& textureFileName, const Rect& rectInPixels,
                                          bool rotated, const Point& offsetInPixels,
                                          const Size& untrimmedSizeInPixels)
{
    if (textureFileName.empty()) {
        engineLog("SpriteFrame: a frame needs a texture or a texture file name");
        return false;
    }
    // Clears any texture already held, since texture() returns a held one without looking at the
    // file name.
    setTexture(nullptr);
    textureFileName_ = textureFileName;
    setRectInPixels(rectInPixels);
    rotated_ = rotated;
    setOffsetInPixels(offsetInPixels);
    setUntrimmedSizeInPixels(untrimmedSizeInPixels);
    return true;
}

// Copies both units field by field instead of calling the setters, so the copy has exactly the
// same numbers even if the scale factor has changed since. It reads texture_ directly, not
// texture(), so cloning a frame that has not loaded its file triggers no load.
SpriteFrame* SpriteFrame::clone() const
{
    return createAutoreleased<SpriteFrame>([this](SpriteFrame* copy) {
        copy->textureFileName_ = textureFileName_;
        copy->setTexture(texture_.get());
        copy->offset_ = offset_;
        copy->untrimmedSize_ = untrimmedSize_;
        copy->rectInPixels_ = rectInPixels_;
        copy->rotated_ = rotated_;
        copy->rect_ = rect_;
        copy->offsetInPixels_ = offsetInPixels_;
        copy->untrimmedSizeInPixels_ = untrimmedSizeInPixels_;
        return true;
    });
}

std::string SpriteFrame::describe() const
{
    // The rectangle is printed in points, and the name is empty for a frame created from a
    // texture.
    return formatString("<SpriteFrame | TextureFilename = %s, Rect = (%.2f, %.2f, %.2f, %.2f)>",
                        textureFileName_.c_str(), rect_.origin.x, rect_.origin.y, rect_.size.width,
                        rect_.size.height);
}

// At a scale factor of 2, a rectangle 16 points wide is stored as 32 pixels wide.
void SpriteFrame::setRect(const Rect& rect)
{
    rect_ = rect;
    rectInPixels_ = toPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rect)
{
    rectInPixels_ = rect;
    rect_ = toPoints(rect);
}

void SpriteFrame::setOffset(const Point& offset)
{
    offset_ = offset;
    offsetInPixels_ = toPixels(offset);
}

void SpriteFrame::setOffsetInPixels(const Point& offset)
{
    offsetInPixels_ = offset;
    offset_ = toPoints(offset);
}

void SpriteFrame::setUntrimmedSize(const Size& size)
{
    untrimmedSize_ = size;
    untrimmedSizeInPixels_ = toPixels(size);
}

void SpriteFrame::setUntrimmedSizeInPixels(const Size& size)
{
    untrimmedSizeInPixels_ = size;
    untrimmedSize_ = toPoints(size);
}

Texture2D* SpriteFrame::texture()
{
    // Covers two cases: a texture already held, and a frame with neither texture nor name, which
    // gives null.
    if (texture_ || textureFileName_.empty())
        return texture_.get();
    TextureCache* cache = Director::instance()->textureCache();
    if (!cache) {
        engineLog("SpriteFrame: no texture cache to load \"%s\"", textureFileName_.c_str());
        return nullptr;
    }
    // The cache keeps the texture; the frame takes a reference of its own.
    setTexture(cache->addImage(textureFileName_));
    // After a failed load texture_ is still null, so the next call tries the cache again.
    return texture_.get();
}

// The file name is kept. Passing null to a frame that has one therefore makes the next texture()
// call load it again.
void SpriteFrame::setTexture(Texture2D* texture)
{
    texture_ = texture;
}

} // namespace vn
