// TTF text fields on the real GL view, typed into through the view's own character entry:
// the grey placeholder, the typed text in the label's colour, the delegate's veto before
// every change, a newline that ends the input, deleting whole characters, the mask, and
// text from outside that is not UTF-8 or not in the font.
#include "engine/widgets/TextFieldTTF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/TextFieldDelegate.h"
#include "engine/widgets/TextInputDispatcher.h"
#include "tests/support/LabelGLTestSupport.h"

using namespace vn;
using vn::testing::InkBox;
using vn::testing::inkBox;

namespace {

constexpr float fontSize = 40.0f;

// The brightest channel value inside the rectangle [x0, x1) x [y0, y1).
int brightestIn(const vntest::FrameImage& frame, int x0, int y0, int x1, int y1)
{
    int brightest = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            brightest = std::max(brightest, vn::testing::brightness(frame.pixel(x, y)));
    return brightest;
}

class TextFieldTTFTest : public vn::testing::LabelSceneTest {
protected:
    // A field with its bottom-left corner at (100, 300), in the running scene.
    TextFieldTTF* fieldInScene(const std::string& placeholder = "input words here")
    {
        TextFieldTTF* field = TextFieldTTF::create(placeholder, "Arial", fontSize);
        EXPECT_NE(field, nullptr);
        field->setAnchor(Point::zero);
        field->setPosition(Point(100, 300));
        scene()->addChild(field);
        return field;
    }
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            view().onCharacter(static_cast<unsigned int>(c));
    }
    // What the label shows (the field's string() answers the typed text instead).
    static const std::string& shown(const TextFieldTTF* field) { return field->LabelTTF::string(); }
    // The brightest pixel of the field's area in the next frame.
    int brightestOfField(const TextFieldTTF* field)
    {
        const vntest::FrameImage frame = renderFrames(1);
        return brightestIn(frame, 100, 300, 100 + int(field->contentSize().width),
                           300 + int(field->contentSize().height));
    }
};

// Refuses what its switches say and records every question.
class Gatekeeper : public TextFieldDelegate {
public:
    bool refuseAttach = false, refuseDetach = false, refuseInsert = false, refuseNewline = false,
         refuseDelete = false, refuseDraw = false;
    std::vector<std::string> asked;

    bool onAttach(TextFieldTTF*) override { return note("attach", refuseAttach); }
    bool onDetach(TextFieldTTF*) override { return note("detach", refuseDetach); }
    bool onInsertText(TextFieldTTF*, const char* text, std::size_t length) override
    {
        const std::string given(text, length);
        return note("insert " + given, given == "\n" ? refuseNewline : refuseInsert);
    }
    bool onDeleteText(TextFieldTTF*, const char* text, std::size_t length) override
    {
        return note("delete " + std::string(text, length), refuseDelete);
    }
    bool onDrawField(TextFieldTTF*) override { return refuseDraw; }

private:
    bool note(const std::string& what, bool refuse)
    {
        asked.push_back(what);
        return refuse;
    }
};

TEST_F(TextFieldTTFTest, ShowsTheGreyPlaceholderUntilTypedTextInTheLabelsColour)
{
    TextFieldTTF* field = fieldInScene();
    EXPECT_EQ(field->placeholderColorOf(), (ColorRGB{127, 127, 127}));
    EXPECT_EQ(shown(field), "input words here");
    EXPECT_EQ(field->string(), "");
    EXPECT_GT(field->contentSize().width, 0.0f);
    const int placeholderInk = brightestOfField(field);
    EXPECT_NEAR(placeholderInk, 127, 2) << "fully covered pixels take the placeholder colour";
    EXPECT_EQ(field->color(), ColorRGB::white) << "the label keeps its own colour";

    ASSERT_TRUE(field->attachInput());
    type(U"42");
    EXPECT_EQ(field->string(), "42");
    EXPECT_EQ(shown(field), "42");
    EXPECT_EQ(field->charCount(), 2);
    EXPECT_GE(brightestOfField(field), 250) << "typed text in the label's white";

    field->setString("");
    EXPECT_EQ(shown(field), "input words here");
    EXPECT_EQ(field->charCount(), 0);
    EXPECT_NEAR(brightestOfField(field), 127, 2);
}

TEST_F(TextFieldTTFTest, TypedCharactersReachOnlyTheAttachedFieldAndANewlineEndsTheInput)
{
    TextFieldTTF* first = fieldInScene();
    TextFieldTTF* second = fieldInScene();
    type(U"9"); // nothing attached: dropped
    ASSERT_TRUE(first->attachInput());
    type(U"1\u00E9\u20AC"); // one, two and three UTF-8 bytes
    EXPECT_EQ(first->string(), "1\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(first->charCount(), 3);

    ASSERT_TRUE(second->attachInput()) << "attaching moves from field to field";
    type(U"7");
    type(U"\n");
    EXPECT_EQ(second->string(), "7") << "the newline is not inserted";
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), nullptr) << "the newline detached the field";
    type(U"8");
    EXPECT_EQ(second->string(), "7");
    EXPECT_EQ(first->string(), "1\xC3\xA9\xE2\x82\xAC");

    // Text delivered in one piece: what precedes the newline is inserted, then it detaches.
    ASSERT_TRUE(first->attachInput());
    first->insertText("23\n45", 5);
    EXPECT_EQ(first->string(), "1\xC3\xA9\xE2\x82\xAC"
                               "23");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), nullptr);
}

TEST_F(TextFieldTTFTest, TheDelegateIsAskedBeforeEveryChangeAndItsRefusalChangesNothing)
{
    TextFieldTTF* field = fieldInScene();
    Gatekeeper gate;
    field->setDelegate(&gate);

    gate.refuseAttach = true;
    EXPECT_FALSE(field->attachInput());
    gate.refuseAttach = false;
    ASSERT_TRUE(field->attachInput());

    gate.refuseInsert = true;
    field->insertText("5\n", 2);
    EXPECT_EQ(field->string(), "");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), field)
        << "a newline after refused text is not acted on";
    gate.refuseInsert = false;
    type(U"56");

    gate.refuseDelete = true;
    field->deleteBackward();
    EXPECT_EQ(field->string(), "56");
    gate.refuseDelete = false;

    gate.refuseNewline = true;
    type(U"\n");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), field);
    gate.refuseDetach = true;
    EXPECT_FALSE(field->detachInput());
    gate.refuseDetach = gate.refuseNewline = false;
    type(U"\n");
    EXPECT_EQ(TextInputDispatcher::instance()->attached(), nullptr);

    const std::vector<std::string> expected = {"attach",   "attach",    "insert 5", "insert 5",  "insert 6",
                                               "delete 6", "insert \n", "detach",   "insert \n", "detach"};
    EXPECT_EQ(gate.asked, expected);
    EXPECT_EQ(field->string(), "56");

    gate.refuseDraw = true;
    EXPECT_EQ(brightestOfField(field), 0) << "the delegate kept the field from drawing";
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, DeletingRemovesTheLastWholeCharacterAndTheLastOneBringsThePlaceholderBack)
{
    TextFieldTTF* field = fieldInScene();
    field->setString("a\xE2\x82\xAC"); // a, euro
    field->deleteBackward();
    EXPECT_EQ(field->string(), "a");
    EXPECT_EQ(field->charCount(), 1);
    field->deleteBackward();
    EXPECT_EQ(field->string(), "");
    EXPECT_EQ(shown(field), "input words here");
    field->deleteBackward(); // empty: nothing
    EXPECT_EQ(field->charCount(), 0);
}

TEST_F(TextFieldTTFTest, AMaskedFieldShowsOneBulletPerByteAndKeepsTheText)
{
    TextFieldTTF* field = fieldInScene();
    field->setString("ab\xC3\xA9");
    field->setMasked(true);
    EXPECT_EQ(shown(field), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(field->string(), "ab\xC3\xA9");
    field->setMasked(false);
    EXPECT_EQ(shown(field), "ab\xC3\xA9");
}

TEST_F(TextFieldTTFTest, BytesThatAreNotUtf8AreLeftOutWithALogLineAndNeverHeld)
{
    TextFieldTTF* field = fieldInScene();
    ASSERT_TRUE(field->attachInput());
    ScopedLogCapture log;
    field->insertText("1\xFF"
                      "2\xE2\x82",
                      5);
    EXPECT_EQ(field->string(), "12");
    EXPECT_EQ(field->charCount(), 2);
    EXPECT_TRUE(log.contains("TextFieldTTF: insertText: left out 3 byte(s) that are not UTF-8"))
        << log.lines().size();

    field->insertText("\x80\x80", 2); // nothing well-formed: nothing inserted
    EXPECT_EQ(field->string(), "12");
    field->setString("1\xC3"); // a sequence cut short, as removing the last byte of "1é" leaves
    EXPECT_EQ(field->string(), "1");
    EXPECT_TRUE(log.contains("TextFieldTTF: setString: left out 1 byte(s) that are not UTF-8"));
}

TEST_F(TextFieldTTFTest, ACharacterNoFontHasIsHeldCountedAndDrawn)
{
    TextFieldTTF* field = fieldInScene();
    ASSERT_TRUE(field->attachInput());
    type(U"\U0010FFFD"
         "1"); // the last private-use character: no font has a glyph for it
    EXPECT_EQ(field->string(), "\xF4\x8F\xBF\xBD"
                               "1");
    EXPECT_EQ(field->charCount(), 2);
    EXPECT_GE(brightestOfField(field), 250) << "the digit still shows";
}

} // namespace
