// Helpers of the UI file suites: JSON texts of widget objects and whole files, written into
// a scratch directory next to their images and read back through the shared reader, on the
// real GL view (textures load for real). The reader and the animation manager start empty in
// every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/uifiles/ActionManagerEx.h"
#include "engine/uifiles/GUIReader.h"
#include "engine/widgets/Widget.h"
#include "tests/engine/scene/SpriteTestSupport.h"

namespace vn::testing {

// {"classname": ..., "options": {...}, "children": [...]}
inline std::string widgetJson(const std::string& className, const std::string& options = "",
                              const std::string& children = "")
{
    return R"({"classname": ")" + className + R"(", "options": {)" + options + R"(}, "children": [)" +
           children + "]}";
}

// A resource object: {"resourceType": type, "path": "..."}
inline std::string resource(int type, const std::string& path)
{
    return R"({"resourceType": )" + std::to_string(type) + R"(, "path": ")" + path + R"("})";
}

// A whole file: its version (none when empty), its root widget and other top-level members.
inline std::string uiFile(const std::string& version, const std::string& tree, const std::string& extra = "")
{
    std::string text = "{";
    if (!version.empty())
        text += R"("version": ")" + version + R"(", )";
    if (!extra.empty())
        text += extra + ", ";
    return text + R"("widgetTree": )" + tree + "}";
}

class UiFileTest : public SpriteSceneTest {
protected:
    void TearDown() override
    {
        uieditor::ActionManagerEx::destroyInstance();
        uieditor::GUIReader::destroyInstance();
        SpriteSceneTest::TearDown();
    }

    static uieditor::GUIReader* reader() { return uieditor::GUIReader::instance(); }
    // Writes the text as a file of the scratch directory and reads it.
    gui::Widget* read(const std::string& json, const std::string& name = "form.json")
    {
        return reader()->widgetFromJsonFile(text(name, json));
    }
    // A file written by the newer editor with that root.
    gui::Widget* read0300(const std::string& tree, const std::string& extra = "")
    {
        return read(uiFile("0.2.5.0", tree, extra));
    }
    gui::Widget* read0250(const std::string& tree, const std::string& extra = "")
    {
        return read(uiFile("0.2.4.9", tree, extra));
    }
    // A plain image of its own size, so a renderer's size tells which file it shows.
    std::string image(const std::string& name, int width, int height, ColorRGBA color = ColorRGBA::white)
    {
        png(name, Picture(width, height, color));
        return name;
    }
};

} // namespace vn::testing
