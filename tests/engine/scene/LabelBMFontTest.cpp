// Bitmap-font labels on the real GL view, with small font descriptions written by the tests
// (both file forms) over the statistics digits as page image: glyph placement, kerning,
// line feeds, wrapping to a width, line alignment, reused character sprites, failures.
#include "engine/scene/LabelBMFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/StatsDigitsImage.h"
#include "tests/engine/scene/LabelTestSupport.h"
#include "tests/support/LabelGLTestSupport.h"

using namespace vn;
using vn::testing::inkBox;
using vn::testing::putU16;
using vn::testing::putU32;
using vn::testing::putU8;
using vn::testing::TempResourceDir;

namespace {

// A: the '0' cell of the page, V: the '1' cell, with offsets and a narrower advance.
const char* const textFont =
    "info face=\"Digits\" size=32 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=32 base=28 scaleW=256 scaleH=32 pages=1\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=3\n"
    "char id=65 x=24 y=0 width=12 height=32 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
    "char id=86 x=36 y=0 width=12 height=32 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n";

// Writes the same three glyphs and kerning pair as textFont, in the binary form and without an
// info block. The numbers here and in textFont have to change together, as one test holds both
// files to the same positions. The line height can be set, to reach the largest value its 16-bit
// field holds.
std::vector<uint8_t> binaryFont(uint16_t lineHeight = 32)
{
    std::vector<uint8_t> out = {'B', 'M', 'F', 3};
    auto block = [&out](uint8_t type, const std::vector<uint8_t>& data) {
        putU8(out, type);
        putU32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    };
    std::vector<uint8_t> common;
    putU16(common, lineHeight);
    for (int i = 0; i < 13; ++i)
        putU8(common, 0);
    block(2, common);
    block(3, {'p', 'a', 'g', 'e', '.', 'p', 'n', 'g', 0});
    std::vector<uint8_t> chars;
    auto glyph = [&chars](uint32_t id, int x, int w, int h, int xoff, int yoff, int adv) {
        putU32(chars, id);
        putU16(chars, static_cast<uint32_t>(x));
        putU16(chars, 0);
        putU16(chars, static_cast<uint32_t>(w));
        putU16(chars, static_cast<uint32_t>(h));
        putU16(chars, static_cast<uint32_t>(xoff));
        putU16(chars, static_cast<uint32_t>(yoff));
        putU16(chars, static_cast<uint32_t>(adv));
        putU8(chars, 0);
        putU8(chars, 15);
    };
    glyph(65, 24, 12, 32, 0, 0, 12);
    glyph(86, 36, 12, 32, 1, 2, 10);
    glyph(32, 0, 0, 0, 0, 0, 6);
    block(4, chars);
    std::vector<uint8_t> kerning;
    putU32(kerning, 65);
    putU32(kerning, 86);
    putU16(kerning, static_cast<uint16_t>(-2));
    block(5, kerning);
    return out;
}

// Adds a font folder to the label scene: one page image and three descriptions of the same glyphs,
// the third with a line height of 65535.
class LabelBMFontTest : public vn::testing::LabelSceneTest {
protected:
    void SetUp() override
    {
        LabelSceneTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the set-up would go on without a working scene.
        if (HasFatalFailure())
            return;
        // The length is passed because PNG data contains zero bytes, at which a string built from
        // the pointer alone would end. The page lies beside the descriptions since its name is
        // taken relative to them.
        dir_.write("fonts/page.png",
                   std::string(reinterpret_cast<const char*>(statsDigitsPng), statsDigitsPngLength));
        dir_.write("fonts/text.fnt", textFont);
        dir_.write("fonts/binary.fnt", binaryFont());
        dir_.write("fonts/tall.fnt", binaryFont(65535));
    }

    static LabelBMFont* make(const std::string& text, float width = LabelBMFont::automaticWidth,
                             TextHAlignment alignment = TextHAlignment::LEFT,
                             const char* font = "fonts/text.fnt")
    {
        return LabelBMFont::create(text, font, width, alignment);
    }
    // A glyph's tag is its index in the shown string. Line feeds use up an index without having a
    // sprite: with one line feed between two letters, the second letter is at 2. Returns null
    // where there is no sprite.
    static Sprite* glyphAt(LabelBMFont* label, int index)
    {
        return dynamic_cast<Sprite*>(label->childByTag(index));
    }
    static std::string shown(const LabelBMFont* label)
    {
        return std::string(label->shownString().begin(), label->shownString().end());
    }

    TempResourceDir dir_;
};

TEST_F(LabelBMFontTest, PlacesGlyphsByOffsetAdvanceAndKerningInBothFileForms)
{
    for (const char* font : {"fonts/text.fnt", "fonts/binary.fnt"}) {
        SCOPED_TRACE(font);
        LabelBMFont* label = make("AV", LabelBMFont::automaticWidth, TextHAlignment::LEFT, font);
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->childCount(), 2u);
        // A: pen 0 + half its width; V: advance 12, offset 1, half width 6, kerning -2.
        EXPECT_EQ(glyphAt(label, 0)->position(), Point(6, 16));
        // y counts up from the bottom of the line: 32, less the offset of 2, less half the height
        // of 16, is 14, so a larger offset puts a glyph lower.
        EXPECT_EQ(glyphAt(label, 1)->position(), Point(17, 14));
        EXPECT_EQ(glyphAt(label, 1)->textureRect(), Rect(36, 0, 12, 32));
        // The pen ends at 20; V is 2 wider than its advance.
        EXPECT_EQ(label->contentSize(), Size(22, 32));
        EXPECT_EQ(label->string(), "AV");
    }
    // V comes first here and advances 10, so A has its centre at 10 + 6 = 16; a kerning applied in
    // either order would give 14.
    LabelBMFont* unkerned = make("VA");
    EXPECT_EQ(glyphAt(unkerned, 1)->position().x, 16.0f); // no pair (V, A): full advance
}

TEST_F(LabelBMFontTest, ALineFeedStartsALowerLineAndSkippedCharactersTakeNoRoom)
{
    LabelBMFont* twoLines = make("A\nA");
    ASSERT_NE(twoLines, nullptr);
    EXPECT_EQ(glyphAt(twoLines, 0)->position(), Point(6, 48)); // pen y = commonHeight
    EXPECT_EQ(glyphAt(twoLines, 2)->position(), Point(6, 16)); // pen y = 0
    EXPECT_EQ(twoLines->contentSize(), Size(12, 64));

    LabelBMFont* gap = make("A?A"); // '?' has no glyph
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(glyphAt(gap, 1), nullptr);
    EXPECT_EQ(glyphAt(gap, 2)->position().x, 18.0f);
    EXPECT_EQ(gap->contentSize(), Size(24, 32));
}

TEST_F(LabelBMFontTest, WrapsWordsToTheWidth)
{
    struct Case {
        const char* name;
        const char* text;
        bool withoutSpace;
        const char* shown;
    };
    // An A is 12 wide and a space 6. Two words take 48 + 6 + 48 = 102 of the 110; a third would
    // bring 156. Without spaces nine letters take 108 and a tenth would reach 120.
    const Case cases[] = {
        {"two words fit, the third moves down", "AAAA AAAA AAAA", false, "AAAA AAAA\nAAAA"},
        {"a line feed ends a line early", "AAAA\nAAAA AAAA", false, "AAAA\nAAAA AAAA"},
        {"a word wider than the width stays whole", "AAAAAAAAAAAA", false, "AAAAAAAAAAAA"},
        {"without spaces the line breaks where it is full", "AAAAAAAAAAAA", true, "AAAAAAAAA\nAAA"},
        {"short texts are left alone", "AV A", false, "AV A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelBMFont* label = make(c.text);
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.withoutSpace);
        label->setWidth(110);
        EXPECT_EQ(shown(label), c.shown);
        EXPECT_EQ(label->string(), c.text); // the original text is kept
        // No line reaches past the width unless it is a single word.
        const std::u16string& text = label->shownString();
        // Starting values the wrong way round let the first glyph of a line set both edges; a line
        // with no glyph gives a negative extent and passes.
        float lineLeft = 1e9f, lineRight = -1e9f;
        // Runs one step past the end so that the last line, which has no line feed, is measured
        // too.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\n') {
                // Passes over the single long word, which is 144 wide and meant to overrun.
                if (std::string(c.shown).find(' ') != std::string::npos || c.withoutSpace) {
                    EXPECT_LE(lineRight - lineLeft, 110.0f);
                }
                lineLeft = 1e9f;
                lineRight = -1e9f;
                continue;
            }
            const Sprite* s = glyphAt(label, static_cast<int>(i));
            ASSERT_NE(s, nullptr);
            ASSERT_TRUE(s->isVisible());
            lineLeft = std::min(lineLeft, s->positionX() - s->contentSize().width / 2);
            lineRight = std::max(lineRight, s->positionX() + s->contentSize().width / 2);
        }
    }
}

TEST_F(LabelBMFontTest, AlignsEachLineWithinTheContentWidth)
{
    struct Case {
        const char* name;
        TextHAlignment alignment;
        float shortLineShift;
    };
    const Case cases[] = {
        {"left", TextHAlignment::LEFT, 0.0f},
        {"center", TextHAlignment::CENTER, 12.0f}, // (48 - 24) / 2
        {"right", TextHAlignment::RIGHT, 24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelBMFont* label = make("AAAA\nAA", LabelBMFont::automaticWidth, c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->contentSize().width, 48.0f);
        EXPECT_EQ(glyphAt(label, 0)->positionX(), 6.0f); // the longest line does not move
        EXPECT_EQ(glyphAt(label, 5)->positionX(), 6.0f + c.shortLineShift);
        EXPECT_EQ(glyphAt(label, 6)->positionX(), 18.0f + c.shortLineShift);
    }
    // Changing the alignment lays the label out again.
    LabelBMFont* label = make("AAAA\nAA");
    label->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(glyphAt(label, 5)->positionX(), 30.0f);
    label->setAlignment(TextHAlignment::LEFT);
    // Back to 6 means the shift is worked out afresh and not added to the last one.
    EXPECT_EQ(glyphAt(label, 5)->positionX(), 6.0f);
}

// Were the three trailing spaces counted, the centred line would be 24 + 18 = 42 wide and shift by
// (48 - 42) / 2 = 3, leaving its first A at 9 instead of 18.
TEST_F(LabelBMFontTest, WrappingTrimsTheSpacesBeforeALineFeed)
{
    struct Case {
        const char* name;
        const char* text;
        TextHAlignment alignment;
        const char* shown;
        float firstX; // the first A: 6 plus the shift of its 24-point line in a 48-point label
    };
    // In the third case the line that lost its spaces is the longest one, 102 wide, so it does not
    // shift and its A stays at 6.
    const Case cases[] = {
        {"centred", "AA   \nAAAA", TextHAlignment::CENTER, "AA\nAAAA", 18.0f},
        {"right-aligned", "AA  \nAAAA", TextHAlignment::RIGHT, "AA\nAAAA", 30.0f},
        {"a line wrapped before the spaces", "AAAA AAAA   \nAA", TextHAlignment::CENTER, "AAAA AAAA\nAA",
         6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelBMFont* label = make(c.text, 110, c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(shown(label), c.shown);
        EXPECT_EQ(glyphAt(label, 0)->positionX(), c.firstX);
    }
}

// Scaling must not enter the wrapping. If the scaled width were compared with 110, two words would
// measure 204 at scale 2 and be split, and at 0.5 all three would measure 78 and share a line.
TEST_F(LabelBMFontTest, TheWrapWidthIsInTheLabelsOwnPoints)
{
    for (float scale : {1.0f, 2.0f, 0.5f, -1.0f}) {
        SCOPED_TRACE(scale);
        LabelBMFont* label = make("AAAA AAAA AAAA", 110);
        ASSERT_NE(label, nullptr);
        label->setScale(scale);
        EXPECT_EQ(shown(label), "AAAA AAAA\nAAAA");
        label->setScaleX(3.0f);
        EXPECT_EQ(shown(label), "AAAA AAAA\nAAAA");
    }
}

TEST_F(LabelBMFontTest, TallLinesAreLaidOutWithoutOverflow)
{
    // 40,001 lines of the largest line height the binary form holds: 2.6e9 points.
    const std::string text = "A" + std::string(40000, '\n') + "A";
    // 65535 * 40001 = 2621465535 is past the largest 32-bit int, 2147483647, so heights summed in
    // such an int would overflow.
    LabelBMFont* label = make(text, LabelBMFont::automaticWidth, TextHAlignment::LEFT, "fonts/tall.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->contentSize().height, 65535.0f * 40001.0f);
    // Floats near 2.6e9 lie 256 apart, so the 16 is lost in rounding here; the first glyph is
    // checked to within a few such steps.
    EXPECT_FLOAT_EQ(glyphAt(label, 0)->positionY(), 65535.0f * 40001.0f - 16.0f);
    EXPECT_FLOAT_EQ(glyphAt(label, 40001)->positionY(), 65535.0f - 16.0f);
}

TEST_F(LabelBMFontTest, CharacterSpritesAreReusedAcrossTexts)
{
    LabelBMFont* label = make("AAAA");
    ASSERT_NE(label, nullptr);
    Sprite* first = glyphAt(label, 0);
    label->setString("AV");
    // Shorter text hides the surplus sprites and keeps them as children, so the count stays 4
    // while two are shown.
    EXPECT_EQ(label->childCount(), 4u);
    EXPECT_EQ(glyphAt(label, 0), first);
    EXPECT_TRUE(glyphAt(label, 1)->isVisible());
    EXPECT_EQ(glyphAt(label, 1)->textureRect(), Rect(36, 0, 12, 32));
    EXPECT_FALSE(glyphAt(label, 2)->isVisible());
    EXPECT_FALSE(glyphAt(label, 3)->isVisible());
    label->setString("AAAAA");
    EXPECT_EQ(label->childCount(), 5u);
    // A glyph sprite taken away (or given another tag) is made again, not used from afar.
    label->removeChild(glyphAt(label, 1), true);
    // With another tag the sprite stays a child but is no longer taken for glyph 2.
    glyphAt(label, 2)->setTag(99);
    label->setString("AVA");
    ASSERT_NE(glyphAt(label, 1), nullptr);
    EXPECT_TRUE(glyphAt(label, 1)->isVisible());
    EXPECT_EQ(glyphAt(label, 1)->textureRect(), Rect(36, 0, 12, 32));
    ASSERT_NE(glyphAt(label, 2), nullptr);
    EXPECT_EQ(glyphAt(label, 2)->parent(), label);
    EXPECT_EQ(label->childCount(), 6u); // four kept, one made again for each
    label->removeAllChildren();
    label->setString("AV");
    EXPECT_EQ(label->childCount(), 2u);
    label->setString("");
    EXPECT_EQ(label->contentSize(), Size::zero);
    EXPECT_EQ(label->describe(), "<LabelBMFont | Tag = -1, Label = ''>");
}

TEST_F(LabelBMFontTest, GlyphsTakeTheLabelsColourAndOpacityWhenMadeAndAfter)
{
    LabelBMFont* label = make("AV");
    ASSERT_NE(label, nullptr);
    Node* parent = Node::create();
    parent->setColorCascaded(true);
    parent->setOpacityCascaded(true);
    parent->setColor(ColorRGB{255, 128, 0});
    parent->setOpacity(128);
    parent->addChild(label);
    label->setColor(ColorRGB{128, 255, 255});
    label->setString("AVAV"); // two glyph sprites reused, two made
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Label and parent multiply channel by channel: red 128 * 255 / 255 = 128, green 255 * 128
        // / 255 = 128, blue 255 * 0 / 255 = 0.
        EXPECT_EQ(glyphAt(label, i)->displayedColor(), (ColorRGB{128, 128, 0}));
        EXPECT_EQ(glyphAt(label, i)->displayedOpacity(), 128);
    }
    // Checks sprite 3, one of the two made late, so that sprites added after the label was tinted
    // are seen to follow later changes as well.
    label->setOpacity(0);
    EXPECT_EQ(glyphAt(label, 3)->displayedOpacity(), 0);
}

TEST_F(LabelBMFontTest, DrawsItsGlyphsFromThePageInOneCall)
{
    LabelBMFont* label = make("AV");
    ASSERT_NE(label, nullptr);
    label->setAnchor(Point::zero);
    label->setPosition(Point(100, 100));
    scene()->addChild(label);
    renderFrames(1);
    // Reset after a first frame, so the count covers one frame with the label already in place.
    drawCallCounter = 0;
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(drawCallCounter, 1u);
    ASSERT_FALSE(frame.empty());

    // A is the page's '0' cell at x 100..111; V begins at 111.
    RefPtr<Image> page = RefPtr<Image>::adopt(new Image());
    ASSERT_TRUE(page->loadData(statsDigitsPng, static_cast<std::ptrdiff_t>(statsDigitsPngLength)));
    int mismatches = 0;
    // Page rows run down and frame rows up, so page row 0 is compared with y 131. The page is 256
    // pixels wide at 4 bytes each; + 3 is alpha, which equals the red of white drawn over black.
    // The A's twelfth column is left out as V overlaps it: 12 - 2 + 1 = 11. Differences up to 2
    // are let through.
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 11; ++x)
            if (std::abs(frame.pixel(100 + x, 100 + 31 - row).r -
                         page->data()[(row * 256 + 24 + x) * 4 + 3]) > 2)
                ++mismatches;
    EXPECT_EQ(mismatches, 0);
    const vn::testing::InkBox ink = inkBox(frame, 0, 0, frame.width, frame.height);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 100);
    EXPECT_LE(ink.right, 123);
    // Starts past the A's last column, 111, so ink found here belongs to V.
    EXPECT_GT(inkBox(frame, 112, 0, 124, frame.height).width(), 0); // V's ink
}

TEST_F(LabelBMFontTest, FontsThatCannotBeUsedAreRefused)
{
    // A readable description whose page file does not exist: it passes as a configuration and
    // fails later, when the label loads the image.
    dir_.write("fonts/nopage.fnt", "common lineHeight=32\npage id=0 file=\"absent.png\"\n");
    struct Case {
        const char* font;
        const char* logged;
    };
    const Case cases[] = {
        {"fonts/none.fnt", "LabelBMFont: cannot use the font 'fonts/none.fnt'"},
        {"fonts/nopage.fnt", "LabelBMFont: cannot load the page image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        ScopedLogCapture log;
        EXPECT_EQ(make("A", LabelBMFont::automaticWidth, TextHAlignment::LEFT, c.font), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
    LabelBMFont* empty = LabelBMFont::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->contentSize(), Size::zero);
    EXPECT_EQ(empty->width(), LabelBMFont::automaticWidth);
}

TEST_F(LabelBMFontTest, TheDirectorsPurgeForgetsTheConfigurations)
{
    ASSERT_NE(make("A"), nullptr);
    EXPECT_EQ(BMFontConfiguration::cachedConfigurationCount(), 1u);
    director()->end();
    director()->frameStep();
    // The count is read after end() and one more frame, not between them, so the test does not fix
    // which of the two calls does the purge.
    EXPECT_EQ(BMFontConfiguration::cachedConfigurationCount(), 0u);
}

} // namespace
