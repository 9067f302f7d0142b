// vn::BMFontLayout: where each character of a bitmap-font text goes, worked out from the
// font configuration alone: pen positions with offsets, advances and kerning, line feeds,
// wrapping to a width and aligning lines. LabelBMFont applies the result to its glyph
// sprites; needing no sprites and no GL, the layout can be run (and fuzzed) on its own.
// A plain value made per layout; any thread, as long as the configuration is not changed.
//
//     BMFontLayout layout;
//     layout.layOut(*config, u"two\nlines", Point::zero, 1.0f);
//     const std::u16string wrapped = layout.wrap(u"two\nlines", 100.0f, false);
#pragma once

#include <string>
#include <vector>

#include "engine/runtime/Types.h"
#include "engine/scene/LabelProtocol.h"

namespace vn {

class BMFontConfiguration;

// One character of the laid-out text. Valid only when shown: line feeds and characters the
// font lacks are not shown and take no room.
struct BMFontGlyphPlacement {
    bool shown = false;
    Rect textureRect; // points, in the page image, moved by the image offset
    Point position;   // the glyph sprite's centre, points
};

class BMFontLayout {
public:
    // Places every character of text. Pen arithmetic is in 64 bits, so the largest line
    // heights and advances the format holds cannot overflow however long the text.
    void layOut(const BMFontConfiguration& font, const std::u16string& text, const Point& imageOffset,
                float contentScale);

    // The text laid out last with line feeds where its lines exceed width (points, the
    // label's own, unscaled); spaces before a line feed are dropped. Words move to the next
    // line whole, or with breakWithoutSpace the line breaks at the character that overflows.
    std::u16string wrap(const std::u16string& text, float width, bool breakWithoutSpace) const;

    // Shifts each line of the laid-out text right within the content width: by half the
    // room left for CENTER, all of it for RIGHT; LEFT changes nothing.
    void alignLines(const std::u16string& text, TextHAlignment alignment);

    // One entry per character of the text laid out.
    const std::vector<BMFontGlyphPlacement>& glyphs() const { return glyphs_; }
    // Points: the longest line (and the last glyph's overhang) by the lines' total height.
    const Size& contentSize() const { return contentSize_; }

private:
    std::vector<BMFontGlyphPlacement> glyphs_;
    Size contentSize_;
};

} // namespace vn
