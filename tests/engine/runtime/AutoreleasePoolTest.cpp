/*
 * Checks when pooled objects are released and how their counts fall, by letting small probe
 * objects report their own deletion. A probe starts with one reference from new, autorelease hands
 * that reference to the current pool, and a pop gives it back. The fixture pushes a pool before
 * each test and destroys the whole stack afterwards, so nothing pooled carries over. Probes write
 * into the fixture's list through a raw pointer, so they have to die while the fixture still
 * lives.
 */
#include "engine/runtime/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vn;

namespace {
// Records its own deletion, and can run a hook from its destructor.
class Probe : public Object {
public:
    explicit Probe(std::vector<int>* deaths, int name) : deaths_(deaths), name_(name) {}
    ~Probe() override
    {
        // The name goes in before the hook runs, so a death caused by the hook is listed after
        // this one.
        deaths_->push_back(name_);
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;

private:
    std::vector<int>* deaths_;
    int name_;
};

class AutoreleasePoolTest : public testing::Test {
protected:
    void SetUp() override { AutoreleasePoolStack::instance().push(); }
    void TearDown() override { AutoreleasePoolStack::destroy(); }
    std::vector<int> deaths;
};
} // namespace

TEST_F(AutoreleasePoolTest, AnUnclaimedObjectDiesAtTheDrain)
{
    auto* p = new Probe(&deaths, 1);
    p->autorelease();
    EXPECT_EQ(p->referenceCount(), 1u);
    EXPECT_EQ(p->autoreleaseCount(), 1u);
    EXPECT_TRUE(deaths.empty());
    AutoreleasePoolStack::instance().pop();
    EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST_F(AutoreleasePoolTest, ObjectAutoreleasedTwiceIsReleasedTwiceAfterBothCountsDrop)
{
    auto* p = new Probe(&deaths, 1);
    p->retain();
    p->autorelease();
    p->autorelease();
    EXPECT_EQ(p->autoreleaseCount(), 2u);
    EXPECT_EQ(AutoreleasePoolStack::instance().currentPool()->size(), 2u);
    // The hook may still read p, because the Object part is intact while the derived destructor's
    // body runs. Starting from 99, a final 0 shows both that the hook ran and that the count had
    // dropped by two before the last release.
    uint32_t countAtDeath = 99;
    p->onDestroy = [&] { countAtDeath = p->autoreleaseCount(); };
    AutoreleasePoolStack::instance().pop();
    EXPECT_EQ(deaths, std::vector<int>{1});
    EXPECT_EQ(countAtDeath, 0u);
}

TEST_F(AutoreleasePoolTest, RetainedObjectSurvivesTheDrain)
{
    auto* p = new Probe(&deaths, 1);
    p->autorelease();
    p->retain(); // a parent claims it
    AutoreleasePoolStack::instance().pop();
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(p->referenceCount(), 1u);
    EXPECT_EQ(p->autoreleaseCount(), 0u);
    p->release();
    EXPECT_EQ(deaths, std::vector<int>{1});
}

TEST_F(AutoreleasePoolTest, DeletingAPooledObjectRemovesAllItsEntries)
{
    auto* p = new Probe(&deaths, 1);
    auto* q = new Probe(&deaths, 2);
    p->retain();
    p->autorelease();
    p->autorelease();
    q->autorelease();
    p->release(); // two references were handed to the pool, one is ours: count 1 -> 0 after this? no:
    // referenceCount: 1 (new) + 1 (retain) = 2; autorelease does not change it; release -> 1.
    EXPECT_EQ(p->referenceCount(), 1u);
    p->release(); // dies while still in the pool
    EXPECT_EQ(deaths, std::vector<int>{1});
    // p had two entries and q one, so three shrink to one. An entry left behind for p would make
    // the next pop release a deleted object.
    EXPECT_FALSE(AutoreleasePoolStack::instance().currentPool()->contains(p));
    EXPECT_EQ(AutoreleasePoolStack::instance().currentPool()->size(), 1u);
    AutoreleasePoolStack::instance().pop();
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    EXPECT_EQ(deaths, (std::vector<int>{1, 2}));
}

TEST_F(AutoreleasePoolTest, PopKeepsTheBottomPoolAndReleasesAnUpperOne)
{
    AutoreleasePoolStack& stack = AutoreleasePoolStack::instance();
    AutoreleasePool* bottom = stack.currentPool();
    // This is the only pool on the stack, so the pop drains it and leaves it in place.
    stack.pop();
    EXPECT_EQ(stack.currentPool(), bottom);
    EXPECT_EQ(stack.poolCount(), 1u);

    stack.push();
    EXPECT_NE(stack.currentPool(), bottom);
    (new Probe(&deaths, 7))->autorelease();
    stack.pop();
    EXPECT_EQ(deaths, std::vector<int>{7});
    EXPECT_EQ(stack.currentPool(), bottom);
    EXPECT_EQ(stack.poolCount(), 1u);
}

TEST_F(AutoreleasePoolTest, ObjectsAutoreleasedFromADestructorDuringTheDrainAreSafe)
{
    auto* first = new Probe(&deaths, 1);
    first->onDestroy = [this] {
        auto* late = new Probe(&deaths, 2);
        // This adds an entry while the pop is still under way, so the drain must not depend on a
        // list that stays unchanged.
        late->autorelease();
    };
    first->autorelease();
    AutoreleasePoolStack::instance().pop();
    EXPECT_EQ(deaths, std::vector<int>{1});
    AutoreleasePoolStack::instance().pop(); // the late object waits for the next drain
    EXPECT_EQ(deaths, (std::vector<int>{1, 2}));
}

TEST_F(AutoreleasePoolTest, AutoreleaseWithoutAPoolCreatesOne)
{
    AutoreleasePoolStack::destroy();
    EXPECT_FALSE(AutoreleasePoolStack::exists());
    (new Probe(&deaths, 3))->autorelease();
    EXPECT_EQ(AutoreleasePoolStack::instance().poolCount(), 1u);
    AutoreleasePoolStack::instance().pop();
    EXPECT_EQ(deaths, std::vector<int>{3});
}

TEST_F(AutoreleasePoolTest, DestroyDrainsEveryPoolAndForgetsTheStack)
{
    AutoreleasePoolStack::instance().push();
    (new Probe(&deaths, 1))->autorelease();
    AutoreleasePoolStack::destroy();
    EXPECT_EQ(deaths, std::vector<int>{1});
    EXPECT_FALSE(AutoreleasePoolStack::exists());
    AutoreleasePoolStack::instance().push(); // TearDown destroys again
}
