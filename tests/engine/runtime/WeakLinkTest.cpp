// Weak links to engine objects: they read the object while it lives and null once it is
// destroyed, whichever of the object and its links goes first, and keep nothing alive.
// The sanitizer build checks that no record is freed twice or left behind.
#include "engine/runtime/WeakLink.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vn;

TEST(WeakLink, ReadsTheObjectWhileItLivesAndNullOnceItIsGone)
{
    auto* object = new Object();
    WeakLink<Object> link(object);
    std::optional<WeakLink<Object>> copy(link);
    WeakLink<Object> assigned;
    assigned = *copy;
    EXPECT_EQ(link.get(), object);
    EXPECT_EQ(copy->get(), object);
    EXPECT_EQ(assigned.get(), object);
    EXPECT_EQ(object->referenceCount(), 1u) << "a link keeps nothing alive";

    object->release();
    EXPECT_EQ(link.get(), nullptr);
    EXPECT_FALSE(assigned);
    copy.reset(); // links dropped after the object, one by one

    // Links dropped before the object; a link moved to another object and back to none.
    auto* first = new Object();
    auto* second = new Object();
    {
        WeakLink<Object> a(first), b(first);
        b.reset(second);
        EXPECT_EQ(a.get(), first);
        EXPECT_EQ(b.get(), second);
        b = a;
        EXPECT_EQ(b.get(), first);
        b.reset();
        EXPECT_EQ(b.get(), nullptr);
    }
    second->release();
    first->release();
}
