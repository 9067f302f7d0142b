// uieditor::WidgetPropertiesReader: what both property readers of UI files share: building
// the widget tree of one parsed file from its class table (class name -> widget factory,
// property setter, and how children are added), the sprite sheets and design size the file
// names, and the colour setter common to every class. A reader is made by
// uieditor::GUIReader for one file and dropped after it. Main thread only.
//
// Adding a widget class is one property setter and one row in a reader's class table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "engine/runtime/Object.h"

namespace vn::gui {
class Widget;
} // namespace vn::gui

namespace uieditor {

class WidgetPropertiesReader : public vn::Object {
public:
    using PropertySetter = void (WidgetPropertiesReader::*)(vn::gui::Widget* widget,
                                                            const rapidjson::Value& options);
    using WidgetMaker = vn::gui::Widget* (*)();
    using ChildAdder = void (*)(vn::gui::Widget* parent, vn::gui::Widget* child);

    // One row of a class table.
    struct WidgetClass {
        const char* className;
        WidgetMaker make;
        PropertySetter setProperties;
        ChildAdder addChild = nullptr; // null: added as a plain child
    };

    // What one file may build; deeper or further widgets are left out with a log line. The
    // depth bound keeps the reader and the tree's own recursions (drawing, entering the
    // scene, freeing) off the end of the stack.
    static constexpr int maxWidgetDepth = 64;
    static constexpr std::size_t maxWidgetsPerFile = 10000;
    static constexpr std::size_t maxTexturesPerFile = 1000;

    // The sprite sheets, the design size, the widget tree and its animations of a parsed
    // file; the root widget (autoreleased) or null.
    virtual vn::gui::Widget* createWidget(const rapidjson::Value& document, const std::string& fileDirectory,
                                          const std::string& fileName);
    // The widget of one widget object with its options and children, or null when its class
    // is unknown (its options and children are then not read).
    virtual vn::gui::Widget* widgetFromObject(const rapidjson::Value& object);

    // The property setters, one per class. Each class setter starts with the widget setter.
    virtual void setWidgetProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    // Opacity, colour, anchor point and flips; shared by both readers.
    virtual void setColorProperties(vn::gui::Widget* widget, const rapidjson::Value& options);
    virtual void setButtonProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setCheckBoxProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setImageViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    // Shared by both readers: the keys are the same in both formats.
    virtual void setLabelProperties(vn::gui::Widget* widget, const rapidjson::Value& options);
    virtual void setLabelAtlasProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setLabelBMFontProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setLoadingBarProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setSliderProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    // Shared by both readers.
    virtual void setTextFieldProperties(vn::gui::Widget* widget, const rapidjson::Value& options);
    virtual void setLayoutProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;
    // The layout setter, the inner size, direction and bounce, then the colour setter again.
    virtual void setScrollViewProperties(vn::gui::Widget* widget, const rapidjson::Value& options) = 0;

    const std::string& fileDirectory() const { return fileDirectory_; }
    std::size_t widgetCount() const { return widgetCount_; }

protected:
    WidgetPropertiesReader() = default;

    // The reader's class name, for log lines.
    virtual const char* readerName() const = 0;
    // The row for a class name, or null.
    virtual const WidgetClass* widgetClassNamed(const std::string& className) const = 0;

    template <class W> static vn::gui::Widget* make() { return W::create(); }
    // The row's setter from a member of a derived reader.
    template <class R>
    static PropertySetter setter(void (R::*member)(vn::gui::Widget*, const rapidjson::Value&))
    {
        return static_cast<PropertySetter>(member);
    }

    // The atlas from "stringValue", "itemWidth", "itemHeight" and "startCharMap" with the
    // character map file, the item sizes in points.
    void applyLabelAtlas(vn::gui::Widget* widget, const rapidjson::Value& options,
                         const std::string& charMapFile);
    // The container keys both formats share: clipping (unless readClipping is false, as for
    // list views), the background colours and image, its insets and the layout kind. The
    // background image is the reader's (image null: none named).
    void applyLayoutOptions(vn::gui::Widget* widget, const rapidjson::Value& options,
                            const std::string* image, int32_t imageSource, bool readClipping);

    // The scroll view keys both formats share: "innerWidth" and "innerHeight", "direction"
    // (a number, truncated) and, unless only those are read (a list view), "bounceEnable".
    void applyScrollOptions(vn::gui::Widget* widget, const rapidjson::Value& options, bool readBounce);
    // How the children of page and list views are added: as pages, and as items at the end.
    static void addAsPage(vn::gui::Widget* parent, vn::gui::Widget* child);
    static void addAsItem(vn::gui::Widget* parent, vn::gui::Widget* child);

    // A file the UI file names, relative to its directory, with "/" for every "\" (files
    // written on another system separate their folders so); "" for an empty name.
    std::string fileBesideFile(const std::string& name) const;

    std::string fileDirectory_;
    std::string fileName_;

private:
    int depth_ = 0;
    std::size_t widgetCount_ = 0;
    bool depthReported_ = false;
    bool countReported_ = false;
};

} // namespace uieditor
