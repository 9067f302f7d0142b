/*
 * Applies the options of one widget in the newer UI format, where an image is an object with a
 * "resourceType" and a "path" instead of a plain name. A static table leads from class name to
 * factory and setter; the setter applies the common keys, which here include size and position
 * types, percentages and a layout parameter, and then those of its class. imageOf tells whether it
 * recognised the resource, and the load is skipped when it did not, so the widget keeps the image
 * it has. Scroll, list and page views build on readLayout, and the table rows of the last two also
 * say how children are attached.
 */
#include "engine/uifiles/WidgetPropertiesReader0300.h"

#include <iterator>

#include "engine/runtime/Types.h"
#include "engine/uifiles/JsonAccess.h"
#include "engine/uifiles/WidgetCast.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"

namespace uieditor {

namespace {

using vn::gui::Widget;
using R = WidgetPropertiesReader0300;

// A plain narrowing without a clamp: 255 stays 255, but 260 becomes 4.
uint8_t byteOf(int32_t value)
{
    return static_cast<uint8_t>(value);
}

// Used only in scale9 mode. Keys are not checked for presence, so a missing inset falls back to
// jsonFloat's default.
vn::Rect capInsetsOf(const rapidjson::Value& options)
{
    return vn::Rect(jsonFloat(options, "capInsetsX"), jsonFloat(options, "capInsetsY"),
                    jsonFloat(options, "capInsetsWidth"), jsonFloat(options, "capInsetsHeight"));
}

} // namespace

// Nothing can fail in the initialiser, which just returns true. The caller gets an autoreleased
// object and must retain it to keep it.
WidgetPropertiesReader0300* WidgetPropertiesReader0300::create()
{
    return vn::createAutoreleased<WidgetPropertiesReader0300>(
        [](WidgetPropertiesReader0300*) { return true; });
}

const WidgetPropertiesReader::WidgetClass*
WidgetPropertiesReader0300::widgetClassNamed(const std::string& className) const
{
    // Built once and shared by all readers of this class, so returned rows outlive the reader that
    // looked them up. A setter is stored as a pointer to a base class member, so it must be called
    // on a reader of this class, as it is when the row comes from that reader's own lookup. List
    // and page views need their own addChild because their children go in as items and pages; the
    // other rows leave it null.
    static const WidgetClass classes[] = {
        {"Button", &make<vn::gui::Button>, setter(&R::setButtonProperties)},
        {"TextButton", &make<vn::gui::Button>, setter(&R::setButtonProperties)},
        {"CheckBox", &make<vn::gui::CheckBox>, setter(&R::setCheckBoxProperties)},
        {"Label", &make<vn::gui::Text>, setter(&R::setLabelProperties)},
        {"TextArea", &make<vn::gui::Text>, setter(&R::setLabelProperties)},
        {"LabelAtlas", &make<vn::gui::TextAtlas>, setter(&R::setLabelAtlasProperties)},
        {"LabelBMFont", &make<vn::gui::TextBMFont>, setter(&R::setLabelBMFontProperties)},
        {"LoadingBar", &make<vn::gui::LoadingBar>, setter(&R::setLoadingBarProperties)},
        {"Slider", &make<vn::gui::Slider>, setter(&R::setSliderProperties)},
        {"TextField", &make<vn::gui::TextField>, setter(&R::setTextFieldProperties)},
        {"ImageView", &make<vn::gui::ImageView>, setter(&R::setImageViewProperties)},
        {"Panel", &make<vn::gui::Layout>, setter(&R::setLayoutProperties)},
        {"ScrollView", &make<vn::gui::ScrollView>, setter(&R::setScrollViewProperties)},
        {"DragPanel", &make<vn::gui::ScrollView>, setter(&R::setScrollViewProperties)},
        {"ListView", &make<vn::gui::ListView>, setter(&R::setListViewProperties), &addAsItem},
        {"PageView", &make<vn::gui::PageView>, setter(&R::setPageViewProperties), &addAsPage},
    };
    // Linear search with exact comparison; an unknown name falls through to null, on which the
    // widget is left out.
    for (const WidgetClass& row : classes)
        if (className == row.className)
            return &row;
    return nullptr;
}

// The type is chosen per image, so one button can take its normal image from a file and its
// pressed one from a sprite frame. On false neither output is touched: they may still hold the
// previous image, since callers reuse the same variables, so the result has to be tested before
// they are used. True does not promise a name, because an empty "path" with a known type still
// returns true.
bool WidgetPropertiesReader0300::imageOf(const rapidjson::Value& options, const char* key, std::string* name,
                                         int32_t* source) const
{
    const rapidjson::Value& resource = jsonObject(options, key);
    const int32_t type = jsonInt(resource, "resourceType");
    const std::string path = jsonText(resource, "path");
    switch (type) {
    case Widget::imageFile:
        *name = fileBesideFile(path);
        *source = Widget::imageFile;
        return true;
    case Widget::imageFrame:
        *name = path;
        *source = Widget::imageFrame;
        return true;
    default:
        return false;
    }
}

// Types and percentages are written each time, before the plain size and position, and an absent
// key means the accessor's default. Scale, rotation, visibility and "ignoreSize" are touched only
// when the file has them.
void WidgetPropertiesReader0300::setWidgetProperties(Widget* widget, const rapidjson::Value& options)
{
    if (jsonHas(options, "ignoreSize"))
        widget->setSizeIgnored(jsonBool(options, "ignoreSize"));
    widget->setSizeType(jsonInt(options, "sizeType"));
    widget->setPositionType(jsonInt(options, "positionType"));
    widget->setSizePercent(vn::Point(jsonFloat(options, "sizePercentX"), jsonFloat(options, "sizePercentY")));
    widget->setPositionPercent(
        vn::Point(jsonFloat(options, "positionPercentX"), jsonFloat(options, "positionPercentY")));
    widget->setSize(vn::Size(jsonFloat(options, "width"), jsonFloat(options, "height")));
    widget->setTag(jsonInt(options, "tag"));
    widget->setActionTag(jsonInt(options, "actiontag"));
    widget->setTouchable(jsonBool(options, "touchAble"));
    // Keeps setName from being given a null pointer; unnamed widgets all end up as "default".
    const char* name = jsonString(options, "name");
    widget->setName(name ? name : "default");
    widget->setPosition(vn::Point(jsonFloat(options, "x"), jsonFloat(options, "y")));
    if (jsonHas(options, "scaleX"))
        widget->setScaleX(jsonFloat(options, "scaleX"));
    if (jsonHas(options, "scaleY"))
        widget->setScaleY(jsonFloat(options, "scaleY"));
    if (jsonHas(options, "rotation"))
        widget->setRotation(jsonFloat(options, "rotation"));
    if (jsonHas(options, "visible"))
        widget->setVisible(jsonBool(options, "visible"));
    widget->setLocalZ(jsonInt(options, "ZOrder"));
    // Tested first so that a widget without this key keeps the layout parameter it has.
    if (jsonHas(options, "layoutParameter"))
        setLayoutParameter(widget, jsonObject(options, "layoutParameter"));
}

// Makes the parameter object for the given "type", fills in the keys of that kind, then the
// margins both kinds share, and hands it to the widget only when complete.
void WidgetPropertiesReader0300::setLayoutParameter(Widget* widget, const rapidjson::Value& parameter)
{
    vn::gui::LayoutParameter* made = nullptr;
    switch (jsonInt(parameter, "type")) {
    case vn::gui::LayoutParameter::typeLinear: {
        vn::gui::LinearLayoutParameter* linear = vn::gui::LinearLayoutParameter::create();
        linear->setGravity(jsonInt(parameter, "gravity"));
        made = linear;
        break;
    }
    case vn::gui::LayoutParameter::typeRelative: {
        vn::gui::RelativeLayoutParameter* relative = vn::gui::RelativeLayoutParameter::create();
        // "relativeName" is the name this widget goes by among its siblings, and "relativeToName"
        // the one it is aligned to, so the two must match across the widgets of one container.
        relative->setOwnName(jsonText(parameter, "relativeName"));
        relative->setRelativeToName(jsonText(parameter, "relativeToName"));
        relative->setAlign(jsonInt(parameter, "align"));
        made = relative;
        break;
    }
    // Any other type leaves the widget's layout parameter unchanged, and its margins are not read.
    default:
        return;
    }
    // The order is left, top, right, bottom; the file calls the bottom one "marginDown".
    made->setMargin(vn::gui::Margin(jsonFloat(parameter, "marginLeft"), jsonFloat(parameter, "marginTop"),
                                    jsonFloat(parameter, "marginRight"), jsonFloat(parameter, "marginDown")));
    widget->setLayoutParameter(made);
}

void WidgetPropertiesReader0300::setButtonProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* button = widgetAs<vn::gui::Button>(widget, readerName());
    if (!button)
        return;
    const bool scale9 = jsonBool(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    std::string name;
    int32_t source = 0;
    // Each state is loaded only if its own resource is recognised, so a file with just
    // "normalData" leaves the pressed and disabled images as they were.
    if (imageOf(options, "normalData", &name, &source))
        button->loadNormalImage(name, source);
    if (imageOf(options, "pressedData", &name, &source))
        button->loadPressedImage(name, source);
    if (imageOf(options, "disabledData", &name, &source))
        button->loadDisabledImage(name, source);
    if (scale9) {
        button->setCapInsets(capInsetsOf(options));
        // A lone "scale9Width" or "scale9Height" is ignored, and the size from "width" and
        // "height" stands.
        if (jsonHas(options, "scale9Width") && jsonHas(options, "scale9Height"))
            button->setSize(vn::Size(jsonFloat(options, "scale9Width"), jsonFloat(options, "scale9Height")));
    }
    if (jsonHas(options, "text"))
        button->setTitleText(jsonText(options, "text"));
    // Missing channels count as 255: with only "textColorR" given as 0, the title colour is 0,
    // 255, 255.
    button->setTitleColor({byteOf(jsonInt(options, "textColorR", 255)),
                           byteOf(jsonInt(options, "textColorG", 255)),
                           byteOf(jsonInt(options, "textColorB", 255))});
    if (jsonHas(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(jsonInt(options, "fontSize")));
    if (jsonHas(options, "fontName"))
        button->setTitleFontName(jsonText(options, "fontName"));
    setColorProperties(widget, options);
}

// The five images are independent: one with an unknown type is passed over and the ones after it
// are still read.
void WidgetPropertiesReader0300::setCheckBoxProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* box = widgetAs<vn::gui::CheckBox>(widget, readerName());
    if (!box)
        return;
    std::string name;
    int32_t source = 0;
    if (imageOf(options, "backGroundBoxData", &name, &source))
        box->loadBoxImage(name, source);
    if (imageOf(options, "backGroundBoxSelectedData", &name, &source))
        box->loadBoxSelectedImage(name, source);
    if (imageOf(options, "frontCrossData", &name, &source))
        box->loadCrossImage(name, source);
    if (imageOf(options, "backGroundBoxDisabledData", &name, &source))
        box->loadBoxDisabledImage(name, source);
    if (imageOf(options, "frontCrossDisabledData", &name, &source))
        box->loadCrossDisabledImage(name, source);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setImageViewProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* image = widgetAs<vn::gui::ImageView>(widget, readerName());
    if (!image)
        return;
    std::string name;
    int32_t source = 0;
    if (imageOf(options, "fileNameData", &name, &source))
        image->loadImage(name, source);
    // The mode is changed only when the key is present. The scale9 size and insets are read only
    // when its value is true.
    if (jsonHas(options, "scale9Enable")) {
        const bool scale9 = jsonBool(options, "scale9Enable");
        image->setScale9Enabled(scale9);
        if (scale9) {
            if (jsonHas(options, "scale9Width") && jsonHas(options, "scale9Height"))
                image->setSize(
                    vn::Size(jsonFloat(options, "scale9Width"), jsonFloat(options, "scale9Height")));
            image->setCapInsets(capInsetsOf(options));
        }
    }
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setLabelAtlasProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    std::string charMap;
    int32_t source = 0;
    // The presence test is on the plain "charMapFile" key, although the path comes from
    // "charMapFileData". An options object with only the latter therefore gets no atlas.
    const bool complete = jsonHas(options, "stringValue") && jsonHas(options, "charMapFile") &&
                          jsonHas(options, "itemWidth") && jsonHas(options, "itemHeight") &&
                          jsonHas(options, "startCharMap");
    // A character map given as a sprite frame is passed over, since the atlas is built from a
    // file. The source is compared only after imageOf has returned true and so has set it.
    if (complete && imageOf(options, "charMapFileData", &charMap, &source) && source == Widget::imageFile)
        applyLabelAtlas(widget, options, charMap);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setLabelBMFontProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* label = widgetAs<vn::gui::TextBMFont>(widget, readerName());
    if (!label)
        return;
    std::string file;
    int32_t source = 0;
    // Only a file can be a font description, so a sprite-frame resource leaves the font unset. The
    // text below is applied in either case.
    if (imageOf(options, "fileNameData", &file, &source) && source == Widget::imageFile)
        label->setFontFile(file);
    if (const char* text = jsonString(options, "text"))
        label->setText(text);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setLoadingBarProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* bar = widgetAs<vn::gui::LoadingBar>(widget, readerName());
    if (!bar)
        return;
    std::string name;
    int32_t source = 0;
    if (imageOf(options, "textureData", &name, &source))
        bar->loadImage(name, source);
    const bool scale9 = jsonBool(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // The size repeats what setWidgetProperties set, this time after the image and the scale9
    // mode.
    if (scale9) {
        bar->setCapInsets(capInsetsOf(options));
        bar->setSize(vn::Size(jsonFloat(options, "width"), jsonFloat(options, "height")));
    }
    bar->setDirection(jsonInt(options, "direction"));
    bar->setPercent(jsonInt(options, "percent"));
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setSliderProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* slider = widgetAs<vn::gui::Slider>(widget, readerName());
    if (!slider)
        return;
    const bool scale9 = jsonBool(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    std::string name;
    int32_t source = 0;
    // The plain "barFileName" key decides whether the bar is read at all, while the image comes
    // from "barFileNameData". If that resource is not recognised, the image is skipped but the
    // length is still applied in scale9 mode.
    if (jsonHas(options, "barFileName")) {
        if (imageOf(options, "barFileNameData", &name, &source))
            slider->loadBarImage(name, source);
        // Takes the width from "length" and keeps the slider's present height: 240 on a slider 16
        // high gives 240 by 16.
        if (scale9)
            slider->setSize(vn::Size(jsonFloat(options, "length"), slider->contentSize().height));
    }
    if (imageOf(options, "ballNormalData", &name, &source))
        slider->loadBallNormalImage(name, source);
    if (imageOf(options, "ballPressedData", &name, &source))
        slider->loadBallPressedImage(name, source);
    if (imageOf(options, "ballDisabledData", &name, &source))
        slider->loadBallDisabledImage(name, source);
    slider->setPercent(jsonInt(options, "percent"));
    if (imageOf(options, "progressBarData", &name, &source))
        slider->loadProgressImage(name, source);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0300::setLayoutProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, true);
}

// Shared by the panel, scroll, list and page setters, which differ in the clipping flag and in
// what they add afterwards. It does not cast the widget itself.
void WidgetPropertiesReader0300::readLayout(Widget* widget, const rapidjson::Value& options,
                                            bool readClipping)
{
    setWidgetProperties(widget, options);
    std::string image;
    int32_t source = 0;
    // An unrecognised background is passed on as null, which tells applyLayoutOptions that none is
    // named; source then still holds its initial 0.
    const bool named = imageOf(options, "backGroundImageData", &image, &source);
    applyLayoutOptions(widget, options, named ? &image : nullptr, source, readClipping);
    setColorProperties(widget, options);
}

// The order matters for the colours: readLayout sets them, and they are set again once the scroll
// options are in.
void WidgetPropertiesReader0300::setScrollViewProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, true);
    applyScrollOptions(widget, options, true);
    setColorProperties(widget, options);
}

// Both flags are false, so neither "clipAble" nor "bounceEnable" is read and the list keeps its
// own settings for them. Colours are applied once, inside readLayout. The cast comes last, so on a
// widget of another class only the gravity and item margin are missed.
void WidgetPropertiesReader0300::setListViewProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, false);
    applyScrollOptions(widget, options, false);
    if (auto* list = widgetAs<vn::gui::ListView>(widget, readerName())) {
        list->setListGravity(jsonInt(options, "gravity"));
        list->setItemMargin(jsonFloat(options, "itemMargin"));
    }
}

// A page view has no keys beyond those of a panel; what sets it apart is its table row, which adds
// each child as a page.
void WidgetPropertiesReader0300::setPageViewProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, true);
}

} // namespace uieditor
