// The base fixture of the scene suites that draw: a running scene on the real GL view with a
// two-dimensional projection (one scene unit is one framebuffer pixel, origin bottom left)
// and a fresh director for every test, purged at its end (every cache goes with it).
#pragma once

#include <gtest/gtest.h>

#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace vn::testing {

class RunningSceneTest : public vntest::GLTest {
protected:
    void SetUp() override
    {
        vntest::GLTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->setProjection(Projection::twoD);
        scene_ = Scene::create();
        director()->startWithScene(scene_);
    }
    void TearDown() override
    {
        if (Director::exists()) {
            Director::instance()->end();
            Director::instance()->frameStep(); // the purge: every cache goes with the director
        }
    }

    Scene* scene() { return scene_; }
    // Adds the node to the running scene and answers the frame it is drawn in.
    vntest::FrameImage drawWith(Node* node)
    {
        scene_->addChild(node);
        return renderFrames(1);
    }

private:
    Scene* scene_ = nullptr;
};

} // namespace vn::testing
