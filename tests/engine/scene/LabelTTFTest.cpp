// TTF labels drawn on the real GL view: sizes from the rasteriser's measurements, the
// rendered coverage on screen, wrapping and alignment in a box, clipping, fonts named by
// file and unknown fonts.
#include "engine/scene/LabelTTF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/desktop/BitmapDC.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerColor.h"
#include "tests/engine/scene/LabelTestSupport.h"
#include "tests/support/LabelGLTestSupport.h"

using namespace vn;
using vn::testing::InkBox;
using vn::testing::inkBox;
using vn::testing::TempResourceDir;

namespace {

// Checks rendered labels against two independent sources: the metrics and coverage bitmap that
// BitmapDC gives for the same text, and the pixels of a frame drawn with the label in it. The
// fixture's helpers select a font on the shared BitmapDC, place a label by its corner and find the
// ink within a band of its rows. Frame rows count upwards from the bottom while bitmap rows count
// down from the top, so the pixel comparisons flip the row. Tests that loop over cases remove
// their nodes from the scene after each one, so that the next frame shows one case alone.
const char* const liberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char* const longText = "Vennora shows a small world whose mood follows an emotion model";

class LabelTTFTest : public vn::testing::LabelSceneTest {
protected:
    // The rasteriser's own answers for a text, as the label must reproduce them.
    TextExtent measure(const std::string& text, const std::string& font, int size, int width = 0)
    {
        // BitmapDC is one shared instance that keeps its selected font, so the font is selected
        // right before measuring; otherwise the answer would be for whichever font was used last.
        BitmapDC* dc = BitmapDC::instance();
        (void)dc->selectFont(font, size);
        return dc->measureText(text.c_str(), width);
    }
    int lineHeight(const std::string& font, int size)
    {
        BitmapDC* dc = BitmapDC::instance();
        (void)dc->selectFont(font, size);
        return dc->lineHeight();
    }

    // A label placed with its bottom-left corner at (x, y).
    LabelTTF* placed(LabelTTF* label, float x, float y)
    {
        // A new label is anchored at its middle, (0.5, 0.5); with a zero anchor the position is
        // the bottom-left corner, which the pixel arithmetic of the tests relies on.
        label->setAnchor(Point::zero);
        label->setPosition(Point(x, y));
        // Handing the label back lets a call to create be wrapped in this one, and this one in
        // drawWith.
        return label;
    }

    // Ink of rows [rowFrom, rowTo) of a label drawn at (x, y), rows counted from its top.
    static InkBox rowsInk(const vntest::FrameImage& frame, const LabelTTF* label, int x, int y, int rowFrom,
                          int rowTo)
    {
        const int h = static_cast<int>(label->contentSize().height);
        const int w = static_cast<int>(label->contentSize().width);
        // Rows are counted down but frame y goes up, so the later row gives the lower bound. For a
        // label 69 high at y 100, rows 0 to 23 become y 146 up to, but not including, 169.
        return inkBox(frame, x, y + h - rowTo, x + w, y + h - rowFrom);
    }
};

TEST_F(LabelTTFTest, AOneLineLabelIsTheMeasuredTextAndShowsItsCoverage)
{
    LabelTTF* label = placed(LabelTTF::create("Vennora", "Arial", 24), 100, 200);
    ASSERT_NE(label, nullptr);
    const TextExtent extent = measure("Vennora", "Arial", 24);
    EXPECT_EQ(extent.height, lineHeight("Arial", 24)); // one line
    EXPECT_EQ(label->contentSize(), Size(float(extent.width), float(extent.height)));
    // The texture is exactly as wide as the measured text, without padding to a larger size.
    EXPECT_EQ(label->texture()->pixelsWide(), extent.width);
    EXPECT_TRUE(label->texture()->hasPremultipliedAlpha());
    EXPECT_EQ(label->blendFunc(), BlendFactors::alphaPremultiplied);

    TextBitmap reference;
    // The reference comes straight from the rasteriser with the same text, font and size, so the
    // label is held to the glyph shapes and not just to its size.
    ASSERT_TRUE(BitmapDC::instance()->renderText("Vennora", 0, 0, 0x13, "Arial", 24, reference));
    const vntest::FrameImage frame = drawWith(label);
    ASSERT_FALSE(frame.empty());

    // Over black each pixel shows exactly its coverage; untouched ones leave the black.
    int mismatches = 0;
    for (int row = 0; row < reference.height; ++row) {
        for (int x = 0; x < reference.width; ++x) {
            // A pixel takes four bytes, and its first byte serves as the coverage.
            const int coverage = reference.pixels.bytes()[(row * reference.width + x) * 4];
            // The row is flipped because row 0 of the bitmap is the top. With a height of 27, row
            // 0 is read at y 226 and row 26 at y 200.
            const ColorRGBA shown = frame.pixel(100 + x, 200 + reference.height - 1 - row);
            // One step of rounding is tolerated, but the three channels must agree exactly, since
            // white text over black can only give greys.
            if (std::abs(shown.r - coverage) > 1 || shown.r != shown.g || shown.g != shown.b)
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);
    const InkBox ink = inkBox(frame, 0, 0, frame.width, frame.height);
    ASSERT_FALSE(ink.empty());
    // The ink box edges are inclusive pixel positions, so the left and bottom may equal the
    // label's corner while the right and top must stay below its far edges.
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 100 + extent.width);
    EXPECT_GE(ink.bottom, 200);
    EXPECT_LT(ink.top, 200 + extent.height);
    EXPECT_GT(ink.width(), extent.width * 3 / 4); // the whole word, not a part of it
}

TEST_F(LabelTTFTest, AntialiasedEdgesBlendWithWhatLiesBelow)
{
    // One white rendering serves all the cases, because only its coverage is used; colour and
    // opacity are applied in the expected value below.
    TextBitmap reference;
    ASSERT_TRUE(BitmapDC::instance()->renderText("Vennora", 0, 0, 0x13, "Arial", 24, reference));
    struct Case {
        const char* name;
        ColorRGB text;
        uint8_t opacity;
        ColorRGB below;
    };
    // White over white would reveal dark fringes, red over blue has channels that move in opposite
    // directions, and the last case adds the label's own opacity to the coverage.
    const Case cases[] = {
        {"white over white", ColorRGB::white, 255, ColorRGB::white},
        {"red over blue", ColorRGB::red, 255, ColorRGB::blue},
        {"half-transparent white over black", ColorRGB::white, 128, ColorRGB::black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerColor* background = LayerColor::create(ColorRGBA(c.below.r, c.below.g, c.below.b, 255));
        ASSERT_NE(background, nullptr);
        // The background joins the scene before the label is drawn, so the label lies on top of
        // it.
        scene()->addChild(background);
        LabelTTF* label = placed(LabelTTF::create("Vennora", "Arial", 24), 100, 200);
        label->setColor(c.text);
        label->setOpacity(c.opacity);
        const vntest::FrameImage frame = drawWith(label);
        ASSERT_FALSE(frame.empty());

        // Each pixel mixes the text colour into what lies below by its coverage (and the
        // label's opacity): edges are neither dark nor opaque.
        int mismatches = 0;
        std::string first;
        for (int row = 0; row < reference.height; ++row) {
            for (int x = 0; x < reference.width; ++x) {
                // Coverage and opacity multiply as fractions. Coverage 128 with opacity 128 gives
                // about 0.252, which for white over black comes to 64.
                const float a =
                    reference.pixels.bytes()[(row * reference.width + x) * 4] / 255.0f * (c.opacity / 255.0f);
                auto mix = [a](uint8_t top, uint8_t bottom) {
                    // The difference is taken as int, so it may be negative. Red over blue at
                    // coverage 128 expects red 128 and blue 127; adding 0.5 makes the cast round
                    // instead of cutting off.
                    return int(bottom + (top - bottom) * a + 0.5f);
                };
                const ColorRGBA want(mix(c.text.r, c.below.r), mix(c.text.g, c.below.g),
                                     mix(c.text.b, c.below.b), 255);
                const ColorRGBA shown = frame.pixel(100 + x, 200 + reference.height - 1 - row);
                // Each channel may be off by 3, which leaves room for rounding in the several
                // multiplications between coverage and screen.
                if (std::abs(shown.r - want.r) > 3 || std::abs(shown.g - want.g) > 3 ||
                    std::abs(shown.b - want.b) > 3) {
                    // The counter is compared before it is incremented, so only the first
                    // differing pixel is described and the failure message stays short.
                    if (mismatches++ == 0)
                        first = "at (" + std::to_string(x) + ", " + std::to_string(row) + ") red " +
                                std::to_string(shown.r) + " green " + std::to_string(shown.g) + " blue " +
                                std::to_string(shown.b) + " instead of " + std::to_string(want.r) + ", " +
                                std::to_string(want.g) + ", " + std::to_string(want.b);
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "first " << first;
        // Both nodes go, or the next case would blend over the remains of this one.
        scene()->removeChild(label, true);
        scene()->removeChild(background, true);
    }
}

TEST_F(LabelTTFTest, WrapsInABoxOfAGivenWidthAndAlignsEachLine)
{
    const int boxWidth = 200;
    // The rasteriser wraps at the same width as the label, so its height is the one the label must
    // arrive at.
    const TextExtent wrapped = measure(longText, "Arial", 20, boxWidth);
    const int line = lineHeight("Arial", 20);
    ASSERT_GE(wrapped.height, 3 * line); // the text needs several lines in the box
    struct Case {
        const char* name;
        TextHAlignment alignment;
    };
    for (const Case& c : {Case{"left", TextHAlignment::LEFT}, Case{"center", TextHAlignment::CENTER},
                          Case{"right", TextHAlignment::RIGHT}}) {
        SCOPED_TRACE(c.name);
        // A box height of 0 leaves the height open: the label becomes as tall as its wrapped
        // lines, while the width stays at 200 even if no line fills it.
        LabelTTF* label = LabelTTF::create(longText, "Arial", 20, Size(float(boxWidth), 0), c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->contentSize(), Size(float(boxWidth), float(wrapped.height)));
        const vntest::FrameImage frame = drawWith(placed(label, 50, 100));
        // Each pass looks at one full line, so a line that is misaligned cannot hide behind a
        // longer neighbour.
        for (int top = 0; top + line <= wrapped.height; top += line) {
            SCOPED_TRACE(top / line);
            const InkBox ink = rowsInk(frame, label, 50, 100, top, top + line);
            ASSERT_FALSE(ink.empty());
            const int leftMargin = ink.left - 50;
            // The right ink edge is inclusive, hence the -1: ink reaching x 249 in the box from 50
            // to 249 leaves a margin of 0.
            const int rightMargin = 50 + boxWidth - 1 - ink.right;
            EXPECT_GE(leftMargin, 0);
            EXPECT_GE(rightMargin, 0);
            // Glyphs seldom start or end exactly at their advance, so up to 3 pixels are allowed
            // at the aligned side, or between the two margins when centred.
            if (c.alignment == TextHAlignment::LEFT)
                EXPECT_LE(leftMargin, 3);
            else if (c.alignment == TextHAlignment::RIGHT)
                EXPECT_LE(rightMargin, 3);
            else
                EXPECT_LE(std::abs(leftMargin - rightMargin), 3);
        }
        scene()->removeChild(label, true);
    }
}

TEST_F(LabelTTFTest, PlacesTheTextVerticallyInATallerBox)
{
    const Size box(300, 200);
    // The text is a single line, so the line height is also the height of the block being moved
    // within the box.
    const int textHeight = lineHeight("Arial", 24);
    InkBox topInk;
    struct Case {
        const char* name;
        TextVAlignment alignment;
        int shift; // rows the ink moves down against TOP
    };
    // TOP has to stay first, because the other cases are compared with the ink it records. With a
    // line height of 27 the shifts are 0, 86 and 173, the middle one from integer division of 173
    // by 2.
    const Case cases[] = {
        {"top", TextVAlignment::TOP, 0},
        {"center", TextVAlignment::CENTER, (200 - textHeight) / 2},
        {"bottom", TextVAlignment::BOTTOM, 200 - textHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelTTF* label = LabelTTF::create("Vennora", "Arial", 24, box, TextHAlignment::CENTER, c.alignment);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->contentSize(), box);
        const vntest::FrameImage frame = drawWith(placed(label, 100, 100));
        const InkBox ink = inkBox(frame, 100, 100, 400, 300);
        ASSERT_FALSE(ink.empty());
        if (c.alignment == TextVAlignment::TOP)
            topInk = ink;
        // Moving down means a smaller y, so the shift is subtracted. Comparing both top and bottom
        // also shows that the ink keeps its height.
        EXPECT_EQ(ink.top, topInk.top - c.shift);
        EXPECT_EQ(ink.bottom, topInk.bottom - c.shift);
        EXPECT_EQ(ink.left, topInk.left); // centred across the box every time
        // The box covers x 100 to 399 inclusive, so the two terms are the free pixels to the left
        // and right of the ink.
        EXPECT_LE(std::abs((ink.left - 100) - (399 - ink.right)), 3);
        scene()->removeChild(label, true);
    }
}

TEST_F(LabelTTFTest, AShorterBoxClipsTheTextAtItsBottom)
{
    const std::string twoLines = "Vennora\nVennora";
    const int line = lineHeight("Arial", 24);
    // Both labels hold the same two lines in a box of the same width; only the height differs,
    // open for the first and one line for the second.
    LabelTTF* whole = LabelTTF::create(twoLines, "Arial", 24, Size(300, 0), TextHAlignment::LEFT);
    LabelTTF* clipped = LabelTTF::create(twoLines, "Arial", 24, Size(300, float(line)), TextHAlignment::LEFT);
    ASSERT_TRUE(whole && clipped);
    EXPECT_EQ(whole->contentSize(), Size(300, float(2 * line)));
    EXPECT_EQ(clipped->contentSize(), Size(300, float(line)));

    // The labels stand side by side, 400 pixels apart, in one frame, so both are drawn under the
    // same conditions.
    scene()->addChild(placed(whole, 0, 300));
    const vntest::FrameImage frame = drawWith(placed(clipped, 400, 300));
    // The clipped label is the top line of the whole one, pixel for pixel, inside the text's
    // own width (the clip also cuts what a last glyph draws beyond its advance).
    const int textWidth = measure(twoLines, "Arial", 24).width;
    int differences = 0;
    // Rows are counted from each label's own top. With a line height of 27, row 0 is y 353 in the
    // whole label and y 326 in the clipped one.
    for (int row = 0; row < line; ++row)
        for (int x = 0; x < textWidth; ++x)
            if (frame.pixel(x, 300 + 2 * line - 1 - row) != frame.pixel(400 + x, 300 + line - 1 - row))
                ++differences;
    EXPECT_EQ(differences, 0);
    // Two blank areas would also match, so the clipped label must show ink, and none may appear in
    // the line's height above it.
    EXPECT_FALSE(inkBox(frame, 400, 300, 700, 300 + line).empty());
    EXPECT_TRUE(inkBox(frame, 400, 300 + line, 700, 300 + 2 * line).empty());
}

TEST_F(LabelTTFTest, AFontNamedByItsFileIsRegisteredAndDrawn)
{
    // The directory has to exist before the label is created, since the relative font name is
    // looked up through the search path it installs.
    TempResourceDir dir;
    const std::string path = dir.copy(liberationSans, "fonts/LiberationSans-Regular.ttf");
    ScopedLogCapture log;
    LabelTTF* byFile = LabelTTF::create("Vennora", "fonts/LiberationSans-Regular.ttf", 24);
    ASSERT_NE(byFile, nullptr);
    EXPECT_FALSE(log.contains("Can't found font"));
    // These are read before the second label is made, because that one selects another font on the
    // shared BitmapDC.
    BitmapDC* dc = BitmapDC::instance();
    EXPECT_EQ(dc->faceName(), "LiberationSans-Regular");
    EXPECT_EQ(dc->registeredFontFile(), path);
    EXPECT_EQ(dc->fontFile(), path);

    // The same face as the system's metric-compatible Arial: the same size, the same pixels.
    LabelTTF* byName = LabelTTF::create("Vennora", "Liberation Sans", 24);
    EXPECT_EQ(byFile->contentSize(), byName->contentSize());
    scene()->addChild(placed(byName, 400, 300));
    const vntest::FrameImage frame = drawWith(placed(byFile, 100, 300));
    // Ink is required first, so that the comparison below cannot pass on two empty areas.
    const InkBox ink = inkBox(frame, 100, 300, 300, 400);
    ASSERT_FALSE(ink.empty());
    int differences = 0;
    // The second label stands exactly 300 pixels to the right, so each pixel is compared with the
    // one at x + 300.
    for (int y = 300; y < 400; ++y)
        for (int x = 100; x < 300; ++x)
            if (frame.pixel(x, y) != frame.pixel(x + 300, y))
                ++differences;
    EXPECT_EQ(differences, 0);
}

TEST_F(LabelTTFTest, AnUnknownFontIsLoggedAndTheTextStillDrawn)
{
    TempResourceDir dir;
    // One name looks like a face and the other like a file, so both ways of naming a font must end
    // in the fallback.
    for (const char* font : {"NoSuchFontXyz", "fonts/Missing.ttf"}) {
        SCOPED_TRACE(font);
        ScopedLogCapture log;
        LabelTTF* label = LabelTTF::create("Vennora", font, 24);
        ASSERT_NE(label, nullptr);
        // The message is matched literally, with the requested name inside it, so a change to its
        // wording in the engine must be made here too.
        EXPECT_TRUE(log.contains(std::string("Can't found font(") + font + "), use system default"));
        EXPECT_GT(label->contentSize().width, 0.0f);
        EXPECT_EQ(label->contentSize().height, float(lineHeight("", 24))); // the stock face's line
        const vntest::FrameImage frame = drawWith(placed(label, 100, 300));
        EXPECT_FALSE(inkBox(frame, 100, 300, 400, 400).empty());
        scene()->removeChild(label, true);
    }
}

TEST_F(LabelTTFTest, SizesBeyondAnyFontOrBitmapLeaveAUsableLabel)
{
    // Under the sanitizers this also shows that no size is cast beyond the integer range.
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        float fontSize;
        Size box;
    };
    // 1e10 is far above 2147483647, the largest 32-bit int, so the huge values cannot be cast
    // directly either.
    const Case cases[] = {
        {"no-number font size", nan, Size::zero},          {"huge font size", 1e10f, Size::zero},
        {"hugely negative font size", -1e10f, Size::zero}, {"no-number box", 24.0f, Size(nan, nan)},
        {"huge box", 24.0f, Size(1e10f, 1e10f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        LabelTTF* label = LabelTTF::create("Vennora", "Arial", c.fontSize, c.box, TextHAlignment::CENTER,
                                           TextVAlignment::TOP);
        ASSERT_NE(label, nullptr);
        // Only a finished frame is asked for here; what such a label shows is left open.
        EXPECT_FALSE(drawWith(placed(label, 100, 100)).empty());
        // A case spoils either the font size or the box, so both are reset before the normal size
        // is expected.
        label->setFontSize(24); // back to a usable size, the text shows
        label->setDimensions(Size::zero);
        EXPECT_EQ(label->contentSize(),
                  Size(float(measure("Vennora", "Arial", 24).width), float(lineHeight("Arial", 24))));
        scene()->removeChild(label, true);
    }
}

TEST_F(LabelTTFTest, RendersAgainOnlyWhenSomethingChanged)
{
    LabelTTF* label = LabelTTF::create("Vennora", "Arial", 24);
    ASSERT_NE(label, nullptr);
    const uint32_t first = label->renderCount();
    Texture2D* texture = label->texture();
    // Each setter gets the value the label already has, including the alignments and box that
    // create chose by default.
    label->setString("Vennora");
    label->setFontName("Arial");
    label->setFontSize(24);
    label->setDimensions(Size::zero);
    label->setHorizontalAlignment(TextHAlignment::CENTER);
    label->setVerticalAlignment(TextVAlignment::TOP);
    EXPECT_EQ(label->renderCount(), first);
    // An unchanged texture pointer shows that the old texture was kept, not replaced by an equal
    // one.
    EXPECT_EQ(label->texture(), texture);

    const Size small = label->contentSize();
    label->setFontSize(48);
    EXPECT_EQ(label->renderCount(), first + 1);
    // Twice the font size gives roughly twice the width; 1.5 leaves room for hinting and rounding.
    EXPECT_GT(label->contentSize().width, small.width * 1.5f);
    label->setString("Ven\nnora"); // a line break makes two lines without a box
    EXPECT_EQ(label->contentSize().height, float(2 * lineHeight("Arial", 48)));
    label->setDimensions(Size(400, 300));
    EXPECT_EQ(label->contentSize(), Size(400, 300));
    // The new font size, the new string and the new box account for one render each.
    EXPECT_EQ(label->renderCount(), first + 3);
}

TEST_F(LabelTTFTest, AnEmptyTextShowsNothing)
{
    LabelTTF* label = LabelTTF::create("", "Arial", 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), Size::zero);
    // The count is taken after creation, so the test only says that later changes to an empty
    // label add no render.
    const uint32_t renders = label->renderCount();
    label->setFontSize(30); // nothing to render for an empty text
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->renderCount(), renders);

    LabelTTF* emptied = LabelTTF::create("Vennora", "Arial", 24);
    // A label that had text must drop its size and its old glyphs, not just skip the next render.
    emptied->setString("");
    EXPECT_EQ(emptied->contentSize(), Size::zero);
    scene()->addChild(placed(label, 100, 100));
    const vntest::FrameImage frame = drawWith(placed(emptied, 300, 100));
    EXPECT_TRUE(inkBox(frame, 0, 0, frame.width, frame.height).empty());
}

TEST_F(LabelTTFTest, DefaultsAndDescription)
{
    // Without arguments the label is left-aligned, whereas the form with text, font and size
    // centres its lines, as the second half shows.
    LabelTTF* plain = LabelTTF::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->fontName(), "Helvetica");
    EXPECT_EQ(plain->fontSize(), 12.0f);
    EXPECT_EQ(plain->horizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(plain->verticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(plain->string(), "");

    LabelTTF* title = LabelTTF::create("Vennora", "Arial", 24);
    EXPECT_EQ(title->horizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(title->dimensions(), Size::zero);
    EXPECT_EQ(title->anchor(), Point(0.5f, 0.5f));
    // The font size is printed with one decimal, so 24 appears as 24.0.
    EXPECT_EQ(title->describe(), "<LabelTTF | FontName = Arial, FontSize = 24.0, Label = 'Vennora'>");
}

} // namespace
