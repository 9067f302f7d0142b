/*
 * Builds the window-sized root node: init() refuses to run without a director, since it takes the
 * content size from it, and the constructor centres the anchor but has positioning ignore it.
 */
#include "engine/scene/Scene.h"

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

Scene* Scene::create()
{
    return createAutoreleased<Scene>([](Scene* scene) { return scene->init(); });
}

Scene::Scene()
{
    setAnchor(Point(0.5f, 0.5f));
    setAnchorIgnored(true);
}

bool Scene::init()
{
    if (!Director::exists()) {
        engineLog("Scene: init needs a director");
        return false;
    }
    setContentSize(Director::instance()->winSize());
    return true;
}

std::string Scene::describe() const
{
    return formatString("<Scene | tag = %d>", tag());
}

} // namespace vn
