/*
 * Turns a text and its font settings into an image. A font definition is packed first, with the
 * font size cut to whole pixels. Loading from that definition folds the two alignments into one
 * code byte, cuts the box to whole pixels and hands over to the other overload, which has the
 * shared rasteriser draw a bitmap and loads its pixels into the image. An unknown alignment, a
 * null text or a failed drawing ends the path with false before the image is touched.
 */
#include "engine/scene/LabelTextImage.h"

#include <cmath>
#include <cstdint>

#include "engine/desktop/BitmapDC.h"
#include "engine/render/Image.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// A float size truncated to whole pixels. NaN is no size (0) and values beyond the 32-bit
// range stay at its ends: casting them would be undefined, and the rasteriser refuses such
// sizes itself.
int32_t truncatedPixels(float value)
{
    if (std::isnan(value))
        return 0;
    // Floats just below 2^31 are 128 apart, so the largest int32_t, 2147483647, would round up to
    // 2^31 as a float and overflow the cast.
    constexpr float limit = 2147483520.0f; // the largest float below 2^31
    // The cast cuts towards zero: 24.9 gives 24 and -0.5 gives 0.
    return static_cast<int32_t>(std::fmax(-limit, std::fmin(value, limit)));
}

} // namespace

FontDefinition fontDefinitionFor(const std::string& fontName, float fontSize, const Size& dimensions,
                                 TextHAlignment horizontal, TextVAlignment vertical)
{
    FontDefinition definition;
    definition.fontName = fontName;
    // Only the font size loses its fraction here; the dimensions stay floats until loadTextImage
    // cuts them.
    definition.fontSize = truncatedPixels(fontSize);
    definition.dimensions = dimensions;
    definition.horizontalAlignment = horizontal;
    definition.verticalAlignment = vertical;
    definition.fillColor = ColorRGB::white;
    return definition;
}

bool textAlignmentCode(TextHAlignment horizontal, TextVAlignment vertical, uint8_t& code)
{
    uint8_t h = 0;
    switch (horizontal) {
    case TextHAlignment::LEFT:
        h = BitmapDC::alignLeft;
        break;
    case TextHAlignment::RIGHT:
        h = BitmapDC::alignRight;
        break;
    case TextHAlignment::CENTER:
        h = BitmapDC::alignCenter;
        break;
    default:
        return false;
    }
    uint8_t v = 0;
    switch (vertical) {
    case TextVAlignment::TOP:
        v = BitmapDC::alignTop;
        break;
    case TextVAlignment::BOTTOM:
        v = BitmapDC::alignBottom;
        break;
    case TextVAlignment::CENTER:
        v = BitmapDC::alignMiddle;
        break;
    default:
        return false;
    }
    // The halves use separate nibbles, so the OR loses nothing: RIGHT (0x02) with BOTTOM (0x20)
    // gives 0x22.
    code = static_cast<uint8_t>(h | v);
    return true;
}

bool loadTextImage(Image& image, const char* text, int width, int height, uint8_t alignmentCode,
                   const std::string& fontName, int fontSize)
{
    if (!text)
        return false;
    // Font files are found through the search paths: the director gives the rasteriser
    // the file utilities' look-up.
    TextBitmap bitmap;
    if (!BitmapDC::instance()->renderText(text, width, height, alignmentCode, fontName, fontSize, bitmap))
        return false;
    // The bitmap is a local, so this pixel pointer is good only until the function returns.
    return image.loadRaw(bitmap.pixels.bytes(), static_cast<std::ptrdiff_t>(bitmap.pixels.size()),
                         bitmap.width, bitmap.height, 8, true);
}

bool loadTextImage(Image& image, const char* text, const FontDefinition& definition)
{
    uint8_t code = 0;
    if (!textAlignmentCode(definition.horizontalAlignment, definition.verticalAlignment, code)) {
        engineLog("Text image: alignment (%d, %d) is not a known alignment; nothing drawn",
                  static_cast<int>(definition.horizontalAlignment),
                  static_cast<int>(definition.verticalAlignment));
        return false;
    }
    return loadTextImage(image, text, truncatedPixels(definition.dimensions.width),
                         truncatedPixels(definition.dimensions.height), code, definition.fontName,
                         definition.fontSize);
}

} // namespace vn
