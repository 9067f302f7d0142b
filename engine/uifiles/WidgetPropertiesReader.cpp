/*
 * Builds the widget tree of one parsed layout file. createWidget() resets the per-file state,
 * loads the sprite sheets, stores the design size, and then has widgetFromObject() walk
 * "widgetTree" depth first: look up the class, make the widget, set its options, build and attach
 * its children. Animations are read last, against the finished root. The setters and apply
 * functions translate the options of single widget kinds, and the limits on depth, widgets and
 * sheets keep a file's cost bounded, with what exceeds them left out and logged.
 */
#include "engine/uifiles/WidgetPropertiesReader.h"

#include <cmath>
#include <cstdint>

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/uifiles/ActionManagerEx.h"
#include "engine/uifiles/GUIReader.h"
#include "engine/uifiles/JsonAccess.h"
#include "engine/uifiles/WidgetCast.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextField.h"
#include "engine/widgets/Widget.h"

namespace uieditor {

namespace {

// Keeps the low 8 bits, without clamping: 255 stays 255, 256 becomes 0 and -1 becomes 255.
uint8_t byteOf(int32_t value)
{
    return static_cast<uint8_t>(value);
}

// An atlas cell size in points, truncated; sizes beyond 32 bits are refused as 0.
int32_t pointsOf(int32_t pixels, float contentScale)
{
    // 25 pixels at a scale of 2 are 12.5 points, which truncates to 12.
    const double points = double(pixels) / double(contentScale);
    return std::fabs(points) < 2147483647.0 ? static_cast<int32_t>(points) : 0;
}

} // namespace

vn::gui::Widget* WidgetPropertiesReader::createWidget(const rapidjson::Value& document,
                                                      const std::string& fileDirectory,
                                                      const std::string& fileName)
{
    // Kept for the whole walk: fileBesideFile() needs the directory from the first sprite sheet
    // on, and the log lines need the name.
    fileDirectory_ = fileDirectory;
    fileName_ = fileName;
    // The limits apply per file, so the counts and the "already reported" flags start again with
    // each call.
    depth_ = 0;
    widgetCount_ = 0;
    depthReported_ = false;
    countReported_ = false;

    std::size_t sheets = 0;
    // The sheets come before the tree, so their frames are already in the cache when the widgets'
    // options are applied. A missing "textures" reads as an empty array and loads nothing.
    for (const rapidjson::Value& sheet : jsonArray(document, "textures").GetArray()) {
        if (!sheet.IsString()) {
            vn::engineLog("%s: '%s': an entry of \"textures\" is not a string; skipped", readerName(),
                          fileName.c_str());
            continue;
        }
        // Only string entries count towards the limit, and exactly maxTexturesPerFile of them are
        // loaded before the loop ends.
        if (++sheets > maxTexturesPerFile) {
            vn::engineLog("%s: '%s' names more than %zu sprite sheets; the later ones are not loaded",
                          readerName(), fileName.c_str(), maxTexturesPerFile);
            break;
        }
        vn::SpriteFrameCache::instance()->addFramesFromFile(
            fileBesideFile(std::string(sheet.GetString(), sheet.GetStringLength())));
    }

    const float width = jsonFloat(document, "designWidth");
    const float height = jsonFloat(document, "designHeight");
    // One bad dimension discards both: 960 by 0 stores the window size, not a mixture. The size is
    // stored even if the tree then fails to build.
    if (width <= 0.0f || height <= 0.0f)
        GUIReader::instance()->storeFileDesignSize(fileName, vn::Director::instance()->winSize());
    else
        GUIReader::instance()->storeFileDesignSize(fileName, vn::Size(width, height));

    vn::gui::Widget* root = widgetFromObject(jsonObject(document, "widgetTree"));
    if (!root) {
        vn::engineLog("%s: '%s' has no root widget (\"widgetTree\" is missing or of an unknown class)",
                      readerName(), fileName.c_str());
        return nullptr;
    }
    // A container saved without a size takes the design size; any other root sizes itself
    // from its content.
    if (root->contentSize() == vn::Size::zero && root->widgetType() == vn::gui::Widget::typeContainer)
        root->setSize(vn::Size(width, height));

    // Needs the complete tree, so it follows the build; a file without a root never gets this far.
    // A missing "animation" is passed on as the null value.
    ActionManagerEx::instance()->readAnimations(fileName, jsonObject(document, "animation"), root);
    return root;
}

// Returns null for an entry that gives no widget, together with everything below it; the caller
// goes on with the next entry. It calls itself for each child, so the depth limit also bounds the
// recursion.
vn::gui::Widget* WidgetPropertiesReader::widgetFromObject(const rapidjson::Value& object)
{
    if (!object.IsObject()) {
        // Null is passed over silently: a missing "widgetTree" arrives this way, and
        // createWidget() logs that case itself.
        if (!object.IsNull())
            vn::engineLog("%s: '%s': a widget entry is not an object; skipped", readerName(),
                          fileName_.c_str());
        return nullptr;
    }
    const std::string className = jsonText(object, "classname");
    const WidgetClass* widgetClass = widgetClassNamed(className);
    if (!widgetClass) {
        vn::engineLog("%s: '%s': unknown class name \"%s\"; the widget and its children are skipped",
                      readerName(), fileName_.c_str(), className.c_str());
        return nullptr;
    }
    // depth_ is the number of ancestors, 0 for the root, so with a limit of 3 the widgets at
    // depths 0, 1 and 2 are made and those at 3 are not.
    if (depth_ >= maxWidgetDepth) {
        // Reported once per file, or a file with thousands of such entries would fill the log.
        if (!depthReported_)
            vn::engineLog("%s: '%s' nests widgets deeper than %d levels; the deeper ones are left out",
                          readerName(), fileName_.c_str(), maxWidgetDepth);
        depthReported_ = true;
        return nullptr;
    }
    // Once reached, this refuses every later entry in the file, not just those of the current
    // parent.
    if (widgetCount_ >= maxWidgetsPerFile) {
        if (!countReported_)
            vn::engineLog("%s: '%s' holds more than %zu widgets; the later ones are left out", readerName(),
                          fileName_.c_str(), maxWidgetsPerFile);
        countReported_ = true;
        return nullptr;
    }
    vn::gui::Widget* widget = widgetClass->make();
    if (!widget) {
        vn::engineLog("%s: '%s': a %s could not be made; skipped", readerName(), fileName_.c_str(),
                      className.c_str());
        return nullptr;
    }
    // Counted only once made, so skipped entries use up none of the limit. The options are set
    // next, which means children are attached to a parent that is already configured.
    ++widgetCount_;
    (this->*widgetClass->setProperties)(widget, jsonObject(object, "options"));

    // All early returns lie above this line, so each increment meets its decrement below and
    // siblings see the same depth.
    ++depth_;
    for (const rapidjson::Value& element : jsonArray(object, "children").GetArray()) {
        // The child comes back with its own subtree attached, before it is given to this parent.
        vn::gui::Widget* child = widgetFromObject(element);
        if (!child)
            continue;
        // A class can bring its own way of attaching children; without one they become ordinary
        // children.
        if (widgetClass->addChild)
            widgetClass->addChild(widget, child);
        else
            widget->addChild(child);
    }
    --depth_;
    return widget;
}

std::string WidgetPropertiesReader::fileBesideFile(const std::string& name) const
{
    // An empty name stays empty; with the directory in front it would look like a real path.
    if (name.empty())
        return {};
    std::string file = fileDirectory_ + name;
    // Starts behind the directory, so only the name from the file is changed: "res/" and
    // "img\a.png" give "res/img/a.png".
    for (std::size_t at = fileDirectory_.size(); at < file.size(); ++at)
        if (file[at] == '\\')
            file[at] = '/';
    return file;
}

// An absent opacity leaves the widget's own, but a present one that is null or mistyped reads as
// 0. Colour, anchor and flips are set in every case, so their defaults replace whatever the widget
// had.
void WidgetPropertiesReader::setColorProperties(vn::gui::Widget* widget, const rapidjson::Value& options)
{
    if (jsonHas(options, "opacity"))
        widget->setOpacity(byteOf(jsonInt(options, "opacity")));
    widget->setColor({byteOf(jsonInt(options, "colorR", 255)), byteOf(jsonInt(options, "colorG", 255)),
                      byteOf(jsonInt(options, "colorB", 255))});
    // Containers are anchored at their origin, other widgets at their centre. Each axis falls back
    // separately: a button with only "anchorPointX": 0 gets (0, 0.5).
    const float anchor = widget->widgetType() == vn::gui::Widget::typeContainer ? 0.0f : 0.5f;
    widget->setAnchor(
        vn::Point(jsonFloat(options, "anchorPointX", anchor), jsonFloat(options, "anchorPointY", anchor)));
    widget->setFlipX(jsonBool(options, "flipX"));
    widget->setFlipY(jsonBool(options, "flipY"));
}

// The general properties come first and apply even if the widget turns out not to be a Text; the
// label options and the colours after them are then skipped.
void WidgetPropertiesReader::setLabelProperties(vn::gui::Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* label = widgetAs<vn::gui::Text>(widget, readerName());
    if (!label)
        return;
    label->setTouchScaleEnabled(jsonBool(options, "touchScaleEnable"));
    // An empty or missing text leaves the label as it is, whereas setTextFieldProperties() passes
    // the empty text on.
    const std::string text = jsonText(options, "text");
    if (!text.empty())
        label->setText(text);
    if (jsonHas(options, "fontSize"))
        label->setFontSize(jsonInt(options, "fontSize"));
    if (jsonHas(options, "fontName"))
        label->setFontName(jsonText(options, "fontName"));
    // Width and height count only as a pair; one alone is ignored.
    if (jsonHas(options, "areaWidth") && jsonHas(options, "areaHeight"))
        label->setTextAreaSize(vn::Size(jsonFloat(options, "areaWidth"), jsonFloat(options, "areaHeight")));
    if (jsonHas(options, "hAlignment"))
        label->setTextHorizontalAlignment(static_cast<vn::TextHAlignment>(jsonInt(options, "hAlignment")));
    if (jsonHas(options, "vAlignment"))
        label->setTextVerticalAlignment(static_cast<vn::TextVAlignment>(jsonInt(options, "vAlignment")));
    setColorProperties(widget, options);
}

// Sets only the atlas itself, so general properties and colours are left to the caller, which also
// works out the path of the character map.
void WidgetPropertiesReader::applyLabelAtlas(vn::gui::Widget* widget, const rapidjson::Value& options,
                                             const std::string& charMapFile)
{
    auto* atlas = widgetAs<vn::gui::TextAtlas>(widget, readerName());
    if (!atlas)
        return;
    // pointsOf() divides by this, so zero, a negative scale or NaN is replaced by 1, which leaves
    // the pixel sizes unchanged.
    float contentScale = vn::Director::instance()->contentScaleFactor();
    if (!(contentScale > 0.0f))
        contentScale = 1.0f;
    atlas->setProperty(
        jsonText(options, "stringValue"), charMapFile, pointsOf(jsonInt(options, "itemWidth"), contentScale),
        pointsOf(jsonInt(options, "itemHeight"), contentScale), jsonText(options, "startCharMap"));
}

// The caller passes what differs between uses: a null image leaves the background image alone, and
// without readClipping the layout keeps its clipping.
void WidgetPropertiesReader::applyLayoutOptions(vn::gui::Widget* widget, const rapidjson::Value& options,
                                                const std::string* image, int32_t imageSource,
                                                bool readClipping)
{
    auto* layout = widgetAs<vn::gui::Layout>(widget, readerName());
    if (!layout)
        return;
    if (readClipping)
        layout->setClipping(jsonBool(options, "clipAble"));
    // Kept in a variable because it also decides, further down, whether the cap insets are read.
    const bool scale9 = jsonBool(options, "backGroundScale9Enable");
    layout->setImageScale9(scale9);
    // A missing channel is 0 here, so an absent colour is black, while setColorProperties()
    // defaults to white.
    auto colorOf = [&options](const char* r, const char* g, const char* b) {
        return vn::ColorRGB{byteOf(jsonInt(options, r)), byteOf(jsonInt(options, g)),
                            byteOf(jsonInt(options, b))};
    };
    layout->setSolidColor(colorOf("bgColorR", "bgColorG", "bgColorB"));
    layout->setGradientColors(colorOf("bgStartColorR", "bgStartColorG", "bgStartColorB"),
                              colorOf("bgEndColorR", "bgEndColorG", "bgEndColorB"));
    layout->setGradientDirection(vn::Point(jsonFloat(options, "vectorX"), jsonFloat(options, "vectorY")));
    // Without the key the opacity is 0.
    layout->setBackgroundOpacity(byteOf(jsonInt(options, "bgColorOpacity")));
    layout->setColorKind(jsonInt(options, "colorType"));
    if (image)
        layout->setBackgroundImage(*image, imageSource);
    if (scale9)
        layout->setBackgroundImageInsets(
            vn::Rect(jsonFloat(options, "capInsetsX"), jsonFloat(options, "capInsetsY"),
                     jsonFloat(options, "capInsetsWidth"), jsonFloat(options, "capInsetsHeight")));
    layout->setLayoutKind(jsonInt(options, "layoutType"));
}

void WidgetPropertiesReader::setTextFieldProperties(vn::gui::Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* field = widgetAs<vn::gui::TextField>(widget, readerName());
    if (!field)
        return;
    if (jsonHas(options, "placeHolder"))
        field->setPlaceholder(jsonText(options, "placeHolder"));
    // Set even when the key is missing, which empties the field. The placeholder above is touched
    // only if the file has one.
    field->setText(jsonText(options, "text"));
    if (jsonHas(options, "fontSize"))
        field->setFontSize(jsonInt(options, "fontSize"));
    if (jsonHas(options, "fontName"))
        field->setFontName(jsonText(options, "fontName"));
    if (jsonHas(options, "touchSizeWidth") && jsonHas(options, "touchSizeHeight"))
        field->setTouchSize(
            vn::Size(jsonFloat(options, "touchSizeWidth"), jsonFloat(options, "touchSizeHeight")));
    // The flag is always passed on, but the length is read only when the limit is on; if
    // "maxLength" is then missing, the limit is 0.
    const bool maxLengthEnabled = jsonBool(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(jsonInt(options, "maxLength"));
    // Same pattern: the style text is read only for password fields, and a missing one is passed
    // on as "".
    const bool passwordEnabled = jsonBool(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(jsonText(options, "passwordStyleText"));
    setColorProperties(widget, options);
}

// Covers only what scrolling adds, with missing inner sizes read as 0. Without readBounce the view
// keeps its own bounce setting; with it, a missing key turns bouncing off.
void WidgetPropertiesReader::applyScrollOptions(vn::gui::Widget* widget, const rapidjson::Value& options,
                                                bool readBounce)
{
    auto* view = widgetAs<vn::gui::ScrollView>(widget, readerName());
    if (!view)
        return;
    view->setInnerSize(vn::Size(jsonFloat(options, "innerWidth"), jsonFloat(options, "innerHeight")));
    // Read as a float so that both 1 and 1.0 are accepted; jsonInt() would refuse the second. The
    // upper bound rounds to 2147483648 as a float, so the strict comparison shuts out the first
    // value that does not fit.
    const float direction = jsonFloat(options, "direction");
    // Out of the 32-bit range the truncation would be undefined: such a number is no direction.
    view->setDirection(
        direction > -2147483648.0f && direction < 2147483647.0f ? static_cast<int32_t>(direction) : -1);
    if (readBounce)
        view->setBounceEnabled(jsonBool(options, "bounceEnable"));
}

// Works for any parent: one that is not a PageView takes the child in the ordinary way.
void WidgetPropertiesReader::addAsPage(vn::gui::Widget* parent, vn::gui::Widget* child)
{
    if (auto* pages = dynamic_cast<vn::gui::PageView*>(parent))
        pages->addPage(child); // refuses, with a line, what is not a layout
    else
        parent->addChild(child);
}

// The counterpart for lists: items are appended, so they keep the order of "children" in the file,
// and a parent that is not a ListView gets an ordinary child.
void WidgetPropertiesReader::addAsItem(vn::gui::Widget* parent, vn::gui::Widget* child)
{
    if (auto* list = dynamic_cast<vn::gui::ListView*>(parent))
        list->pushBackItem(child);
    else
        parent->addChild(child);
}

} // namespace uieditor
