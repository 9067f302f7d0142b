// Cost of one scene-graph visit per frame: a tree of N nodes, three levels below the root,
// a third of them moved and turned every frame. The reference does the same work on flat
// arrays: it stores the moved nodes' position and angle, recomputes the local transforms
// marked dirty (the node's formula), then makes one matrix product per node against its
// parent's world matrix. Prints one JSON line per tree size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/runtime/Director.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Node.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int framesMeasured = 1000;
constexpr int warmUpFrames = 20;
constexpr float nodeSide = 10.0f; // content size of every node; anchor in the centre

struct Shape {
    int n;
    int perLevel[3]; // children of the root, of each of those, and of each of those
};

// What one frame changes on a moved node: position and rotation follow the frame number.
struct Motion {
    float x, y, rotation;
};

Motion motionOf(int index, int frame)
{
    const float t = static_cast<float>(frame) * 0.5f + static_cast<float>(index % 64);
    return {t * 3.0f, t * 2.0f, t * 7.0f};
}

// The flat-array form of the same state: one entry per node, parents before children.
struct FlatNodes {
    std::vector<float> x, y, rotation, scaleX, scaleY, vertexZ, anchorX, anchorY;
    std::vector<unsigned char> dirty;
    std::vector<vn::Matrix4> local, world;
};

// The node's local transform formula (rotation, scale, anchor in points, vertex z; no skew).
void flatLocal(FlatNodes& f, std::size_t i)
{
    float c = 1.0f, s = 0.0f;
    if (f.rotation[i] != 0.0f) {
        const float r = -f.rotation[i] * 0.017453292f;
        c = std::cos(r);
        s = std::sin(r);
    }
    const float sx = f.scaleX[i], sy = f.scaleY[i], ax = f.anchorX[i], ay = f.anchorY[i];
    vn::Matrix4& m = f.local[i];
    m.m[0] = c * sx;
    m.m[1] = s * sx;
    m.m[4] = -s * sy;
    m.m[5] = c * sy;
    m.m[12] = f.x[i] - ax * c * sx + ay * s * sy;
    m.m[13] = f.y[i] - ax * s * sx - ay * c * sy;
    m.m[14] = f.vertexZ[i];
}

// Builds the tree the way scenes are usually built, each group filled before the next one
// is made; the flat arrays take the same (preorder) order, which lists parents first.
struct Tree {
    vn::Node* root = nullptr;
    std::vector<vn::Node*> nodes; // every node below the root, in creation order
    std::vector<int> parent;      // index into nodes, -1 for the root's children
};

void addChildren(Tree& tree, const Shape& shape, vn::Node* parent, int parentIndex, int depth)
{
    for (int k = 0; k < shape.perLevel[depth] && static_cast<int>(tree.nodes.size()) < shape.n; ++k) {
        vn::Node* node = vn::Node::create();
        node->setContentSize(vn::Size(nodeSide, nodeSide));
        node->setAnchor(vn::Point(0.5f, 0.5f));
        node->setPosition(vn::Point(static_cast<float>(k), static_cast<float>(depth)));
        parent->addChild(node);
        const int index = static_cast<int>(tree.nodes.size());
        tree.nodes.push_back(node);
        tree.parent.push_back(parentIndex);
        if (depth + 1 < 3)
            addChildren(tree, shape, node, index, depth + 1);
    }
}

Tree buildTree(const Shape& shape)
{
    Tree tree;
    tree.root = vn::Node::create();
    tree.root->retain();
    addChildren(tree, shape, tree.root, -1, 0);
    return tree;
}

struct Medians {
    double ours;
    double reference;
};

// The two loops alternate frame by frame, so that other load on the machine falls on both.
Medians measure(Tree& tree, double* checksum)
{
    vn::MatrixStack& modelView = vn::MatrixStack::get(vn::MatrixMode::modelView);
    const std::size_t n = tree.nodes.size();
    FlatNodes f;
    for (auto* v : {&f.x, &f.y, &f.rotation, &f.scaleX, &f.scaleY, &f.vertexZ, &f.anchorX, &f.anchorY})
        v->resize(n);
    f.dirty.assign(n, 1);
    f.local.resize(n);
    f.world.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        vn::Node* node = tree.nodes[i];
        f.x[i] = node->positionX();
        f.y[i] = node->positionY();
        f.rotation[i] = node->rotation();
        f.scaleX[i] = node->scaleX();
        f.scaleY[i] = node->scaleY();
        f.vertexZ[i] = node->vertexZ();
        f.anchorX[i] = node->anchorInPoints().x;
        f.anchorY[i] = node->anchorInPoints().y;
    }

    std::vector<double> ours, reference;
    for (int frame = 0; frame < warmUpFrames + framesMeasured; ++frame) {
        auto start = Clock::now();
        for (std::size_t i = 0; i < n; i += 3) {
            const Motion m = motionOf(static_cast<int>(i), frame);
            tree.nodes[i]->setPosition(vn::Point(m.x, m.y));
            tree.nodes[i]->setRotation(m.rotation);
        }
        modelView.loadIdentity();
        tree.root->visit(nullptr, false);
        const double oursMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        start = Clock::now();
        for (std::size_t i = 0; i < n; i += 3) {
            const Motion m = motionOf(static_cast<int>(i), frame);
            f.x[i] = m.x;
            f.y[i] = m.y;
            f.rotation[i] = m.rotation;
            f.dirty[i] = 1;
        }
        const vn::Matrix4 rootWorld = vn::Matrix4::identity();
        for (std::size_t i = 0; i < n; ++i) {
            if (f.dirty[i]) {
                flatLocal(f, i);
                f.dirty[i] = 0;
            }
            const int p = tree.parent[i];
            f.world[i] = (p < 0 ? rootWorld : f.world[static_cast<std::size_t>(p)]) * f.local[i];
        }
        const double referenceMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        *checksum += f.world[n - 1].m[12] + tree.nodes[n - 1]->modelViewTransform().m[12];
        if (frame >= warmUpFrames) {
            ours.push_back(oursMs);
            reference.push_back(referenceMs);
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(reference.begin(), reference.end());
    return {ours[ours.size() / 2], reference[reference.size() / 2]};
}

} // namespace

int main()
{
    vn::Director::instance(); // nodes take their scheduler and dispatcher from it
    const Shape shapes[] = {
        {1000, {10, 10, 10}},
        {10000, {20, 20, 25}},
    };
    double checksum = 0.0;
    for (const Shape& shape : shapes) {
        Tree tree = buildTree(shape);
        const Medians m = measure(tree, &checksum);
        std::printf("{\"bench\": \"node_visit\", \"n\": %zu, \"ours_ms\": %.4f, \"reference_ms\": %.4f, "
                    "\"ratio\": %.3f}\n",
                    tree.nodes.size(), m.ours, m.reference, m.ours / m.reference);
        tree.root->release();
    }
    std::fprintf(stderr, "checksum %g\n", checksum);
    vn::Director::instance()->end();
    vn::Director::instance()->frameStep();
    return 0;
}
