// What a visit leaves in each node and on the model-view stack: the products of the parent's
// matrix and the local transforms, taken in the same order as the matrix product would, for
// every kind of local transform (rotation, scale, skew, anchor, vertex z) and for a subclass
// whose local transform is not affine.
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/MatrixStack.h"

namespace {

using vn::Matrix4;
using vn::MatrixMode;
using vn::MatrixStack;
using vn::Node;
using vn::Point;

// Records the stack's top while it draws.
class TopRecorder : public Node {
public:
    static TopRecorder* create()
    {
        auto* node = new TopRecorder();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(vn::Renderer*, const Matrix4& transform, bool) override
    {
        topWhileDrawing = MatrixStack::get(MatrixMode::modelView).top();
        drawnWith = transform;
    }
    Matrix4 topWhileDrawing;
    Matrix4 drawnWith;
};

// A local transform of its own that is not 2-D affine (a projective column and a z scale).
class ProjectiveNode : public TopRecorder {
public:
    static ProjectiveNode* create()
    {
        auto* node = new ProjectiveNode();
        node->init();
        node->autorelease();
        return node;
    }
    const Matrix4& localTransform() override { return matrix; }
    Matrix4 matrix = [] {
        Matrix4 m = Matrix4::translation(5, 6, 7);
        m.m[3] = 0.01f;
        m.m[10] = 3.0f;
        m.m[11] = -0.5f;
        m.m[8] = 0.25f;
        return m;
    }();
};

class NodeVisitProducts : public ::testing::Test {
protected:
    void SetUp() override
    {
        vn::Director::instance();
        // What a three-dimensional projection leaves on the model-view stack.
        MatrixStack::get(MatrixMode::modelView)
            .load(Matrix4::lookAt(vn::Vec3{450, 320, 553.3f}, vn::Vec3{450, 320, 0}, vn::Vec3{0, 1, 0}));
    }
    void TearDown() override
    {
        MatrixStack::get(MatrixMode::modelView).loadIdentity();
        vn::Director::instance()->end();
        vn::Director::instance()->frameStep();
    }
};

TEST_F(NodeVisitProducts, EachNodeGetsItsParentsMatrixTimesItsLocalTransform)
{
    TopRecorder* root = TopRecorder::create();
    TopRecorder* middle = TopRecorder::create();
    TopRecorder* leaf = TopRecorder::create();
    TopRecorder* skewed = TopRecorder::create();
    root->setPosition(Point(30, 40));
    root->setRotation(33);
    middle->setScaleXY(2, -0.5f);
    middle->setContentSize(vn::Size(80, 20));
    middle->setAnchor(Point(0.5f, 0.25f));
    middle->setVertexZ(-3);
    middle->setPosition(Point(7, 8));  // after setVertexZ, so z enters the recomputed transform
    leaf->setRotationX(10);
    leaf->setRotationY(-20);
    leaf->setPosition(Point(-4, 9));
    skewed->setSkewX(15);
    skewed->setSkewY(-5);
    skewed->setContentSize(vn::Size(10, 10));
    skewed->setAnchor(Point(1, 0));
    root->addChild(middle);
    middle->addChild(leaf);
    middle->addChild(skewed, -1);

    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    const Matrix4 base = modelView.top();
    const std::size_t depth = modelView.depth();
    root->visit(nullptr, false);

    const Matrix4 rootMV = Matrix4::multiply(base, root->localTransform());
    const Matrix4 middleMV = Matrix4::multiply(rootMV, middle->localTransform());
    const Matrix4 leafMV = Matrix4::multiply(middleMV, leaf->localTransform());
    const Matrix4 skewedMV = Matrix4::multiply(middleMV, skewed->localTransform());
    EXPECT_EQ(root->modelViewTransform(), rootMV);
    EXPECT_EQ(middle->modelViewTransform(), middleMV);
    EXPECT_EQ(leaf->modelViewTransform(), leafMV);
    EXPECT_EQ(skewed->modelViewTransform(), skewedMV);
    EXPECT_FLOAT_EQ(middle->localTransform().m[14], -3.0f);
    for (TopRecorder* node : {root, middle, leaf, skewed}) {
        EXPECT_EQ(node->drawnWith, node->modelViewTransform());
        EXPECT_EQ(node->topWhileDrawing, node->modelViewTransform());
    }
    EXPECT_EQ(modelView.depth(), depth);
    EXPECT_EQ(modelView.top(), base);
}

TEST_F(NodeVisitProducts, ALocalTransformOfAnyShapeIsMultipliedInFull)
{
    ProjectiveNode* odd = ProjectiveNode::create();
    TopRecorder* child = TopRecorder::create();
    child->setPosition(Point(3, 4));
    child->setRotation(45);
    odd->addChild(child);

    const Matrix4 base = MatrixStack::get(MatrixMode::modelView).top();
    odd->visit(nullptr, false);
    const Matrix4 oddMV = Matrix4::multiply(base, odd->matrix);
    EXPECT_EQ(odd->modelViewTransform(), oddMV);
    EXPECT_EQ(child->modelViewTransform(), Matrix4::multiply(oddMV, child->localTransform()));
}

TEST_F(NodeVisitProducts, DeepTreesGrowTheStackAndGiveItBack)
{
    // Deeper than the stack's first room of 30 matrices.
    std::vector<TopRecorder*> chain{TopRecorder::create()};
    for (int i = 1; i < 70; ++i) {
        TopRecorder* next = TopRecorder::create();
        next->setPosition(Point(1, 0));
        chain.back()->addChild(next);
        chain.push_back(next);
    }
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    modelView.loadIdentity();
    chain.front()->visit(nullptr, false);
    EXPECT_FLOAT_EQ(chain.back()->modelViewTransform().m[12], 69.0f);
    EXPECT_EQ(chain.back()->topWhileDrawing, chain.back()->modelViewTransform());
    EXPECT_EQ(modelView.depth(), 1u);
}

}  // namespace
