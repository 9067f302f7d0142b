/*
 * Draws a text by rendering the whole string into one texture and showing that as a sprite.
 * Creation leads to initFromString, which stores font, size, box and alignments before setString
 * triggers rebuildTexture. Later setters ignore an unchanged value; otherwise they store it and
 * render again at once, so changing three properties of a label with text costs three renders.
 * While the text is empty, the setters other than setString only store, and the next text picks
 * the values up.
 */
#include "engine/scene/LabelTTF.h"

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTextImage.h"

namespace vn {

namespace {

constexpr const char* defaultFontName = "Helvetica";
constexpr float defaultFontSize = 12.0f;

float contentScale()
{
    return Director::exists() ? Director::instance()->contentScaleFactor() : 1.0f;
}

} // namespace

LabelTTF* LabelTTF::create()
{
    return createAutoreleased<LabelTTF>([](LabelTTF* label) { return label->init(); });
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize)
{
    // Centres the lines, whereas create() without arguments goes through init and aligns them
    // LEFT.
    return create(text, fontName, fontSize, Size::zero, TextHAlignment::CENTER, TextVAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment horizontal, TextVAlignment vertical)
{
    return createAutoreleased<LabelTTF>([&](LabelTTF* label) {
        return label->initFromString(text, fontName, fontSize, dimensions, horizontal, vertical);
    });
}

LabelTTF::LabelTTF() = default;
LabelTTF::~LabelTTF() = default;

bool LabelTTF::init()
{
    return initFromString("", defaultFontName, defaultFontSize, Size::zero, TextHAlignment::LEFT,
                          TextVAlignment::TOP);
}

bool LabelTTF::initFromString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment horizontal, TextVAlignment vertical)
{
    // The white texture and a zero rectangle until the text is rendered.
    if (!Sprite::initFromTexture(nullptr, Rect::zero))
        return false;
    dimensions_ = dimensions;
    horizontalAlignment_ = horizontal;
    verticalAlignment_ = vertical;
    fontName_ = fontName;
    fontSize_ = fontSize;
    // setString ignores a text equal to the current one; emptying it first makes a second init
    // with the same text but another font render again. An empty text returns there and keeps the
    // zero rectangle.
    string_.clear();
    setString(text);
    return true;
}

std::string LabelTTF::describe() const
{
    return formatString("<LabelTTF | FontName = %s, FontSize = %.1f, Label = '%s'>", fontName_.c_str(),
                        static_cast<double>(fontSize_), string_.c_str());
}

void LabelTTF::setString(const std::string& text)
{
    // Clearing a label that had text passes this test and rebuilds, which is how the old picture
    // goes away.
    if (text == string_)
        return;
    string_ = text;
    rebuildTexture();
}

void LabelTTF::setDimensions(const Size& dimensions)
{
    // Exact comparison: Size's own equality forgives tiny differences.
    if (dimensions.width == dimensions_.width && dimensions.height == dimensions_.height)
        return;
    dimensions_ = dimensions;
    if (!string_.empty())
        rebuildTexture();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment)
{
    if (alignment == horizontalAlignment_)
        return;
    horizontalAlignment_ = alignment;
    if (!string_.empty())
        rebuildTexture();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment)
{
    if (alignment == verticalAlignment_)
        return;
    verticalAlignment_ = alignment;
    if (!string_.empty())
        rebuildTexture();
}

void LabelTTF::setFontName(const std::string& fontName)
{
    if (fontName == fontName_)
        return;
    fontName_ = fontName;
    if (!string_.empty())
        rebuildTexture();
}

void LabelTTF::setFontSize(float fontSize)
{
    // Compared exactly, so even a tiny difference in size renders again.
    if (fontSize == fontSize_)
        return;
    fontSize_ = fontSize;
    if (!string_.empty())
        rebuildTexture();
}

void LabelTTF::rebuildTexture()
{
    const float scale = contentScale();
    // Font size and box go from points to pixels, so the text is rendered at the screen's
    // resolution: with a factor of 2, size 12 becomes 24 and a 100 x 50 box becomes 200 x 100.
    const FontDefinition definition = fontDefinitionFor(
        fontName_, fontSize_ * scale, Size(dimensions_.width * scale, dimensions_.height * scale),
        horizontalAlignment_, verticalAlignment_);
    // adopt takes over the reference that new hands out, so nothing has to be released by hand at
    // the end.
    RefPtr<Texture2D> texture = RefPtr<Texture2D>::adopt(new Texture2D());
    // An empty text draws nothing: the texture then stays without pixels and the label
    // shows nothing, with a content size of zero.
    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    // The outcome is not passed on: whether or not rendering worked, the new texture replaces the
    // old one below, so the previous text does not stay on screen.
    if (loadTextImage(*image, string_.c_str(), definition))
        (void)texture->initFromImage(image.get(), Texture2D::defaultPixelFormat());
    // Counts every rebuild, including those for an empty text or a failed render.
    ++renderCount_;

    setTexture(texture.get());
    // The rectangle has to follow each texture change, since the old one was measured for the
    // previous text.
    setTextureRect(Rect(Point::zero, texture->contentSize()));
}

} // namespace vn
