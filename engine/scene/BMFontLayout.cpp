/*
 * Turns a string into one placement per UTF-16 unit by walking a pen through the font's metrics in
 * font pixels and dividing by the content scale when a result is stored. wrap and alignLines read
 * the placements layOut left behind, so they have to be given the same string. wrap changes no
 * placement: the string it returns has other indices once line feeds are added or spaces dropped,
 * and needs a layOut of its own before alignLines can work on it.
 */
#include "engine/scene/BMFontLayout.h"

#include <algorithm>
#include <cstdint>

#include "engine/scene/BMFontConfiguration.h"

namespace vn {

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t space = u' ';
// Stands in for the left neighbour in the kerning lookup until a first character has been placed.
constexpr uint32_t noPreviousCharacter = 0xFFFF;

void trimTrailingSpaces(std::u16string& text)
{
    while (!text.empty() && text.back() == space)
        text.pop_back();
}

} // namespace

void BMFontLayout::layOut(const BMFontConfiguration& font, const std::u16string& text,
                          const Point& imageOffset, float contentScale)
{
    // One hidden placement per character, so index i means the same character in the text and in
    // glyphs_, even for those skipped below.
    glyphs_.assign(text.size(), BMFontGlyphPlacement());
    contentSize_ = Size::zero;
    if (text.empty())
        return;
    const float scale = contentScale;
    const int64_t lineHeight = font.commonHeight();

    int64_t lines = 1;
    // Stops one short of the end, so a line feed in last place adds no line: with one between two
    // letters the count is 2, with one after the last letter it stays 1.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == lineFeed)
            ++lines;
    }
    const int64_t totalHeight = lineHeight * lines;
    int64_t nextX = 0;
    // y grows upwards, so the first line sits highest: with 2 lines of height 20 the pen starts at
    // 20 and the line feed takes it to 0.
    int64_t nextY = lineHeight * (lines - 1);
    uint32_t previous = noPreviousCharacter;
    int64_t longestLine = 0;
    const GlyphDef* lastGlyph = nullptr;

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == lineFeed) {
            nextX = 0;
            nextY -= lineHeight;
            continue;
        }
        if (font.characterSet().count(c) == 0)
            continue;
        const GlyphDef* glyph = font.glyph(c);
        if (!glyph)
            continue;
        const int64_t kerning = font.kerningAmount(previous, c);

        BMFontGlyphPlacement& placed = glyphs_[i];
        placed.shown = true;
        placed.textureRect =
            Rect(glyph->rect.origin.x / scale + imageOffset.x, glyph->rect.origin.y / scale + imageOffset.y,
                 glyph->rect.size.width / scale, glyph->rect.size.height / scale);
        // The position is the glyph's centre: pen 30, offset 1, width 8 and kerning -1 give 30 + 1
        // + 4 - 1 = 34. The kerning also goes into the pen below, so later characters on the line
        // move along.
        const float x = static_cast<float>(nextX + glyph->xOffset) + glyph->rect.size.width / 2.0f +
                        static_cast<float>(kerning);
        // yOffset counts down from the line's top: pen 20, line height 20, offset 2 and glyph
        // height 10 give 20 + 18 - 5 = 33.
        const float y =
            static_cast<float>(nextY + (lineHeight - glyph->yOffset)) - glyph->rect.size.height / 2.0f;
        placed.position = Point(x / scale, y / scale);

        nextX += glyph->xAdvance + kerning;
        previous = c;
        lastGlyph = glyph;
        if (longestLine < nextX)
            longestLine = nextX;
    }

    float width = static_cast<float>(longestLine);
    // A glyph wider than its advance reaches past the pen: advance 7 and width 10 add 3.
    if (lastGlyph && lastGlyph->xAdvance < lastGlyph->rect.size.width)
        width += lastGlyph->rect.size.width - static_cast<float>(lastGlyph->xAdvance);
    contentSize_ = Size(width / scale, static_cast<float>(totalHeight) / scale);
}

std::u16string BMFontLayout::wrap(const std::u16string& text, float width, bool breakWithoutSpace) const
{
    std::u16string result;
    result.reserve(text.size() + text.size() / 8);
    std::u16string word;
    bool lineStarted = false; // the current line's first shown character is known
    float lineStart = 0.0f;
    float wordStart = 0.0f;
    bool wordStarted = false;
    bool lineHasText = false; // something precedes the current word on this line

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == lineFeed) {
            result += word;
            trimTrailingSpaces(result); // the line's last word, and the spaces before it
            result += lineFeed;
            word.clear();
            lineStarted = wordStarted = lineHasText = false;
            continue;
        }
        const BMFontGlyphPlacement* placed = i < glyphs_.size() ? &glyphs_[i] : nullptr;
        if (!placed || !placed->shown) {
            word += c; // a character the font lacks takes no room
            continue;
        }
        const float halfWidth = placed->textureRect.size.width / 2.0f;
        const float left = placed->position.x - halfWidth;
        const float right = placed->position.x + halfWidth;
        if (!lineStarted) {
            // Placements keep growing to the right after an inserted break, so each line is
            // measured from the left edge of its first shown character.
            lineStart = left;
            lineStarted = true;
        }
        const bool overflows = right - lineStart > width;

        if (breakWithoutSpace) {
            // A character wider than the whole width stays where it is when nothing precedes it,
            // which avoids an empty line.
            if (overflows && (lineHasText || !word.empty())) {
                result += word;
                word.clear();
                result += lineFeed;
                lineStart = left;
                lineHasText = false;
            }
            result += c;
            lineHasText = true;
            continue;
        }

        if (c != space && !wordStarted) {
            wordStart = left;
            wordStarted = true;
        }
        // With characters 10 wide and width 35, the first b of "aa bb" ends at 40: the line is cut
        // after "aa" and measuring restarts at the b's left edge, 30. A word alone on its line is
        // never split, and a space never causes a break.
        if (overflows && lineHasText && c != space) {
            // The word moves to the next line whole; the line ends before it.
            trimTrailingSpaces(result);
            result += lineFeed;
            lineStart = wordStarted ? wordStart : left;
            lineHasText = false;
        }
        word += c;
        if (c == space) {
            result += word;
            word.clear();
            wordStarted = false;
            lineHasText = true;
        }
    }
    // Spaces at the very end of the text are kept, as no line feed follows them.
    result += word;
    return result;
}

void BMFontLayout::alignLines(const std::u16string& text, TextHAlignment alignment)
{
    if (alignment == TextHAlignment::LEFT)
        return;
    const float contentWidth = contentSize_.width;
    const std::size_t length = std::min(text.size(), glyphs_.size());
    std::size_t lineBegin = 0;
    while (lineBegin <= length) {
        std::size_t lineEnd = text.find(lineFeed, lineBegin);
        if (lineEnd == std::u16string::npos || lineEnd > length)
            lineEnd = length;
        // The line's width: its last shown character's right edge.
        const BMFontGlyphPlacement* last = nullptr;
        for (std::size_t i = lineEnd; i > lineBegin && !last; --i) {
            if (glyphs_[i - 1].shown)
                last = &glyphs_[i - 1];
        }
        if (last) {
            const float lineWidth = last->position.x + last->textureRect.size.width / 2.0f;
            // With content width 100, a line ending at 60 moves by 40 for RIGHT and by 20 for
            // CENTER.
            float shift = contentWidth - lineWidth;
            if (alignment == TextHAlignment::CENTER)
                shift /= 2.0f;
            for (std::size_t i = lineBegin; i < lineEnd; ++i) {
                if (glyphs_[i].shown)
                    glyphs_[i].position.x += shift;
            }
        }
        lineBegin = lineEnd + 1;
    }
}

} // namespace vn
