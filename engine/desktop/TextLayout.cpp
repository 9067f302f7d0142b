#include "engine/desktop/TextLayout.h"

#include "engine/desktop/FontFaceCache.h"

#include <algorithm>
#include <unordered_map>

namespace vn {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r';
}
// Word breaks happen at spaces only; a no-break space (U+00A0) keeps its words together.
bool isBreakSpace(char32_t c)
{
    return c == U' ' || c == U'\t';
}
// C0 and C1 control characters other than the breaks take no room and draw nothing.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

struct ShapedChar {
    PlacedGlyph glyph; // x unused here
    int advance = 0;
    bool visible = false; // false: takes its advance (maybe 0) but has no glyph to draw
};

// Finds faces and advances for characters, remembering each character within one layout.
class Shaper {
public:
    explicit Shaper(const LayoutFont& font) : font_(font) {}

    const ShapedChar& shape(char32_t c)
    {
        auto found = cache_.find(c);
        if (found != cache_.end())
            return found->second;
        ShapedChar& shaped = cache_[c];
        if (c == U'\t')
            c = U' '; // tabs are not expanded: they take the room of a space
        if (isControl(c))
            return shaped;
        FT_Face face = font_.face;
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 && font_.fallbacks) {
            FT_Face other = font_.fallbacks->fallbackFace(c);
            if (other && setFacePixelHeight(other, font_.emPixels)) {
                face = other;
                index = FT_Get_Char_Index(other, c);
            }
        }
        // A character no font has shows the face's own missing-glyph box (index 0).
        if (FT_Load_Glyph(face, index, textGlyphLoadFlags) != 0)
            return shaped;
        shaped.glyph.face = face;
        shaped.glyph.index = index;
        shaped.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        shaped.visible = true;
        return shaped;
    }

private:
    const LayoutFont& font_;
    std::unordered_map<char32_t, ShapedChar> cache_;
};

// A run of characters shaped and measured; x positions relative to the run's start.
struct Run {
    std::vector<PlacedGlyph> glyphs;
    int width = 0;
};

void appendRun(TextLine& line, int& pen, const Run& run)
{
    for (PlacedGlyph glyph : run.glyphs) {
        glyph.x += pen;
        line.glyphs.push_back(glyph);
    }
    pen += run.width;
}

} // namespace

std::u32string decodeUtf8(const char* text)
{
    std::u32string out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char lead = *p;
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += lead;
            ++p;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            out += replacementCharacter; // stray continuation byte or invalid lead
            ++p;
            continue;
        }
        int taken = 1;
        for (; taken <= extra; ++taken) {
            if ((p[taken] & 0xC0) != 0x80)
                break; // also stops at the terminating zero
            c = (c << 6) | (p[taken] & 0x3F);
        }
        if (taken <= extra) {
            out += replacementCharacter; // truncated: resume at the byte that broke it
            p += taken;
            continue;
        }
        bool valid = c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        out += valid ? c : replacementCharacter;
        p += extra + 1;
    }
    return out;
}

bool setFacePixelHeight(FT_Face face, int emPixels)
{
    if (!face || emPixels <= 0 || emPixels > 0xFFFF)
        return false;
    if (face->size && face->size->metrics.y_ppem == emPixels && face->size->metrics.x_ppem == emPixels)
        return true;
    return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(emPixels)) == 0;
}

TextLayout layoutText(const std::u32string& text, const LayoutFont& font, int boxWidth)
{
    TextLayout layout;
    if (text.empty() || !font.face || !setFacePixelHeight(font.face, font.emPixels))
        return layout;
    const bool wrap = boxWidth > 0;
    Shaper shaper(font);

    std::size_t i = 0;
    while (true) {
        // One paragraph: up to the next line break or the end.
        TextLine line;
        int pen = 0;
        bool hasWord = false;
        Run spaces;
        while (i < text.size() && !isLineBreak(text[i])) {
            Run run;
            const bool spaceRun = isBreakSpace(text[i]);
            for (; i < text.size() && !isLineBreak(text[i]) && isBreakSpace(text[i]) == spaceRun; ++i) {
                const ShapedChar& shaped = shaper.shape(text[i]);
                if (shaped.visible) {
                    PlacedGlyph glyph = shaped.glyph;
                    glyph.x = run.width;
                    run.glyphs.push_back(glyph);
                }
                run.width += shaped.advance;
            }
            if (spaceRun) {
                for (PlacedGlyph glyph : run.glyphs) {
                    glyph.x += spaces.width;
                    spaces.glyphs.push_back(glyph);
                }
                spaces.width += run.width;
                continue;
            }
            if (wrap && hasWord && pen + spaces.width + run.width > boxWidth) {
                // The spaces at the break belong to neither line.
                line.width = pen;
                layout.lines.push_back(std::move(line));
                line = TextLine();
                pen = 0;
            } else {
                appendRun(line, pen, spaces);
            }
            spaces = Run();
            appendRun(line, pen, run);
            hasWord = true;
        }
        // Trailing spaces count where nothing wraps; in a box they would only push the
        // line past its edge.
        if (!wrap || !hasWord)
            appendRun(line, pen, spaces);
        line.width = pen;
        layout.lines.push_back(std::move(line));

        if (i >= text.size())
            break;
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
            ++i; // "\r\n" is one break
        ++i;
    }

    for (const TextLine& line : layout.lines)
        layout.width = std::max(layout.width, line.width);
    layout.height = static_cast<int>(layout.lines.size()) * font.lineHeight;
    return layout;
}

} // namespace vn
