/*
 * Checks the lifetime rules of reference-counted objects: creation through createAutoreleased,
 * holding by RefPtr, ids, and a release too many. The factory tests run inside an autorelease pool
 * pushed by their fixture and count destructor calls to see when an object really dies.
 */
#include "engine/runtime/Object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"

using namespace vn;

namespace {

// Counts its deletions; init can succeed, fail, throw, or hand itself to a holder first.
class Made : public Object {
public:
    static int deaths;
    ~Made() override { ++deaths; }
};
int Made::deaths = 0;

class ObjectFactory : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and would otherwise keep the deaths of earlier tests.
        Made::deaths = 0;
        AutoreleasePoolStack::instance().push();
    }
    void TearDown() override { AutoreleasePoolStack::destroy(); }
};

} // namespace

TEST_F(ObjectFactory, AMadeObjectIsAutoreleasedAndDiesAtTheDrain)
{
    Made* made = createAutoreleased<Made>([](Made*) { return true; });
    ASSERT_NE(made, nullptr);
    // The single reference is the one the pool gives up when popped, so the object dies there and
    // the pointer must not be used afterwards.
    EXPECT_EQ(made->referenceCount(), 1u);
    EXPECT_EQ(made->autoreleaseCount(), 1u);
    AutoreleasePoolStack::instance().pop();
    EXPECT_EQ(Made::deaths, 1);
}

TEST_F(ObjectFactory, AFailedInitAnswersNullAndFreesTheObject)
{
    EXPECT_EQ(createAutoreleased<Made>([](Made*) { return false; }), nullptr);
    EXPECT_EQ(Made::deaths, 1);
    // The failed object never stays in the pool, which would otherwise release it again after its
    // deletion.
    EXPECT_EQ(AutoreleasePoolStack::instance().currentPool()->size(), 0u);
}

TEST_F(ObjectFactory, AThrowingInitFreesTheObjectAndPassesTheExceptionOn)
{
    // The return type is spelled out because a lambda that only throws would deduce void.
    EXPECT_THROW(createAutoreleased<Made>([](Made*) -> bool { throw std::runtime_error("bad file"); }),
                 std::runtime_error);
    EXPECT_EQ(Made::deaths, 1);
}

TEST_F(ObjectFactory, AnObjectThatInitHandedToAHolderBeforeFailingStaysAliveForIt)
{
    RefPtr<Made> holder;
    // The count goes from 1 to 2 when the holder stores the object, and the failed init gives back
    // only the creator's reference, leaving 1.
    EXPECT_EQ(createAutoreleased<Made>([&](Made* m) {
                  holder = m; // say, a scheduler that now calls it every frame
                  return false;
              }),
              nullptr);
    EXPECT_EQ(Made::deaths, 0);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->referenceCount(), 1u);
    holder.reset();
    EXPECT_EQ(Made::deaths, 1);
}

TEST(ObjectIds, AreIncreasingAndNeverReused)
{
    auto* a = new Object();
    const uint32_t idA = a->objectId();
    a->release();
    auto* b = new Object();
    // The second object may reuse the first one's memory, but its id must still be higher.
    EXPECT_GT(b->objectId(), idA);
    EXPECT_TRUE(b->isEqual(b));
    EXPECT_FALSE(b->isEqual(nullptr));
    b->release();
}

TEST(RefPtrHolder, RetainsOnStoreAndReleasesOnReset)
{
    auto* o = new Object();
    {
        RefPtr<Object> held(o);
        EXPECT_EQ(o->referenceCount(), 2u);
        // Moving hands the reference over, so the count stays at 2 and held is left with nothing
        // to release at the end of the block.
        RefPtr<Object> moved(std::move(held));
        EXPECT_EQ(o->referenceCount(), 2u);
        moved = o; // self-store keeps the count
        EXPECT_EQ(o->referenceCount(), 2u);
    }
    EXPECT_EQ(o->referenceCount(), 1u);
    // adopt takes over the reference from new without retaining, so adopted releases it and no
    // explicit release() follows.
    RefPtr<Object> adopted = RefPtr<Object>::adopt(o);
    EXPECT_EQ(o->referenceCount(), 1u);
}

namespace {
// Releases itself again while it is being deleted: the count is already 0 then.
class ReleasesItselfWhenDying : public Object {
public:
    ~ReleasesItselfWhenDying() override { release(); }
};
} // namespace

#ifdef NDEBUG
TEST(ObjectRelease, AReleaseWithNoReferenceLeftIsLoggedAndRefused)
{
    ScopedLogCapture log;
    auto* object = new ReleasesItselfWhenDying();
    // This release ends the last reference and logs nothing; the one line comes from the second
    // release, made inside the destructor.
    object->release();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Object: release() of object"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("no reference left; refused"), std::string::npos) << log.lines()[0];
}
#else
TEST(ObjectReleaseDeathTest, AReleaseWithNoReferenceLeftIsCaughtInDebugBuilds)
{
    // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
    // program itself goes on.
    EXPECT_DEATH((new ReleasesItselfWhenDying())->release(), "no reference left");
}
#endif
