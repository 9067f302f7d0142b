/*
 * Tests how the action manager keeps its list of actions consistent while actions come and go,
 * above all when that happens inside its own update. Hook actions run a callback from their
 * update, and the callback adds or removes actions on the manager that is stepping them; counters
 * and a death flag then show who was stepped and when an object was freed. Most tests step the
 * fixture's own manager by hand, while the pause test uses the director's, which is where nodes
 * send their actions. Reference counts matter throughout, since the manager holds both actions and
 * nodes.
 */
#include "engine/runtime/ActionManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace vn;

namespace {

// An interval action that counts its updates, runs a hook from them and reports its death.
class Hook : public ActionInterval {
public:
    static Hook* create(float duration, std::function<void(Hook*)> onUpdate = nullptr)
    {
        auto* hook = new Hook();
        hook->initWithDuration(duration);
        hook->onUpdate = std::move(onUpdate);
        hook->autorelease();
        return hook;
    }
    // Writes through a pointer into the test's own variable, so that variable has to outlive the
    // hook.
    ~Hook() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    // The callback may drop the manager's reference to this very object. The increment after it
    // therefore needs the manager to keep the action alive until its step is over.
    void update(float) override
    {
        ++updates;
        if (onUpdate)
            onUpdate(this);
        ++updatesFinished; // the hook returned into a live object
    }
    // The callback is copied but the death flag is not, so a clone's destruction is not mistaken
    // for the original's.
    Hook* clone() const override { return create(duration_, onUpdate); }
    Hook* reverse() const override { return create(duration_, onUpdate); }

    std::function<void(Hook*)> onUpdate;
    int updates = 0;
    int updatesFinished = 0;
    bool* destroyed = nullptr;
};

class ActionManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        director = Director::instance();
        manager = new ActionManager();
        node = Node::create();
        // Keeps the node alive even when a test empties the autorelease pool; TearDown gives this
        // reference back.
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        director->end();
        // Runs one more frame after end() so that the director can carry out its shutdown before
        // the next test asks for an instance.
        director->frameStep();
    }

    Director* director = nullptr;
    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

} // namespace

TEST_F(ActionManagerTest, ActionsPauseAndResumeWithTheirNode)
{
    Scene* scene = Scene::create();
    director->startWithScene(scene);
    // Makes the scene the running one, so that adding the node to it below makes the node enter.
    director->frameStep();
    ActionManager* nodes = director->actionManager(); // the one nodes forward to

    node->runAction(MoveBy::create(1.0f, Point(10, 0))); // not running: starts paused
    nodes->update(0.5f);
    nodes->update(0.5f);
    EXPECT_FLOAT_EQ(node->positionX(), 0.0f);

    scene->addChild(node); // enters: resumed
    nodes->update(0.5f);   // its first tick
    nodes->update(0.5f);
    // The two updates made while paused did not use up the ignored first tick. If they had, both
    // later updates would count and x would be 10 instead of 5.
    EXPECT_FLOAT_EQ(node->positionX(), 5.0f);

    node->removeFromParentWithCleanup(false); // leaves: paused, not dropped
    nodes->update(0.5f);
    EXPECT_FLOAT_EQ(node->positionX(), 5.0f);
    EXPECT_EQ(nodes->runningActionCount(node), 1u);

    scene->addChild(node);
    nodes->update(0.5f);
    EXPECT_FLOAT_EQ(node->positionX(), 10.0f);
    EXPECT_EQ(nodes->runningActionCount(node), 0u);

    node->runAction(MoveBy::create(1.0f, Point(10, 0)));
    node->cleanup(); // drops them for good
    EXPECT_EQ(nodes->runningActionCount(node), 0u);
    node->removeFromParent();
}

TEST_F(ActionManagerTest, AnActionStoppedFromInsideAnothersUpdateIsNotSteppedAgain)
{
    Hook* earlier = Hook::create(10.0f);
    Hook* later = Hook::create(10.0f);
    Hook* bystander = Hook::create(10.0f);
    Hook* killer = Hook::create(10.0f, [&](Hook* self) {
        if (self->updates == 2) {
            manager->removeAction(earlier); // before the killer in the array
            manager->removeAction(later);   // after it: not stepped this frame
        }
    });
    // The order of this list matters: the killer sits at index 1, with one victim before it and
    // one after. Removing the earlier one shifts the killer to index 0 and the bystander to 1, and
    // an index left unchanged would step past the bystander.
    for (Hook* h : {earlier, killer, later, bystander})
        manager->addAction(h, node, false);

    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(later->updates, 1);
    EXPECT_EQ(bystander->updates, 2); // the index moved back with the removal: no skip
    manager->update(0.1f);
    EXPECT_EQ(earlier->updates, 2);
    EXPECT_EQ(later->updates, 1);
    EXPECT_EQ(bystander->updates, 3);
    EXPECT_EQ(manager->runningActionCount(node), 2u);
}

TEST_F(ActionManagerTest, AnActionThatRemovesItselfOrItsNodesActionsFinishesItsStep)
{
    for (bool wholeNode : {false, true}) {
        SCOPED_TRACE(wholeNode ? "removeTargetActions" : "removeAction");
        bool died = false;
        bool aliveAfterRemoval = false;
        Hook* hook = Hook::create(10.0f, [&](Hook* self) {
            if (wholeNode)
                manager->removeTargetActions(node);
            else
                manager->removeAction(self);
            aliveAfterRemoval = !died;
        });
        hook->destroyed = &died;
        manager->addAction(hook, node, false);
        manager->addAction(Hook::create(10.0f), node, false);
        // Taken after both actions were added, so the count already includes the reference the
        // manager holds on the node.
        const uint32_t nodeRefs = node->referenceCount();
        AutoreleasePoolStack::instance().pop(); // the manager's is now the only reference

        manager->update(0.1f); // Hook::update still touches itself after the hook returns
        EXPECT_TRUE(aliveAfterRemoval);
        EXPECT_TRUE(died); // released once its step was over
        EXPECT_EQ(manager->runningActionCount(node), wholeNode ? 0u : 1u);
        if (wholeNode) {
            EXPECT_EQ(node->referenceCount(), nodeRefs - 1); // the entry let go of the node
        }
        // Clears the second hook left over from the removeAction round, so the next round starts
        // with no actions on the node.
        manager->removeTargetActions(node);
    }
}

TEST_F(ActionManagerTest, FinishedActionsAndTagsAreRemovedAndTheNodeReleased)
{
    const uint32_t nodeRefs = node->referenceCount();
    Hook* tagged = Hook::create(10.0f);
    tagged->setTag(7);
    manager->addAction(tagged, node, false);
    manager->addAction(DelayTime::create(0.2f), node, false);
    // One reference for the node's entry, not one per action: two actions raise the count by 1.
    EXPECT_EQ(node->referenceCount(), nodeRefs + 1);
    EXPECT_EQ(manager->actionByTag(7, node), tagged);
    EXPECT_EQ(manager->actionByTag(8, node), nullptr);

    // Uses up the delay's first tick, whose time is ignored; without it the 0.25 s step would not
    // finish the delay.
    manager->update(0.0f);
    manager->update(0.25f); // the delay is done and removed
    EXPECT_EQ(manager->runningActionCount(node), 1u);
    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->runningActionCount(node), 0u);
    EXPECT_EQ(node->referenceCount(), nodeRefs);

    // Unknown actions and targets are ignored.
    manager->removeAction(nullptr);
    manager->removeAction(DelayTime::create(1.0f));
    manager->removeTargetActions(node);
    manager->pauseTargetActions(node);
}

TEST_F(ActionManagerTest, AnActionAddedDuringAnUpdateStartsInThatFrame)
{
    Hook* added = nullptr;
    manager->addAction(Hook::create(10.0f,
                                    [&](Hook* self) {
                                        // Adds just once; an addition on every update would make
                                        // the count below depend on the number of frames.
                                        if (self->updates == 1) {
                                            added = Hook::create(10.0f);
                                            manager->addAction(added, node, false);
                                        }
                                    }),
                       node, false);
    manager->update(0.1f);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->updates, 1); // the array's length is read again on every pass
    EXPECT_EQ(manager->runningActionCount(node), 2u);
}
