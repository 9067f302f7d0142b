/*
 * Keeps the timelines of each UI file that was read in one map and serves lookups and playback
 * from it. readAnimations either fills a file's entry or binds the existing one to a new widget
 * tree; actionByName and playAction then search that entry. Names go through fileKey both when
 * storing and when looking up, so files of the same name in different directories share one entry.
 */
#include "engine/uifiles/ActionManagerEx.h"

#include "engine/runtime/Log.h"
#include "engine/uifiles/ActionObject.h"
#include "engine/uifiles/JsonAccess.h"

namespace uieditor {

namespace {

ActionManagerEx* sharedManager = nullptr;

} // namespace

ActionManagerEx* ActionManagerEx::instance()
{
    if (!sharedManager)
        sharedManager = new ActionManagerEx();
    return sharedManager;
}

void ActionManagerEx::destroyInstance()
{
    // The shared pointer is cleared first, so an instance() call during the teardown makes a new
    // manager instead of returning this one. The loops are cancelled before the release because
    // the scheduler retains a looping timeline and would go on updating it.
    ActionManagerEx* manager = sharedManager;
    sharedManager = nullptr;
    if (manager) {
        manager->releaseActions();
        manager->release();
    }
}

ActionManagerEx::ActionManagerEx() = default;

ActionManagerEx::~ActionManagerEx() = default;

std::string ActionManagerEx::fileKey(const std::string& fileName)
{
    // For "zoUI/DemoLogin/DemoLogin.json" the last slash is at index 14, so the key is the text
    // from 15 on, "DemoLogin.json".
    const std::size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void ActionManagerEx::readAnimations(const std::string& fileName, const rapidjson::Value& animation,
                                     vn::Node* root)
{
    const std::string key = fileKey(fileName);
    if (auto found = objectsByFile_.find(key); found != objectsByFile_.end()) {
        // The first file's timelines stay; binding them to this tree keeps their targets
        // pointing at widgets that exist.
        for (const auto& object : found->second)
            object->rebind(root);
        return;
    }
    std::vector<vn::RefPtr<ActionObject>> objects;
    // Both budgets are shared by all timelines of the file: one that reads 4000 nodes leaves 6000
    // for those after it.
    std::size_t nodeBudget = maxNodesPerFile;
    std::size_t frameBudget = maxFramesPerFile;
    for (const rapidjson::Value& element : jsonArray(animation, "actionlist").GetArray()) {
        if (nodeBudget == 0 || frameBudget == 0) {
            vn::engineLog("ActionManagerEx: '%s' has more animated widgets or frames than a file may have "
                          "(%zu, %zu); the later timelines are left out",
                          fileName.c_str(), maxNodesPerFile, maxFramesPerFile);
            break;
        }
        ActionObject* object = ActionObject::create();
        object->readTimeline(element, root, nodeBudget, frameBudget);
        objects.emplace_back(object);
    }
    // An empty list is stored too, so a file without animations counts as read: actionsOfFile then
    // answers an empty list, not null.
    objectsByFile_.emplace(key, std::move(objects));
}

const std::vector<vn::RefPtr<ActionObject>>* ActionManagerEx::actionsOfFile(const std::string& fileName) const
{
    const auto found = objectsByFile_.find(fileKey(fileName));
    return found == objectsByFile_.end() ? nullptr : &found->second;
}

ActionObject* ActionManagerEx::actionByName(const std::string& fileName, const std::string& actionName) const
{
    if (const auto* objects = actionsOfFile(fileName))
        for (const auto& object : *objects)
            if (object->name() == actionName)
                return object.get();
    return nullptr;
}

ActionObject* ActionManagerEx::playAction(const std::string& fileName, const std::string& actionName)
{
    ActionObject* object = actionByName(fileName, actionName);
    if (!object) {
        vn::engineLog("ActionManagerEx: no timeline '%s' in '%s'", actionName.c_str(), fileName.c_str());
        return nullptr;
    }
    object->play();
    return object;
}

void ActionManagerEx::releaseActions()
{
    // Only the loops: the widget trees the timelines were bound to may be gone by now.
    for (const auto& entry : objectsByFile_)
        for (const auto& object : entry.second)
            object->cancelLoop();
    objectsByFile_.clear();
}

} // namespace uieditor
