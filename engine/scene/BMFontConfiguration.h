// vn::BMFontConfiguration: a bitmap-font description file (.fnt, text or binary form) read
// into glyph rectangles, offsets and advances, the line height, the padding, the page image
// and the kerning pairs. Made once per file name by configForFile, which keeps it until the
// director's purge (purgeBMFontConfigurations); labels retain what they use. Main thread only.
//
//     BMFontConfiguration* config = BMFontConfiguration::configForFile("fonts/digits.fnt");
//     if (config && config->glyph('A'))
//         ...  // config->atlasName() is the page image's full path
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/runtime/ByteBuffer.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

// One character of a bitmap font: its rectangle in the page image (pixels), the offset of
// that rectangle from the pen and the advance of the pen.
struct GlyphDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class BMFontConfiguration : public Object {
public:
    // Reads the file (looked up through FileUtils); null, with a log line, when it cannot be
    // read or holds no usable description. Values the binary form could not hold are refused
    // in the text form too: a line height outside 0..65535, kerning amounts and glyph
    // offsets and advances outside 16 signed bits, glyph rectangles that are not numbers
    // in 0..65535.
    static BMFontConfiguration* create(const std::string& fntFile);

    // The cached configuration for the name exactly as given, read on first use; a failed
    // read answers null and caches nothing.
    static BMFontConfiguration* configForFile(const std::string& fntFile);
    // Empties the cache (the director's purge).
    static void purgeBMFontConfigurations();
    static std::size_t cachedConfigurationCount();

    // The kerning table's key for a pair: first << 16 | (second & 0xFFFF).
    static uint32_t kerningKey(uint32_t first, uint32_t second);

    BMFontConfiguration();
    ~BMFontConfiguration() override;

    [[nodiscard]] bool initFromFile(const std::string& fntFile);
    // The description in memory; fntFullPath places the page image. On failure the
    // configuration is unchanged.
    [[nodiscard]] bool initFromData(const uint8_t* data, std::size_t length, const std::string& fntFullPath);

    // "<BMFontConfiguration | Glyphs = %d, Kernings = %d, Image = %s>".
    std::string describe() const;

    // Null for a character the font does not have.
    const GlyphDef* glyph(uint32_t charID) const;
    const std::unordered_map<uint32_t, GlyphDef>& glyphTable() const { return glyphTable_; }
    const std::set<uint32_t>& characterSet() const { return characterSet_; }
    // 0 for a pair without kerning.
    int32_t kerningAmount(uint32_t first, uint32_t second) const;
    const std::unordered_map<uint32_t, int32_t>& kerningTable() const { return kerningTable_; }

    int32_t commonHeight() const { return commonHeight_; }
    const BMFontPadding& padding() const { return padding_; }
    const std::string& atlasName() const { return atlasName_; }

private:
    bool parseText(const char* text, std::size_t length, const std::string& fntFullPath);
    bool parseBinary(const uint8_t* data, std::size_t length, const std::string& fntFullPath);
    void addGlyph(const GlyphDef& glyph);

    std::unordered_map<uint32_t, GlyphDef> glyphTable_;
    int32_t commonHeight_ = 0;
    BMFontPadding padding_;
    std::string atlasName_;
    std::unordered_map<uint32_t, int32_t> kerningTable_;
    std::set<uint32_t> characterSet_;
};

} // namespace vn
