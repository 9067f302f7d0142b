// The text-input dispatcher on its own (no window): registration for an object's lifetime,
// attaching and detaching only with both objects' consent, and typed text reaching the
// attached object only.
#include "engine/widgets/TextInputDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/IMEDelegate.h"

using namespace vn;

namespace {

// An input object that records what the dispatcher does to it, with its consent switchable.
class Probe : public IMEDelegate {
public:
    // The journal is shared by reference, so that entries of several probes land in one list in
    // the order they happen. It must outlive the probes, which is why each test declares it first.
    Probe(const char* name, std::vector<std::string>& journal) : name_(name), journal_(journal) {}

    bool mayAttach = true;
    bool mayDetach = true;
    std::string typed;

    // The consent methods answer the switches and write nothing to the journal, so a refused
    // request leaves no trace there.
    bool canAttachInput() override { return mayAttach; }
    bool canDetachInput() override { return mayDetach; }
    void inputAttached() override { journal_.push_back(name_ + " attached"); }
    void inputDetached() override { journal_.push_back(name_ + " detached"); }
    // Takes exactly length bytes and does not rely on a terminating zero.
    void insertText(const char* text, std::size_t length) override { typed.append(text, length); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// One dispatcher serves all the tests here, so whatever a test leaves registered or attached would
// be seen by the next one.
TextInputDispatcher& dispatcher()
{
    return *TextInputDispatcher::instance();
}

TEST(TextInputRegistration, AnInputObjectIsKnownFromConstructionToDestructionOnce)
{
    std::vector<std::string> journal;
    // The count is taken relative to what is registered already, and it also serves as the index
    // of the first probe, since new objects are appended at the end.
    const std::size_t before = dispatcher().delegates().size();
    {
        // Constructing a probe is enough to register it; the test makes no call of its own for
        // that.
        Probe a("a", journal);
        Probe b("b", journal);
        ASSERT_EQ(dispatcher().delegates().size(), before + 2);
        EXPECT_EQ(dispatcher().delegates()[before], &a);
        EXPECT_EQ(dispatcher().delegates()[before + 1], &b);
        dispatcher().addDelegate(&a); // no duplicate
        dispatcher().addDelegate(nullptr);
        EXPECT_EQ(dispatcher().delegates().size(), before + 2);

        ASSERT_TRUE(a.attachInput());
        // Removing the attached object clears the attachment directly, without asking for consent
        // or telling the object. The object itself lives on but can no longer attach.
        dispatcher().removeDelegate(&a);
        EXPECT_EQ(dispatcher().attached(), nullptr);
        EXPECT_FALSE(dispatcher().isRegistered(&a));
        EXPECT_EQ(journal, std::vector<std::string>{"a attached"}) << "removing runs no detach notification";
        EXPECT_FALSE(a.attachInput()) << "an unregistered object cannot attach";
        dispatcher().removeDelegate(&a); // again: nothing
        dispatcher().removeDelegate(nullptr);

        // Left attached on purpose as the scope ends. The destructor has to unregister it and
        // clear the attachment, or the dispatcher would keep a pointer to a dead object.
        ASSERT_TRUE(b.attachInput());
    }
    EXPECT_EQ(dispatcher().delegates().size(), before);
    EXPECT_EQ(dispatcher().attached(), nullptr) << "destroying the attached object clears the attachment";
}

// The two consents and whether the attachment moves. In the rows below it moves only when both are
// true, and each refusal is tried alone.
struct AttachCase {
    const char* name;
    bool oldMayDetach, newMayAttach;
    bool moves;
};

TEST(TextInputAttaching, MovesOnlyWhenTheAttachedObjectLetsGoAndTheNewOneAgrees)
{
    const AttachCase cases[] = {
        {"both agree", true, true, true},
        {"the attached one holds on", false, true, false},
        {"the new one refuses", true, false, false},
    };
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        Probe first("first", journal);
        Probe second("second", journal);
        ASSERT_TRUE(first.attachInput());
        // Set only after the first probe is attached, so that the switches affect the move alone
        // and not the preparation.
        first.mayDetach = c.oldMayDetach;
        second.mayAttach = c.newMayAttach;

        EXPECT_EQ(second.attachInput(), c.moves);
        EXPECT_EQ(dispatcher().attached(), c.moves ? &second : &first);
        // In a move the old object is told before the new one. When either refuses, neither hears
        // anything: the first keeps its attachment with no detach and attach in between.
        const std::vector<std::string> expected =
            c.moves ? std::vector<std::string>{"first attached", "first detached", "second attached"}
                    : std::vector<std::string>{"first attached"};
        EXPECT_EQ(journal, expected);
        first.mayDetach = true;
    }
}

TEST(TextInputAttaching, AttachingTheAttachedObjectAgainDetachesAndAttachesIt)
{
    std::vector<std::string> journal;
    Probe field("field", journal);
    ASSERT_TRUE(field.attachInput());
    ASSERT_TRUE(field.attachInput());
    EXPECT_EQ(dispatcher().attached(), &field);
    // The second request succeeds and runs the full exchange on the same object, so its
    // notifications must tolerate a detach followed at once by an attach.
    EXPECT_EQ(journal, (std::vector<std::string>{"field attached", "field detached", "field attached"}));
}

TEST(TextInputAttaching, NothingAttachesWithoutConsentAndOnlyTheAttachedObjectDetaches)
{
    std::vector<std::string> journal;
    Probe shy("shy", journal);
    Probe other("other", journal);
    shy.mayAttach = false;
    EXPECT_FALSE(shy.attachInput());
    EXPECT_FALSE(dispatcher().attachDelegate(nullptr));
    EXPECT_EQ(dispatcher().attached(), nullptr);

    ASSERT_TRUE(other.attachInput());
    // Being unattached is enough for the refusal; the attached object is not disturbed by it.
    EXPECT_FALSE(shy.detachInput()) << "not the attached one";
    other.mayDetach = false;
    EXPECT_FALSE(other.detachInput());
    EXPECT_EQ(dispatcher().attached(), &other);
    other.mayDetach = true;
    EXPECT_TRUE(other.detachInput());
    EXPECT_EQ(dispatcher().attached(), nullptr);
    EXPECT_FALSE(other.detachInput()) << "detached already";
    // Of all the requests above, only the one attach and the one detach that succeeded have left
    // entries.
    EXPECT_EQ(journal, (std::vector<std::string>{"other attached", "other detached"}));
}

TEST(TextInputDispatch, TextReachesTheAttachedObjectOnlyAndEmptyTextNobody)
{
    std::vector<std::string> journal;
    Probe a("a", journal);
    Probe b("b", journal);
    // Dropped for good, not kept for later: b attaches next and its text below does not begin with
    // x.
    dispatcher().dispatchInsertText("x", 1); // nothing attached: dropped
    ASSERT_TRUE(b.attachInput());
    dispatcher().dispatchInsertText("4", 1);
    // One character of two bytes, passed on whole in a single call.
    dispatcher().dispatchInsertText("\xC3\xA9", 2);
    // The length decides, not the string: with 0 the "5" is not delivered. A null text is ignored
    // as well, even though its length says 1.
    dispatcher().dispatchInsertText("5", 0);
    dispatcher().dispatchInsertText(nullptr, 1);
    EXPECT_EQ(a.typed, "");
    EXPECT_EQ(b.typed, "4\xC3\xA9");
}

} // namespace
