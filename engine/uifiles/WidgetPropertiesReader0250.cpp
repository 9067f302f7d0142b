/*
 * Applies the options object of one widget, in the older UI format, to a widget that already
 * exists. A static table gives the factory and the setter for a class name. A setter applies the
 * common widget keys first, then the keys of its class, and the colour keys last. Image names,
 * other than the atlas's character map, go through imageOf, which picks file or sprite frame from
 * one flag per widget. Setters that need the concrete class cast after the common step, so a
 * failed cast leaves those keys applied and the rest, colours included, unread.
 */
#include "engine/uifiles/WidgetPropertiesReader0250.h"

#include "engine/runtime/Types.h"
#include "engine/uifiles/JsonAccess.h"
#include "engine/uifiles/WidgetCast.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"

namespace uieditor {

namespace {

using vn::gui::Widget;
using R = WidgetPropertiesReader0250;

// Keeps the low eight bits, so a colour number outside 0 to 255 wraps instead of being clamped:
// 256 becomes 0, 300 becomes 44 and -1 becomes 255.
uint8_t byteOf(int32_t value)
{
    return static_cast<uint8_t>(value);
}

// The four keys are read without checking that they exist; an absent one takes jsonFloat's
// default. The setters call this only once scale9 is known to be on.
vn::Rect capInsetsOf(const rapidjson::Value& options)
{
    return vn::Rect(jsonFloat(options, "capInsetsX"), jsonFloat(options, "capInsetsY"),
                    jsonFloat(options, "capInsetsWidth"), jsonFloat(options, "capInsetsHeight"));
}

} // namespace

// The initialiser only reports success, as there is nothing to set up beyond the member defaults.
// The result is autoreleased, so a caller that keeps it longer has to retain it.
WidgetPropertiesReader0250* WidgetPropertiesReader0250::create()
{
    return vn::createAutoreleased<WidgetPropertiesReader0250>(
        [](WidgetPropertiesReader0250*) { return true; });
}

const WidgetPropertiesReader::WidgetClass*
WidgetPropertiesReader0250::widgetClassNamed(const std::string& className) const
{
    // Static, so the row pointers handed out stay valid after the call. No row names an addChild,
    // so children of these classes are attached as plain children. "ListView" and "PageView" have
    // no row: a file of this format that uses them gets null for the class, and the widget is left
    // out together with its children.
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
    };
    // The match is exact and case-sensitive, so "button" does not find the "Button" row.
    for (const WidgetClass& row : classes)
        if (className == row.className)
            return &row;
    return nullptr;
}

// One flag covers all images of the widget, so files and sprite frames cannot be mixed in one
// options object. With "useMergedTexture" set, "ok.png" stays "ok.png" as a frame name; otherwise
// it becomes a path in the UI file's directory. Both outputs are written on every call, which lets
// the setters reuse one pair of variables for image after image.
void WidgetPropertiesReader0250::imageOf(const rapidjson::Value& options, const char* key, std::string* name,
                                         int32_t* source) const
{
    const std::string value = jsonText(options, key);
    if (jsonBool(options, "useMergedTexture")) {
        *name = value;
        *source = Widget::imageFrame;
    } else {
        *name = fileBesideFile(value);
        *source = Widget::imageFile;
    }
}

// Keys tested with jsonHas leave the widget's own value alone when they are absent. The others
// (size, tags, touch, position, Z order) are written each time, so leaving one out replaces the
// widget's value with the accessor's default.
void WidgetPropertiesReader0250::setWidgetProperties(Widget* widget, const rapidjson::Value& options)
{
    if (jsonHas(options, "ignoreSize"))
        widget->setSizeIgnored(jsonBool(options, "ignoreSize"));
    widget->setSize(vn::Size(jsonFloat(options, "width"), jsonFloat(options, "height")));
    widget->setTag(jsonInt(options, "tag"));
    widget->setActionTag(jsonInt(options, "actiontag"));
    widget->setTouchable(jsonBool(options, "touchAble"));
    // An absent name becomes the literal "default", so several unnamed widgets can carry the same
    // name and a search by name cannot tell them apart.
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
}

void WidgetPropertiesReader0250::setButtonProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* button = widgetAs<vn::gui::Button>(widget, readerName());
    if (!button)
        return;
    const bool scale9 = jsonBool(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    std::string name;
    int32_t source = 0;
    // The three loads are unconditional: a state the file does not name reaches the button as an
    // empty name, not as a skipped call.
    imageOf(options, "normal", &name, &source);
    button->loadNormalImage(name, source);
    imageOf(options, "pressed", &name, &source);
    button->loadPressedImage(name, source);
    imageOf(options, "disabled", &name, &source);
    button->loadDisabledImage(name, source);
    if (scale9) {
        button->setCapInsets(capInsetsOf(options));
        // Replaces the size set from "width" and "height", but only when both keys are there. With
        // 100 by 40 set before and scale9 values of 200 and 60, the button is given 200 by 60;
        // with "scale9Width" alone it keeps the 100 by 40.
        if (jsonHas(options, "scale9Width") && jsonHas(options, "scale9Height"))
            button->setSize(vn::Size(jsonFloat(options, "scale9Width"), jsonFloat(options, "scale9Height")));
    }
    if (jsonHas(options, "text"))
        button->setTitleText(jsonText(options, "text"));
    // Runs even without any colour key. Each missing channel reads as 255, so a button without
    // these keys gets a white title.
    button->setTitleColor({byteOf(jsonInt(options, "textColorR", 255)),
                           byteOf(jsonInt(options, "textColorG", 255)),
                           byteOf(jsonInt(options, "textColorB", 255))});
    if (jsonHas(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(jsonInt(options, "fontSize")));
    if (jsonHas(options, "fontName"))
        button->setTitleFontName(jsonText(options, "fontName"));
    setColorProperties(widget, options);
}

// All five images share the widget's single "useMergedTexture" flag, and each is loaded whether or
// not its key is present.
void WidgetPropertiesReader0250::setCheckBoxProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* box = widgetAs<vn::gui::CheckBox>(widget, readerName());
    if (!box)
        return;
    std::string name;
    int32_t source = 0;
    imageOf(options, "backGroundBox", &name, &source);
    box->loadBoxImage(name, source);
    imageOf(options, "backGroundBoxSelected", &name, &source);
    box->loadBoxSelectedImage(name, source);
    imageOf(options, "frontCross", &name, &source);
    box->loadCrossImage(name, source);
    imageOf(options, "backGroundBoxDisabled", &name, &source);
    box->loadBoxDisabledImage(name, source);
    imageOf(options, "frontCrossDisabled", &name, &source);
    box->loadCrossDisabledImage(name, source);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0250::setImageViewProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* image = widgetAs<vn::gui::ImageView>(widget, readerName());
    if (!image)
        return;
    std::string name;
    int32_t source = 0;
    imageOf(options, "fileName", &name, &source);
    image->loadImage(name, source);
    // Unlike for a button, a missing "scale9Enable" leaves the mode as it is. An explicit false
    // switches it off, and the scale9 size and insets are then not read.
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

void WidgetPropertiesReader0250::setLabelAtlasProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    // The atlas needs all five values together; if one is missing, no part of it is applied, while
    // the common and colour keys still are.
    const bool complete = jsonHas(options, "stringValue") && jsonHas(options, "charMapFile") &&
                          jsonHas(options, "itemWidth") && jsonHas(options, "itemHeight") &&
                          jsonHas(options, "startCharMap");
    if (complete) {
        // The character map is always a file, whatever "useMergedTexture" says.
        const std::string charMap = jsonText(options, "charMapFile");
        applyLabelAtlas(widget, options, fileBesideFile(charMap));
    }
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0250::setLabelBMFontProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* label = widgetAs<vn::gui::TextBMFont>(widget, readerName());
    if (!label)
        return;
    std::string file;
    int32_t source = 0;
    imageOf(options, "fileName", &file, &source);
    // A font description is a file; a sprite-frame name cannot name one.
    if (source == Widget::imageFile)
        label->setFontFile(file);
    // Does not depend on the font: with "useMergedTexture" set no font file is loaded, yet the
    // text is still applied. A null text leaves the label's text alone.
    if (const char* text = jsonString(options, "text"))
        label->setText(text);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0250::setLoadingBarProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* bar = widgetAs<vn::gui::LoadingBar>(widget, readerName());
    if (!bar)
        return;
    std::string name;
    int32_t source = 0;
    imageOf(options, "texture", &name, &source);
    bar->loadImage(name, source);
    const bool scale9 = jsonBool(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // setWidgetProperties has already applied this width and height; they are set again after the
    // image and the scale9 mode, so the file's size is the last one given to the bar.
    if (scale9) {
        bar->setCapInsets(capInsetsOf(options));
        bar->setSize(vn::Size(jsonFloat(options, "width"), jsonFloat(options, "height")));
    }
    bar->setDirection(jsonInt(options, "direction"));
    bar->setPercent(jsonInt(options, "percent"));
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0250::setSliderProperties(Widget* widget, const rapidjson::Value& options)
{
    setWidgetProperties(widget, options);
    auto* slider = widgetAs<vn::gui::Slider>(widget, readerName());
    if (!slider)
        return;
    const bool scale9 = jsonBool(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    std::string name;
    int32_t source = 0;
    // Without "barFileName" the bar gets no load call and "length" is ignored, even with scale9
    // on.
    if (jsonHas(options, "barFileName")) {
        imageOf(options, "barFileName", &name, &source);
        slider->loadBarImage(name, source);
        // Only the width comes from the file; the height is what the slider has after the bar
        // image was loaded. A "length" of 300 on a slider 20 high gives 300 by 20.
        if (scale9)
            slider->setSize(vn::Size(jsonFloat(options, "length"), slider->contentSize().height));
    }
    imageOf(options, "ballNormal", &name, &source);
    slider->loadBallNormalImage(name, source);
    imageOf(options, "ballPressed", &name, &source);
    slider->loadBallPressedImage(name, source);
    imageOf(options, "ballDisabled", &name, &source);
    slider->loadBallDisabledImage(name, source);
    slider->setPercent(jsonInt(options, "percent"));
    imageOf(options, "progressBarFileName", &name, &source);
    slider->loadProgressImage(name, source);
    setColorProperties(widget, options);
}

void WidgetPropertiesReader0250::setLayoutProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, true);
}

// The image pointer passed on is never null in this format: a layout without a background passes a
// pointer to an empty string.
void WidgetPropertiesReader0250::readLayout(Widget* widget, const rapidjson::Value& options,
                                            bool readClipping)
{
    setWidgetProperties(widget, options);
    std::string image;
    int32_t source = 0;
    imageOf(options, "backGroundImage", &image, &source);
    applyLayoutOptions(widget, options, &image, source, readClipping);
    setColorProperties(widget, options);
}

// readLayout has already applied the colours. They are applied once more after the scroll options,
// so that the colour keys have the last word.
void WidgetPropertiesReader0250::setScrollViewProperties(Widget* widget, const rapidjson::Value& options)
{
    readLayout(widget, options, true);
    applyScrollOptions(widget, options, true);
    setColorProperties(widget, options);
}

} // namespace uieditor
