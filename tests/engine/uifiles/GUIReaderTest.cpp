// The UI file reader on the real GL view: the version rule and the two property readers, files
// that cannot be used, the class table, resource objects, the widget and colour setters with
// the defaults of absent, null and mistyped keys, layout parameters, children, the bounds on
// nesting and size, and the animation section handed on.
#include "engine/uifiles/GUIReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/uifiles/ActionManagerEx.h"
#include "engine/uifiles/ActionNode.h"
#include "engine/uifiles/ActionObject.h"
#include "engine/uifiles/WidgetPropertiesReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextField.h"
#include "tests/engine/uifiles/UiFileTestSupport.h"

namespace vn::testing {
namespace {

using gui::ImageView;
using gui::LayoutParameter;
using gui::LinearLayoutParameter;
using gui::RelativeLayoutParameter;
using gui::Widget;
using uieditor::GUIReader;
using uieditor::WidgetPropertiesReader;

TEST(GUIReaderVersion, FourPartsMakeOneNumberAndShortTextsZero)
{
    struct Case {
        const char* version;
        int32_t number;
    };
    const Case cases[] = {
        {"0.2.5.0", 250},
        {"0.2.4.9", 249},
        {"1.0.0.0", 1000},
        {"1.2.3.4.5", 1234},
        {"0.2.5", 0},
        {"", 0},
        {"0.2.5.0abc", 250},
        {"x.y.z.w", 0},
        {"0.3.0", 0},
        {"10.0.0", 0},
        {"10.0.0.0", 10000},
        {"0.02.50.0", 700},
        {"-1.9.9.9", -1 * 1000 + 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIReader::versionNumber(c.version), c.number) << c.version;
}

class GUIReaderTest : public UiFileTest {};

TEST_F(GUIReaderTest, TheVersionPicksThePropertyReader)
{
    // The same image view names one image in each format; which one shows tells the reader.
    image("new.png", 12, 8);
    image("old.png", 30, 20);
    // Both image keys are present at once, "fileNameData" for the newer format and "fileName" for
    // the older one. Each reader must take its own key and leave the other alone, and the two
    // images differ in both width and height, so the size of the view shows which key was used.
    const std::string options = R"("fileNameData": )" + resource(0, "new.png") + R"(, "fileName": "old.png",
        "sizeType": 1, "sizePercentX": 0.5, "layoutParameter": {"type": 1, "gravity": 3})";
    struct Case {
        const char* version;
        bool newer;
    };
    const Case cases[] = {
        {"0.2.5.0", true}, {"1.0.0.0", true}, {"0.2.4.9", false}, {"", false}, {"0.3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto* view = dynamic_cast<ImageView*>(read(uiFile(c.version, widgetJson("ImageView", options))));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), c.newer ? Size(12, 8) : Size(30, 20));
        // Size types, percentages and layout parameters exist only in the newer format.
        EXPECT_EQ(view->sizeType(), c.newer ? Widget::percent : Widget::absolute);
        // "sizePercentY" is absent from the options, so the newer reader gives 0 for it and the
        // pair becomes (0.5, 0). The older reader leaves both at zero even though the keys are in
        // the file.
        EXPECT_EQ(view->sizePercent(), c.newer ? Point(0.5f, 0) : Point::zero);
        EXPECT_EQ(view->layoutParameterOf(LayoutParameter::typeLinear) != nullptr, c.newer);
    }
}

// Each way of failing must give a null widget, an exact text in lastProblem() and a line in the
// log. The three steps that can fail are told apart: finding and reading the file, parsing it as
// JSON with an object at its top, and building the root widget.
TEST_F(GUIReaderTest, FilesThatCannotBeUsedGiveNullAndSayWhy)
{
    const std::string noRoot = "has no root widget (\"widgetTree\" is missing or of an unknown class)";
    struct Case {
        const char* name;
        std::string text; // empty: no file at all
        // This must equal lastProblem() as a whole, while the logged text only has to occur in the
        // log. The log names the file in front of the problem; lastProblem() does not.
        std::string problem;
        std::string logged;
    };
    // The text doubles as a switch for the loop below: "/" makes a directory in place of the file,
    // "-" a file of no bytes, and other non-empty texts are written as they are. Byte positions
    // count from the start of the text: the cut-off {"version": is 12 bytes long with its blank,
    // so the missing value is reported at 12, and in "{} {}" the second object starts at 3.
    const Case cases[] = {
        {"missing", "", "cannot be found", "absent.json' cannot be found"},
        {"a directory", "/", "cannot be read", "bad.json' cannot be read"},
        {"no bytes", "-", "cannot be parsed as JSON: The document is empty. (at byte 0)",
         "bad.json' cannot be parsed as JSON: The document is empty. (at byte 0)"},
        {"empty", " ", "cannot be parsed as JSON: The document is empty. (at byte 1)",
         "cannot be parsed as JSON: The document is empty."},
        {"not JSON", "{\"version\": ", "cannot be parsed as JSON: Invalid value. (at byte 12)",
         "cannot be parsed as JSON"},
        {"trailing text", "{} {}",
         "cannot be parsed as JSON: The document root must not be followed by other values. (at byte 3)",
         "cannot be parsed as JSON: The document root must not be followed by other values."},
        {"nested too deep", "{\"a\": " + std::string(600, '[') + std::string(600, ']') + "}",
         "cannot be parsed as JSON: nested deeper than 512 levels", "nested deeper than 512 levels"},
        {"an array", "[1, 2]", "does not hold a JSON object at its top",
         "does not hold a JSON object at its top"},
        {"no tree", R"({"version": "0.2.5.0"})", noRoot, "has no root widget"},
        {"tree not an object", R"({"version": "0.2.5.0", "widgetTree": [1]})", noRoot, "has no root widget"},
        {"unknown root class", uiFile("0.2.5.0", widgetJson("Gauge", "", widgetJson("Label"))), noRoot,
         "WidgetPropertiesReader0300: '"},
        {"no class name", uiFile("0.2.4.9", R"({"options": {}})"), noRoot, "unknown class name \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is made afresh for each case, so a line logged for an earlier case cannot
        // satisfy the check of a later one. This matters because several cases expect the same
        // words.
        ScopedLogCapture log;
        std::string file = path("absent.json");
        if (c.text == "/") {
            file = path("bad.json");
            ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
        } else if (!c.text.empty()) {
            file = text("bad.json", c.text == "-" ? "" : c.text);
        }
        EXPECT_EQ(reader()->widgetFromJsonFile(file), nullptr);
        // An unknown root class, a root without a class name and a missing tree all give the same
        // problem text here. Only the log line of the properties reader says which class name was
        // at fault.
        EXPECT_EQ(reader()->lastProblem(), c.problem);
        EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines().back());
        // The directory has to go before the next case, which writes an ordinary file under the
        // same name, bad.json.
        if (c.text == "/")
            rmdir(file.c_str());
    }
    // A file that could not be used leaves no animations behind under its name.
    EXPECT_EQ(uieditor::ActionManagerEx::instance()->actionsOfFile("bad.json"), nullptr);
    // The next file that is read says nothing is wrong.
    EXPECT_NE(read0300(widgetJson("Label")), nullptr);
    EXPECT_EQ(reader()->lastProblem(), "");
}

// Several class names can lead to one widget type: "TextButton" makes a Button, "TextArea" a Label
// and "DragPanel" a ScrollView. The names are matched exactly, so "button" in lower case and
// "Panel " with a trailing blank are unknown.
TEST_F(GUIReaderTest, EveryClassNameMakesItsWidgetAndUnknownNamesAreSkipped)
{
    struct Case {
        const char* className;
        const char* description; // empty: not in the table
        // False for "ListView" and "PageView" means that only the newer reader knows them; in an
        // older file they are treated like any unknown name. For rows with an empty description
        // this flag makes no difference.
        bool inOlderFormat;
    };
    const Case cases[] = {
        {"Button", "Button", true},
        {"TextButton", "Button", true},
        {"CheckBox", "CheckBox", true},
        {"Label", "Label", true},
        {"TextArea", "Label", true},
        {"LabelAtlas", "TextAtlas", true},
        {"LabelBMFont", "TextBMFont", true},
        {"LoadingBar", "LoadingBar", true},
        {"Slider", "Slider", true},
        {"TextField", "TextField", true},
        {"ImageView", "ImageView", true},
        {"ScrollView", "ScrollView", true},
        {"DragPanel", "ScrollView", true},
        {"ListView", "ListView", false},
        {"PageView", "PageView", false},
        {"Widget", "", false},
        {"button", "", false},
        {"Panel ", "", false},
    };
    for (const bool newer : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.className) + (newer ? " (0300)" : " (0250)"));
            ScopedLogCapture log;
            const std::string tree = widgetJson(c.className, R"("tag": 5)");
            Widget* widget = newer ? read0300(tree) : read0250(tree);
            // A name is refused if it is in neither table, or if the older reader is running and
            // the name belongs to the newer format only. In both situations the root cannot be
            // made, so the whole read gives null, and the log quotes the name as it was written.
            if (*c.description == '\0' || (!newer && !c.inOlderFormat)) {
                EXPECT_EQ(widget, nullptr);
                EXPECT_TRUE(log.contains(std::string("unknown class name \"") + c.className + "\""));
                continue;
            }
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->describe(), c.description);
            // The tag comes from the options, so it shows that the widget was not just created for
            // its class name but also had its properties read.
            EXPECT_EQ(widget->tag(), 5);
        }
    }
}

// A resource object has a type and a path. Type 0 names a file, type 1 a sprite frame, and with
// another type, an empty path or no path the view is still made, but without an image and with a
// zero size.
TEST_F(GUIReaderTest, ResourceObjectsNameFilesOrSpriteFramesAndOtherTypesNothing)
{
    image("plain.png", 14, 6);
    image("sheet.png", 64, 64);
    // The sheet holds one frame, knob.png, of 24 x 16. That differs from plain.png at 14 x 6 and
    // from the 64 x 64 sheet texture, so the size of the view tells a frame from a whole image.
    text("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>knob.png</key><dict><key>frame</key><string>{{0,0},{24,16}}</string><key>offset</key><string>{0,0}</string>
<key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0},{24,16}}</string>
<key>sourceSize</key><string>{24,16}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>)");
    struct Case {
        const char* name;
        std::string resourceObject;
        Size size;             // the image view's size, from its image
        std::string imageName; // as the image view stored it; "" when nothing was loaded
    };
    const std::string dir = path("");
    // A file is stored under its full path, but a sprite frame under its bare name. In the row
    // with "resourceType": "1" the string is not converted to a number: the type falls back to 0,
    // so plain.png is loaded as a file.
    const Case cases[] = {
        {"type 0: a file next to the UI file", resource(0, "plain.png"), Size(14, 6), dir + "plain.png"},
        {"type 1: a sprite frame of a sheet the file named", resource(1, "knob.png"), Size(24, 16),
         "knob.png"},
        {"type 0 without a path", R"({"resourceType": 0})", Size::zero, ""},
        {"type 0 with an empty path", resource(0, ""), Size::zero, ""},
        {"another type", resource(2, "plain.png"), Size::zero, ""},
        {"a type of the wrong kind reads as 0", R"({"resourceType": "1", "path": "plain.png"})", Size(14, 6),
         dir + "plain.png"},
        {"no resource object", "null", Size::zero, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is listed under "textures" at the top level of the UI file, beside the widget
        // tree. Its frames have to be loaded before the tree is built, or the view of type 1 would
        // find no knob.png.
        auto* view = dynamic_cast<ImageView*>(
            read0300(widgetJson("ImageView", R"("fileNameData": )" + c.resourceObject),
                     R"("textures": ["sheet.plist"])"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), c.size);
        EXPECT_EQ(view->imageName(), c.imageName);
    }
    // Frames from the "textures" list go into the shared cache under their own names, where code
    // outside the reader can find them as well.
    EXPECT_NE(SpriteFrameCache::instance()->frameByName("knob.png"), nullptr);
}

// The conversion has to happen at three separate places: the path in a resource object, the plain
// image name of the older format, and the entries of the "textures" list. Each place has its own
// row, since one could work while another does not.
TEST_F(GUIReaderTest, FileNamesInsideTheFileAreLookedUpWithSlashesForBackslashes)
{
    // As an editor on another system writes them: ".\\sheet.plist" in the file is the sheet beside it.
    image("plain.png", 14, 6);
    image("sheet.png", 64, 64);
    text("sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>knob.png</key><dict><key>frame</key><string>{{0,0},{24,16}}</string><key>offset</key><string>{0,0}</string>
<key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0},{24,16}}</string>
<key>sourceSize</key><string>{24,16}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>sheet.png</string></dict></dict></plist>)");
    struct Case {
        const char* name;
        std::string file;
        Size size;
    };
    // The ordinary literal ".\\\\plain.png" and the raw one ".\\plain.png" both hold two
    // backslashes. JSON reads such a pair as one, so the reader gets .\plain.png and has to look
    // for ./plain.png.
    const Case cases[] = {
        {"a resource object",
         uiFile("0.2.5.0", widgetJson("ImageView", R"("fileNameData": )" + resource(0, ".\\\\plain.png"))),
         Size(14, 6)},
        {"an image name of the older format",
         uiFile("", widgetJson("ImageView", R"("fileName": ".\\plain.png")")), Size(14, 6)},
        {"a sprite sheet",
         uiFile("0.2.5.0", widgetJson("ImageView", R"("fileNameData": )" + resource(1, "knob.png")),
                R"("textures": [".\\sheet.plist"])"),
         Size(24, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = dynamic_cast<ImageView*>(read(c.file));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), c.size);
    }
}

// The values are chosen to differ from what a new widget has, for example visible is false and
// opacity 100 instead of 255. A key that was not read, or was mixed up with its neighbour, would
// therefore show in the checks.
TEST_F(GUIReaderTest, TheWidgetAndColourSettersReadEveryKey)
{
    Widget* widget = read0300(widgetJson("ImageView", R"(
        "ignoreSize": false, "sizeType": 1, "positionType": 1, "sizePercentX": 0.25, "sizePercentY": 0.5,
        "positionPercentX": 0.1, "positionPercentY": 0.2, "width": 120, "height": 40.5, "tag": 12,
        "actiontag": 34, "touchAble": true, "name": "start", "x": 15, "y": -7.5, "scaleX": 2, "scaleY": 0.5,
        "rotation": 30, "visible": false, "ZOrder": 3, "opacity": 100, "colorR": 10, "colorG": 20,
        "colorB": 30, "anchorPointX": 0.25, "anchorPointY": 1, "flipX": true, "flipY": true)"));
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isSizeIgnored());
    EXPECT_EQ(widget->sizeType(), Widget::percent);
    EXPECT_EQ(widget->positionType(), Widget::percent);
    // The size type is percent, yet the size is the file's own 120 x 40.5. The widget was read as
    // the root of its tree, so there is no parent whose size the percentages could be taken of.
    EXPECT_EQ(widget->size(), Size(120, 40.5f));
    EXPECT_EQ(widget->positionPercent(), Point(0.1f, 0.2f));
    EXPECT_EQ(widget->tag(), 12);
    EXPECT_EQ(widget->actionTag(), 34);
    EXPECT_TRUE(widget->isTouchable());
    EXPECT_EQ(widget->name(), "start");
    EXPECT_EQ(widget->position(), Point(15, -7.5f));
    EXPECT_FLOAT_EQ(widget->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(widget->scaleY(), 0.5f);
    EXPECT_FLOAT_EQ(widget->rotation(), 30.0f);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(widget->localZ(), 3);
    EXPECT_EQ(widget->opacity(), 100);
    // The parentheses round the colour are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside them would otherwise split the macro's arguments.
    EXPECT_EQ(widget->color(), (ColorRGB{10, 20, 30}));
    EXPECT_EQ(widget->anchor(), Point(0.25f, 1.0f));
    EXPECT_TRUE(widget->isFlipX());
    EXPECT_TRUE(widget->isFlipY());
}

// The state an image view is read into from a set of options.
struct WidgetState {
    bool sizeIgnored;
    int32_t sizeType;
    Size customSize;
    int32_t tag, actionTag;
    bool touchable;
    std::string name;
    Point position;
    float scaleX, scaleY, rotation;
    bool visible;
    int32_t localZ;
    uint8_t opacity;
    ColorRGB color;
    Point anchor;
    bool flipX;
    // True if there is a parameter of either the linear or the relative type; which of the two it
    // is does not matter for the defaults.
    bool hasLayoutParameter;
};

// Copies the fields out so that a widget can be compared with a state written down by hand. The
// values are matched to the struct by position, so the order here must follow the order of its
// fields. Neighbours of one type, such as scaleX, scaleY and rotation, could be swapped without
// the compiler noticing.
WidgetState stateOf(const Widget* w)
{
    return {w->isSizeIgnored(),
            w->sizeType(),
            w->customSize(),
            w->tag(),
            w->actionTag(),
            w->isTouchable(),
            w->name(),
            w->position(),
            w->scaleX(),
            w->scaleY(),
            w->rotation(),
            w->isVisible(),
            w->localZ(),
            w->opacity(),
            w->color(),
            w->anchor(),
            w->isFlipX(),
            w->layoutParameterOf(LayoutParameter::typeLinear) ||
                w->layoutParameterOf(LayoutParameter::typeRelative)};
}

// Compares field by field, so a failure names the field that differs, and the trace of the calling
// test adds the case. A field added to WidgetState needs a line here as well, or it is never
// checked. Plain equality is enough for the floats, because the expected values 0, 0.5 and 1 are
// exact.
void expectState(const WidgetState& got, const WidgetState& want)
{
    EXPECT_EQ(got.sizeIgnored, want.sizeIgnored);
    EXPECT_EQ(got.sizeType, want.sizeType);
    EXPECT_EQ(got.customSize, want.customSize);
    EXPECT_EQ(got.tag, want.tag);
    EXPECT_EQ(got.actionTag, want.actionTag);
    EXPECT_EQ(got.touchable, want.touchable);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.scaleX, want.scaleX);
    EXPECT_EQ(got.scaleY, want.scaleY);
    EXPECT_EQ(got.rotation, want.rotation);
    EXPECT_EQ(got.visible, want.visible);
    EXPECT_EQ(got.localZ, want.localZ);
    EXPECT_EQ(got.opacity, want.opacity);
    EXPECT_EQ(got.color, want.color);
    EXPECT_EQ(got.anchor, want.anchor);
    EXPECT_EQ(got.flipX, want.flipX);
    EXPECT_EQ(got.hasLayoutParameter, want.hasLayoutParameter);
}

// A key can be missing, present as null, or present with the wrong type. The last two give the
// same result, but that can differ from the result for a missing key: without "scaleX" the scale
// stays 1, while "scaleX": null sets it to 0.
TEST_F(GUIReaderTest, AbsentNullAndMistypedKeysTakeTheirDefaults)
{
    // These names only feed the null case. The mistyped text below spells out its keys itself, so
    // a key added to the readers has to be put in both places to be covered.
    const char* keys[] = {"ignoreSize",
                          "sizeType",
                          "positionType",
                          "sizePercentX",
                          "sizePercentY",
                          "positionPercentX",
                          "positionPercentY",
                          "width",
                          "height",
                          "tag",
                          "actiontag",
                          "touchAble",
                          "name",
                          "x",
                          "y",
                          "scaleX",
                          "scaleY",
                          "rotation",
                          "visible",
                          "ZOrder",
                          "layoutParameter",
                          "opacity",
                          "colorR",
                          "colorG",
                          "colorB",
                          "anchorPointX",
                          "anchorPointY",
                          "flipX",
                          "flipY"};
    // Of the wrong type for every key: strings where numbers or flags belong, numbers where
    // strings or flags belong, fractions and 33-bit numbers where integers belong.
    const std::string mistyped =
        R"("ignoreSize": 1, "sizeType": 1.5, "positionType": "1", "sizePercentX": "0.5",
        "sizePercentY": true, "positionPercentX": [], "positionPercentY": {}, "width": "120", "height": false,
        "tag": 4294967296, "actiontag": 2.0, "touchAble": "true", "name": 7, "x": "1", "y": [1],
        "scaleX": "2", "scaleY": true, "rotation": "30", "visible": 1, "ZOrder": "3", "layoutParameter": 1,
        "opacity": 0.5, "colorR": "10", "colorG": 1e40, "colorB": -0.5, "anchorPointX": "0", "anchorPointY": 1e39,
        "flipX": 1, "flipY": "yes")";
    // Becomes "ignoreSize": null, "sizeType": null and so on. The comma goes in front of each
    // entry except the first, because JSON allows none at the end.
    std::string nulls;
    for (const char* key : keys)
        nulls += std::string(nulls.empty() ? "" : ", ") + "\"" + key + "\": null";

    // Absent keys leave what the widget had; a key read "if present" that is there but null
    // or mistyped is read, and gives its default.
    const WidgetState untouched{true,  0,    Size::zero, 0,    0, false, "default",       Point::zero,
                                1,     1,    0,          true, 0, 255,   ColorRGB::white, Point(0.5f, 0.5f),
                                false, false};
    // Only the keys whose default differs from the widget's initial value are changed here. For
    // the others the two agree: a null "name" gives "default" again, null colours give white and
    // null anchors 0.5. Opacity does not follow the colours: a null "opacity" gives 0, so the
    // widget becomes fully transparent instead of keeping 255.
    WidgetState readAsDefault = untouched;
    readAsDefault.sizeIgnored = false;
    readAsDefault.scaleX = readAsDefault.scaleY = 0;
    readAsDefault.visible = false;
    readAsDefault.opacity = 0;

    struct Case {
        const char* name;
        std::string options;
        WidgetState state;
    };
    const Case cases[] = {
        {"absent", "", untouched}, {"null", nulls, readAsDefault}, {"mistyped", mistyped, readAsDefault}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* widget = read0300(widgetJson("ImageView", c.options));
        ASSERT_NE(widget, nullptr);
        expectState(stateOf(widget), c.state);
    }

    // Mistyped keys are named in the log; absent and null ones are not.
    ScopedLogCapture log;
    read0300(widgetJson("ImageView", R"("tag": "12", "name": null)"));
    // The log line gives the file, the key, the kind of value found and the kind expected. A
    // string is not converted even if it holds digits, so "12" does not become the number 12.
    EXPECT_TRUE(log.contains(R"(form.json': "tag" holds a string where a 32-bit integer is expected)"));
    EXPECT_FALSE(log.contains("\"name\""));
}

// The "type" inside the layout parameter decides which class is made: 1 gives a linear one, 2 a
// relative one. Each is stored under its own type, so asking the first widget for a relative
// parameter gives null.
TEST_F(GUIReaderTest, LayoutParametersAreLinearRelativeOrNone)
{
    // Four different numbers, so that two sides mixed up would show. The order is left, top,
    // right, bottom, with "marginDown" as the bottom one.
    const std::string margins = R"("marginLeft": 1, "marginTop": 2, "marginRight": 3, "marginDown": 4)";
    Widget* linear =
        read0300(widgetJson("ImageView", R"("layoutParameter": {"type": 1, "gravity": 6, )" + margins + "}"));
    ASSERT_NE(linear, nullptr);
    auto* l = dynamic_cast<LinearLayoutParameter*>(linear->layoutParameterOf(LayoutParameter::typeLinear));
    ASSERT_NE(l, nullptr);
    // The gravity in the file is the number of the enum constant, 6 for centred horizontally.
    // Renumbering the constants would therefore change the meaning of existing files.
    EXPECT_EQ(l->gravity(), LinearLayoutParameter::gravityCentreHorizontal);
    EXPECT_EQ(l->margin(), gui::Margin(1, 2, 3, 4));
    EXPECT_EQ(linear->layoutParameterOf(LayoutParameter::typeRelative), nullptr);

    Widget* relative =
        read0300(widgetJson("ImageView", R"("layoutParameter": {"type": 2, "relativeName": "me",
        "relativeToName": "title", "align": 20, )" +
                                             margins + "}"));
    ASSERT_NE(relative, nullptr);
    auto* r =
        dynamic_cast<RelativeLayoutParameter*>(relative->layoutParameterOf(LayoutParameter::typeRelative));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ownName(), "me");
    EXPECT_EQ(r->relativeToName(), "title");
    EXPECT_EQ(r->align(), 20);
    EXPECT_EQ(r->margin(), gui::Margin(1, 2, 3, 4));

    // Neither an unknown type, nor an empty object, nor null makes a parameter, and the widget
    // itself is still read. The "gravity" given with type 0 has no effect.
    for (const char* other : {R"({"type": 0, "gravity": 1})", R"({"type": 3})", "{}", "null"}) {
        SCOPED_TRACE(other);
        Widget* none = read0300(widgetJson("ImageView", std::string(R"("layoutParameter": )") + other));
        ASSERT_NE(none, nullptr);
        // Type none is not stored as a parameter of its own; asking for it gives null just like
        // the other two types.
        EXPECT_EQ(none->layoutParameterOf(LayoutParameter::typeNone), nullptr);
        EXPECT_EQ(none->layoutParameterOf(LayoutParameter::typeLinear), nullptr);
        EXPECT_EQ(none->layoutParameterOf(LayoutParameter::typeRelative), nullptr);
    }
}

// A bad child does not spoil its parent or its siblings. The unknown "Gauge" is left out together
// with its label of tag 4, which is not moved up to the root, and the entries 5, null and "text"
// are passed over. Of the six entries only tags 2 and 6 remain, in that order.
TEST_F(GUIReaderTest, ChildrenComeInFileOrderAndBadOnesAreSkipped)
{
    ScopedLogCapture log;
    Widget* root =
        read0300(widgetJson("ImageView", R"("tag": 1)",
                            widgetJson("Label", R"("tag": 2)") + ", " +
                                widgetJson("Gauge", R"("tag": 3)", widgetJson("Label", R"("tag": 4)")) +
                                R"(, 5, null, "text", )" +
                                widgetJson("TextField", R"("tag": 6)", widgetJson("Label", R"("tag": 7)"))));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2u);
    EXPECT_EQ(root->children()[0]->tag(), 2);
    EXPECT_EQ(root->children()[1]->tag(), 6);
    EXPECT_EQ(root->children()[0]->parent(), root);
    // A control can hold children too, not just a container: the label of tag 7 sits below the
    // text field.
    ASSERT_EQ(root->children()[1]->childCount(), 1u);
    EXPECT_EQ(root->children()[1]->children()[0]->tag(), 7);
    EXPECT_TRUE(log.contains("unknown class name \"Gauge\"; the widget and its children are skipped"));
    EXPECT_TRUE(log.contains("a widget entry is not an object; skipped"));
}

// Both design sizes have to be numbers above 0, or the window's size replaces the pair as a whole.
// With 480 and -1 the result is therefore the window's width and height, not 480 with the window's
// height.
TEST_F(GUIReaderTest, TheDesignSizeIsTheFilesOrTheWindows)
{
    const Size window = director()->winSize();
    struct Case {
        const char* extra;
        Size stored;
    };
    const Case cases[] = {
        {R"("designWidth": 480, "designHeight": 320.5)", Size(480, 320.5f)},
        {R"("designWidth": 0, "designHeight": 320)", window},
        {R"("designWidth": 480, "designHeight": -1)", window},
        {R"("designWidth": "480", "designHeight": 320)", window},
        {"", window},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // Design sizes are kept by file, so each case is given its own name; an entry left by an
        // earlier case cannot pass for the result of a later one.
        const std::string name = "sized" + std::to_string(n++) + ".json";
        ASSERT_NE(read(uiFile("0.2.5.0", widgetJson("Label"), c.extra), name), nullptr);
        EXPECT_EQ(reader()->fileDesignSize(path(name)), c.stored);
    }
    // A file that was never read gives zero and not the window's size, so a caller can tell the
    // two apart. Asking for it also leaves the directory as the last file read had set it.
    EXPECT_EQ(reader()->fileDesignSize("never.json"), Size::zero);
    EXPECT_EQ(reader()->fileDirectory(), path(""));
}

// A root panel without a size gets the design size as it was read, before the window's size is put
// in its place. With a width of 0 and a height of 320 the panel is 0 x 320, although the size
// stored for the file is the window's. The rule holds in both formats.
TEST_F(GUIReaderTest, ARootContainerWithoutASizeTakesTheDesignSize)
{
    struct Case {
        const char* name;
        std::string file;
        Size size;
    };
    const Case cases[] = {
        {"a panel of no size",
         uiFile("0.2.5.0", widgetJson("Panel"), R"("designWidth": 480, "designHeight": 320)"),
         Size(480, 320)},
        {"a panel with its own size",
         uiFile("0.2.5.0", widgetJson("Panel", R"("width": 100, "height": 50)"),
                R"("designWidth": 480, "designHeight": 320)"),
         Size(100, 50)},
        // The window's size is stored as the design size, but the root takes the 0 read.
        {"design size 0", uiFile("0.2.5.0", widgetJson("Panel"), R"("designWidth": 0, "designHeight": 0)"),
         Size(0, 0)},
        {"design width 0", uiFile("0.2.5.0", widgetJson("Panel"), R"("designWidth": 0, "designHeight": 320)"),
         Size(0, 320)},
        {"an older file", uiFile("", widgetJson("Panel"), R"("designWidth": 300, "designHeight": 200)"),
         Size(300, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* root = read(c.file);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->size(), c.size);
    }
    // A control of no size keeps sizing itself from its content.
    Widget* label = read0300(widgetJson("Label"), R"("designWidth": 480, "designHeight": 320)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->customSize(), Size::zero);
}

TEST_F(GUIReaderTest, TheTitleMenuFormReadsWithItsThreeTags)
{
    image("start.png", 120, 40);
    Widget* root = read(
        uiFile("0.3.0.0",
               widgetJson("Panel", R"("width": 480, "height": 320, "colorType": 1, "bgColorOpacity": 200)",
                          widgetJson("Panel", R"("tag": 99, "x": 40, "y": 40, "width": 400, "height": 240)",
                                     widgetJson("TextField", R"("tag": 97, "touchAble": true,
                                                         "placeHolder": "Number of agents", "x": 200, "y": 150)") +
                                         ", " +
                                         widgetJson("Button", R"("tag": 98, "touchAble": true,
                                                         "text": "Start", "x": 200, "y": 60, "normalData": )" +
                                                                  resource(0, "start.png")))),
               R"("designWidth": 480, "designHeight": 320)"),
        "DemoLogin.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->describe(), "Layout");
    auto* form = dynamic_cast<Widget*>(root->childByTag(99));
    ASSERT_NE(form, nullptr);
    auto* field = dynamic_cast<gui::TextField*>(form->childByTag(97));
    auto* start = dynamic_cast<gui::Button*>(form->childByTag(98));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(field->isTouchable());
    EXPECT_EQ(field->placeholder(), "Number of agents");
    EXPECT_TRUE(start->isTouchable());
    EXPECT_EQ(start->titleText(), "Start");
    // The file gives the button no width or height; 120 x 40 is the size of its normal image.
    EXPECT_EQ(start->size(), Size(120, 40));
    EXPECT_EQ(start->position(), Point(200, 60));
    EXPECT_EQ(form->anchor(), Point::zero); // containers anchor at their corner
    EXPECT_EQ(start->anchor(), Point(0.5f, 0.5f));

    // In a running scene it takes touches where it is drawn.
    scene()->addChild(root);
    renderFrames(1);
    // Its centre is at (40 + 200, 40 + 60), its 120 x 40 around it.
    EXPECT_TRUE(start->hitTest(Point(240, 100)));
    // With half of 120 x 40 on each side of (240, 100), the button covers x from 180 to 300 and y
    // from 80 to 120. The point (181, 81) lies one unit inside the corner, while x = 178 and y =
    // 122 lie two units outside.
    EXPECT_TRUE(start->hitTest(Point(181, 81)));
    EXPECT_FALSE(start->hitTest(Point(178, 100)));
    EXPECT_FALSE(start->hitTest(Point(240, 122)));
}

TEST_F(GUIReaderTest, NamesWithBackslashesAreLookedUpWithSlashes)
{
    // Takes the full path of the written file, so that the loop below turns round the separators
    // of the directories as well as the last one.
    const std::string full = text("menu.json", uiFile("0.2.5.0", widgetJson("Label", R"("tag": 8)")));
    std::string backslashed = full;
    for (char& ch : backslashed)
        if (ch == '/')
            ch = '\\';
    // An absolute name keeps its leading separator as "/" once turned round.
    Widget* widget = reader()->widgetFromJsonFile(backslashed);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->tag(), 8);
    // The directory is remembered with slashes although the name was passed with backslashes, so
    // names inside the file can be joined to it.
    EXPECT_EQ(reader()->fileDirectory(), path(""));
}

// Three bounds are tested: 512 levels of JSON, 64 levels of widgets and 10000 widgets in a file.
// Going over the first refuses the whole file, since nothing has been parsed yet; going over the
// other two keeps the part of the tree that was built.
TEST_F(GUIReaderTest, NestingAndSizeAreBoundedWithALogLine)
{
    // 100,000 levels of JSON are refused before the parser goes deep.
    auto nested = [](int levels) {
        // Each widget adds two levels of JSON, its object and its "children" array. The 200
        // widgets used below thus need 400 levels, which stays under 512 with the file's own
        // object around them, so that the widget bound is the one that is reached.
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += R"({"classname": "ImageView", "children": [)";
        for (int i = 0; i < levels; ++i)
            text += "]}";
        return text;
    };
    {
        ScopedLogCapture log;
        EXPECT_EQ(read0300(nested(100000)), nullptr);
        EXPECT_TRUE(log.contains("cannot be parsed as JSON: nested deeper than 512 levels"));
    }
    // 200 widgets deep is valid JSON; the tree stops at its depth bound.
    {
        ScopedLogCapture log;
        Widget* root = read0300(nested(200));
        ASSERT_NE(root, nullptr);
        int depth = 1;
        // Follows the chain of only children down to the first widget that has none. The count
        // starts at 1 for the root, so the root itself is included in the depth bound.
        for (Node* at = root; at->childCount() == 1; at = at->children()[0])
            ++depth;
        EXPECT_EQ(depth, WidgetPropertiesReader::maxWidgetDepth);
        EXPECT_TRUE(log.contains("nests widgets deeper than 64 levels; the deeper ones are left out"));
    }

    // More siblings than a file may hold: the first ones make a partial tree.
    std::string many;
    // The loop runs to the bound inclusive, which makes 10001 siblings. They all lie directly
    // below the root, so the depth bound plays no part.
    for (std::size_t i = 0; i <= WidgetPropertiesReader::maxWidgetsPerFile; ++i)
        many += std::string(i ? "," : "") + R"({"classname": "ImageView"})";
    ScopedLogCapture log;
    Widget* root = read0300(widgetJson("ImageView", "", many));
    ASSERT_NE(root, nullptr);
    // The root counts as one of the file's widgets, which leaves room for 9999 of the 10001
    // children.
    EXPECT_EQ(root->childCount(), WidgetPropertiesReader::maxWidgetsPerFile - 1);
    EXPECT_TRUE(log.contains("holds more than 10000 widgets; the later ones are left out"));
}

// The section refers to widgets by their action tag, so it can be bound only once the tree exists.
// The animated tag 21 belongs to the label and the root has 20, which shows that the search goes
// into the children.
TEST_F(GUIReaderTest, TheAnimationSectionIsBoundToTheTreeThatWasRead)
{
    const std::string animation = R"("animation": {"actionlist": [{"name": "intro", "unittime": 0.1,
        "actionnodelist": [{"ActionTag": 21, "actionframelist": [
            {"frameid": 0, "positionx": 0, "positiony": 0}, {"frameid": 10, "positionx": 50, "positiony": 0}]}]}]})";
    Widget* root =
        read(uiFile("0.2.5.0",
                    widgetJson("ImageView", R"("actiontag": 20)", widgetJson("Label", R"("actiontag": 21)")),
                    animation),
             "animated.json");
    ASSERT_NE(root, nullptr);
    // Animations are looked up by the bare file name, without its directory.
    uieditor::ActionObject* intro =
        uieditor::ActionManagerEx::instance()->actionByName("animated.json", "intro");
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->nodes().size(), 1u);
    EXPECT_EQ(intro->nodes()[0]->target(), root->children()[0]);
    // The action has already been built from the two key frames at this point, without the
    // animation having been played.
    ASSERT_NE(intro->nodes()[0]->builtAction(), nullptr);

    // A file without the section stores an empty list under its name.
    ASSERT_NE(read(uiFile("0.2.5.0", widgetJson("Label")), "still.json"), nullptr);
    // An empty list and null mean different things here: the empty list stands for a file that was
    // read and has no animations, null for a file that could not be used.
    const auto* none = uieditor::ActionManagerEx::instance()->actionsOfFile("still.json");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
}

} // namespace
} // namespace vn::testing
