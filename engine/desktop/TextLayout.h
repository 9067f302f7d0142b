// TextLayout: one text broken into lines of placed glyphs, the way the text rasteriser lays it
// out: a line break ("\n", "\r\n" or "\r") always starts a new line; with a box width, lines
// also break between words (at spaces) so that each fits the width, and a single word wider
// than the box stays whole on its own line. Advances are whole pixels; no kerning.
// A value built and used inside one BitmapDC call: its face pointers belong to the
// FontFaceCache. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace vn {

class FontFaceCache;

// Glyph loading for layout and drawing alike: hinted outlines, never embedded bitmaps.
constexpr FT_Int32 textGlyphLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

struct PlacedGlyph {
    FT_Face face = nullptr; // the chosen face, or a fallback face for a character it lacks
    FT_UInt index = 0;
    int x = 0; // pen position in pixels from the line's left edge
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    int width = 0; // sum of advances, without the spaces at a word break
};

struct TextLayout {
    std::vector<TextLine> lines;
    int width = 0;  // the widest line
    int height = 0; // lines x line height
};

// The font a text is laid out in: its face, em height and line height in pixels, and the
// cache that supplies faces for characters the face lacks (may be null: no fallback).
struct LayoutFont {
    FT_Face face = nullptr;
    int emPixels = 0;
    int lineHeight = 0;
    FontFaceCache* fallbacks = nullptr;
};

// Decodes UTF-8; each malformed or truncated sequence becomes U+FFFD, so no input is refused.
std::u32string decodeUtf8(const char* text);

// Lays the text out; boxWidth > 0 turns word breaking on.
TextLayout layoutText(const std::u32string& text, const LayoutFont& font, int boxWidth);

// Gives the face the em height unless it has it already. False when FreeType refuses.
bool setFacePixelHeight(FT_Face face, int emPixels);

} // namespace vn
