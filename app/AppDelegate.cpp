/*
 * Configures the director at launch and hands it a first scene with the title menu; the background
 * and foreground calls then only stop and start its frames.
 */
#include "app/AppDelegate.h"

#include "app/zoMenu.h"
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

    vn::Scene* scene = vn::Scene::create();
    // Without a scene there is nothing to start: launch answers false, with the director
    // configured but startWithScene not called.
    if (!scene) {
        vn::engineLog("AppDelegate: the first scene could not be created");
        return false;
    }
    // Without the menu (logged) the scene stays empty: the window still opens and closes.
    if (zoMenu* menu = zoMenu::create())
        scene->addChild(menu);
    else
        vn::engineLog("AppDelegate: the title menu could not be made; the first scene stays empty");
    director->startWithScene(scene);
    return true;
}

void AppDelegate::onEnterBackground()
{
    vn::Director::instance()->stopFrames();
}

void AppDelegate::onEnterForeground()
{
    vn::Director::instance()->startFrames();
}
