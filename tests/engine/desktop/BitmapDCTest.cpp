// The text rasteriser on the real FreeType and fontconfig with the fonts of fonts-liberation
// and fonts-dejavu. Expectations come from the fonts' metrics: Liberation Sans (metric-
// compatible with Arial) has 2048 units per em, Windows ascent 1854 and descent 434, cap
// height 1409; at 24 pixels that is an ascent of 22 (21.7), a descent of 5 (5.1), a line
// height of 27 and capitals about 16.5 pixels tall.
#include "engine/desktop/BitmapDC.h"
#include "engine/runtime/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vn::BitmapDC;
using vn::TextBitmap;

namespace {

const std::string liberationDir = "/usr/share/fonts/truetype/liberation/";
constexpr int arialLineHeight = 27; // 24-pixel Liberation Sans, see above
constexpr int arialAscent = 22;

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Bounding box of the pixels with any coverage inside rows [top, bottom) of the bitmap.
struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 when there is no ink
    bool any() const { return left >= 0; }
    int centreX() const { return (left + right) / 2; }
};

InkBox inkBox(const BitmapDC& dc, int rowTop = 0, int rowBottom = -1)
{
    InkBox box;
    if (rowBottom < 0)
        rowBottom = dc.bitmapHeight();
    for (int y = std::max(0, rowTop); y < std::min(rowBottom, dc.bitmapHeight()); ++y)
        for (int x = 0; x < dc.bitmapWidth(); ++x)
            if (dc.coverage()[static_cast<std::size_t>(y) * dc.bitmapWidth() + x]) {
                if (!box.any()) {
                    box.left = box.right = x;
                    box.top = y;
                }
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = y;
            }
    return box;
}

class BitmapDCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BitmapDC::destroyInstance(); // fresh counters and current font for each case
        dc = BitmapDC::instance();
    }
    void TearDown() override { BitmapDC::destroyInstance(); }

    // Draws in 24-pixel Arial and answers the draw result; the bitmap stays in dc.
    int draw(const char* text, int& width, int& height, uint8_t code)
    {
        EXPECT_TRUE(dc->selectFont("Arial", 24));
        return dc->drawText(text, width, height, code);
    }
    int widthOf(const char* text)
    {
        EXPECT_TRUE(dc->selectFont("Arial", 24));
        return dc->measureText(text, 0).width;
    }
    std::vector<uint8_t> coverageOf(const char* text, const std::string& font, int size = 24)
    {
        TextBitmap out;
        EXPECT_TRUE(dc->renderText(text, 0, 0, BitmapDC::alignTop | BitmapDC::alignLeft, font, size, out));
        return dc->coverage();
    }

    BitmapDC* dc = nullptr;
};

TEST_F(BitmapDCTest, OneLineTextHasTheMeasuredSizeAndItsInkInsideTheBox)
{
    vn::ScopedLogCapture log;
    TextBitmap out;
    ASSERT_TRUE(
        dc->renderText("Vennora", 0, 0, BitmapDC::alignTop | BitmapDC::alignCenter, "Arial", 24, out));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(endsWith(dc->fontFile(), "LiberationSans-Regular.ttf")) << dc->fontFile();

    // Advances 1366 + 5 x 1139 + 682 units = 90.7 pixels, each rounded to whole pixels.
    EXPECT_GE(out.width, 86);
    EXPECT_LE(out.width, 94);
    EXPECT_EQ(out.height, arialLineHeight);
    EXPECT_EQ(out.width, dc->measureText("Vennora", 0).width);
    EXPECT_EQ(out.height, dc->measureText("Vennora", 0).height);
    ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width) * out.height * 4);

    // 'V' starts at the left edge, 'a' ends near the right one; capitals reach 16.5 pixels
    // above the baseline at row 22 and nothing descends below it.
    InkBox ink = inkBox(*dc);
    ASSERT_TRUE(ink.any());
    EXPECT_LE(ink.left, 1);
    EXPECT_GE(ink.right, out.width - 3);
    EXPECT_GE(ink.top, arialAscent - 18);
    EXPECT_LE(ink.top, arialAscent - 16);
    EXPECT_GE(ink.bottom, arialAscent - 2);
    EXPECT_LE(ink.bottom, arialAscent);

    // White premultiplied by the coverage: all four bytes carry it.
    int partial = 0, full = 0;
    const uint8_t* p = out.pixels.bytes();
    for (std::size_t i = 0; i < dc->coverage().size(); ++i, p += 4) {
        const uint8_t c = dc->coverage()[i];
        ASSERT_EQ(p[0], c);
        ASSERT_EQ(p[1], c);
        ASSERT_EQ(p[2], c);
        ASSERT_EQ(p[3], c);
        partial += c > 0 && c < 255;
        full += c == 255;
    }
    EXPECT_GT(partial, 20) << "edges are antialiased";
    EXPECT_GT(full, 20) << "stems are fully covered";
}

struct AlignCase {
    const char* name;
    uint8_t horizontal;
};
const AlignCase alignCases[] = {
    {"left", BitmapDC::alignLeft},
    {"centre", BitmapDC::alignCenter},
    {"right", BitmapDC::alignRight},
};

TEST_F(BitmapDCTest, WordWrappingInABoxAlignsEveryLine)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const char* lines[] = {"The quick brown", "fox jumps over the", "lazy dog"};
    const int boxWidth = 200;
    // The breaks are greedy: each line is full, the next word would not fit.
    EXPECT_LE(widthOf("fox jumps over the"), boxWidth);
    EXPECT_GT(widthOf("The quick brown fox"), boxWidth);
    EXPECT_GT(widthOf("fox jumps over the lazy"), boxWidth);
    std::vector<int> lineWidths;
    for (const char* line : lines)
        lineWidths.push_back(widthOf(line));
    const int textWidth = *std::max_element(lineWidths.begin(), lineWidths.end());
    EXPECT_EQ(dc->measureText(text, boxWidth).width, textWidth);
    EXPECT_EQ(dc->measureText(text, boxWidth).height, 3 * arialLineHeight);

    for (const AlignCase& c : alignCases) {
        SCOPED_TRACE(c.name);
        int width = boxWidth, height = 0;
        ASSERT_EQ(draw(text, width, height, BitmapDC::alignTop | c.horizontal), 3 * arialLineHeight);
        EXPECT_EQ(width, boxWidth);
        EXPECT_EQ(height, 3 * arialLineHeight);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(lines[i]);
            InkBox ink = inkBox(*dc, i * arialLineHeight, (i + 1) * arialLineHeight);
            ASSERT_TRUE(ink.any());
            // Where the line's advance box lies in the bitmap: the block is placed in the
            // box, then the line in the block.
            int left = 0;
            if (c.horizontal == BitmapDC::alignCenter)
                left = (boxWidth - textWidth) / 2 + (textWidth - lineWidths[i]) / 2;
            else if (c.horizontal == BitmapDC::alignRight)
                left = boxWidth - lineWidths[i];
            EXPECT_GE(ink.left, left);
            EXPECT_LE(ink.left, left + 2);
            EXPECT_GE(ink.right, left + lineWidths[i] - 4);
            EXPECT_LE(ink.right, left + lineWidths[i]);
            if (c.horizontal == BitmapDC::alignCenter) {
                EXPECT_NEAR(ink.centreX(), boxWidth / 2, 3);
            }
        }
    }
}

TEST_F(BitmapDCTest, AWordWiderThanTheBoxStaysWholeOnOneLine)
{
    const int wordWidth = widthOf("Supercalifragilistic");
    ASSERT_GT(wordWidth, 60);
    EXPECT_EQ(dc->measureText("Supercalifragilistic", 60).width, wordWidth);
    int width = 60, height = 0;
    EXPECT_EQ(draw("Supercalifragilistic", width, height, BitmapDC::alignTop | BitmapDC::alignRight),
              arialLineHeight);
    EXPECT_EQ(width, 60); // the bitmap keeps the box; the word's end is cut off
    EXPECT_LE(inkBox(*dc).left, 1) << "no room to align: it starts at the left edge";
}

TEST_F(BitmapDCTest, ExplicitLineBreaksStartNewLinesWithoutABox)
{
    int width = 0, height = 0;
    ASSERT_EQ(draw("Line one\nTwo", width, height, BitmapDC::alignTop | BitmapDC::alignLeft),
              2 * arialLineHeight);
    EXPECT_EQ(width, widthOf("Line one")) << "never wraps, the widest line decides";
    EXPECT_EQ(height, 2 * arialLineHeight);
    InkBox first = inkBox(*dc, 0, arialLineHeight);
    InkBox second = inkBox(*dc, arialLineHeight, 2 * arialLineHeight);
    ASSERT_TRUE(first.any());
    ASSERT_TRUE(second.any());
    EXPECT_EQ(second.top - first.top, arialLineHeight) << "'L' and 'T' are both capitals";
    EXPECT_LT(second.right, first.right);
    const std::vector<uint8_t> lf = dc->coverage();

    width = height = 0;
    draw("Line one\r\nTwo", width, height, BitmapDC::alignTop | BitmapDC::alignLeft);
    EXPECT_EQ(dc->coverage(), lf) << "CR LF is one break";

    // A long line without a box is not wrapped.
    const char* longLine = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(dc->measureText(longLine, 0).height, arialLineHeight);
    EXPECT_GT(dc->measureText(longLine, 0).width, 400);
}

struct VerticalCase {
    const char* name;
    uint8_t code;
    int dx, dy; // where the text's block lands in a 200 x 100 box
};

TEST_F(BitmapDCTest, VerticalAlignmentPlacesTheTextInATallerBox)
{
    const int textWidth = widthOf("Vennora");
    const VerticalCase cases[] = {
        {"top left", BitmapDC::alignTop | BitmapDC::alignLeft, 0, 0},
        {"centre centre", BitmapDC::alignMiddle | BitmapDC::alignCenter, (200 - textWidth) / 2,
         (100 - arialLineHeight) / 2},
        {"bottom right", BitmapDC::alignBottom | BitmapDC::alignRight, 200 - textWidth,
         100 - arialLineHeight},
    };
    for (const VerticalCase& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 200, height = 100;
        ASSERT_EQ(draw("Vennora", width, height, c.code), arialLineHeight);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
        InkBox ink = inkBox(*dc);
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.left, c.dx);
        EXPECT_LE(ink.left, c.dx + 1);
        EXPECT_GE(ink.right, c.dx + textWidth - 3);
        EXPECT_LE(ink.right, c.dx + textWidth) << "'a' may reach a pixel past its advance";
        EXPECT_GE(ink.top, c.dy + arialAscent - 18);
        EXPECT_LE(ink.top, c.dy + arialAscent - 16);
        EXPECT_LE(ink.bottom, c.dy + arialAscent);
    }
    // "touches the right and bottom edges": with a descender the ink reaches the box's end.
    int width = 200, height = 100;
    draw("Jumpy", width, height, BitmapDC::alignBottom | BitmapDC::alignRight);
    InkBox ink = inkBox(*dc);
    EXPECT_GE(ink.right, 197);
    EXPECT_GE(ink.bottom, 98) << "the descenders (5 pixels) end at the box's last rows";
}

TEST_F(BitmapDCTest, AShorterBoxClipsTheTextAtItsBottom)
{
    const char* text = "One\nTwo\nThree";
    int fullWidth = 200, fullHeight = 0;
    ASSERT_EQ(draw(text, fullWidth, fullHeight, BitmapDC::alignTop | BitmapDC::alignLeft),
              3 * arialLineHeight);
    ASSERT_EQ(fullHeight, 3 * arialLineHeight);
    const std::vector<uint8_t> full = dc->coverage();

    // Bottom alignment does not apply when the text does not fit: it is cut, not moved.
    int width = 200, height = 40;
    ASSERT_EQ(draw(text, width, height, BitmapDC::alignBottom | BitmapDC::alignLeft), 3 * arialLineHeight);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 40);
    ASSERT_EQ(dc->coverage().size(), 200u * 40u);
    EXPECT_TRUE(std::equal(dc->coverage().begin(), dc->coverage().end(), full.begin()))
        << "the clipped bitmap is the top of the whole one";
    InkBox second = inkBox(*dc, arialLineHeight, 40);
    EXPECT_TRUE(second.any()) << "the second line shows in part";
}

TEST_F(BitmapDCTest, AFontNamedByTrueTypeFileIsLoadedThroughTheResolver)
{
    std::vector<std::string> asked;
    dc->setPathResolver([&](const std::string& name) {
        asked.push_back(name);
        return liberationDir + name.substr(name.find_last_of('/') + 1);
    });
    ASSERT_TRUE(dc->selectFont("fonts/LiberationSerif-Regular.ttf", 24));
    EXPECT_EQ(asked, std::vector<std::string>{"fonts/LiberationSerif-Regular.ttf"});
    EXPECT_EQ(dc->faceName(), "LiberationSerif-Regular");
    EXPECT_EQ(dc->registeredFontFile(), liberationDir + "LiberationSerif-Regular.ttf");
    EXPECT_EQ(dc->fontFile(), liberationDir + "LiberationSerif-Regular.ttf");

    // The same face that fontconfig gives Times New Roman, so the same pixels.
    const std::vector<uint8_t> byFile = coverageOf("Vennora", "fonts/LiberationSerif-Regular.ttf");
    EXPECT_EQ(coverageOf("Vennora", "Times New Roman"), byFile);
    EXPECT_NE(coverageOf("Vennora", "Arial"), byFile);
    EXPECT_TRUE(dc->registeredFontFile().empty()) << "a face name names no file";

    // An upper-case extension names a file too.
    dc->setPathResolver([](const std::string&) { return liberationDir + "LiberationMono-Regular.ttf"; });
    ASSERT_TRUE(dc->selectFont("Fonts\\Mono.TTF", 24));
    EXPECT_EQ(dc->faceName(), "Mono");
    EXPECT_EQ(dc->fontFile(), liberationDir + "LiberationMono-Regular.ttf");

    // The default resolver takes the name as it is.
    dc->setPathResolver(nullptr);
    ASSERT_TRUE(dc->selectFont(liberationDir + "LiberationSans-Bold.ttf", 24));
    EXPECT_EQ(dc->fontFile(), liberationDir + "LiberationSans-Bold.ttf");
    EXPECT_EQ(dc->faceName(), "LiberationSans-Bold");

    // A file that is not there: the stock face draws instead, with the message.
    vn::ScopedLogCapture log;
    TextBitmap out;
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "fonts/missing.ttf", 24, out));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Can't found font(fonts/missing.ttf), use system default"});
    EXPECT_EQ(dc->faceName(), BitmapDC::stockFaceName);
}

TEST_F(BitmapDCTest, FaceNamesFindMetricCompatibleFacesAndUnknownOnesFallBack)
{
    // Which metric-compatible face answers depends on the fonts installed (fonts-liberation
    // always is; URW's Nimbus faces come with Ghostscript and take Helvetica's place).
    struct KnownCase {
        const char* name;
        std::vector<const char*> files;
    };
    const KnownCase known[] = {
        {"Arial", {"LiberationSans-Regular.ttf"}},
        {"Helvetica", {"LiberationSans-Regular.ttf", "NimbusSans-Regular.otf", "NimbusSans-Regular.t1"}},
        {"Times New Roman", {"LiberationSerif-Regular.ttf"}},
        {"Courier New", {"LiberationMono-Regular.ttf"}},
        {"Liberation Sans", {"LiberationSans-Regular.ttf"}},
    };
    for (const KnownCase& c : known) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(dc->selectFont(c.name, 24));
        EXPECT_EQ(dc->faceName(), c.name);
        bool expectedFile = false;
        for (const char* file : c.files)
            expectedFile = expectedFile || endsWith(dc->fontFile(), file);
        EXPECT_TRUE(expectedFile) << dc->fontFile();
    }
    EXPECT_TRUE(dc->selectFont("sans-serif", 24)) << "generic families are known";
    EXPECT_TRUE(dc->selectFont("monospace", 24));

    const std::vector<uint8_t> stock = coverageOf("Vennora", "");
    for (const char* name : {"NoSuchFace Xyz", "Marker Felt"}) {
        SCOPED_TRACE(name);
        vn::ScopedLogCapture log;
        TextBitmap out;
        ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, name, 24, out));
        EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("Can't found font(") + name +
                                                        "), use system default"});
        EXPECT_EQ(dc->coverage(), stock) << "drawn in the stock face at the size asked for";
        EXPECT_GT(out.width, 0);
    }
}

TEST_F(BitmapDCTest, Utf8TextDrawsItsNonAsciiCharacters)
{
    // Accented letters keep their base letter's advance and reach higher.
    EXPECT_EQ(widthOf("\xC3\xB6"), widthOf("o")); // ö
    EXPECT_EQ(widthOf("\xC3\xA9"), widthOf("e")); // é
    int width = 0, height = 0;
    draw("o", width, height, 0x11);
    const InkBox plain = inkBox(*dc);
    width = height = 0;
    draw("\xC3\xB6", width, height, 0x11);
    const InkBox umlaut = inkBox(*dc);
    EXPECT_LE(umlaut.top, plain.top - 3);
    EXPECT_EQ(umlaut.bottom, plain.bottom);

    // "Größe" is five characters, not its seven bytes: advances are whole pixels and there
    // is no kerning, so the word is as wide as its letters.
    EXPECT_EQ(widthOf("Gr\xC3\xB6\xC3\x9F"
                      "e"),
              widthOf("G") + widthOf("r") + widthOf("\xC3\xB6") + widthOf("\xC3\x9F") + widthOf("e"));

    // Liberation Sans has no snowman (U+2603): it comes from a face that has one, the
    // way that face draws it on its own (same ascent of 22 at this size).
    const std::vector<uint8_t> fallback = coverageOf("\xE2\x98\x83", "Arial");
    const int fallbackWidth = dc->bitmapWidth();
    const std::vector<uint8_t> own = coverageOf("\xE2\x98\x83", "DejaVu Sans");
    ASSERT_EQ(dc->bitmapWidth(), fallbackWidth);
    ASSERT_EQ(fallback.size(), static_cast<std::size_t>(fallbackWidth) * arialLineHeight);
    EXPECT_TRUE(std::equal(fallback.begin(), fallback.end(), own.begin()));

    // Malformed bytes become replacement characters instead of being refused.
    const char* malformed[] = {"A\xFF"
                               "B",
                               "A\xC3", "\xE2\x98", "\x80\x80",
                               "A\xED\xA0\x80"
                               "B"};
    for (const char* text : malformed) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        TextBitmap out;
        EXPECT_TRUE(dc->renderText(text, 0, 0, 0x11, "Arial", 24, out));
        EXPECT_GT(out.width, 0);
    }
    EXPECT_GT(widthOf("A\xFF"
                      "B"),
              widthOf("AB"));
}

TEST_F(BitmapDCTest, TheFaceCacheDoesNotReopenOrLookUpAFontAgain)
{
    TextBitmap out;
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "Arial", 24, out));
    EXPECT_EQ(dc->facesOpened(), 1);
    const int lookups = dc->fontLookups();
    EXPECT_GE(lookups, 1);

    ASSERT_TRUE(dc->renderText("Vennora again", 0, 0, 0x11, "Arial", 24, out));
    ASSERT_TRUE(dc->renderText("bigger", 0, 0, 0x11, "Arial", 30, out));
    EXPECT_EQ(out.height, 33) << "30 pixels: 27.2 + 6.4, each rounded";
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "Arial", 24, out));
    EXPECT_EQ(dc->facesOpened(), 1);
    EXPECT_EQ(dc->fontLookups(), lookups);

    // Another name for the same face looks the name up once but opens nothing new.
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "Liberation Sans", 24, out));
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "Arial", 24, out));
    ASSERT_TRUE(dc->renderText("Vennora", 0, 0, 0x11, "Liberation Sans", 24, out));
    EXPECT_EQ(dc->facesOpened(), 1);
    EXPECT_EQ(dc->fontLookups(), lookups + 1);

    // An unknown name is remembered as unknown, too.
    vn::ScopedLogCapture log;
    ASSERT_TRUE(dc->renderText("x", 0, 0, 0x11, "NoSuchFace Xyz", 24, out));
    const int afterUnknown = dc->fontLookups();
    const int opened = dc->facesOpened();
    ASSERT_TRUE(dc->renderText("x", 0, 0, 0x11, "NoSuchFace Xyz", 24, out));
    EXPECT_EQ(dc->fontLookups(), afterUnknown);
    EXPECT_EQ(dc->facesOpened(), opened);
    EXPECT_EQ(log.lines().size(), 2u) << "but each rendering says so";
}

TEST_F(BitmapDCTest, SizesFollowTheEmHeightAndTheStockHeight)
{
    ASSERT_TRUE(dc->selectFont("Arial", -arialLineHeight)) << "negative: the whole cell";
    EXPECT_EQ(dc->lineHeight(), arialLineHeight);
    EXPECT_EQ(dc->measureText("Vennora", 0).width, widthOf("Vennora"));

    ASSERT_TRUE(dc->selectFont("Arial", 0));
    EXPECT_EQ(dc->fontSize(), BitmapDC::stockPixelHeight);
    EXPECT_EQ(dc->lineHeight(), 12) << "11 pixels: 9.96 + 2.33 rounded";
}

TEST_F(BitmapDCTest, TextsThatGiveNoBitmapFailWithoutChangingTheOutput)
{
    TextBitmap out;
    ASSERT_TRUE(dc->renderText("keep", 0, 0, 0x11, "Arial", 24, out));
    const int keptWidth = out.width;

    vn::ScopedLogCapture log;
    EXPECT_FALSE(dc->renderText(nullptr, 0, 0, 0x11, "Arial", 24, out));
    EXPECT_FALSE(dc->renderText("", 0, 0, 0x11, "Arial", 24, out));
    EXPECT_FALSE(dc->renderText("", 200, 100, 0x33, "Arial", 24, out)) << "a box alone draws nothing";
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(dc->measureText("", 100).width, 0);
    EXPECT_EQ(dc->measureText(nullptr, 0).height, 0);

    EXPECT_FALSE(dc->renderText("wide", 100000, 10, 0x11, "Arial", 24, out));
    EXPECT_TRUE(log.contains("BitmapDC: a text bitmap of 100000 x 10 pixels is too large to draw"));
    EXPECT_EQ(out.width, keptWidth) << "failures leave the output alone";

    // A size no face can take: the stock font at its own height stands in.
    ASSERT_TRUE(dc->renderText("huge", 0, 0, 0x11, "Arial", 1000000, out));
    EXPECT_TRUE(log.contains("Can't found font(Arial), use system default"));
    EXPECT_LT(out.height, 20);

    // Spaces alone are a text: a blank, fully transparent bitmap.
    ASSERT_TRUE(dc->renderText("   ", 0, 0, 0x11, "Arial", 24, out));
    EXPECT_GT(out.width, 0);
    EXPECT_TRUE(std::all_of(out.pixels.bytes(), out.pixels.bytes() + out.pixels.size(),
                            [](uint8_t b) { return b == 0; }));
}

} // namespace
