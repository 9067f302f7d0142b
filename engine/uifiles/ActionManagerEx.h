// uieditor::ActionManagerEx: the UI animations of every UI file read so far, as lists of
// timelines (uieditor::ActionObject) kept under the file's name without its directories. The
// UI file reader makes the one instance on first use and hands it each file's "animation"
// section; it lives until the process ends (or destroyInstance()). Main thread only.
//
//     GUIReader::instance()->widgetFromJsonFile("zoUI/DemoLogin/DemoLogin.json");
//     ActionObject* intro = ActionManagerEx::instance()->actionByName("DemoLogin.json", "intro");
//     if (intro)
//         intro->play();   // while the widgets read from the file are alive
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "engine/runtime/Object.h"

namespace vn {
class Node;
} // namespace vn

namespace uieditor {

class ActionObject;

class ActionManagerEx : public vn::Object {
public:
    // What one file may hold; the rest is left out with a log line.
    static constexpr std::size_t maxNodesPerFile = 10000;
    static constexpr std::size_t maxFramesPerFile = 100000;

    static ActionManagerEx* instance();
    // Drops every timeline and the instance; the next instance() starts empty.
    static void destroyInstance();

    // The part of the name after its last "/" or "\" (the whole name without one).
    static std::string fileKey(const std::string& fileName);

    // The timelines of "actionlist" in `animation` (a null value: none) bound under root,
    // stored under the file's key. A key read before keeps its timelines, bound anew under
    // this root, and the new section is not read.
    void readAnimations(const std::string& fileName, const rapidjson::Value& animation, vn::Node* root);

    // The timelines read from the file (by its name or key); null when it was never read.
    const std::vector<vn::RefPtr<ActionObject>>* actionsOfFile(const std::string& fileName) const;
    // The file's first timeline of that name, or null.
    ActionObject* actionByName(const std::string& fileName, const std::string& actionName) const;
    // Plays that timeline and answers it; null (with a log line) when there is none.
    ActionObject* playAction(const std::string& fileName, const std::string& actionName);

    // Drops every timeline of every file. Actions already running on widgets run on.
    void releaseActions();

    ActionManagerEx();
    ~ActionManagerEx() override;

private:
    std::unordered_map<std::string, std::vector<vn::RefPtr<ActionObject>>> objectsByFile_;
};

} // namespace uieditor
