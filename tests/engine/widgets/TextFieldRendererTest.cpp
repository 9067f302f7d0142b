// The widgets' text field renderer in the running scene, typed into through the GL view:
// the pending-event flags its delegate answers raise, the length limit (whole characters
// only, at most the inserted text, nothing for a limit of 0), and the password mask.
#include "engine/widgets/TextFieldRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/widgets/TextInputDispatcher.h"
#include "tests/engine/scene/RunningSceneTest.h"

using namespace vn;
using vn::gui::TextFieldRenderer;

namespace {

class TextFieldRendererTest : public vn::testing::RunningSceneTest {
protected:
    TextFieldRenderer* rendererInScene()
    {
        // The delegate is checked right after addChild below, so the scene has to be running
        // before the renderer joins it.
        if (!scene()->isRunning())
            (void)renderFrames(1); // the started scene runs from the first frame on
        TextFieldRenderer* renderer = TextFieldRenderer::create(20);
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(renderer, nullptr);
        scene()->addChild(renderer);
        EXPECT_EQ(renderer->delegate(), renderer) << "its own delegate once in the scene";
        return renderer;
    }
    void type(const std::u32string& text)
    {
        // Characters go in one by one through the view and reach whichever field is attached, so
        // "12" is two insertions. Text that must arrive in one piece goes through insertText
        // instead.
        for (char32_t c : text)
            view().onCharacter(static_cast<unsigned int>(c));
    }
    // The qualified call passes over the renderer's own string(), which answers the typed text,
    // and reads what the label draws: the placeholder, the mask or the text.
    static const std::string& shown(const TextFieldRenderer* r) { return r->LabelTTF::string(); }
    // The four flags as letters (a attach, d detach, i insert, x delete; - when clear), then cleared.
    static std::string takeFlags(TextFieldRenderer* r)
    {
        // Clearing after reading makes each call report only what happened since the last one. The
        // flags are switches, not counts: two typed characters still give a single "i".
        std::string flags;
        flags += r->isAttachPending() ? "a" : "-";
        flags += r->isDetachPending() ? "d" : "-";
        flags += r->isInsertPending() ? "i" : "-";
        flags += r->isDeletePending() ? "x" : "-";
        r->setAttachPending(false);
        r->setDetachPending(false);
        r->setInsertPending(false);
        r->setDeletePending(false);
        return flags;
    }
};

TEST_F(TextFieldRendererTest, StartsEmptyInTheDefaultsAndEachDelegateAnswerRaisesItsFlag)
{
    TextFieldRenderer* renderer = rendererInScene();
    EXPECT_EQ(shown(renderer), "input words here");
    EXPECT_EQ(renderer->fontName(), "Thonburi");
    EXPECT_EQ(renderer->fontSize(), 20.0f);
    EXPECT_EQ(renderer->passwordStyleText(), "*");
    EXPECT_EQ(takeFlags(renderer), "----");

    ASSERT_TRUE(renderer->attachInput());
    EXPECT_EQ(takeFlags(renderer), "a---");
    type(U"12");
    EXPECT_EQ(takeFlags(renderer), "--i-");
    renderer->deleteBackward();
    EXPECT_EQ(takeFlags(renderer), "---x");
    type(U"\n");
    EXPECT_EQ(takeFlags(renderer), "-d--") << "a newline raises no insert flag";
    EXPECT_EQ(renderer->string(), "1");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), nullptr);

    ASSERT_TRUE(renderer->attachInput());
    // The second attach detaches the field and attaches it again, hence both letters. The flags
    // cannot tell the order, but the field being attached at the end shows that the detach came
    // first.
    ASSERT_TRUE(renderer->attachInput()) << "attaching the attached field again";
    EXPECT_EQ(takeFlags(renderer), "ad--");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), renderer);
}

TEST_F(TextFieldRendererTest, ACharacterPastTheLimitIsRefusedButStillRaisesTheInsertFlag)
{
    TextFieldRenderer* renderer = rendererInScene();
    renderer->setMaxLengthEnabled(true);
    renderer->setMaxLength(3);
    ASSERT_TRUE(renderer->attachInput());
    type(U"123");
    (void)takeFlags(renderer);
    // One byte on the heap of its own: a limit longer than the text must not read past it.
    const std::unique_ptr<char[]> four(new char[1]{'4'});
    renderer->insertText(four.get(), 1);
    EXPECT_EQ(renderer->string(), "123");
    EXPECT_EQ(renderer->charCount(), 3);
    EXPECT_EQ(takeFlags(renderer), "--i-");

    // The limit counts what is held now: deleting makes "12", which leaves room for one more
    // character.
    renderer->deleteBackward();
    type(U"5");
    EXPECT_EQ(renderer->string(), "125");
}

struct LimitCase {
    const char* name;
    int32_t maxLength;
    std::string before, inserted, after;
};

TEST_F(TextFieldRendererTest, TheLimitTakesOnlyWholeCharactersThatStillFit)
{
    // Some literals are split because a hex escape takes in every hex digit after it: "\xA9b"
    // would swallow the b. The room is the limit less the characters held, so with 4 and "12" two
    // of "3456" go in; a euro sign counts as one although it has three bytes.
    const LimitCase cases[] = {
        {"ASCII then a two-byte character", 2, "", "a\xC3\xA9", "a\xC3\xA9"},
        {"the third character is left out", 2, "",
         "a\xC3\xA9"
         "b",
         "a\xC3\xA9"},
        {"three-byte characters", 2, "\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC"},
        {"a limit of 0 takes nothing", 0, "", "7", ""},
        {"a text longer than the room", 4, "12", "3456", "1234"},
        {"the newline still detaches", 3, "", "12345\n", "123"},
        {"bytes that are not UTF-8 take no room", 2, "",
         "a\xFF"
         "b",
         "ab"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own renderer, so no text, limit or flag carries over from the one
        // before.
        TextFieldRenderer* renderer = rendererInScene();
        renderer->setString(c.before);
        renderer->setMaxLengthEnabled(true);
        renderer->setMaxLength(c.maxLength);
        ASSERT_TRUE(renderer->attachInput());
        // The text arrives in one call, so the cut has to fall inside it, which typing character
        // by character would not test.
        renderer->insertText(c.inserted.data(), c.inserted.size());
        EXPECT_EQ(renderer->string(), c.after);
        EXPECT_LE(renderer->charCount(), c.maxLength);
        // The flag is raised even where nothing was taken, as with the limit of 0.
        EXPECT_TRUE(renderer->isInsertPending());
        // back() needs a text that is not empty, so each case must insert at least one byte.
        const bool detached = c.inserted.back() == '\n';
        EXPECT_EQ(TextInputDispatcher::instance()->attached() == nullptr, detached);
        renderer->removeFromParent();
    }
}

TEST_F(TextFieldRendererTest, ANegativeLimitIsRefusedWithALogLine)
{
    TextFieldRenderer* renderer = rendererInScene();
    // A limit set beforehand shows that the refusal keeps the old value rather than falling back
    // to a default.
    renderer->setMaxLength(5);
    ScopedLogCapture log;
    renderer->setMaxLength(-2);
    EXPECT_EQ(renderer->maxLength(), 5);
    EXPECT_TRUE(log.contains("TextFieldRenderer: a max length of -2 is refused")) << log.lines().size();
}

TEST_F(TextFieldRendererTest, ThePasswordStyleMasksEachByteWhileTheTextStaysTyped)
{
    TextFieldRenderer* renderer = rendererInScene();
    renderer->setPasswordEnabled(true);
    ASSERT_TRUE(renderer->attachInput());
    type(U"abc");
    EXPECT_EQ(shown(renderer), "***");
    EXPECT_EQ(renderer->string(), "abc");

    // The new style is checked after a deletion: "ab" remains and shows as two of the new
    // characters.
    renderer->setPasswordStyleText("#");
    renderer->deleteBackward();
    EXPECT_EQ(shown(renderer), "##");
    renderer->deleteBackward();
    renderer->deleteBackward();
    EXPECT_EQ(shown(renderer), "input words here");
    renderer->setPasswordText("");
    EXPECT_EQ(shown(renderer), "input words here") << "an empty text shows the placeholder, not nothing";
}

TEST_F(TextFieldRendererTest, APasswordStyleThatIsNotOnePrintableCharacterIsRefused)
{
    TextFieldRenderer* renderer = rendererInScene();
    // These are two characters, a space, one character of two bytes, nothing, and the control
    // character 0x7F. The "~" accepted at the end is 0x7E, the last printable ASCII character,
    // just below that bound.
    for (const std::string& style :
         {std::string("ab"), std::string(" "), std::string("\xC3\xA9"), std::string(), std::string("\x7F")}) {
        SCOPED_TRACE(style);
        // A capture for each style keeps the log line of an earlier refusal from satisfying the
        // check for this one.
        ScopedLogCapture log;
        renderer->setPasswordStyleText(style);
        EXPECT_EQ(renderer->passwordStyleText(), "*");
        EXPECT_TRUE(log.contains("TextFieldRenderer: password style")) << log.lines().size();
    }
    renderer->setPasswordStyleText("~");
    EXPECT_EQ(renderer->passwordStyleText(), "~");
}

} // namespace
