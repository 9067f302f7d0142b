// The three text widgets on the real GL view: TTF text with touch scaling, atlas text from
// a character map, and bitmap-font text given before its font.
#include "engine/widgets/Text.h"

#include <gtest/gtest.h>

#include "engine/runtime/Log.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/LabelTTF.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/UICCLabelAtlas.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::Text;
using gui::TextAtlas;
using gui::TextBMFont;

// Runs the three text widgets in a live scene and checks them by their sizes, scales, log lines
// and drawn pixels. place() puts a widget into the scene and runs a frame, and only after that do
// the mouse presses and pixel counts mean anything. frame() returns the picture as drawn, so most
// checks change a property, draw again and count a pure colour. Bad input is given inside a log
// capture, followed by checks on what the widget still holds or draws.
class TextTest : public ControlSceneTest {};

TEST_F(TextTest, ATouchScaledLabelGrowsByAHalfWhilePressedAndReturns)
{
    Text* label = Text::create();
    label->setText("Press me");
    label->setFontSize(20);
    label->setScale(2.0f);
    label->setTouchScaleEnabled(true);
    label->setTouchable(true);
    place(label, 450, 320);
    EXPECT_EQ(label->describe(), "Label");
    // The widget takes its size from its rendered text, so the test compares the two sizes instead
    // of fixing a number.
    EXPECT_EQ(label->size(), label->labelRenderer()->contentSize());
    EXPECT_GT(label->size().width, 0.0f);
    EXPECT_FLOAT_EQ(label->labelRenderer()->fontSize(), 20.0f);

    mouse().press(450, 320);
    // The growth is added to the scale, not multiplied by it: 2.0 becomes 2.5 here, and 1.0
    // becomes 1.5 further down.
    EXPECT_FLOAT_EQ(label->scaleX(), 2.5f);
    EXPECT_FLOAT_EQ(label->scaleY(), 2.5f);
    mouse().release();
    EXPECT_FLOAT_EQ(label->scaleX(), 2.0f);

    // setScaleX alone is the scale a press starts from next time.
    label->setScaleX(1.0f);
    mouse().press(450, 320);
    EXPECT_FLOAT_EQ(label->scaleX(), 1.5f);
    // Each axis grows from its own base, so y still goes from 2.0 to 2.5 after only x was changed.
    EXPECT_FLOAT_EQ(label->scaleY(), 2.5f);
    mouse().release();

    // Dimmed while pressed, it does not stay grown.
    mouse().press(450, 320);
    label->setBright(false);
    mouse().release();
    // Back to the bases in force before the press, 1.0 across and 2.0 up.
    EXPECT_FLOAT_EQ(label->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(label->scaleY(), 2.0f);
    label->setBright(true);
    EXPECT_FLOAT_EQ(label->scaleX(), 1.0f);

    // An empty text clears the label; a copy keeps text, font and touch scaling.
    auto* copy = dynamic_cast<Text*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "Press me");
    EXPECT_EQ(copy->fontSize(), 20);
    EXPECT_TRUE(copy->isTouchScaleEnabled());
    label->setText("");
    EXPECT_EQ(label->size(), Size::zero);
}

TEST_F(TextTest, AtlasTextShowsItsCellsAndAMissingMapDrawsNothing)
{
    Picture map(30, 10, ColorRGBA::red); // '0' red, '1' green, '2' blue
    map.fill(10, 0, 20, 10, ColorRGBA::green);
    map.fill(20, 0, 30, 10, ColorRGBA::blue);
    TextAtlas* digits = TextAtlas::create();
    // Cells are 10 by 10 and the map starts at '0', so '2' is the third cell (blue) and '1' the
    // second (green).
    digits->setProperty("21", png("digits.png", map), 10, 10, "0");
    place(digits, 450, 320);
    EXPECT_EQ(digits->describe(), "TextAtlas");
    EXPECT_EQ(digits->size(), Size(20, 10));
    vntest::FrameImage f = frame();
    // The 20 wide text is centred on x = 450 and spans 440 to 460, so 445 lies in the first cell
    // and 455 in the second.
    EXPECT_EQ(f.pixel(445, 320), ColorRGBA::blue);
    EXPECT_EQ(f.pixel(455, 320), ColorRGBA::green);
    digits->setStringValue("0");
    // One 10 by 10 cell gives 100 pixels, and only the '0' cell is red.
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 100);

    TextAtlas* broken = TextAtlas::create();
    {
        ScopedLogCapture log;
        broken->setProperty("12", path("absent.png"), 10, 10, "0");
        EXPECT_TRUE(log.contains("TextAtlas: the map"));
    }
    {
        ScopedLogCapture log;
        // The map exists this time, so the single log line can only come from the empty first
        // character.
        broken->setProperty("12", png("digits2.png", map), 10, 10, "");
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("TextAtlas: no first character"));
    }
    place(broken, 200, 200);
    EXPECT_EQ(broken->labelRenderer()->textureAtlas(), nullptr);
    EXPECT_EQ(frame().countPixels(ColorRGBA::red), 100); // only the other label's cell
}

TEST_F(TextTest, BitmapFontTextGivenBeforeItsFontShowsOnceTheFontIsSet)
{
    png("page.png", Picture(24, 32, ColorRGBA::white));
    // The font has one glyph, 'A' (id 65), 12 wide and 32 high with an advance of 12, so "AA"
    // measures 24 by 32.
    const std::string font = text("font.fnt", "common lineHeight=32 base=28 scaleW=24 scaleH=32 pages=1\n"
                                              "page id=0 file=\"page.png\"\n"
                                              "chars count=1\n"
                                              "char id=65 x=0 y=0 width=12 height=32 xoffset=0 yoffset=0 "
                                              "xadvance=12 page=0 chnl=15\n");
    TextBMFont* title = TextBMFont::create();
    title->setText("AA");
    place(title, 450, 320);
    EXPECT_EQ(title->describe(), "TextBMFont");
    EXPECT_FALSE(title->isFontLoaded());
    EXPECT_EQ(frame().countPixels(ColorRGBA::white), 0);

    title->setFontFile(font);
    EXPECT_TRUE(title->isFontLoaded());
    EXPECT_EQ(title->size(), Size(24, 32));
    EXPECT_EQ(frame().countPixels(ColorRGBA::white), 24 * 32);
    title->setText("A");
    EXPECT_EQ(frame().countPixels(ColorRGBA::white), 12 * 32);

    // A font that fails to load changes nothing: the earlier file name stays and the "A" is still
    // drawn with it.
    ScopedLogCapture log;
    title->setFontFile(path("none.fnt"));
    EXPECT_TRUE(log.contains("TextBMFont: the font"));
    EXPECT_EQ(title->fontFile(), font);
    EXPECT_EQ(frame().countPixels(ColorRGBA::white), 12 * 32);
    auto* copy = dynamic_cast<TextBMFont*>(title->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "A");
    EXPECT_TRUE(copy->isFontLoaded());
}

} // namespace
} // namespace vn::testing
