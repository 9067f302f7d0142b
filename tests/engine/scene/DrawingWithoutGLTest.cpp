// Nodes that draw, made and run by a director that has no OpenGL context (tools and logic
// tests): each is made, has no shader program and draws nothing, and no GL entry point is
// reached (they are null pointers until a context exists).
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/AtlasNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace vn::testing {
namespace {

struct DrawingCase {
    const char* name;
    std::function<Node*()> make;
    const char* refusal; // the log line of a node that cannot be made, or null
};

const DrawingCase drawingCases[] = {
    {"Sprite", [] { return Sprite::create(); }, nullptr},
    {"SpriteBatchNode", [] { return SpriteBatchNode::create(Texture2D::create(), 0); }, nullptr},
    {"LayerColor", [] { return LayerColor::create(); }, nullptr},
    {"DrawNode", [] { return DrawNode::create(); }, nullptr},
    {"AtlasNode",
     [] {
         return createAutoreleased<AtlasNode>(
             [](AtlasNode* node) { return node->initFromTexture(Texture2D::create(), 12, 32, 4); });
     },
     nullptr},
    // No texture can be uploaded without a context, so no map has a cell.
    {"LabelAtlas", [] { return LabelAtlas::create("0.5", Texture2D::create(), 12, 32, '.'); },
     "LabelAtlas: the character map is narrower than one 12 x 32 cell"},
};

using DrawingWithoutGL = SceneGraphTest;

TEST_F(DrawingWithoutGL, NodesAreMadeWithoutAProgramAndDrawNothing)
{
    RecordingScene* scene = runScene();
    for (const DrawingCase& c : drawingCases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        Node* node = c.make();
        if (c.refusal) {
            EXPECT_EQ(node, nullptr);
            EXPECT_TRUE(log.contains(c.refusal));
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->shaderProgram(), nullptr);
        scene->addChild(node);
        director->frameStep(); // visited and drawn through the director's renderer
        node->removeFromParent();
    }
}

} // namespace
} // namespace vn::testing
