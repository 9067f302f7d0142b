// uieditor::WidgetPropertiesReader0300: the property reader of UI files written by editor
// version 0.2.5.0 and later: images as resource objects (a file next to the UI file, or a
// sprite frame), size and position types with percentages, and layout parameters. Made by
// uieditor::GUIReader for one file; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/uifiles/WidgetPropertiesReader.h"

namespace uieditor {

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    static WidgetPropertiesReader0300* create();

    WidgetPropertiesReader0300() = default;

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
    // The layout setter, the inner size and direction, the list gravity and the item margin.
    void setListViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options);
    // The layout setter only.
    void setPageViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options);

    // The image a resource object under `key` names. Type 0: a file in the UI file's
    // directory (an empty path: none); type 1: a sprite-frame name. False for other types,
    // which set nothing.
    bool imageOf(const rapidjson::Value& options, const char* key, std::string* name, int32_t* source) const;

protected:
    // The whole layout setter (widget, container and colour keys), for the layout and the
    // containers built on it; a list view reads no "clipAble".
    void readLayout(vn::gui::Widget* widget, const rapidjson::Value& options, bool readClipping);

    const char* readerName() const override { return "WidgetPropertiesReader0300"; }
    const WidgetClass* widgetClassNamed(const std::string& className) const override;

private:
    void setLayoutParameter(vn::gui::Widget* widget, const rapidjson::Value& parameter);
};

} // namespace uieditor
