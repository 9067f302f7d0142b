// Helpers of the scene-graph suites: a node that writes what happens to it into a shared
// journal, and a fixture that gives every test a fresh director (purged at its end) with
// clean matrix stacks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace vn::testing {

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

// Journals its life-cycle calls ("name enter"), draws ("name") and updates ("name update").
template <class Base> class Recording : public Base {
public:
    static Recording* create(const std::string& name)
    {
        auto* node = new Recording(name);
        node->init();
        node->autorelease();
        return node;
    }
    ~Recording() override
    {
        if (journalDeletion)
            journal().push_back(name + " deleted");
    }

    void onEnter() override
    {
        note("enter");
        Base::onEnter();
    }
    void onEnterFinished() override
    {
        note("enterFinished");
        Base::onEnterFinished();
    }
    void onExitStarting() override
    {
        note("exitStarting");
        Base::onExitStarting();
    }
    void onExit() override
    {
        note("exit");
        Base::onExit();
    }
    void cleanup() override
    {
        note("cleanup");
        Base::cleanup();
    }
    void draw(Renderer*, const Matrix4& transform, bool transformUpdated) override
    {
        if (journalDraws)
            journal().push_back(name);
        drawnWith = transform;
        lastTransformUpdated = transformUpdated;
        ++draws;
    }
    void update(float dt) override
    {
        ++updates;
        lastDt = dt;
    }
    void tick(float) { ++ticks; }

    std::string name;
    bool journalLifeCycle = true;
    bool journalDraws = true;
    bool journalDeletion = false;
    Matrix4 drawnWith;
    bool lastTransformUpdated = false;
    int draws = 0;
    int updates = 0;
    int ticks = 0;
    float lastDt = 0.0f;

protected:
    explicit Recording(std::string n) : name(std::move(n)) {}

private:
    void note(const char* what)
    {
        if (journalLifeCycle)
            journal().push_back(name + " " + what);
    }
};

using RecordingNode = Recording<Node>;
using RecordingScene = Recording<Scene>;

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal().clear();
        resetStacks();
        director = Director::instance();
    }
    void TearDown() override
    {
        if (Director::exists()) {
            Director::instance()->end();
            Director::instance()->frameStep();
        }
        resetStacks();
    }
    static void resetStacks()
    {
        MatrixStack::get(MatrixMode::modelView).reset();
        MatrixStack::get(MatrixMode::projection).reset();
    }
    // Starts a scene and runs the frame that makes it the running scene.
    RecordingScene* runScene(const std::string& name = "scene")
    {
        RecordingScene* scene = RecordingScene::create(name);
        director->startWithScene(scene);
        director->frameStep();
        return scene;
    }

    Director* director = nullptr;
};

} // namespace vn::testing
