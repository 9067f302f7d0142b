// The class setters of both property readers on the real GL view: each control read from a
// small UI file shows the images its options name in their roles (every image has its own
// size, so a renderer's size tells which one it shows) and takes its other options.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/LabelTTF.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/Scale9Sprite.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"
#include "tests/engine/uifiles/UiFileTestSupport.h"

namespace vn::testing {
namespace {

using namespace vn::gui;

// A sprite sheet (sheet.png, 128 x 128) with frames of the given names, each w x h.
std::string sheetWithFrames(const std::vector<std::pair<std::string, Size>>& frames)
{
    std::string body;
    // Frames are laid side by side along the top edge, with no check against the sheet's width.
    // The three that SetUp asks for start at x = 0, 30 and 62 and end at 96, inside the 128
    // pixels.
    float x = 0;
    for (const auto& [name, size] : frames) {
        // The casts to int matter for the text: std::to_string of a float would write 30.000000
        // instead of 30.
        const std::string rect = "{{" + std::to_string(int(x)) + ",0},{" + std::to_string(int(size.width)) +
                                 "," + std::to_string(int(size.height)) + "}}";
        // The same size goes into the source rectangle and the source size. With a zero offset and
        // no rotation this describes an untrimmed frame, so a sprite showing it has exactly the
        // size given here.
        const std::string sz =
            "{" + std::to_string(int(size.width)) + "," + std::to_string(int(size.height)) + "}";
        body += "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
                "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                "<key>sourceColorRect</key><string>{{0,0}," +
                sz + "}</string><key>sourceSize</key><string>" + sz + "</string></dict>";
        x += size.width;
    }
    // The metadata says format 2, the plist layout with the frame, offset, rotated,
    // sourceColorRect and sourceSize keys written above, and names the sheet's image by its bare
    // file name.
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>frames</key><dict>)" +
           body +
           R"(</dict><key>metadata</key><dict><key>format</key><integer>2</integer>)"
           R"(<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>)";
}

class WidgetSettersTest : public UiFileTest {
protected:
    // Reads a single widget with these options from a newer file and casts it to W. The result is
    // null when the read fails or gives another class, so the tests assert on it before using it.
    // The file lists sheet.plist under "textures", which is where the frame names used in the
    // options come from.
    template <class W> W* read0300As(const std::string& className, const std::string& options)
    {
        return dynamic_cast<W*>(read0300(widgetJson(className, options), R"("textures": ["sheet.plist"])"));
    }
    // The same for the older format: only the version written into the file differs, and with it
    // the property reader that handles the options.
    template <class W> W* read0250As(const std::string& className, const std::string& options)
    {
        return dynamic_cast<W*>(read0250(widgetJson(className, options), R"("textures": ["sheet.plist"])"));
    }
    void SetUp() override
    {
        UiFileTest::SetUp();
        image("sheet.png", 128, 128);
        // The frame sizes differ from one another and from the images the tests write themselves,
        // so a control that took a wrong frame, or a file in place of a frame, shows a wrong size.
        text("sheet.plist", sheetWithFrames({{"normal.png", Size(30, 15)},
                                             {"pressed.png", Size(32, 16)},
                                             {"disabled.png", Size(34, 17)}}));
    }
};

Size sizeOf(const Node* node)
{
    // A missing renderer gives -1 x -1, a size no image has, so the comparison fails with a
    // readable message where a null pointer would have crashed the test.
    return node ? node->contentSize() : Size(-1, -1);
}

TEST_F(WidgetSettersTest, ButtonTakesItsThreeImagesAndItsTitle)
{
    // Three sizes that differ from one another and from the sheet's frames, so swapped roles and a
    // mixed-up source both show.
    image("n.png", 40, 20);
    image("p.png", 42, 22);
    image("d.png", 44, 24);
    struct Case {
        const char* name;
        bool newer;
        std::string options;
        Size normal, pressed, disabled;
    };
    const std::string title =
        R"("text": "Go", "textColorR": 10, "textColorG": 20, "textColorB": 30, "fontSize": 18, "fontName": "Arial")";
    // The two formats say differently where an image comes from. In the newer one a resource
    // object carries its own type, 0 for a file and 1 for a sprite frame; in the older one the
    // keys hold plain names and a single useMergedTexture turns all three into frame names.
    const Case cases[] = {
        {"0300 files", true,
         R"("normalData": )" + resource(0, "n.png") + R"(, "pressedData": )" + resource(0, "p.png") +
             R"(, "disabledData": )" + resource(0, "d.png") + ", " + title,
         Size(40, 20), Size(42, 22), Size(44, 24)},
        {"0300 frames", true,
         R"("normalData": )" + resource(1, "normal.png") + R"(, "pressedData": )" +
             resource(1, "pressed.png") + R"(, "disabledData": )" + resource(1, "disabled.png") + ", " +
             title,
         Size(30, 15), Size(32, 16), Size(34, 17)},
        {"0250 files", false, R"("normal": "n.png", "pressed": "p.png", "disabled": "d.png", )" + title,
         Size(40, 20), Size(42, 22), Size(44, 24)},
        {"0250 merged", false,
         R"("useMergedTexture": true, "normal": "normal.png", "pressed": "pressed.png", "disabled": "disabled.png", )" +
             title,
         Size(30, 15), Size(32, 16), Size(34, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button =
            c.newer ? read0300As<Button>("Button", c.options) : read0250As<Button>("Button", c.options);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isScale9Enabled());
        EXPECT_EQ(button->normalImageSize(), c.normal);
        // Without nine-slice the button is as large as its normal image; the larger pressed and
        // disabled images do not widen it.
        EXPECT_EQ(button->size(), c.normal);
        EXPECT_EQ(sizeOf(button->pressedRenderer()), c.pressed);
        EXPECT_EQ(sizeOf(button->disabledRenderer()), c.disabled);
        EXPECT_EQ(button->titleText(), "Go");
        EXPECT_EQ(button->titleColor(), (ColorRGB{10, 20, 30}));
        EXPECT_FLOAT_EQ(button->titleFontSize(), 18.0f);
        EXPECT_EQ(button->titleFontName(), "Arial");
    }
}

TEST_F(WidgetSettersTest, ButtonWithoutTitleKeysKeepsItsDefaultTitle)
{
    image("n.png", 40, 20);
    // A freshly created button supplies the expected defaults, so the test does not repeat their
    // values. Only the colour is compared with a fixed one.
    const Button* model = Button::create();
    Button* button = read0300As<Button>("Button", R"("normalData": )" + resource(0, "n.png"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleText(), model->titleText());
    EXPECT_EQ(button->titleColor(), ColorRGB::white);
    EXPECT_FLOAT_EQ(button->titleFontSize(), model->titleFontSize());
    EXPECT_EQ(button->titleFontName(), model->titleFontName());
}

TEST_F(WidgetSettersTest, NineSliceButtonTakesItsInsetsAndSize)
{
    image("n.png", 40, 20);
    // These keys are the same in both formats; only the key naming the image differs. The line
    // break inside the raw literal ends up in the JSON text, where it is plain white space.
    const std::string insets =
        R"("capInsetsX": 5, "capInsetsY": 4, "capInsetsWidth": 30, "capInsetsHeight": 12, "scale9Width": 100,
           "scale9Height": 50)";
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "0300" : "0250");
        Button* button =
            newer ? read0300As<Button>("Button", R"("scale9Enable": true, "normalData": )" +
                                                     resource(0, "n.png") + ", " + insets)
                  : read0250As<Button>("Button", R"("scale9Enable": true, "normal": "n.png", )" + insets);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isScale9Enabled());
        EXPECT_EQ(button->size(), Size(100, 50));
        // With nine-slice on, the renderer itself must be a Scale9Sprite; the cast would give null
        // for a plain sprite.
        auto* normal = dynamic_cast<extension::Scale9Sprite*>(button->normalRenderer());
        ASSERT_NE(normal, nullptr);
        // The insets are the middle part that stretches: x = 5 and width 30 leave 5 pixels at
        // either side of the 40, and y = 4 and height 12 leave 4 above and below of the 20. The
        // source size stays the image's own while the preferred size is the stretched one.
        EXPECT_EQ(normal->capInsetsOf(), Rect(5, 4, 30, 12));
        EXPECT_EQ(normal->sourceSizeOf(), Size(40, 20));
        EXPECT_EQ(normal->preferredSizeOf(), Size(100, 50));
    }
}

TEST_F(WidgetSettersTest, CheckBoxShowsEachOfItsFiveImagesInItsRole)
{
    const char* files[] = {"box.png", "selected.png", "cross.png", "boxDisabled.png", "crossDisabled.png"};
    // Image i is 10 + i pixels square, so the expected sizes 10 to 14 below follow the order of
    // the file names in the array.
    for (int i = 0; i < 5; ++i)
        image(files[i], 10 + i, 10 + i);
    const std::string newer = R"("backGroundBoxData": )" + resource(0, "box.png") +
                              R"(, "backGroundBoxSelectedData": )" + resource(0, "selected.png") +
                              R"(, "frontCrossData": )" + resource(0, "cross.png") +
                              R"(, "backGroundBoxDisabledData": )" + resource(0, "boxDisabled.png") +
                              R"(, "frontCrossDisabledData": )" + resource(0, "crossDisabled.png");
    // The older keys lack the Data suffix and hold the file name directly.
    const std::string older = R"("backGroundBox": "box.png", "backGroundBoxSelected": "selected.png",
        "frontCross": "cross.png", "backGroundBoxDisabled": "boxDisabled.png", "frontCrossDisabled": "crossDisabled.png")";
    for (const bool isNewer : {true, false}) {
        SCOPED_TRACE(isNewer ? "0300" : "0250");
        CheckBox* box =
            isNewer ? read0300As<CheckBox>("CheckBox", newer) : read0250As<CheckBox>("CheckBox", older);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(sizeOf(box->boxRenderer()), Size(10, 10));
        EXPECT_EQ(sizeOf(box->boxSelectedRenderer()), Size(11, 11));
        EXPECT_EQ(sizeOf(box->crossRenderer()), Size(12, 12));
        EXPECT_EQ(sizeOf(box->boxDisabledRenderer()), Size(13, 13));
        EXPECT_EQ(sizeOf(box->crossDisabledRenderer()), Size(14, 14));
        // The box image alone decides the control's size, although the other four are larger.
        // Neither text has a key for the selected state, so the box starts unselected even with
        // its cross images loaded.
        EXPECT_EQ(box->size(), Size(10, 10));
        EXPECT_FALSE(box->isSelected());
    }
}

TEST_F(WidgetSettersTest, ImageViewTakesItsImageAndNineSlice)
{
    image("i.png", 24, 12);
    // The size and the insets come from the scale9 and capInsets keys. The insets are checked
    // twice below, on the view and on its renderer, because both must hold them.
    ImageView* view = read0300As<ImageView>("ImageView", R"("fileNameData": )" + resource(0, "i.png") +
                                                             R"(, "scale9Enable": true, "scale9Width": 80,
        "scale9Height": 30, "capInsetsX": 2, "capInsetsY": 3, "capInsetsWidth": 20, "capInsetsHeight": 6)");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_EQ(view->size(), Size(80, 30));
    EXPECT_EQ(view->capInsets(), Rect(2, 3, 20, 6));
    auto* nine = dynamic_cast<extension::Scale9Sprite*>(view->imageRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->sourceSizeOf(), Size(24, 12));
    EXPECT_EQ(nine->capInsetsOf(), Rect(2, 3, 20, 6));

    // Nine-slice off (or its key absent): the plain image at its own size; the size keys and
    // insets are not read.
    for (const char* flag : {R"(, "scale9Enable": false)", ""}) {
        SCOPED_TRACE(flag);
        // The flag text brings its own leading comma, so the options stay valid JSON when it is
        // empty. The scale9 size and capInsetsX are present in both rounds, which shows that they
        // are skipped and not merely missing.
        ImageView* plain = read0300As<ImageView>(
            "ImageView", R"("fileNameData": )" + resource(0, "i.png") + flag +
                             R"(, "scale9Width": 80, "scale9Height": 30, "capInsetsX": 2)");
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->isScale9Enabled());
        EXPECT_EQ(plain->size(), Size(24, 12));
        EXPECT_EQ(plain->capInsets(), Rect::zero);
    }
}

TEST_F(WidgetSettersTest, LabelTakesItsTextFontAreaAndAlignments)
{
    // Alignment numbers are checked by what they become: horizontal 1 is the centre and vertical 2
    // the bottom. With both sides of the area given, the label's size is the area and not the
    // extent of its text.
    Text* label = read0300As<Text>("Label", R"("text": "Hello", "fontSize": 24, "fontName": "Arial",
        "areaWidth": 200, "areaHeight": 50, "hAlignment": 1, "vAlignment": 2, "touchScaleEnable": true)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Hello");
    EXPECT_EQ(label->fontSize(), 24);
    EXPECT_EQ(label->fontName(), "Arial");
    EXPECT_EQ(label->labelRenderer()->dimensions(), Size(200, 50));
    EXPECT_EQ(label->labelRenderer()->horizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->labelRenderer()->verticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_TRUE(label->isTouchScaleEnabled());
    EXPECT_EQ(label->size(), Size(200, 50));

    // An empty text, and an area with one side only, change nothing; the same keys in the
    // older format.
    const Text* model = Text::create();
    // TextArea is a second class name that gives a Text. The font size of 30 is still taken, so
    // the keys that change nothing do not stop the others from being read.
    Text* plain = read0250As<Text>("TextArea", R"("text": "", "areaWidth": 200, "fontSize": 30)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(), model->text());
    EXPECT_EQ(plain->labelRenderer()->dimensions(), Size::zero);
    EXPECT_EQ(plain->fontSize(), 30);
    EXPECT_EQ(plain->fontName(), model->fontName());
    EXPECT_FALSE(plain->isTouchScaleEnabled());
}

TEST_F(WidgetSettersTest, LabelAtlasNeedsAllItsKeysAndAFile)
{
    // Four cells of 10 x 10, one for each character of "0123", with "0" as the first character of
    // the map.
    image("digits.png", 40, 10);
    const std::string keys =
        R"("stringValue": "0123", "itemWidth": 10, "itemHeight": 10, "startCharMap": "0")";
    struct Case {
        const char* name;
        bool newer;
        std::string options;
        bool shown;
    };
    // In the newer format the key charMapFile must be present although its value is not used: null
    // is enough, and the file itself comes from charMapFileData. Leaving the key out, naming a
    // sprite frame, or leaving out startCharMap in the older format each give an atlas that shows
    // nothing.
    const Case cases[] = {
        {"0300, a file", true,
         keys + R"(, "charMapFile": null, "charMapFileData": )" + resource(0, "digits.png"), true},
        {"0300, a sprite frame", true,
         keys + R"(, "charMapFile": null, "charMapFileData": )" + resource(1, "digits.png"), false},
        {"0300, no charMapFile key", true, keys + R"(, "charMapFileData": )" + resource(0, "digits.png"),
         false},
        {"0250, a file", false, keys + R"(, "charMapFile": "digits.png")", true},
        {"0250, no first character key", false,
         R"("stringValue": "0123", "itemWidth": 10, "itemHeight": 10, "charMapFile": "digits.png")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextAtlas* atlas = c.newer ? read0300As<TextAtlas>("LabelAtlas", c.options)
                                   : read0250As<TextAtlas>("LabelAtlas", c.options);
        // The widget is created in the refused cases too; it only stays without text, file and
        // size. When it is shown, the file is stored as its full path and the size is 4 * 10 by
        // 10.
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->stringValue(), c.shown ? "0123" : "");
        EXPECT_EQ(atlas->charMapFile(), c.shown ? path("digits.png") : "");
        EXPECT_EQ(atlas->size(), c.shown ? Size(40, 10) : Size::zero);
    }
}

TEST_F(WidgetSettersTest, BitmapFontLabelTakesAFontFileThenItsText)
{
    image("page.png", 64, 32);
    text("title.fnt",
         "info face=\"T\" size=32\ncommon lineHeight=32 base=28 scaleW=64 scaleH=32 pages=1\n"
         "page id=0 file=\"page.png\"\nchars count=2\n"
         "char id=65 x=0 y=0 width=12 height=32 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
         "char id=86 x=12 y=0 width=12 height=32 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n");
    struct Case {
        const char* name;
        bool newer;
        std::string options;
        bool loaded;
    };
    // Bitmap fonts load from files only: a resource of type 1 in the newer format, or
    // useMergedTexture in the older one, leaves the label without a font.
    const Case cases[] = {
        {"0300, a file", true, R"("text": "AV", "fileNameData": )" + resource(0, "title.fnt"), true},
        {"0300, another type", true, R"("text": "AV", "fileNameData": )" + resource(1, "title.fnt"), false},
        {"0250, a file", false, R"("text": "AV", "fileName": "title.fnt")", true},
        {"0250, merged", false, R"("text": "AV", "fileName": "title.fnt", "useMergedTexture": true)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBMFont* label = c.newer ? read0300As<TextBMFont>("LabelBMFont", c.options)
                                    : read0250As<TextBMFont>("LabelBMFont", c.options);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->isFontLoaded(), c.loaded);
        EXPECT_EQ(label->fontFile(), c.loaded ? path("title.fnt") : "");
        // The text is kept even when no font was loaded; only the size tells the difference. Two
        // advances of 12 and one line of 32 make 24 x 32.
        EXPECT_EQ(label->text(), "AV");
        EXPECT_EQ(label->size(), c.loaded ? Size(24, 32) : Size::zero);
    }
}

TEST_F(WidgetSettersTest, LoadingBarTakesItsImageDirectionAndPercent)
{
    image("bar.png", 100, 10);
    LoadingBar* bar = read0300As<LoadingBar>("LoadingBar", R"("textureData": )" + resource(0, "bar.png") +
                                                               R"(, "direction": 1, "percent": 25)");
    ASSERT_NE(bar, nullptr);
    // The bar keeps the full size of its image at 25 percent; the percentage does not shrink the
    // widget.
    EXPECT_EQ(bar->size(), Size(100, 10));
    EXPECT_EQ(bar->direction(), 1);
    EXPECT_EQ(bar->percent(), 25);
    EXPECT_FALSE(bar->isScale9Enabled());

    // With nine-slice on, the size comes from the common width and height keys, not from the 100 x
    // 10 image. The absent direction reads as 0.
    LoadingBar* nine = read0250As<LoadingBar>("LoadingBar", R"("texture": "bar.png", "scale9Enable": true,
        "capInsetsX": 4, "capInsetsY": 2, "capInsetsWidth": 90, "capInsetsHeight": 6, "width": 200, "height": 12)");
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->isScale9Enabled());
    EXPECT_EQ(nine->size(), Size(200, 12));
    EXPECT_EQ(nine->capInsets(), Rect(4, 2, 90, 6));
    EXPECT_EQ(nine->direction(), 0);
    EXPECT_EQ(nine->percent(), 0); // "percent" absent reads as 0
}

TEST_F(WidgetSettersTest, SliderTakesItsBarBallsProgressAndPercent)
{
    image("sbar.png", 200, 8);
    image("ballN.png", 16, 16);
    image("ballP.png", 18, 18);
    image("ballD.png", 20, 20);
    image("sprog.png", 198, 6);
    // Shared by the newer cases, which differ only in how the bar itself is given.
    const std::string balls = R"("ballNormalData": )" + resource(0, "ballN.png") +
                              R"(, "ballPressedData": )" + resource(0, "ballP.png") +
                              R"(, "ballDisabledData": )" + resource(0, "ballD.png") +
                              R"(, "progressBarData": )" + resource(0, "sprog.png") + R"(, "percent": 40)";
    struct Case {
        const char* name;
        bool newer;
        std::string options;
        Size size;
        bool scale9;
    };
    // In the newer format the bar image is taken only if the key barFileName is present; null and
    // an empty string both count, as the image is named by barFileNameData. Without the key the
    // slider has no size, yet its balls and percentage are still read. The nine-slice case takes
    // its 300 x 8 from length and height instead of the 200 x 8 image.
    const Case cases[] = {
        {"0300", true, R"("barFileName": null, "barFileNameData": )" + resource(0, "sbar.png") + ", " + balls,
         Size(200, 8), false},
        {"0300 without barFileName", true, R"("barFileNameData": )" + resource(0, "sbar.png") + ", " + balls,
         Size::zero, false},
        {"0300 nine-slice", true,
         R"("barTextureScale9Enable": true, "length": 300, "height": 8, "barFileName": "", "barFileNameData": )" +
             resource(0, "sbar.png") + ", " + balls,
         Size(300, 8), true},
        {"0250", false,
         R"("barFileName": "sbar.png", "ballNormal": "ballN.png", "ballPressed": "ballP.png",
            "ballDisabled": "ballD.png", "progressBarFileName": "sprog.png", "percent": 40)",
         Size(200, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slider* slider =
            c.newer ? read0300As<Slider>("Slider", c.options) : read0250As<Slider>("Slider", c.options);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->size(), c.size);
        EXPECT_EQ(slider->isScale9Enabled(), c.scale9);
        // Checked for all cases alike, the one without a bar included, so the balls do not depend
        // on the bar having loaded.
        EXPECT_EQ(sizeOf(slider->ballNormalRenderer()), Size(16, 16));
        EXPECT_EQ(sizeOf(slider->ballPressedRenderer()), Size(18, 18));
        EXPECT_EQ(sizeOf(slider->ballDisabledRenderer()), Size(20, 20));
        EXPECT_EQ(slider->percent(), 40);
    }
}

TEST_F(WidgetSettersTest, TextFieldTakesItsTextLimitsAndPassword)
{
    // The text of two characters is within the limit of three, so the limit cuts nothing.
    TextField* field = read0300As<TextField>("TextField", R"("placeHolder": "How many?", "text": "12",
        "fontSize": 30, "fontName": "Arial", "touchSizeWidth": 100, "touchSizeHeight": 40, "maxLengthEnable": true,
        "maxLength": 3, "passwordEnable": true, "passwordStyleText": "#")");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholder(), "How many?");
    // The field returns the real text even with the password style on; the style text is held
    // separately.
    EXPECT_EQ(field->text(), "12");
    EXPECT_FLOAT_EQ(field->fontSize(), 30.0f);
    EXPECT_EQ(field->fontName(), "Arial");
    EXPECT_TRUE(field->usesTouchArea());
    EXPECT_EQ(field->touchSize(), Size(100, 40));
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->maxLength(), 3);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->passwordStyleText(), "#");

    // The limit and the password style are read only when switched on; a touch area needs
    // both sides.
    const TextField* model = TextField::create();
    // Here maxLength is given with its switch off, passwordStyleText with no switch at all, and
    // the touch area with its width only. None of the three may reach the field, so it matches a
    // new one.
    TextField* plain = read0250As<TextField>("TextField", R"("maxLength": 3, "passwordStyleText": "#",
        "touchSizeWidth": 100, "maxLengthEnable": false)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->placeholder(), model->placeholder());
    EXPECT_EQ(plain->text(), "");
    EXPECT_FALSE(plain->isMaxLengthEnabled());
    EXPECT_EQ(plain->maxLength(), model->maxLength());
    EXPECT_FALSE(plain->isPasswordEnabled());
    EXPECT_EQ(plain->passwordStyleText(), "");
    EXPECT_FALSE(plain->usesTouchArea());
}

TEST_F(WidgetSettersTest, PanelTakesItsBackgroundClippingAndLayoutKind)
{
    image("panel.png", 48, 48);
    // Solid and gradient colours are both given in every case, so that colorType alone picks which
    // of them is shown. The background image is added by the cases.
    const std::string colours =
        R"("width": 200, "height": 100, "clipAble": true, "bgColorR": 10, "bgColorG": 20,
        "bgColorB": 30, "bgStartColorR": 255, "bgStartColorG": 128, "bgStartColorB": 0, "bgEndColorR": 0,
        "bgEndColorG": 64, "bgEndColorB": 255, "vectorX": 1, "vectorY": 0.5, "bgColorOpacity": 180, "layoutType": 1,
        "backGroundScale9Enable": true, "capInsetsX": 8, "capInsetsY": 8, "capInsetsWidth": 32, "capInsetsHeight": 32)";
    struct Case {
        const char* name;
        bool newer;
        std::string options;
        int32_t colorKind;
        std::string image; // as stored; "" when none
        int32_t source;
    };
    // A file is stored as its full path with source 0, a sprite frame under its bare name with
    // source 1. A resource of any other type, here 5, gives no image and leaves the other options
    // as they were.
    const Case cases[] = {
        {"0300, gradient and a file", true,
         colours + R"(, "colorType": 2, "backGroundImageData": )" + resource(0, "panel.png"), 2,
         path("panel.png"), 0},
        {"0300, solid and a frame", true,
         colours + R"(, "colorType": 1, "backGroundImageData": )" + resource(1, "normal.png"), 1,
         "normal.png", 1},
        {"0300, another resource type", true,
         colours + R"(, "colorType": 1, "backGroundImageData": )" + resource(5, "panel.png"), 1, "", 0},
        {"0250, a file", false, colours + R"(, "colorType": 2, "backGroundImage": "panel.png")", 2,
         path("panel.png"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* panel =
            c.newer ? read0300As<Layout>("Panel", c.options) : read0250As<Layout>("Panel", c.options);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->size(), Size(200, 100));
        EXPECT_TRUE(panel->isClipping());
        // Both sets of colours are kept whatever the colour kind is, not just the one in use.
        EXPECT_EQ(panel->solidColor(), (ColorRGB{10, 20, 30}));
        EXPECT_EQ(panel->gradientStart(), (ColorRGB{255, 128, 0}));
        EXPECT_EQ(panel->gradientEnd(), (ColorRGB{0, 64, 255}));
        EXPECT_EQ(panel->gradientDirection(), Point(1, 0.5f));
        EXPECT_EQ(panel->backgroundOpacity(), 180);
        EXPECT_EQ(panel->colorKind(), c.colorKind);
        // Each line compares two truths: the layer must exist if the kind asks for it and must be
        // absent if it does not. A gradient panel therefore has no solid layer, and the other way
        // round.
        EXPECT_EQ(c.colorKind == Layout::colorSolid, panel->solidLayer() != nullptr);
        EXPECT_EQ(c.colorKind == Layout::colorGradient, panel->gradientLayer() != nullptr);
        EXPECT_TRUE(panel->isImageScale9());
        EXPECT_EQ(panel->backgroundImageName(), c.image);
        // The source says something only when there is an image, so the case without one skips it.
        if (!c.image.empty()) {
            EXPECT_EQ(panel->backgroundImageSource(), c.source);
        }
        // The insets are held by the panel and not by the image, so they are there even in the
        // case that loaded none. A layoutType of 1 is the vertical layout.
        EXPECT_EQ(panel->backgroundImageInsets(), Rect(8, 8, 32, 32));
        EXPECT_EQ(panel->layoutKindOf(), Layout::kindVertical);
        EXPECT_EQ(panel->anchor(), Point::zero);
    }

    // Absent keys: no clipping, no colour layer, an absolute layout anchored at its corner.
    Layout* bare = read0300As<Layout>("Panel", "");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->isClipping());
    EXPECT_EQ(bare->colorKind(), Layout::colorNone);
    EXPECT_EQ(bare->backgroundImage(), nullptr);
    EXPECT_EQ(bare->layoutKindOf(), Layout::kindAbsolute);
    EXPECT_EQ(bare->anchor(), Point::zero);
}

} // namespace
} // namespace vn::testing
