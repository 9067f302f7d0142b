#include "app/AppDelegate.h"

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

bool AppDelegate::onLaunchFinished()
{
    vn::Director* director = vn::Director::instance();
    director->setGLView(vn::EGLView::instance());
    director->setStatsShown(true);
    director->setFrameInterval(frameInterval);

    // The title menu joins this scene once it exists; until then the scene is empty.
    vn::Scene* scene = vn::Scene::create();
    if (!scene) {
        vn::engineLog("AppDelegate: the first scene could not be created");
        return false;
    }
    director->startWithScene(scene);
    return true;
}

void AppDelegate::onEnterBackground() { vn::Director::instance()->stopFrames(); }

void AppDelegate::onEnterForeground() { vn::Director::instance()->startFrames(); }
