/*
 * Checks how BMFontConfiguration turns a font description into glyph, kerning, padding and page
 * data, and how its cache by name behaves. One table of characters and one of kerning pairs feed
 * two writers, one for the text form and one for the binary form, so a single set of expectations
 * can judge both. Each test writes its descriptions into a temporary resource folder and loads
 * them by name, with create or with configForFile, which keeps what it loads. That cache outlives
 * a single test, so the fixture purges it after each one.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"
#include "tests/engine/scene/LabelTestSupport.h"

using namespace vn;
using vn::testing::putU16;
using vn::testing::putU32;
using vn::testing::putU8;
using vn::testing::TempResourceDir;

namespace {

struct CharRow {
    uint32_t id;
    int x, y, width, height, xoffset, yoffset, xadvance;
};

// One small font, written in either form.
const CharRow fontChars[] = {
    {65, 0, 0, 10, 12, 1, 2, 9},        // A
    {86, 10, 0, 11, 12, -1, 2, 10},     // V
    {32, 21, 0, 0, 0, 0, 0, 5},         // space
    {0x263A, 21, 12, 14, 14, 0, 0, 15}, // a character beyond 8 bits
};
struct KerningRow {
    int first, second, amount;
};
// Both orders of one pair, with different amounts: a lookup that swapped the two characters would
// return -1 for A then V instead of -2.
const KerningRow fontKernings[] = {{65, 86, -2}, {86, 65, -1}};

// Builds the text form. The caller picks the line ending, so the same content can be read once
// with LF and once with CRLF, where a reader that kept the carriage return would have it at the
// end of the last value on each line.
std::string textFont(const std::string& pageFile, const char* eol = "\n")
{
    std::string out;
    out +=
        "info face=\"Test Sans\" size=16 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=1,2,3,4 spacing=1,1";
    out += eol;
    out += "common lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1 packed=0";
    out += eol;
    out += "page id=0 file=\"" + pageFile + "\"";
    out += eol;
    out += "chars count=4";
    out += eol;
    for (const CharRow& c : fontChars) {
        out += "char id=" + std::to_string(c.id) + "   x=" + std::to_string(c.x) +
               "     y=" + std::to_string(c.y) + "     width=" + std::to_string(c.width) +
               "    height=" + std::to_string(c.height) + "    xoffset=" + std::to_string(c.xoffset) +
               "     yoffset=" + std::to_string(c.yoffset) + "    xadvance=" + std::to_string(c.xadvance) +
               "     page=0  chnl=15";
        out += eol;
    }
    out += "kernings count=2";
    out += eol;
    for (const KerningRow& k : fontKernings) {
        out += "kerning first=" + std::to_string(k.first) + "  second=" + std::to_string(k.second) +
               "  amount=" + std::to_string(k.amount);
        out += eol;
    }
    return out;
}

// Appends one block of the binary form: a type byte, a 32-bit size, then the data. The size leaves
// out these five header bytes.
void putBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& data)
{
    putU8(out, type);
    putU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Builds the binary form from the same tables. The order of the blocks matters to the tests:
// kerning comes last so that cutting the end damages it, and the info block comes first, which
// fixes where the line height lies.
std::vector<uint8_t> binaryFont(const std::string& pageFile)
{
    std::vector<uint8_t> out = {'B', 'M', 'F', 3};
    // Fourteen fixed bytes, with the padding at offsets 7 to 10. With the nine characters of the
    // name and its closing zero the block is 24 bytes, a size that lineHeightAt further down
    // relies on.
    std::vector<uint8_t> info = {16, 0, 0, 100, 0, 1, 1, /*padding: top right bottom left*/ 1,
                                 2,  3, 4, 1,   1, 0};
    for (char c : std::string("Test Sans"))
        info.push_back(static_cast<uint8_t>(c));
    info.push_back(0);
    putBlock(out, 1, info);
    std::vector<uint8_t> common;
    putU16(common, 18); // lineHeight
    putU16(common, 14); // base
    putU16(common, 64);
    putU16(common, 32);
    putU16(common, 1);
    for (int i = 0; i < 5; ++i)
        putU8(common, 0);
    putBlock(out, 2, common);
    std::vector<uint8_t> pages(pageFile.begin(), pageFile.end());
    pages.push_back(0);
    putBlock(out, 3, pages);
    std::vector<uint8_t> chars;
    // Each character takes 20 bytes: 4 for the id, 14 for seven 16-bit fields, then two single
    // bytes. No count is written as in the text form, so the number of characters has to come from
    // the block size: 80 / 20 = 4.
    for (const CharRow& c : fontChars) {
        putU32(chars, c.id);
        putU16(chars, c.x);
        putU16(chars, c.y);
        putU16(chars, c.width);
        putU16(chars, c.height);
        // An offset of -1 is stored as 0xFFFF, so a reader that took the field as unsigned would
        // report 65535.
        putU16(chars, static_cast<uint16_t>(c.xoffset));
        putU16(chars, static_cast<uint16_t>(c.yoffset));
        putU16(chars, static_cast<uint16_t>(c.xadvance));
        putU8(chars, 0);
        putU8(chars, 15);
    }
    putBlock(out, 4, chars);
    std::vector<uint8_t> kernings;
    for (const KerningRow& k : fontKernings) {
        putU32(kernings, static_cast<uint32_t>(k.first));
        putU32(kernings, static_cast<uint32_t>(k.second));
        putU16(kernings, static_cast<uint16_t>(k.amount));
    }
    putBlock(out, 5, kernings);
    return out;
}

class BMFontConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A leftover entry would spoil the tests that count cached configurations.
        BMFontConfiguration::purgeBMFontConfigurations();
        AutoreleasePoolStack::instance().pop();
    }
    TempResourceDir dir;
};

// Compares a loaded configuration with the tables above, field by field. A failed ASSERT_NE leaves
// just this function, so the caller goes on with its next file.
void expectTheTestFont(const BMFontConfiguration& config, const std::string& pagePath)
{
    EXPECT_EQ(config.commonHeight(), 18);
    EXPECT_EQ(config.padding().top, 1);
    EXPECT_EQ(config.padding().right, 2);
    EXPECT_EQ(config.padding().bottom, 3);
    EXPECT_EQ(config.padding().left, 4);
    EXPECT_EQ(config.atlasName(), pagePath);
    EXPECT_EQ(config.glyphTable().size(), 4u);
    EXPECT_EQ(config.characterSet(), (std::set<uint32_t>{32, 65, 86, 0x263A}));
    for (const CharRow& c : fontChars) {
        SCOPED_TRACE(c.id);
        const GlyphDef* glyph = config.glyph(c.id);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->charID, c.id);
        EXPECT_EQ(glyph->rect, Rect(float(c.x), float(c.y), float(c.width), float(c.height)));
        EXPECT_EQ(glyph->xOffset, c.xoffset);
        EXPECT_EQ(glyph->yOffset, c.yoffset);
        EXPECT_EQ(glyph->xAdvance, c.xadvance);
    }
    // A character without a row yields null, and a pair without a row a kerning of 0.
    EXPECT_EQ(config.glyph('B'), nullptr);
    EXPECT_EQ(config.kerningTable().size(), 2u);
    EXPECT_EQ(config.kerningAmount('A', 'V'), -2);
    EXPECT_EQ(config.kerningAmount('V', 'A'), -1);
    EXPECT_EQ(config.kerningAmount('A', 'A'), 0);
}

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsReadTheSameFont)
{
    // The page image is named relative to the description, which sits in a folder.
    const std::string page = dir.path("fonts/test_0.png");
    dir.write("fonts/text.fnt", textFont("test_0.png"));
    dir.write("fonts/crlf.fnt", textFont("test_0.png", "\r\n"));
    dir.write("fonts/binary.fnt", binaryFont("test_0.png"));
    for (const char* name : {"fonts/text.fnt", "fonts/crlf.fnt", "fonts/binary.fnt"}) {
        SCOPED_TRACE(name);
        BMFontConfiguration* config = BMFontConfiguration::create(name);
        ASSERT_NE(config, nullptr);
        expectTheTestFont(*config, page);
    }
}

// The key packs the first character into the high 16 bits and the low half of the second below it.
// 65 and 86 give 65 * 65536 + 86 = 4259926; 0x10056 loses its top bit and shares the key of 0x56,
// so the two cannot be told apart as the second of a pair.
TEST_F(BMFontConfigurationTest, KerningKeysKeepTheLow16BitsOfTheSecondCharacter)
{
    EXPECT_EQ(BMFontConfiguration::kerningKey(65, 86), (65u << 16) | 86u);
    EXPECT_EQ(BMFontConfiguration::kerningKey(65, 0x10056), BMFontConfiguration::kerningKey(65, 0x56));
    dir.write("k.fnt",
              "common lineHeight=10\npage id=0 file=\"k.png\"\nkerning first=65 second=65622 amount=3\n");
    BMFontConfiguration* config = BMFontConfiguration::create("k.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->kerningAmount(65, 0x56), 3); // 65622 = 0x10056
}

TEST_F(BMFontConfigurationTest, UnreadableOrUnusableDescriptionsAreRefusedWithALogLine)
{
    std::vector<uint8_t> truncated = binaryFont("p.png");
    // The block still claims 20 bytes of kerning but 16 are left.
    truncated.resize(truncated.size() - 4); // the kerning block now runs past the end
    // After the four opening bytes come a type and one byte of the size, where a block header
    // needs five bytes.
    std::vector<uint8_t> headerCut = {'B', 'M', 'F', 3, 1, 200};
    dir.write("truncated.fnt", truncated);
    dir.write("headercut.fnt", headerCut);
    dir.write("empty.fnt", std::string());
    dir.write("nopage.fnt", "common lineHeight=10\nchar id=65 x=0 y=0 width=4 height=4 xadvance=4\n");
    // Opening bytes and no block at all: nothing is cut short, so the refusal has to come from
    // noticing that no page was named.
    dir.write("binary-nopage.fnt", std::vector<uint8_t>{'B', 'M', 'F', 3});
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"missing.fnt", "cannot read the font description 'missing.fnt'"},
        {"empty.fnt", "cannot read the font description 'empty.fnt'"},
        {"truncated.fnt", "runs past the end of the file"},
        {"headercut.fnt", "ends inside a block header"},
        {"nopage.fnt", "names no page image"},
        {"binary-nopage.fnt", "names no page image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScopedLogCapture log;
        EXPECT_EQ(BMFontConfiguration::configForFile(c.file), nullptr);
        EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines().front());
    }
    // A refused description leaves no cache entry, so the failure itself is not remembered.
    EXPECT_EQ(BMFontConfiguration::cachedConfigurationCount(), 0u);
}

// Text values are held to the binary form's 16-bit fields: a line height of 65535 passes and 65536
// does not, while kerning, offsets and advances end at -32768 and 32767. Glyph sizes must also be
// finite and not negative.
TEST_F(BMFontConfigurationTest, ValuesOutsideWhatTheFormatHoldsAreRefused)
{
    // Valid surroundings for the bad value, so that the refusal can be put down to the field under
    // test.
    const std::string common = "common lineHeight=20\npage id=0 file=\"p.png\"\n";
    const std::string glyph = "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=4\n";
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    const Case cases[] = {
        {"line height 2^31", "common lineHeight=2147483648\npage id=0 file=\"p.png\"\n", "line height"},
        {"line height -2^31", "common lineHeight=-2147483648\npage id=0 file=\"p.png\"\n", "line height"},
        {"negative line height", "common lineHeight=-1\npage id=0 file=\"p.png\"\n", "line height"},
        {"line height past 16 bits", "common lineHeight=65536\npage id=0 file=\"p.png\"\n", "line height"},
        {"kerning 2^31 - 1", common + "kerning first=65 second=86 amount=2147483647\n", "kerning"},
        {"kerning below 16 bits", common + "kerning first=65 second=86 amount=-32769\n", "kerning"},
        {"advance past 16 bits", common + "char id=65 x=0 y=0 width=4 height=4 xadvance=70000\n", "char"},
        {"offset below 16 bits", common + "char id=65 x=0 y=0 width=4 height=4 yoffset=-40000\n", "char"},
        {"glyph x not a number", common + "char id=65 x=nan y=0 width=4 height=4\n", "char"},
        {"infinite glyph width", common + "char id=65 x=0 y=0 width=inf height=4\n", "char"},
        {"negative glyph height", common + "char id=65 x=0 y=0 width=4 height=-4\n", "char"},
        {"padding beyond int", "info face=\"x\" padding=99999999999,0,0,0\n" + common + glyph, "padding"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "bad" + std::to_string(n++) + ".fnt";
        dir.write(file, c.text);
        ScopedLogCapture log;
        EXPECT_EQ(BMFontConfiguration::configForFile(file), nullptr);
        // Stops here if nothing was logged, as front() on an empty list is undefined.
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines().front().find("BMFontConfiguration: '"), std::string::npos)
            << log.lines().front();
        EXPECT_NE(log.lines().front().find(c.logged), std::string::npos) << log.lines().front();
    }
    // The edges of the ranges are fine, in both forms.
    dir.write("edges.fnt",
              "common lineHeight=65535\npage id=0 file=\"p.png\"\n"
              "char id=65 x=0 y=0 width=65535 height=0 xoffset=-32768 yoffset=32767 xadvance=32767\n"
              "kerning first=65 second=65 amount=-32768\n");
    BMFontConfiguration* edges = BMFontConfiguration::create("edges.fnt");
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->commonHeight(), 65535);
    EXPECT_EQ(edges->kerningAmount(65, 65), -32768);
    std::vector<uint8_t> binary = binaryFont("p.png");
    constexpr std::size_t lineHeightAt = 38; // header 4, the info block 5 + 24, the common block's header 5
    // Guards the computed offset, 4 + 29 + 5 = 38. If binaryFont gains or loses a byte before the
    // common block's data, this stops the test before it patches the wrong bytes.
    ASSERT_EQ(binary[lineHeightAt], 18);
    // Both bytes at 0xFF read as 65535; taken as signed they would read as -1.
    binary[lineHeightAt] = 0xFF;
    binary[lineHeightAt + 1] = 0xFF;
    dir.write("tall.fnt", binary);
    BMFontConfiguration* tall = BMFontConfiguration::create("tall.fnt");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->commonHeight(), 65535);
}

TEST_F(BMFontConfigurationTest, TheCacheKeepsOneConfigurationPerNameUntilPurged)
{
    dir.write("fonts/a.fnt", textFont("a.png"));
    BMFontConfiguration* first = BMFontConfiguration::configForFile("fonts/a.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BMFontConfiguration::configForFile("fonts/a.fnt"), first);
    // The name is the key exactly as given: the full path is another entry.
    BMFontConfiguration* byPath = BMFontConfiguration::configForFile(dir.path("fonts/a.fnt"));
    EXPECT_NE(byPath, first);
    EXPECT_EQ(BMFontConfiguration::cachedConfigurationCount(), 2u);

    // A change on disk is seen only after a purge.
    dir.write("fonts/a.fnt", "common lineHeight=40\npage id=0 file=\"a.png\"\n");
    AutoreleasePoolStack::instance().pop(); // the cache alone holds them now
    // The file now says 40, so 18 shows that the cached object answered and that the cache holds a
    // reference of its own.
    EXPECT_EQ(BMFontConfiguration::configForFile("fonts/a.fnt")->commonHeight(), 18);
    BMFontConfiguration::purgeBMFontConfigurations();
    EXPECT_EQ(BMFontConfiguration::cachedConfigurationCount(), 0u);
    EXPECT_EQ(BMFontConfiguration::configForFile("fonts/a.fnt")->commonHeight(), 40);
}

// Fields left out read as 0 and a line with an unknown start is passed over. The glyph with
// nothing but an id still exists, so glyph() returns an all-zero entry for it, not null.
TEST_F(BMFontConfigurationTest, MissingValuesAndUnknownLinesAreTolerated)
{
    dir.write("loose.fnt",
              "# a comment line\n"
              "info face=\"x\" size=8\n" // no padding
              "common lineHeight=9 pages=1\n"
              "page id=0 file=\"loose.png\"\n"
              "char id=66\n" // nothing but the id
              "chars count=1\n"
              "kernings count=0\n");
    BMFontConfiguration* config = BMFontConfiguration::create("loose.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->commonHeight(), 9);
    EXPECT_EQ(config->padding().top, 0);
    ASSERT_NE(config->glyph('B'), nullptr);
    EXPECT_EQ(config->glyph('B')->rect, Rect::zero);
    EXPECT_EQ(config->glyph('B')->xAdvance, 0);
    EXPECT_EQ(config->characterSet().size(), 1u);
}

} // namespace
