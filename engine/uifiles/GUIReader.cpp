/*
 * Reads a layout file in stages, each of which can end the read through fail(): find and load the
 * bytes, parse them, check the top value, pick a property reader by version, and let it build the
 * tree. widgetFromJsonFile() does only the loading and hands its text to widgetFromJsonText(), so
 * text from memory takes the same path. The shared instance carries the directory and problem of
 * the last read, which the next read replaces, and the design sizes of the files read so far,
 * which the property reader stores here while it builds.
 */
#include "engine/uifiles/GUIReader.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/runtime/ByteBuffer.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/uifiles/JsonAccess.h"
#include "engine/uifiles/JsonDocument.h"
#include "engine/uifiles/WidgetPropertiesReader0250.h"
#include "engine/uifiles/WidgetPropertiesReader0300.h"
#include "engine/widgets/Widget.h"

namespace uieditor {

namespace {

GUIReader* sharedReader = nullptr;

// The minimum length of a version text with four parts ("0.2.5.0").
constexpr std::size_t shortestVersion = 7;

std::string withForwardSlashes(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

} // namespace

GUIReader* GUIReader::instance()
{
    if (!sharedReader)
        sharedReader = new GUIReader();
    return sharedReader;
}

void GUIReader::destroyInstance()
{
    // The shared pointer is cleared before the release, so a call to instance() during the
    // destruction makes a new reader and never returns the dying one.
    GUIReader* reader = sharedReader;
    sharedReader = nullptr;
    if (reader)
        reader->release();
}

GUIReader::GUIReader() = default;

GUIReader::~GUIReader() = default;

int32_t GUIReader::versionNumber(const std::string& version)
{
    if (version.size() < shortestVersion)
        return 0;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Four parts at most: the fourth ends at its own dot, and whatever follows is ignored.
    while (parts.size() < 4) {
        const std::size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Missing parts become empty texts, which read as 0: "0.10.20" gives 0 + 1000 + 200 + 0 =
    // 1200.
    parts.resize(4);
    // atoi's own overflow is undefined, so each part is cut to what it can hold first.
    auto partValue = [](const std::string& part) {
        // strtol stops at the limits of long instead of overflowing. With each part held to 9999
        // the largest sum is 9999 * 1111 = 11108889, well inside 32 bits.
        const long value = std::strtol(part.c_str(), nullptr, 10);
        return value > 9999 ? 9999 : (value < -9999 ? -9999 : static_cast<int32_t>(value));
    };
    return partValue(parts[0]) * 1000 + partValue(parts[1]) * 100 + partValue(parts[2]) * 10 +
           partValue(parts[3]);
}

vn::gui::Widget* GUIReader::widgetFromJsonFile(const std::string& fileName)
{
    vn::FileUtils* files = vn::FileUtils::instance();
    if (!files)
        return fail(fileName, "cannot be read: there are no file utilities");
    const std::string full = files->fullPathFor(withForwardSlashes(fileName));
    if (!files->fileExists(full))
        return fail(fileName, "cannot be found");
    const vn::ByteBuffer data = files->readData(full);
    // The file utilities answer null for an empty file too; that one is text, and the JSON
    // parser says what is wrong with it.
    std::error_code error;
    // The error_code overloads do not throw; a size that cannot be read comes back as the largest
    // value, not 0, so such a file is not taken for an empty one.
    const bool empty =
        std::filesystem::is_regular_file(full, error) && std::filesystem::file_size(full, error) == 0;
    if (!data.bytes() && !empty)
        return fail(fileName, "cannot be read");
    return widgetFromJsonText(std::string(reinterpret_cast<const char*>(data.bytes()), data.size()),
                              fileName);
}

vn::gui::Widget* GUIReader::widgetFromJsonText(const std::string& text, const std::string& fileName)
{
    // Cleared first, because a successful read writes no problem and must leave "".
    lastProblem_.clear();
    const std::string name = withForwardSlashes(fileName);
    std::string full = name;
    if (vn::FileUtils* files = vn::FileUtils::instance())
        full = files->fullPathFor(name);
    const std::size_t slash = full.rfind('/');
    // The slash is kept because image names are appended directly: "res/ui/menu.json" gives
    // "res/ui/".
    fileDirectory_ = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);

    // Opened before the first JSON access, so that log lines from here on name this file; every
    // return below restores the earlier name.
    JsonFileScope scope(fileName);
    JsonDocument parsed;
    std::string error;
    if (!parsed.parse(text, &error))
        return fail(fileName, "cannot be parsed as JSON: " + error);
    const rapidjson::Value& document = parsed.root();
    if (!document.IsObject())
        return fail(fileName, "does not hold a JSON object at its top");

    // A missing or mistyped version reads as "", which counts as 0 and picks the older reader.
    const std::string version = jsonText(document, "version");
    vn::RefPtr<WidgetPropertiesReader> reader;
    if (versionNumber(version) >= firstVersionOfReader0300)
        reader = WidgetPropertiesReader0300::create();
    else
        reader = WidgetPropertiesReader0250::create();
    if (!reader)
        return fail(fileName, "cannot be read: no property reader could be made");
    // The name goes on as the caller wrote it, without the slash change, so design sizes and
    // animations are keyed by that spelling.
    vn::gui::Widget* root = reader->createWidget(document, fileDirectory_, fileName);
    // The property reader has logged why.
    if (!root)
        lastProblem_ = "has no root widget (\"widgetTree\" is missing or of an unknown class)";
    return root;
}

vn::gui::Widget* GUIReader::fail(const std::string& fileName, const std::string& problem)
{
    lastProblem_ = problem;
    vn::engineLog("GUIReader: '%s' %s", fileName.c_str(), problem.c_str());
    return nullptr;
}

void GUIReader::storeFileDesignSize(const std::string& fileName, const vn::Size& size)
{
    // Each file takes two entries: "a.json" is kept under "a.jsonwidth" and "a.jsonheight".
    // Storing again overwrites both.
    fileDesignSizes_[fileName + "width"] = size.width;
    fileDesignSizes_[fileName + "height"] = size.height;
}

vn::Size GUIReader::fileDesignSize(const std::string& fileName) const
{
    const auto width = fileDesignSizes_.find(fileName + "width");
    const auto height = fileDesignSizes_.find(fileName + "height");
    if (width == fileDesignSizes_.end() || height == fileDesignSizes_.end())
        return vn::Size::zero;
    return vn::Size(width->second.asFloat(), height->second.asFloat());
}

} // namespace uieditor
