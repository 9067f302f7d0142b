// Feeds arbitrary bytes to the bitmap-font reader as a font description (text or binary
// form), then lays out a short text in the font as a label would: the pen layout, wrapping
// to a few widths with and without breaking inside words, and each alignment. No GL: the
// layout needs only the configuration. Any answer is fine; crashes, undefined behaviour,
// hangs and huge allocations are not. Log lines are swallowed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/runtime/Types.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/BMFontLayout.h"

namespace {

constexpr std::size_t fontCharactersUsed = 24; // of the font's own, after the fixed text
constexpr float widths[] = {1.0f, 30.0f, 200.0f};

// A fixed text of the usual kinds (words, runs of spaces, line feeds, characters the font
// may lack) followed by characters the font has, in words of five.
std::u16string sampleText(const vn::BMFontConfiguration& font)
{
    std::u16string text = u"AV A\nVA   A\n\n  AVVA A\n";
    std::size_t used = 0;
    for (uint32_t id : font.characterSet()) {
        if (used == fontCharactersUsed)
            break;
        if (id > 0xFFFF)
            continue;
        text += static_cast<char16_t>(id);
        if (++used % 5 == 0)
            text += used % 10 == 0 ? u'\n' : u' ';
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        vn::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    vn::BMFontConfiguration font;
    if (!font.initFromData(data, size, "/fuzz/font.fnt"))
        return 0;
    const std::u16string text = sampleText(font);
    vn::BMFontLayout unwrapped;
    unwrapped.layOut(font, text, vn::Point(0.5f, -1.0f), 1.0f);
    for (float width : widths) {
        for (bool breakWithoutSpace : {false, true}) {
            const std::u16string wrapped = unwrapped.wrap(text, width, breakWithoutSpace);
            for (vn::TextHAlignment alignment :
                 {vn::TextHAlignment::LEFT, vn::TextHAlignment::CENTER, vn::TextHAlignment::RIGHT}) {
                vn::BMFontLayout layout;
                layout.layOut(font, wrapped, vn::Point::zero, 2.0f);
                layout.alignLines(wrapped, alignment);
                volatile float sink = layout.contentSize().width + layout.contentSize().height;
                for (const vn::BMFontGlyphPlacement& glyph : layout.glyphs())
                    sink = sink + glyph.position.x + glyph.textureRect.size.height;
                (void)sink;
            }
        }
    }
    return 0;
}
