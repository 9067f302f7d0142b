// uieditor::GUIReader: turns a UI-editor layout file (JSON) into a tree of widgets. The
// file's "version" picks the property reader (0.2.5.0 and later: WidgetPropertiesReader0300,
// else WidgetPropertiesReader0250), which loads the file's sprite sheets, builds the widgets
// and hands the file's animations to uieditor::ActionManagerEx. One shared instance, made on
// first use, kept for the process (or until destroyInstance()). Main thread only.
//
//     vn::gui::Widget* form = GUIReader::instance()->widgetFromJsonFile("zoUI/DemoLogin/DemoLogin.json");
//     if (form)                      // null, with a log line, for a missing or broken file
//         layer->addChild(form);     // the tree comes back autoreleased
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/runtime/Variant.h"

namespace vn::gui {
class Widget;
} // namespace vn::gui

namespace uieditor {

class GUIReader : public vn::Object {
public:
    // The first version number the newer property reader reads.
    static constexpr int32_t firstVersionOfReader0300 = 250;

    static GUIReader* instance();
    static void destroyInstance();

    // "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d (each part read like C atoi); 0 for a
    // text shorter than 7 characters.
    static int32_t versionNumber(const std::string& version);

    // The root widget of the file (autoreleased), or null with a log line when the file
    // cannot be found or read, is not JSON, or has no root widget of a known class (see
    // lastProblem()). Names with "\" are looked up with "/".
    vn::gui::Widget* widgetFromJsonFile(const std::string& fileName);
    // The same for a file's text already in memory; fileName places the file (its
    // directory holds the images it names) and keys its animations.
    vn::gui::Widget* widgetFromJsonText(const std::string& text, const std::string& fileName);
    // Why the last file read gave no widget, worded to follow the file's name ("cannot be
    // found", "cannot be parsed as JSON: ..."); "" when it gave one.
    const std::string& lastProblem() const { return lastProblem_; }

    void storeFileDesignSize(const std::string& fileName, const vn::Size& size);
    // The design size stored for the file; (0, 0) for a file never read.
    vn::Size fileDesignSize(const std::string& fileName) const;

    // The directory of the file read last, ending in "/" (empty when it had none).
    const std::string& fileDirectory() const { return fileDirectory_; }
    const vn::VariantMap& fileDesignSizes() const { return fileDesignSizes_; }

    GUIReader();
    ~GUIReader() override;

private:
    // Keeps the reason and logs it; answers null for the caller to return.
    vn::gui::Widget* fail(const std::string& fileName, const std::string& problem);

    std::string fileDirectory_;
    std::string lastProblem_;
    vn::VariantMap fileDesignSizes_;
};

} // namespace uieditor
