// The text field widget as a user meets it on the real GL view: clicks through the view's
// mouse callbacks attach it, typed characters arrive through the view's character entry,
// and its receiver hears attach (0), detach (1), insert (2) and delete (3) once per frame
// from the renderer's flags. Also the length limit, the password style, setText, the
// widget's size and cloning.
#include "engine/widgets/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/TextFieldRenderer.h"
#include "engine/widgets/TextInputDispatcher.h"
#include "tests/engine/scene/LabelGLTestSupport.h"
#include "tests/support/ViewPointer.h"

namespace vn::testing {
namespace {

using gui::TextField;
using gui::TextFieldRenderer;

// Hears a text field's events the way the title menu does: a member operation of an object.
class Receiver : public Object {
public:
    // Keeps the sender and the code in step, one entry in each list per call, so a test can check
    // which field spoke as well as what it said and in which order.
    void onEvent(TextField* sender, int32_t code)
    {
        senders.push_back(sender);
        codes.push_back(code);
    }
    std::vector<TextField*> senders;
    std::vector<int32_t> codes;
};

class TextFieldTest : public RunningSceneTest {
protected:
    // The base set-up provides the view, so the pointer can only be built afterwards. After a
    // fatal failure there the method returns early and pointer stays empty.
    void SetUp() override
    {
        RunningSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        pointer.emplace(view());
    }
    void TearDown() override
    {
        // The pointer was made from the view, so it goes before the base class takes the scene
        // down.
        pointer.reset();
        RunningSceneTest::TearDown();
    }

    // A touchable field centred on (x, y) whose events go to the receiver, in the scene and
    // running (its first frame has passed, with nothing to report).
    TextField* fieldAt(float x, float y)
    {
        TextField* field = TextField::create();
        EXPECT_NE(field, nullptr);
        field->setPosition(Point(x, y));
        field->setTouchable(true);
        field->setEventReceiver(receiver.get(), &Receiver::onEvent);
        scene()->addChild(field);
        // This frame puts the field into the running scene and also proves that no event is left
        // over from creation or from another field in the scene. A test that adds a second field
        // must therefore have no unreported event on the first.
        EXPECT_EQ(nextFrame(), std::vector<int32_t>{});
        return field;
    }
    // Sends the characters one by one, as code points, and renders nothing. Whatever they cause
    // stays unreported until the next frame, although text() already shows the result.
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            view().onCharacter(static_cast<unsigned int>(c));
    }
    // The codes the receiver heard during one more frame.
    std::vector<int32_t> nextFrame()
    {
        // Emptied before rendering, so the answer holds this frame's events only. The lists stay
        // filled afterwards, which lets a test look at senders once it has checked the codes.
        receiver->codes.clear();
        receiver->senders.clear();
        lastFrame = renderFrames(1);
        return receiver->codes;
    }
    // The qualified call reads the string the label draws, which is the placeholder or the masks
    // when those are on screen, whereas text() answers what was typed.
    static const std::string& shown(const TextField* field) { return field->renderer()->LabelTTF::string(); }
    // The brightest pixel over a field of the scene in the last frame.
    int brightestOver(const TextField* field) const
    {
        // The field's edges are cut to whole pixels and bound the search for ink. The loops below
        // include both ends of the box found, and the answer stays 0 if they visit no pixel.
        const int left = int(field->leftInParent()), bottom = int(field->bottomInParent());
        const InkBox all =
            inkBox(lastFrame, left, bottom, int(field->rightInParent()), int(field->topInParent()));
        int brightest = 0;
        for (int y = all.bottom; y <= all.top; ++y)
            for (int x = all.left; x <= all.right; ++x)
                brightest = std::max(brightest, brightness(lastFrame.pixel(x, y)));
        return brightest;
    }
    TextInputDispatcher& dispatcher() { return *TextInputDispatcher::instance(); }

    // The new object's first reference is taken over by adopt. The fixture holds it for the whole
    // test, so the receiver is there whenever a field reports.
    RefPtr<Receiver> receiver = RefPtr<Receiver>::adopt(new Receiver());
    std::optional<vntest::ViewPointer> pointer;
    vntest::FrameImage lastFrame;
};

TEST_F(TextFieldTest, AClickAttachesAndEventsFollowOnTheNextFrameOncePerKind)
{
    TextField* field = fieldAt(450, 320);
    EXPECT_EQ(field->describe(), "TextField");
    EXPECT_EQ(shown(field), "input words here");
    EXPECT_NEAR(brightestOver(field), 127, 2) << "the grey placeholder";

    pointer->click(450, 320);
    EXPECT_EQ(dispatcher().attached(), field->renderer());
    // The click has already attached the renderer at this point, but the receiver hears of it only
    // when a frame passes.
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventAttach});
    ASSERT_EQ(receiver->senders.size(), 1u);
    EXPECT_EQ(receiver->senders[0], field);

    type(U"42");
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventInsertText}) << "two characters, one event";
    EXPECT_EQ(field->text(), "42");
    EXPECT_EQ(shown(field), "42");
    EXPECT_EQ(field->renderer()->charCount(), 2);
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{}) << "nothing typed, nothing reported";
    EXPECT_GE(brightestOver(field), 250) << "the typed text in the label's white";

    // The deletion comes first and turns "42" into "4", then the typing makes "47". The events
    // still arrive as insert before delete: they follow a fixed order within a frame, not the
    // order of the edits.
    field->renderer()->deleteBackward();
    type(U"7");
    EXPECT_EQ(nextFrame(),
              (std::vector<int32_t>{TextField::eventInsertText, TextField::eventDeleteBackward}));
    EXPECT_EQ(field->text(), "47");

    pointer->click(50, 50); // elsewhere: the field stays attached
    // The newline ends the input instead of entering the text. The 9 typed afterwards finds no
    // attached field, so it changes nothing and raises no event.
    type(U"\n");
    EXPECT_EQ(field->text(), "47") << "a newline is not inserted";
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventDetach});
    type(U"9");
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{});
    EXPECT_EQ(field->text(), "47");
}

TEST_F(TextFieldTest, EnterOrKeypadEnterEndsTheInput)
{
    TextField* field = fieldAt(450, 320);
    // The same field serves both rounds. Each round clicks again because Enter has detached it,
    // and the text is kept between them, so one 5 per round gives "55".
    for (int key : {GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER}) {
        SCOPED_TRACE(key);
        pointer->click(450, 320);
        type(U"5");
        EXPECT_EQ(nextFrame(), (std::vector<int32_t>{TextField::eventAttach, TextField::eventInsertText}));
        // Enter goes in through the key callback, not through type(), because GLFW reports no
        // character for it.
        view().onKey(key, 0, GLFW_PRESS, 0);
        view().onKey(key, 0, GLFW_RELEASE, 0);
        EXPECT_EQ(dispatcher().attached(), nullptr);
        EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventDetach});
        type(U"9");
        EXPECT_EQ(nextFrame(), std::vector<int32_t>{}) << "typing after Enter goes nowhere";
    }
    EXPECT_EQ(field->text(), "55");
}

TEST_F(TextFieldTest, ASecondClickOnTheAttachedFieldReportsAttachThenDetachAndItStaysAttached)
{
    TextField* field = fieldAt(450, 320);
    pointer->click(450, 320);
    (void)nextFrame();
    pointer->click(455, 322);
    // Attaching the attached field again detaches it and attaches it anew, so both events are due
    // in one frame. Attach is reported first although the detach happened first, so the last code
    // heard does not tell the final state; the dispatcher does.
    EXPECT_EQ(nextFrame(), (std::vector<int32_t>{TextField::eventAttach, TextField::eventDetach}));
    EXPECT_EQ(dispatcher().attached(), field->renderer());
    type(U"5");
    EXPECT_EQ(field->text(), "5");
}

TEST_F(TextFieldTest, ClickingAnotherFieldMovesTheTypingThere)
{
    TextField* upper = fieldAt(450, 450);
    TextField* lower = fieldAt(450, 200);
    pointer->click(450, 450);
    type(U"1");
    (void)nextFrame();
    pointer->click(450, 200);
    type(U"2");
    EXPECT_EQ(nextFrame(), (std::vector<int32_t>{TextField::eventDetach, TextField::eventAttach,
                                                 TextField::eventInsertText}));
    // Events come field by field: all of the upper one's, then the lower one's. Within the lower
    // field attach precedes insert.
    EXPECT_EQ(receiver->senders, (std::vector<TextField*>{upper, lower, lower}));
    EXPECT_EQ(upper->text(), "1");
    EXPECT_EQ(lower->text(), "2");

    EXPECT_TRUE(lower->detachInput());
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventDetach});
    EXPECT_FALSE(upper->detachInput()) << "not attached";
}

TEST_F(TextFieldTest, ACharacterPastTheMaxLengthIsDroppedButStillReported)
{
    TextField* field = fieldAt(450, 320);
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    pointer->click(450, 320);
    type(U"123");
    (void)nextFrame();
    type(U"4");
    // The insert event tells that typing was tried, not that the text changed. A receiver has to
    // compare text() itself.
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventInsertText});
    EXPECT_EQ(field->text(), "123");

    // Four characters in six bytes. The limit of 3 keeps "98" and one accented letter, which is
    // four bytes, so a cut by bytes would have split or lost that letter.
    field->setText("98\u00E9\u00E9"); // whole characters, as typing counts them
    EXPECT_EQ(field->text(), "98\u00E9");
    // Lowering the limit does not shorten the text already held; it only stops further characters
    // from entering.
    field->setMaxLength(0);
    type(U"5");
    EXPECT_EQ(field->text(), "98\u00E9") << "a limit of 0 takes nothing";
}

TEST_F(TextFieldTest, SetTextKeepsAsManyCharactersAsTypingWould)
{
    // One row runs as follows: typed fills the field and must read back as held, then setBack
    // replaces it and must read back as kept.
    struct Case {
        const char* name;
        std::u32string typed; // into the field, within the limit of 3
        std::string held;     // what the field then holds
        std::string setBack;  // set as its text
        std::string kept;
    };
    // The limit of 3 counts characters whatever their width: three euro signs fit in nine bytes,
    // and the four-byte sign counts as one, so only the c of the third row is cut. In the last row
    // the stray byte is dropped without using up a place, so 1, 2 and 3 all fit.
    const Case cases[] = {
        {"two-byte characters set back shortened", U"\u00E9\u00E9\u00E9", "\u00E9\u00E9\u00E9",
         "\u00E9\u00E9", "\u00E9\u00E9"},
        {"three-byte characters set back whole", U"\u20AC\u20AC\u20AC", "\u20AC\u20AC\u20AC",
         "\u20AC\u20AC\u20AC", "\u20AC\u20AC\u20AC"},
        {"a four-byte character among others", U"a\U0001D11Eb", "a\U0001D11Eb", "a\U0001D11Ebc",
         "a\U0001D11Eb"},
        {"bytes that are not UTF-8 take no room", U"", "",
         "1\xFF"
         "23",
         "123"},
    };
    // Plain and password fields take different paths in setText, so each row runs through both and
    // must keep the same text.
    for (const bool password : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (password ? ", password style" : ""));
            TextField* field = fieldAt(450, 320);
            field->setMaxLengthEnabled(true);
            field->setMaxLength(3);
            field->setPasswordEnabled(password);
            // Attached directly, without a click, since only the typing matters here. No frame is
            // rendered after this, so the events of the round remain unreported.
            ASSERT_TRUE(field->renderer()->attachInput());
            type(c.typed);
            EXPECT_EQ(field->text(), c.held);
            field->setText(c.setBack);
            EXPECT_EQ(field->text(), c.kept);
            // Takes the field out with its events still unreported. Left in the scene, it would
            // report them in the frame that the next fieldAt() renders, and the check for no
            // events there would fail.
            field->removeFromParent();
        }
    }
}

TEST_F(TextFieldTest, ThePasswordStyleShowsOneMaskPerByteWhileTheTextStaysTyped)
{
    TextField* field = fieldAt(450, 320);
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("*");
    pointer->click(450, 320);
    type(U"abc");
    EXPECT_EQ(shown(field), "***");
    EXPECT_EQ(field->text(), "abc");

    // Two characters, a blank and a bullet of three bytes are each turned down, and the renderer
    // goes on masking with the star.
    for (const char* refused : {"ab", " ", "\xE2\x80\xA2"}) {
        SCOPED_TRACE(refused);
        // A new capture for each style, so the log line found must come from this refusal and not
        // from an earlier one.
        ScopedLogCapture log;
        field->setPasswordStyleText(refused);
        EXPECT_EQ(field->renderer()->passwordStyleText(), "*");
        EXPECT_EQ(field->passwordStyleText(), refused) << "the widget remembers it anyway";
        EXPECT_TRUE(log.contains("TextFieldRenderer: password style"));
    }
    // A style that is accepted repaints the text already held: "abc" changes from three stars to
    // three hashes without further typing.
    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(field), "###");

    (void)nextFrame();
    // The frame just before has used up the attach and insert events of the click and the typing,
    // so the insert heard below can only come from this call.
    field->setText("xy");
    EXPECT_EQ(field->text(), "xy") << "replaced, not appended";
    EXPECT_EQ(shown(field), "##");
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{TextField::eventInsertText}) << "the password path inserts";

    field->setPasswordEnabled(false);
    EXPECT_EQ(shown(field), "xy");
    field->setPasswordEnabled(true);
    EXPECT_EQ(shown(field), "##") << "switching the style on masks a text set before";
}

TEST_F(TextFieldTest, SettingTheTextShowsItWithoutAnEventAndAnEmptyTextBringsThePlaceholderBack)
{
    TextField* field = fieldAt(450, 320);
    field->setText("12");
    EXPECT_EQ(shown(field), "12");
    EXPECT_EQ(field->size(), field->renderer()->contentSize()) << "the size follows the text";
    field->setText("");
    EXPECT_EQ(shown(field), "input words here");
    field->setPlaceholder("count");
    EXPECT_EQ(shown(field), "count");
    EXPECT_EQ(field->size(), field->renderer()->contentSize());
    EXPECT_EQ(nextFrame(), std::vector<int32_t>{});

    // With a size of its own the renderer is scaled to it instead.
    field->setSizeIgnored(false);
    // Twice the renderer's own width and exactly its height, so the scales must come out as 2 and
    // 1.
    field->setSize(Size(2 * field->renderer()->contentSize().width, field->renderer()->contentSize().height));
    EXPECT_FLOAT_EQ(field->renderer()->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(field->renderer()->scaleY(), 1.0f);

    field->setTouchSize(Size(300, 80));
    EXPECT_TRUE(field->usesTouchArea());
    EXPECT_EQ(field->touchSize(), Size(300, 80));
}

TEST_F(TextFieldTest, AClonedFieldHasTheModelsTextSettingsAndMask)
{
    TextField* model = fieldAt(450, 320);
    model->setFontSize(30);
    model->setFontName("Arial");
    model->setPlaceholder("pin");
    model->setMaxLengthEnabled(true);
    model->setMaxLength(4);
    model->setPasswordEnabled(true);
    model->setPasswordStyleText("#");
    // Set last, when the limit and the mask are in force. Four characters just fit the limit of 4.
    model->setText("1234");

    auto* copy = dynamic_cast<TextField*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "1234");
    EXPECT_EQ(shown(copy), "####") << "the copy is masked too";
    EXPECT_EQ(copy->placeholder(), "pin");
    EXPECT_EQ(copy->fontSize(), 30.0f);
    EXPECT_EQ(copy->fontName(), "Arial");
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->maxLength(), 4);
    EXPECT_EQ(copy->passwordStyleText(), "#");
    // No frame has passed since setText, whose password path inserts, so the model's insert is
    // still unreported. The copy must match the model in this flag too.
    EXPECT_EQ(copy->renderer()->isInsertPending(), model->renderer()->isInsertPending());
}

TEST_F(TextFieldTest, ACloneShowsTheModelsMaskWithoutALogLine)
{
    // Captures from before the first field is created, so a style refused during creation or
    // cloning would show up in the check below.
    ScopedLogCapture log;
    TextField* plain = fieldAt(450, 320);
    auto* plainCopy = dynamic_cast<TextField*>(plain->clone());
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_EQ(plainCopy->renderer()->passwordStyleText(), "*");
    EXPECT_FALSE(log.contains("TextFieldRenderer:")) << "nothing was refused";

    // A style refused after another was taken: the model shows the one taken.
    TextField* model = fieldAt(450, 200);
    model->setPasswordEnabled(true);
    model->setPasswordStyleText("#");
    // Refused by the renderer, which keeps "#", but remembered by the widget. From here the two
    // hold different styles, and a clone has to carry over both: handing it only the widget's "ab"
    // would lose the "#".
    model->setPasswordStyleText("ab");
    model->setText("12");
    ASSERT_EQ(shown(model), "##");
    auto* copy = dynamic_cast<TextField*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shown(copy), "##");
    EXPECT_EQ(copy->passwordStyleText(), "ab") << "the widget's own style text as the model's";
}

} // namespace
} // namespace vn::testing
