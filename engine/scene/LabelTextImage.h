// The text path of TTF labels: a text laid out and drawn by the engine's rasteriser
// (vn::BitmapDC) into a vn::Image, and the font definition a label hands to its texture.
// Free functions over the one shared BitmapDC: main thread only, not locked.
//
//     FontDefinition def = fontDefinitionFor("Arial", 24.0f, Size::zero,
//                                            TextHAlignment::CENTER, TextVAlignment::TOP);
//     RefPtr<Image> image(Image::create());
//     if (loadTextImage(*image, "Vennora", def))
//         texture->initFromImage(image.get(), PixelFormat::AUTO);
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/LabelProtocol.h"

namespace vn {

class Image;

// What a label asks its text texture for. dimensions are pixels; (0, 0) means as large as
// the text. fillColor is carried along but the rasteriser always draws white.
struct FontDefinition {
    std::string fontName;
    int32_t fontSize = 0; // the label's float size, truncated
    Size dimensions;
    TextHAlignment horizontalAlignment = TextHAlignment::CENTER;
    TextVAlignment verticalAlignment = TextVAlignment::TOP;
    ColorRGB fillColor = ColorRGB::white;
};

FontDefinition fontDefinitionFor(const std::string& fontName, float fontSize, const Size& dimensions,
                                 TextHAlignment horizontal, TextVAlignment vertical);

// The rasteriser's alignment code: low nibble horizontal (left 1, right 2, centre 3), high
// nibble vertical (top 1, bottom 2, centre 3); TOP + LEFT is 0x11, CENTER + CENTER 0x33.
// False (code untouched) for an alignment value outside the enumerations.
[[nodiscard]] bool textAlignmentCode(TextHAlignment horizontal, TextVAlignment vertical, uint8_t& code);

// The image form of a text: selects the font (an unknown one logs "Can't found font(%s),
// use system default" and the stock face draws), draws the text into a width x height box
// (0: the text's own size) and loads the pixels: RGBA8888 white text with premultiplied
// alpha, every byte the coverage (0 where the text left no ink). False for a null or empty
// text and when nothing can be drawn; the image is unchanged then.
[[nodiscard]] bool loadTextImage(Image& image, const char* text, int width, int height, uint8_t alignmentCode,
                                 const std::string& fontName, int fontSize);
[[nodiscard]] bool loadTextImage(Image& image, const char* text, const FontDefinition& definition);

} // namespace vn
