// Feeds arbitrary bytes to the UI file reader as a whole UI file: parsing, both property
// readers with every class setter, the sprite sheets and images it names, and its animation
// section, whose timelines are then sought, played for a few steps and stopped, and used
// the same way again once the widget tree is freed (they outlive it). Any answer
// is fine; crashes, hangs, leaks and stack overflows are not. No GL context: textures are
// refused, everything before them runs. The file lies in a directory that does not exist,
// so the names it gives cannot reach files elsewhere.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/ActionManager.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"
#include "engine/uifiles/ActionManagerEx.h"
#include "engine/uifiles/ActionNode.h"
#include "engine/uifiles/ActionObject.h"
#include "engine/uifiles/GUIReader.h"
#include "engine/widgets/Widget.h"

namespace {

constexpr const char* fileName = "/nonexistent-vennora-fuzz/form.json";
constexpr int playSteps = 4;
constexpr float stepSeconds = 0.25f;

void exerciseAnimations(vn::ActionManager* actions)
{
    const auto* objects = uieditor::ActionManagerEx::instance()->actionsOfFile(fileName);
    if (!objects)
        return;
    for (const auto& object : *objects) {
        object->seekToTime(0.0f);
        object->seekToTime(0.35f);
        object->seekToTime(1e9f);
        object->play();
        for (const auto& node : object->nodes())
            if (vn::Node* target = node->targetNode())
                actions->resumeTargetActions(target); // the tree is not in a running scene
    }
    for (int i = 0; i < playSteps; ++i)
        actions->update(stepSeconds);
    for (const auto& object : *objects)
        object->stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        vn::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    vn::Director* director = vn::Director::instance();
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        vn::RefPtr<vn::gui::Widget> root =
            uieditor::GUIReader::instance()->widgetFromJsonText(text, fileName);
        if (!root) {
            uieditor::ActionManagerEx::destroyInstance();
            vn::AutoreleasePoolStack::instance().pop();
            return 0;
        }
        exerciseAnimations(director->actionManager());
    }
    vn::AutoreleasePoolStack::instance().pop(); // the tree is freed here
    exerciseAnimations(director->actionManager());
    uieditor::ActionManagerEx::destroyInstance();
    vn::AutoreleasePoolStack::instance().pop();
    return 0;
}
