// What a visit leaves in each node and on the model-view stack: the products of the parent's
// matrix and the local transforms, taken in the same order as the matrix product would, for
// every kind of local transform (rotation, scale, skew, anchor, vertex z) and for a subclass
// whose local transform is not affine.
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Object.h"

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
    void draw(vn::Renderer*, const Matrix4& transform, bool transformUpdated) override
    {
        topWhileDrawing = MatrixStack::get(MatrixMode::modelView).top();
        drawnWith = transform;
        toldUpdated = transformUpdated;
    }
    Matrix4 topWhileDrawing;
    Matrix4 drawnWith;
    bool toldUpdated = false;
};

// Visits only the children in [begin, end) of its sorted list, as a clipping container does,
// with the account of changes it is given.
class WindowedParent : public TopRecorder {
public:
    static WindowedParent* create()
    {
        auto* node = new WindowedParent();
        node->init();
        node->autorelease();
        return node;
    }
    void visitWindow(bool transformUpdated)
    {
        MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
        modelView.push();
        applyTransform();
        visitChildrenAndDraw(nullptr, transformUpdated, nullptr, nullptr, begin, end);
        modelView.pop();
    }
    std::size_t begin = 0;
    std::size_t end = SIZE_MAX;
};

// Element by element within a small tolerance: products taken in another order round
// differently.
::testing::AssertionResult near(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(actual.m[i] - expected.m[i]) > 1e-3f * (1.0f + std::fabs(expected.m[i])))
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual.m[i] << ", expected " << expected.m[i];
    return ::testing::AssertionSuccess();
}

// A draw that visits `target` again under another top (once: not from within that visit),
// as code that draws a part of the scene inside itself would; then records like the others.
class Revisitor : public TopRecorder {
public:
    static Revisitor* create()
    {
        return vn::createAutoreleased<Revisitor>([](Revisitor* r) { return r->init(); });
    }
    void draw(vn::Renderer* renderer, const Matrix4& transform, bool transformUpdated) override
    {
        if (target && !busy) {
            busy = true;
            MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
            modelView.push();
            modelView.load(Matrix4::translation(0, 0, -50));
            target->visit(nullptr, false);
            modelView.pop();
            busy = false;
        }
        TopRecorder::draw(renderer, transform, transformUpdated); // the top after the visit
    }
    Node* target = nullptr;
    bool busy = false;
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
    middle->setPosition(Point(7, 8)); // after setVertexZ, so z enters the recomputed transform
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

// A node keeps its product while neither its parent's matrix nor its local transform changed
// since its last visit. Whatever else happens meanwhile (hidden, left out of a walk, moved to
// another parent, visited from outside under another top), its next visit takes it anew.
TEST_F(NodeVisitProducts, AKeptProductIsTakenAnewWheneverItCouldBeStale)
{
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    const Matrix4 base = modelView.top();
    vn::RefPtr<TopRecorder> root(TopRecorder::create());
    TopRecorder* parent = TopRecorder::create();
    TopRecorder* other = TopRecorder::create();
    TopRecorder* child = TopRecorder::create();
    other->setPosition(Point(100, 0));
    child->setPosition(Point(1, 2));
    root->addChild(parent);
    root->addChild(other);
    parent->addChild(child);
    const auto expected = [&](Node* node) { return Matrix4::multiply(base, node->worldTransform()); };

    root->visit(nullptr, false);
    ASSERT_TRUE(near(child->modelViewTransform(), expected(child)));
    root->visit(nullptr, false);
    EXPECT_FALSE(child->toldUpdated) << "nothing changed since the last visit";

    // Hidden while its parent moves, shown again once the parent stands still.
    child->setVisible(false);
    parent->setPosition(Point(10, 20));
    root->visit(nullptr, false);
    child->setVisible(true);
    root->visit(nullptr, false);
    EXPECT_TRUE(near(child->modelViewTransform(), expected(child)));
    EXPECT_TRUE(near(child->drawnWith, expected(child)));

    // Moved under a parent that stands still.
    vn::RefPtr<TopRecorder> keep(child);
    parent->removeChild(child, false);
    other->addChild(child);
    root->visit(nullptr, false);
    EXPECT_TRUE(near(child->modelViewTransform(), expected(child)));

    // Visited from outside under another top, with the caller's word that nothing changed.
    modelView.push();
    modelView.load(Matrix4::translation(0, 0, -50));
    other->visit(nullptr, false);
    EXPECT_TRUE(
        near(other->modelViewTransform(), Matrix4::multiply(modelView.top(), other->localTransform())));
    EXPECT_TRUE(other->toldUpdated);
    EXPECT_TRUE(near(child->modelViewTransform(),
                     Matrix4::multiply(other->modelViewTransform(), child->localTransform())));
    modelView.pop();
}

TEST_F(NodeVisitProducts, AChildLeftOutOfAWalkWhileItsParentMovedTakesItsMatrixAnew)
{
    vn::RefPtr<WindowedParent> parent(WindowedParent::create());
    TopRecorder* first = TopRecorder::create();
    TopRecorder* second = TopRecorder::create();
    second->setPosition(Point(5, 0));
    parent->addChild(first);
    parent->addChild(second);
    const Matrix4 base = MatrixStack::get(MatrixMode::modelView).top();
    parent->visitWindow(true);

    parent->setPosition(Point(0, 30));
    parent->end = 1; // the second child is left out while the parent moves
    parent->visitWindow(true);
    parent->end = SIZE_MAX;
    parent->visitWindow(false);
    EXPECT_TRUE(near(second->modelViewTransform(), Matrix4::multiply(base, second->worldTransform())));
}

// The stack shows each node's own matrix while its subtree is visited: visiting that node
// again from below, under another top, must not change what its later children get.
TEST_F(NodeVisitProducts, AnAncestorVisitedAgainFromBelowLeavesItsLaterChildrenItsMatrix)
{
    vn::RefPtr<TopRecorder> root(TopRecorder::create());
    vn::RefPtr<Revisitor> first(Revisitor::create());
    TopRecorder* second = TopRecorder::create();
    root->setPosition(Point(30, 40));
    root->setRotation(20);
    second->setPosition(Point(5, 6));
    root->addChild(first.get());
    root->addChild(second);
    first->target = root.get();
    const Matrix4 base = MatrixStack::get(MatrixMode::modelView).top();
    root->visit(nullptr, false);
    const Matrix4 rootMatrix = Matrix4::multiply(base, root->localTransform());
    EXPECT_TRUE(near(second->topWhileDrawing, Matrix4::multiply(rootMatrix, second->localTransform())));
    EXPECT_TRUE(near(second->modelViewTransform(), Matrix4::multiply(rootMatrix, second->localTransform())));
    EXPECT_EQ(MatrixStack::get(MatrixMode::modelView).depth(), 1u);
}

// A draw that pushes without popping leaves its node's level on the stack; the node may then
// go while the stack still shows its matrix (a fault of the draw, which must not become a
// read of freed memory).
TEST_F(NodeVisitProducts, ANodeFreedWhileTheStackShowsItsMatrixLeavesACopy)
{
    class Unbalanced : public Node {
    public:
        void draw(vn::Renderer*, const Matrix4&, bool) override
        {
            MatrixStack::get(MatrixMode::modelView).push();
        }
    };
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    auto* parent = new TopRecorder();
    ASSERT_TRUE(parent->init());
    parent->setPosition(Point(3, 4));
    parent->addChild(vn::createAutoreleased<Unbalanced>([](Unbalanced* u) { return u->init(); }));
    parent->visit(nullptr, false);
    ASSERT_EQ(modelView.depth(), 2u);
    const Matrix4 shown = parent->modelViewTransform();
    EXPECT_EQ(&modelView.top(), &parent->modelViewTransform());
    parent->release(); // the last reference: the node goes now
    EXPECT_EQ(modelView.top(), shown);
    modelView.pop();
}

// A draw that visits an ancestor of its node again, under another top: that ancestor's walk
// comes down to every node between it and the draw (the drawing node included) while their
// outer visits are under way. Their outer levels must keep the matrices they showed.
TEST_F(NodeVisitProducts, NodesWalkedAgainFromBelowKeepWhatTheirOuterLevelsShow)
{
    for (const int levelsUp : {1, 2}) {
        SCOPED_TRACE(levelsUp);
        vn::RefPtr<TopRecorder> root(TopRecorder::create());
        TopRecorder* parent = TopRecorder::create();
        auto* first = Revisitor::create();
        TopRecorder* second = TopRecorder::create();
        root->setPosition(Point(30, 40));
        root->setRotation(20);
        parent->setPosition(Point(-7, 3));
        parent->setScale(2);
        first->setPosition(Point(1, 1));
        second->setPosition(Point(5, 6));
        root->addChild(parent);
        parent->addChild(first);
        parent->addChild(second);
        first->target = levelsUp == 1 ? parent : root.get();
        const Matrix4 base = MatrixStack::get(MatrixMode::modelView).top();
        root->visit(nullptr, false);
        const Matrix4 parentMatrix =
            Matrix4::multiply(Matrix4::multiply(base, root->localTransform()), parent->localTransform());
        EXPECT_TRUE(near(first->topWhileDrawing, Matrix4::multiply(parentMatrix, first->localTransform())));
        EXPECT_TRUE(near(second->topWhileDrawing, Matrix4::multiply(parentMatrix, second->localTransform())));
        EXPECT_EQ(MatrixStack::get(MatrixMode::modelView).depth(), 1u);
    }
}

// The same once the products are kept from frame to frame: the nodes walked again under the
// other top must not keep what they took there, neither later in that frame nor in the next.
TEST_F(NodeVisitProducts, ProductsTakenUnderAnotherTopAreNotKept)
{
    vn::RefPtr<TopRecorder> root(TopRecorder::create());
    TopRecorder* parent = TopRecorder::create();
    auto* first = Revisitor::create();
    TopRecorder* second = TopRecorder::create();
    root->setPosition(Point(30, 40));
    parent->setPosition(Point(-7, 3));
    parent->setRotation(30);
    second->setPosition(Point(5, 6));
    root->addChild(parent);
    parent->addChild(first);
    parent->addChild(second);
    const Matrix4 base = MatrixStack::get(MatrixMode::modelView).top();
    const auto expected = [&](Node* node) { return Matrix4::multiply(base, node->worldTransform()); };

    root->visit(nullptr, false); // every product taken and kept from now on
    first->target = parent;
    root->visit(nullptr, false);
    EXPECT_TRUE(near(second->topWhileDrawing, expected(second))) << "later in the frame";
    first->target = nullptr;
    root->visit(nullptr, false);
    for (TopRecorder* node : {parent, static_cast<TopRecorder*>(first), second}) {
        EXPECT_TRUE(near(node->modelViewTransform(), expected(node))) << "in the next frame";
        EXPECT_TRUE(near(node->topWhileDrawing, expected(node)));
    }
}

} // namespace
