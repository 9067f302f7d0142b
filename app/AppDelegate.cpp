#include "app/AppDelegate.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "app/Agent.h"
#include "app/HelloWorld.h"
#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace {
// Interim: until the title menu exists, the program opens straight into the simulation with
// this many agents (the menu will ask the user for the number).
constexpr uint32_t interimAgentCount = 60;

// The first scene's layer, for now the simulation. An EmotionExit from the emotion files'
// fatal value checks passes through to main.
void addFirstLayer(vn::Scene* scene)
{
    // As the title menu's start does: the agents' speeds differ from run to run.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    agentCount = interimAgentCount;
    if (HelloWorld* world = HelloWorld::create())
        scene->addChild(world);
    else
        vn::engineLog("AppDelegate: the simulation could not be made; the first scene stays empty");
}
}  // namespace

bool AppDelegate::onLaunchFinished()
{
    vn::Director* director = vn::Director::instance();
    director->setGLView(vn::EGLView::instance());
    director->setStatsShown(true);
    director->setFrameInterval(frameInterval);

    vn::Scene* scene = vn::Scene::create();
    if (!scene) {
        vn::engineLog("AppDelegate: the first scene could not be created");
        return false;
    }
    addFirstLayer(scene);
    director->startWithScene(scene);
    return true;
}

void AppDelegate::onEnterBackground() { vn::Director::instance()->stopFrames(); }

void AppDelegate::onEnterForeground() { vn::Director::instance()->startFrames(); }
