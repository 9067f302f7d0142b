// uieditor::WidgetPropertiesReader0250: the property reader of UI files written by editor
// versions before 0.2.5.0: images as plain names (files next to the UI file, or sprite-frame
// names when the widget's "useMergedTexture" is set), and a widget setter without size or
// position types, percentages or layout parameters. Made by uieditor::GUIReader for one
// file; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/uifiles/WidgetPropertiesReader.h"

namespace uieditor {

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    static WidgetPropertiesReader0250* create();

    WidgetPropertiesReader0250() = default;

    void setWidgetProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setButtonProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setCheckBoxProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setImageViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setLabelAtlasProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setLabelBMFontProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setLoadingBarProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setSliderProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setLayoutProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;
    void setScrollViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options) override;

    // The image named by the string under `key`: a sprite-frame name when the options'
    // "useMergedTexture" is set, else a file in the UI file's directory; an empty or absent
    // name gives none (an empty name).
    void imageOf(const rapidjson::Value& options, const char* key, std::string* name, int32_t* source) const;

protected:
    // The whole layout setter (widget, container and colour keys), for the layout and the
    // containers built on it; a list view reads no "clipAble".
    void readLayout(vn::gui::Widget* widget, const rapidjson::Value& options, bool readClipping);

    const char* readerName() const override { return "WidgetPropertiesReader0250"; }
    const WidgetClass* widgetClassNamed(const std::string& className) const override;
};

} // namespace uieditor
