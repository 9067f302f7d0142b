/*
 * Checks the scene graph's basic node: the order of drawing, ownership of children, entry and
 * exit, the ties to scheduler and action manager, transforms, and the cascade of colour and
 * opacity. Recording nodes write life-cycle steps, draws and deletions into one shared journal,
 * and many tests clear it, run one operation and compare the lines in order. Frames are stepped by
 * hand through the director, which runs scene changes and updates and then drains the autorelease
 * pool, so references can be counted exactly. The tables of cases hold expected values worked out
 * by hand.
 */
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"
#include "tests/support/SceneTestSupport.h"

namespace vn::testing {
namespace {

using Lines = std::vector<std::string>;

// With the life-cycle lines off, the journal holds the draws, so the expected lists stay short.
// Deletion lines are a separate switch that a test turns on itself.
RecordingNode* quietNode(const std::string& name)
{
    RecordingNode* node = RecordingNode::create(name);
    node->journalLifeCycle = false;
    return node;
}

// ---------------------------------------------------------------------------------------
// Children, z-order and arrival order

struct OrderCase {
    const char* name;
    std::vector<int32_t> zOrders; // children c0, c1, ... added in this order
    // The parent's own draw is part of the list, since its place among the children is what the
    // cases are about.
    Lines drawn;
};

// Children below zero come before the parent and the rest after it. In the second case c1 (-2) and
// c3 (-1) precede the parent, then c2 and c4 follow with 0 and c0 and c5 with 1, equal values
// keeping the order in which they were added.
const OrderCase orderCases[] = {
    {"0, -1, 0: the negative child, the parent, then the zeros as added",
     {0, -1, 0},
     {"c1", "parent", "c0", "c2"}},
    {"negative, zero and positive", {1, -2, 0, -1, 0, 1}, {"c1", "c3", "parent", "c2", "c4", "c0", "c5"}},
    {"all positive: the parent first", {2, 1}, {"parent", "c1", "c0"}},
    {"all negative: the parent last", {-1, -3}, {"c1", "c0", "parent"}},
};

using NodeChildren = SceneGraphTest;

// The children are sorted during the visit, not by the test, so adding them in a mixed order is
// enough to check the sort.
TEST_F(NodeChildren, VisitDrawsSiblingsByZOrderThenArrival)
{
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.name);
        journal().clear();
        RecordingNode* parent = quietNode("parent");
        for (std::size_t i = 0; i < c.zOrders.size(); ++i)
            parent->addChild(quietNode("c" + std::to_string(i)), c.zOrders[i]);
        parent->visit(nullptr, false);
        EXPECT_EQ(journal(), c.drawn);
    }
}

// Equal z-orders are settled by the order of arrival. The first visit sets a's arrival back to 0;
// reorderChild then gives it a new, higher one, which puts it behind b and c even though its
// z-order stays 0. The siblings b and c, which were not reordered, must keep their order.
TEST_F(NodeChildren, ReorderingWithTheSameZMovesBehindEqualSiblings)
{
    RecordingNode* parent = quietNode("parent");
    RecordingNode* a = quietNode("a");
    parent->addChild(a, 0);
    parent->addChild(quietNode("b"), 0);
    parent->addChild(quietNode("c"), 0);
    parent->visit(nullptr, false);
    EXPECT_EQ(a->arrivalOrder(), 0) << "a visit resets the order of arrival";

    journal().clear();
    parent->reorderChild(a, 0);
    parent->visit(nullptr, false);
    EXPECT_EQ(journal(), (Lines{"parent", "b", "c", "a"}));

    journal().clear();
    // A z-order below zero moves the child in front of the parent's own draw, so it has to go
    // through the parent, which must know that its children need sorting again.
    a->setLocalZ(-1); // through the parent's reorderChild
    parent->visit(nullptr, false);
    EXPECT_EQ(journal(), (Lines{"a", "parent", "b", "c"}));
    EXPECT_EQ(a->localZ(), -1);
}

// A node's arrival is reset by its own visit. An invisible node returns from its visit before
// that, so neither its own value nor those of its children change. This matters for showing it
// again: the children must then still sort in the order they were added.
TEST_F(NodeChildren, AnInvisibleNodeSkipsItsSubtreeAndKeepsItsChildrensArrival)
{
    RecordingNode* root = quietNode("root");
    RecordingNode* hidden = quietNode("hidden");
    RecordingNode* inner = quietNode("inner");
    root->addChild(hidden);
    hidden->addChild(inner);
    hidden->setVisible(false);
    const int32_t arrival = inner->arrivalOrder();
    root->visit(nullptr, false);
    EXPECT_EQ(journal(), (Lines{"root"}));
    EXPECT_NE(arrival, 0);
    EXPECT_EQ(inner->arrivalOrder(), arrival);
    EXPECT_NE(hidden->arrivalOrder(), 0);
}

// A node that runs a hook after journaling its draw.
class HookedNode : public RecordingNode {
public:
    static HookedNode* create(const std::string& name)
    {
        auto* node = new HookedNode(name);
        node->init();
        node->journalLifeCycle = false;
        node->autorelease();
        return node;
    }
    // The draw is written down before the hook runs, so the journal has this node's line ahead of
    // anything the hook causes.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override
    {
        RecordingNode::draw(renderer, transform, transformUpdated);
        if (hook) {
            // The hook is moved into a local variable and so runs from there, which keeps it valid
            // whatever it does to the tree, and lets it run once. A moved-from function has an
            // unspecified state, hence the explicit null.
            auto once = std::move(hook);
            hook = nullptr;
            once();
        }
    }
    // Runs once, at the next draw, and is then gone.
    std::function<void()> hook;

private:
    explicit HookedNode(std::string n) : RecordingNode(std::move(n)) {}
};

// A tree changed from inside a draw: every node still listed is drawn once, and a removed
// node is freed only when the visit is over (the pool is drained first, so the removal
// gives up the last reference).
struct MutationCase {
    const char* name;
    std::vector<int32_t> zOrders;
    int hooked; // the child whose draw changes the tree; -1: the parent
    // Gets the children in the order they were added, so c[1] is the second one whatever its
    // z-order.
    void (*change)(HookedNode* parent, const std::vector<HookedNode*>& c);
    Lines drawn;
};

// The expected lists show two rules. Removing a child while its siblings are being drawn must
// neither skip nor repeat one: when c1 removes c0, c2 is still drawn next. And the deletion lines
// come last, because a removed child is kept until the visit ends. A child removed before its
// turn, as c1 is in the third case, is not drawn at all.
const MutationCase mutationCases[] = {
    {"a child removes itself",
     {0, 0, 0},
     1,
     [](HookedNode*, const std::vector<HookedNode*>& c) { c[1]->removeFromParent(); },
     {"parent", "c0", "c1", "c2", "c1 deleted"}},
    {"a child removes an earlier sibling",
     {0, 0, 0},
     1,
     [](HookedNode* p, const std::vector<HookedNode*>& c) { p->removeChild(c[0], true); },
     {"parent", "c0", "c1", "c2", "c0 deleted"}},
    {"a child removes a later sibling",
     {0, 0, 0},
     0,
     [](HookedNode* p, const std::vector<HookedNode*>& c) { p->removeChild(c[1], true); },
     {"parent", "c0", "c2", "c1 deleted"}},
    {"a negative child removes itself",
     {-1, -1, 0},
     0,
     [](HookedNode*, const std::vector<HookedNode*>& c) { c[0]->removeFromParent(); },
     {"c0", "c1", "parent", "c2", "c0 deleted"}},
    {"the parent's draw removes a child drawn before it",
     {-1, 0, 0},
     -1,
     [](HookedNode* p, const std::vector<HookedNode*>& c) { p->removeChild(c[0], true); },
     {"c0", "parent", "c1", "c2", "c0 deleted"}},
    {"a child removes every child",
     {0, 0, 0},
     0,
     [](HookedNode* p, const std::vector<HookedNode*>&) { p->removeAllChildren(); },
     {"parent", "c0", "c0 deleted", "c1 deleted", "c2 deleted"}},
    {"a child adds a sibling: drawn in the same visit",
     {0, 0},
     0,
     [](HookedNode* p, const std::vector<HookedNode*>&) { p->addChild(HookedNode::create("late"), 0); },
     {"parent", "c0", "c1", "late"}},
};

TEST_F(NodeChildren, ATreeChangedDuringItsVisitDrawsEveryNodeStillInItOnce)
{
    for (const MutationCase& c : mutationCases) {
        SCOPED_TRACE(c.name);
        // The test holds the parent itself, since it has no parent of its own and the drain below
        // would otherwise free it.
        RefPtr<HookedNode> parent(HookedNode::create("parent"));
        std::vector<HookedNode*> children;
        for (std::size_t i = 0; i < c.zOrders.size(); ++i) {
            children.push_back(HookedNode::create("c" + std::to_string(i)));
            children.back()->journalDeletion = true;
            parent->addChild(children.back(), c.zOrders[i]);
        }
        HookedNode* hooked = c.hooked < 0 ? parent.get() : children[static_cast<std::size_t>(c.hooked)];
        // Capturing by reference is fine here because the hook fires in the visit of this same
        // pass of the loop, while c, parent and children still exist.
        hooked->hook = [&c, &parent, &children] { c.change(parent.get(), children); };
        director->frameStep(); // drained: the parent holds the only reference to each child
        journal().clear();
        parent->visit(nullptr, false);
        EXPECT_EQ(journal(), c.drawn);
        // Lets go of the remaining children once the check is done. Their deletion lines land in
        // the journal too, but the next case clears it before its visit.
        parent->removeAllChildren();
        director->frameStep();
    }
}

// The search goes in child order and treats the no-tag value like any other tag, so of the two
// untagged children it returns the one added first. Looking for or removing a tag that no child
// has changes nothing.
TEST_F(NodeChildren, TagsFindTheFirstMatchIncludingNoTag)
{
    Node* parent = Node::create();
    Node* untaggedFirst = Node::create();
    Node* seven = Node::create();
    parent->addChild(untaggedFirst);
    parent->addChild(seven, 0, 7);
    parent->addChild(Node::create());
    EXPECT_EQ(parent->childByTag(Node::noTag), untaggedFirst);
    EXPECT_EQ(parent->childByTag(7), seven);
    EXPECT_EQ(parent->childByTag(8), nullptr);
    parent->removeChildByTag(7, true);
    EXPECT_EQ(parent->childByTag(7), nullptr);
    EXPECT_EQ(parent->childCount(), 2u);
    parent->removeChildByTag(99, true); // nothing
    EXPECT_EQ(parent->childCount(), 2u);
}

// A child counts its parent's reference but does not add one to its parent. When the parent dies,
// it must clear the link in a child that lives on, or parent() would return a freed node.
TEST_F(NodeChildren, ChildrenAreRetainedAndTheParentLinkIsWeak)
{
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(child->referenceCount(), 3u); // pool, test, parent

    Node* stranger = Node::create();
    parent->removeChild(stranger, true); // not a child: nothing, nothing released
    EXPECT_EQ(stranger->referenceCount(), 1u);

    // The parent goes from two references to one here, and to none in the drain. The same drain
    // drops the pool's reference to the child, and the parent's goes with the parent, so 3 falls
    // to 1, the test's own.
    parent->release();     // still in the pool
    director->frameStep(); // the drain deletes the parent, which lets go of its child
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->referenceCount(), 1u);
    child->release();
}

// Both forms of addChild are tried, with and without a z-order, since each must refuse null before
// using the child.
TEST_F(NodeChildren, ANullChildIsRefusedWithALogLine)
{
    ScopedLogCapture capture;
    Node* parent = Node::create();
    parent->addChild(nullptr);
    parent->addChild(nullptr, 3);
    EXPECT_EQ(parent->childCount(), 0u);
    EXPECT_TRUE(capture.contains("Node: addChild refused a null child"));
}

// ---------------------------------------------------------------------------------------
// Life cycle

using NodeLifeCycle = SceneGraphTest;

// Each step passes through the whole tree, parent before child, before the next one starts: all
// three nodes enter, and only then does the first report that entering has finished. On a scene
// change the old tree goes through its exit steps and cleanup before the new scene enters.
TEST_F(NodeLifeCycle, SceneSwitchesEnterExitAndCleanUpTheWholeTree)
{
    RecordingScene* a = RecordingScene::create("A");
    RecordingNode* a1 = RecordingNode::create("a1");
    RecordingNode* a2 = RecordingNode::create("a2");
    a->addChild(a1);
    a1->addChild(a2);
    // Stepping a frame also draws the scene, and those lines would mix with the life-cycle lines.
    a->journalDraws = a1->journalDraws = a2->journalDraws = false;
    director->startWithScene(a);
    director->frameStep();
    EXPECT_EQ(journal(), (Lines{"A enter", "a1 enter", "a2 enter", "A enterFinished", "a1 enterFinished",
                                "a2 enterFinished"}));
    EXPECT_TRUE(a1->isRunning());

    journal().clear();
    RecordingScene* b = RecordingScene::create("B");
    b->journalDraws = false;
    director->replaceScene(b);
    director->frameStep();
    EXPECT_EQ(journal(),
              (Lines{"A exitStarting", "a1 exitStarting", "a2 exitStarting", "A exit", "a1 exit", "a2 exit",
                     "A cleanup", "a1 cleanup", "a2 cleanup", "B enter", "B enterFinished"}));
}

TEST_F(NodeLifeCycle, AddingToARunningNodeEntersTheChildAtOnce)
{
    RecordingScene* scene = runScene();
    journal().clear();
    RecordingNode* detached = RecordingNode::create("detached");
    // Adding below a node that is not running must not enter the child. It enters later, together
    // with its parent, when the whole branch is put into the scene.
    detached->addChild(RecordingNode::create("d1")); // not running: nothing
    EXPECT_TRUE(journal().empty());

    scene->addChild(detached);
    EXPECT_EQ(journal(), (Lines{"detached enter", "d1 enter", "detached enterFinished", "d1 enterFinished"}));
    EXPECT_TRUE(detached->isRunning());

    journal().clear();
    // Removed without cleanup, the branch goes through both exit steps but writes no cleanup line,
    // so it could be added again with its registrations intact.
    scene->removeChild(detached, false);
    EXPECT_EQ(journal(), (Lines{"detached exitStarting", "d1 exitStarting", "detached exit", "d1 exit"}));
    EXPECT_FALSE(detached->isRunning());
}

// A child goes through all its exit steps and its cleanup before the next one begins. The
// references are given up only after the last child has been told, so both deletion lines stand at
// the end.
TEST_F(NodeLifeCycle, RemovingAllChildrenNotifiesEachThenReleasesThem)
{
    RecordingScene* scene = runScene();
    RecordingNode* a = RecordingNode::create("a");
    RecordingNode* b = RecordingNode::create("b");
    a->journalDeletion = b->journalDeletion = true;
    scene->addChild(a);
    scene->addChild(b);
    director->frameStep(); // drained: only the scene holds them now
    journal().clear();
    scene->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(journal(), (Lines{"a exitStarting", "a exit", "a cleanup", "b exitStarting", "b exit",
                                "b cleanup", "a deleted", "b deleted"}));
    EXPECT_EQ(scene->childCount(), 0u);
}

// A child whose exit takes it out of its parent itself (as a widget's ending touch may,
// through a receiver), or moves it to another parent: the first removal lets go of it once
// and leaves the new parent's link alone.
class LeavingNode : public Node {
public:
    static LeavingNode* create(Node* newParent)
    {
        // The new parent is stored before init runs, and the node comes back already handed to the
        // pool.
        return createAutoreleased<LeavingNode>([newParent](LeavingNode* node) {
            node->newParent_ = newParent;
            return node->init();
        });
    }
    void onExit() override
    {
        // The base class has to finish the exit first, so that the node no longer counts as
        // running when it is removed for the second time below.
        Node::onExit();
        if (Node* from = parent()) {
            // The old parent may hold the last reference but one, or the last. This one keeps the
            // node valid until the new parent has taken its own.
            RefPtr<Node> keep(this);
            from->removeChild(this, true);
            if (newParent_)
                newParent_->addChild(this);
        }
    }

private:
    // Not retained, so the caller must keep the new parent alive. Null means that the child is
    // just taken out.
    Node* newParent_ = nullptr;
};

// The outer removeChild finds, when the exit returns, that the child has already left. It must not
// release it again, nor clear the link that a new parent has just set.
TEST_F(NodeLifeCycle, AChildTakenOutDuringItsOwnExitIsReleasedOnce)
{
    RecordingScene* scene = runScene();
    RefPtr<Node> elsewhere(Node::create());
    for (Node* newParent : {static_cast<Node*>(nullptr), elsewhere.get()}) {
        SCOPED_TRACE(newParent ? "moved to another parent" : "removed");
        RefPtr<LeavingNode> child(LeavingNode::create(newParent));
        scene->addChild(child.get());
        // Drains the pool's reference, which leaves those of the test and the scene. After the
        // removal the count is therefore 1, or 2 if the new parent holds the child; a second
        // release would show as one less.
        director->frameStep();
        scene->removeChild(child.get(), true);
        EXPECT_EQ(scene->childCount(), 0u);
        EXPECT_EQ(child->parent(), newParent);
        EXPECT_EQ(child->referenceCount(), newParent ? 2u : 1u);
    }
}

// A child whose entry adds a sibling: the sibling is entered exactly once.
class SpawningNode : public Node {
public:
    static SpawningNode* create(Node* sibling)
    {
        auto* node = new SpawningNode(sibling);
        node->autorelease();
        return node;
    }
    // The sibling is added while the parent is still going through its children to enter them, so
    // the list grows during that walk. The pointer is cleared after use, so entering again would
    // add nothing.
    void onEnter() override
    {
        Node::onEnter();
        if (parent() && sibling_) {
            parent()->addChild(sibling_);
            sibling_ = nullptr;
        }
    }

private:
    explicit SpawningNode(Node* sibling) : sibling_(sibling) {}
    // Holds no reference, so the sibling must be kept alive elsewhere until this node enters. In
    // the test the autorelease pool does that.
    Node* sibling_;
};

// The late child could be entered twice, once by addChild on a scene that is already entering and
// once when the walk over the children reaches it. The journal must have a single line for each of
// its two steps.
TEST_F(NodeLifeCycle, ASiblingAddedDuringEntryIsEnteredOnce)
{
    RecordingScene* scene = RecordingScene::create("scene");
    scene->journalDraws = false;
    RecordingNode* late = RecordingNode::create("late");
    late->journalDraws = false;
    scene->addChild(SpawningNode::create(late));
    director->startWithScene(scene);
    director->frameStep();
    EXPECT_EQ(journal(), (Lines{"scene enter", "late enter", "scene enterFinished", "late enterFinished"}));
}

// ---------------------------------------------------------------------------------------
// Ties to the scheduler, the action manager and the dispatcher

using NodeTies = SceneGraphTest;

// Registrations survive everything but a cleanup: they are paused while the node is outside the
// running scene and resume when it comes back. The counters show when the scheduler really called
// the node.
TEST_F(NodeTies, UpdatesAndTimersRunOnlyWhileTheNodeIsInTheRunningScene)
{
    RecordingScene* scene = runScene();
    RecordingNode* node = quietNode("n");
    RefPtr<RecordingNode> keep(node); // outlives its removal with cleanup below
    node->journalDraws = false;
    node->scheduleUpdate();
    // An interval of 0 makes the timer fire on every frame after its first pass. Two running
    // frames thus give two updates but one tick.
    node->schedule(VN_SCHEDULE_SELECTOR(RecordingNode::tick), 0.0f);
    director->frameStep();
    director->frameStep();
    EXPECT_EQ(node->updates, 0) << "registered paused: the node is not running";

    scene->addChild(node);
    director->frameStep();
    director->frameStep();
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(node->ticks, 1) << "the timer's first pass only starts it";

    scene->removeChild(node, false); // paused, still registered
    director->frameStep();
    EXPECT_EQ(node->updates, 2);
    EXPECT_TRUE(director->scheduler()->hasUpdate(node));

    // Back in the scene, the timer goes on where it stopped: one frame brings the ticks from 1 to
    // 2. Had it been registered anew, this frame would only have started it.
    scene->addChild(node);
    director->frameStep();
    EXPECT_EQ(node->updates, 3);
    EXPECT_EQ(node->ticks, 2);

    scene->removeChild(node, true); // cleanup drops them for good
    EXPECT_FALSE(director->scheduler()->hasUpdate(node));
    EXPECT_EQ(director->scheduler()->timerCount(node), 0u);
}

// An action may be given to a node before it is in a scene. It is registered paused, so three
// frames leave the position at 0 while the manager already counts it.
TEST_F(NodeTies, AnActionOnADetachedNodeWaitsForItsEntry)
{
    RecordingScene* scene = runScene();
    RecordingNode* node = quietNode("n");
    node->runAction(MoveBy::create(1.0f, Point(100.0f, 0.0f)));
    for (int i = 0; i < 3; ++i)
        director->frameStep();
    EXPECT_EQ(node->position().x, 0.0f);
    EXPECT_EQ(director->actionManager()->runningActionCount(node), 1u);

    scene->addChild(node);
    node->stopAllActions();
    EXPECT_EQ(director->actionManager()->runningActionCount(node), 0u);
}

// Timers belong to the scheduler the node had when it registered them. Changing the scheduler must
// unregister the node from the old one, which would otherwise go on holding a target that no
// longer uses it.
TEST_F(NodeTies, ANewSchedulerDropsTheOldRegistrations)
{
    RecordingNode* node = quietNode("n");
    node->scheduleUpdate();
    Scheduler* old = director->scheduler();
    RefPtr<Scheduler> fresh = RefPtr<Scheduler>::adopt(new Scheduler());
    node->setScheduler(fresh.get());
    EXPECT_FALSE(old->hasUpdate(node));
    EXPECT_EQ(node->scheduler(), fresh.get());
    // One reference is the test's and one the node's. Setting the same scheduler again must not
    // add another.
    EXPECT_EQ(fresh->referenceCount(), 2u);
    node->setScheduler(fresh.get()); // the same: nothing
    EXPECT_EQ(fresh->referenceCount(), 2u);
}

// ---------------------------------------------------------------------------------------
// Transforms (hand-worked)

struct TransformCase {
    const char* name;
    std::function<void(Node*)> setUp;
    // Listed as a, b, c, d, tx, ty, where a point maps to (a x + c y + tx, b x + d y + ty). Thus
    // {0, -1, 1, 0} sends (1, 0) to (0, -1), a clockwise quarter turn with y up.
    Affine2D expected;
};

// With an anchor in effect, the translation is the position minus the anchor point after it has
// been rotated, scaled and skewed. That keeps the anchor point exactly at the position.
const TransformCase transformCases[] = {
    {"centre anchor, 100 x 50 at (10, 10)",
     [](Node* n) {
         // The anchor point is (50, 25), so the origin of the content lands at 10 - 50 = -40 and
         // 10 - 25 = -15.
         n->setAnchor(Point(0.5f, 0.5f));
         n->setContentSize(Size(100, 50));
         n->setPosition(Point(10, 10));
     },
     {1, 0, 0, 1, -40, -15}},
    {"the same with the anchor ignored",
     [](Node* n) {
         n->setAnchor(Point(0.5f, 0.5f));
         n->setContentSize(Size(100, 50));
         n->setPosition(Point(10, 10));
         n->setAnchorIgnored(true);
     },
     {1, 0, 0, 1, 10, 10}},
    {"rotation 90 turns clockwise",
     [](Node* n) {
         n->setRotation(90);
         n->setPosition(Point(100, 0));
     },
     {0, -1, 1, 0, 100, 0}},
    {"rotation 90 about a centre anchor",
     [](Node* n) {
         // The anchor point (5, 5) turns to (5, -5). Taking that from the position (0, 0) gives
         // the translation (-5, 5).
         n->setContentSize(Size(10, 10));
         n->setAnchor(Point(0.5f, 0.5f));
         n->setRotation(90);
     },
     {0, -1, 1, 0, -5, 5}},
    {"rotation and scale about the anchor at (50, 50)",
     [](Node* n) {
         // Scaled by 2 and turned, the anchor point (5, 5) becomes (10, -10), and the translation
         // is 50 - 10 = 40 and 50 + 10 = 60.
         n->setContentSize(Size(10, 10));
         n->setAnchor(Point(0.5f, 0.5f));
         n->setRotation(90);
         n->setScale(2);
         n->setPosition(Point(50, 50));
     },
     {0, -2, 2, 0, 40, 60}},
    {"rotation x turns only the y axis",
     [](Node* n) { n->setRotationX(30); },
     {1, 0, 0.5f, 0.8660254f, 0, 0}},
    {"scale 2 x 3 about a centre anchor",
     [](Node* n) {
         // The anchor point (5, 5) is scaled to (10, 15), so the two axes get different
         // translations, -10 and -15.
         n->setContentSize(Size(10, 10));
         n->setAnchor(Point(0.5f, 0.5f));
         n->setScaleXY(2, 3);
     },
     {2, 0, 0, 3, -10, -15}},
    {"skew x 45 about a centre anchor",
     [](Node* n) {
         // A skew of 45 degrees along x adds y to x, since the tangent is 1. The anchor point (5,
         // 5) goes to (10, 5), hence (-10, -5).
         n->setContentSize(Size(10, 10));
         n->setAnchor(Point(0.5f, 0.5f));
         n->setSkewX(45);
     },
     {1, 0, 1, 1, -10, -5}},
    {"skew y 45 about a centre anchor",
     [](Node* n) {
         // The mirror case: x is added to y, the anchor point goes to (5, 10), and the translation
         // is (-5, -10).
         n->setContentSize(Size(10, 10));
         n->setAnchor(Point(0.5f, 0.5f));
         n->setSkewY(45);
     },
     {1, 1, 0, 1, -5, -10}},
};

// The translation has a wider tolerance because its values are larger, so the same relative
// rounding error of a float weighs more.
void expectAffine(const Affine2D& actual, const Affine2D& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.c, expected.c, 1e-5f);
    EXPECT_NEAR(actual.d, expected.d, 1e-5f);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-4f);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-4f);
}

using NodeTransform = SceneGraphTest;

TEST_F(NodeTransform, LocalTransformFollowsPositionAnchorRotationScaleAndSkew)
{
    for (const TransformCase& c : transformCases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        c.setUp(node);
        expectAffine(node->localAffine(), c.expected);
    }
}

// Reading the local transform computes it and clears the dirty flag, so the test can see which
// setters set the flag again. Setters that receive the value already held leave it clear.
TEST_F(NodeTransform, TheCacheIsRecomputedOnlyAfterASetter)
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchor(Point(0.5f, 0.5f));
    node->localTransform();
    EXPECT_FALSE(node->isTransformDirty());
    node->setAnchor(Point(0.5f, 0.5f));
    node->setContentSize(Size(100, 50));
    node->setAnchorIgnored(false);
    EXPECT_FALSE(node->isTransformDirty()) << "equal values change nothing";

    // The vertex z is stored without marking the transform, so the cached matrix keeps its old z
    // translation, element 14. The position change below forces the new computation, which then
    // picks up the 7.
    node->setVertexZ(7);
    EXPECT_FALSE(node->isTransformDirty());
    EXPECT_EQ(node->localTransform().m[14], 0.0f) << "vertex z waits for another change";
    node->setPositionX(1);
    EXPECT_EQ(node->localTransform().m[14], 7.0f);
    EXPECT_EQ(node->anchorInPoints(), Point(50, 25));
}

// Maps a point up through three nodes and back down again, so an error in the order of
// multiplication would show: the parent's scale must act on the child's position but not on the
// grandparent's.
TEST_F(NodeTransform, WorldTransformsChainThroughTheParents)
{
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->setPosition(Point(5, 5));
    parent->setPosition(Point(100, 50));
    parent->setScale(2);
    child->setPosition(Point(10, 0));
    child->setRotation(90);
    grandparent->addChild(parent);
    parent->addChild(child);

    // (1, 0) -> child (10, -1) -> parent (120, 48) -> grandparent (125, 53).
    const Point world = child->localToWorld(Point(1, 0));
    EXPECT_NEAR(world.x, 125.0f, 1e-4f);
    EXPECT_NEAR(world.y, 53.0f, 1e-4f);
    const Point back = child->worldToLocal(world);
    EXPECT_NEAR(back.x, 1.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
    // The child's origin goes to (10, 0), then (120, 50), then (125, 55). The parent's scale
    // doubles the quarter turn to {0, -2, 2, 0}.
    expectAffine(child->worldAffine(), {0, -2, 2, 0, 125, 55});
    // A transform times its inverse must be the identity, which is what an Affine2D built from
    // empty braces holds.
    expectAffine(Affine2D::fromMatrix(child->worldTransform() * child->inverseWorldTransform()), {});
}

// A scale of 0 flattens everything to one point, so there is no inverse. The node then logs it,
// uses the identity as the inverse and gives the point back unchanged, so callers get finite
// numbers.
TEST_F(NodeTransform, ASingularWorldTransformKeepsThePoint)
{
    ScopedLogCapture capture;
    Node* node = Node::create();
    node->setScale(0);
    EXPECT_EQ(node->worldToLocal(Point(3, 4)), Point(3, 4));
    EXPECT_TRUE(capture.contains("Node: worldToLocal on a singular transform"));
    EXPECT_EQ(node->inverseWorldTransform(), Matrix4::identity());
}

TEST_F(NodeTransform, BoundingBoxIsTheContentMappedByTheLocalTransform)
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchor(Point(0.5f, 0.5f));
    node->setPosition(Point(10, 10));
    EXPECT_EQ(node->boundingBox(), Rect(-40, -15, 100, 50));
    // A quarter turn swaps the sides. The anchor point (50, 25) becomes (25, -50), which puts the
    // translation at (-15, 60). The far corner (100, 50) lands at (35, -40), so the box reaches
    // from (-15, -40) to (35, 60).
    node->setRotation(90);
    const Rect turned = node->boundingBox();
    EXPECT_NEAR(turned.origin.x, -15.0f, 1e-4f);
    EXPECT_NEAR(turned.origin.y, -40.0f, 1e-4f);
    EXPECT_NEAR(turned.size.width, 50.0f, 1e-4f);
    EXPECT_NEAR(turned.size.height, 100.0f, 1e-4f);
}

// The matrix a node draws with is the one on top of the stack at the start of the visit times the
// node's world transform. The visit of a child builds on its parent's entry and must take its own
// off again, which the depth of 1 checks.
TEST_F(NodeTransform, VisitCapturesTheModelViewOfEachNodeAndRestoresTheStack)
{
    RecordingNode* root = quietNode("root");
    RecordingNode* child = quietNode("child");
    root->setPosition(Point(30, 40));
    child->setScale(2);
    child->setPosition(Point(1, 2));
    root->addChild(child);
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    modelView.load(Matrix4::translation(0, 0, -5)); // what the projection set-up left there

    root->visit(nullptr, false);
    EXPECT_EQ(child->drawnWith, Matrix4::translation(0, 0, -5) * child->worldTransform());
    EXPECT_EQ(child->modelViewTransform(), child->drawnWith);
    EXPECT_EQ(modelView.depth(), 1u);
    EXPECT_TRUE(child->lastTransformUpdated) << "first visit";

    // Nothing has changed since the first visit, so the child is drawn with the flag off. Moving
    // the root then has to set the flag for the child too, although the child's own transform is
    // still the same.
    root->visit(nullptr, false);
    EXPECT_FALSE(child->lastTransformUpdated);
    root->setPositionY(0);
    root->visit(nullptr, false);
    EXPECT_TRUE(child->lastTransformUpdated) << "a parent's move moves the child";
}

// A subclass that overrides setPosition sees every position setter.
class PositionWatcher : public Node {
public:
    static PositionWatcher* create()
    {
        auto* node = new PositionWatcher();
        node->autorelease();
        return node;
    }
    // Counts first and then lets the base class store the point; without that call the single-axis
    // setters would lose the other coordinate.
    void setPosition(const Point& p) override
    {
        ++calls;
        Node::setPosition(p);
    }
    int calls = 0;
};

// A subclass needs to override just one method to notice any move made through these setters. Each
// single-axis setter keeps the other coordinate: (1, 2) becomes (3, 2) and then (3, 4).
TEST_F(NodeTransform, EveryPositionSetterEndsInSetPosition)
{
    PositionWatcher* node = PositionWatcher::create();
    node->setPositionXY(1, 2);
    node->setPositionX(3);
    node->setPositionY(4);
    EXPECT_EQ(node->calls, 3);
    float x = 0, y = 0;
    node->positionXY(&x, &y);
    EXPECT_EQ(Point(x, y), Point(3, 4));
}

// ---------------------------------------------------------------------------------------
// Colour and opacity

using NodeCascade = SceneGraphTest;

// The displayed opacity is the parent's displayed value times the node's own, divided by 255 and
// cut to a whole number. With its own opacity at 255, the late child shows the parent's 128
// unchanged.
TEST_F(NodeCascade, OpacityCascadesMultiplyAndTruncate)
{
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacityCascaded(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    EXPECT_EQ(child->displayedOpacity(), 64) << "128 x 128 / 255 = 64.25";

    Node* late = Node::create();
    parent->addChild(late);
    EXPECT_EQ(late->displayedOpacity(), 128) << "a new child takes on the cascade";

    // Switching the cascade off must reach children that were already reduced, so both return to
    // their own opacity at once.
    parent->setOpacityCascaded(false);
    EXPECT_EQ(child->displayedOpacity(), 128);
    EXPECT_EQ(late->displayedOpacity(), 255);
}

// Colours cascade per channel: the child's (255, 128, 255) times the parent's (128, 255, 0) over
// 255 gives (128, 128, 0). Each node stores its own colour apart from the displayed one, so the
// parent's own stays white throughout.
TEST_F(NodeCascade, SwitchingColourCascadingOffResetsOnlyTheChildren)
{
    Node* grandparent = Node::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    grandparent->setColorCascaded(true);
    parent->setColorCascaded(true);
    grandparent->setColor(ColorRGB{128, 255, 0});
    child->setColor(ColorRGB{255, 128, 255});
    EXPECT_EQ(parent->displayedColor(), (ColorRGB{128, 255, 0}));
    EXPECT_EQ(child->displayedColor(), (ColorRGB{128, 128, 0}));

    // This switch governs what the parent passes down, not what it receives. The child falls back
    // to its own colour, while the grandparent still tints the parent.
    parent->setColorCascaded(false);
    EXPECT_EQ(child->displayedColor(), (ColorRGB{255, 128, 255}));
    EXPECT_EQ(parent->displayedColor(), (ColorRGB{128, 255, 0})) << "the parent keeps its cascaded colour";
    EXPECT_EQ(parent->color(), ColorRGB::white);
}

// ---------------------------------------------------------------------------------------
// Descriptions

TEST_F(SceneGraphTest, DescriptionsCarryTheTag)
{
    // A node without a tag shows -1, and a tag set later appears at the next call, so the text is
    // built from the current value.
    Node* node = Node::create();
    EXPECT_EQ(node->describe(), "<Node | Tag = -1");
    node->setTag(5);
    EXPECT_EQ(node->describe(), "<Node | Tag = 5");
    Scene* scene = Scene::create();
    scene->setTag(3);
    EXPECT_EQ(scene->describe(), "<Scene | tag = 3>");
}

} // namespace
} // namespace vn::testing
