// The title menu with real frames in the hidden test window, driven as a user drives it
// through the view's own input callbacks: its nodes and the form placed at 1.5, the count
// typed and edited with Backspace, and the start button opening the simulation only for a
// valid count. Runs from resources/, where the application's images, form and emotion files
// are.
#include "app/zoMenu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/HelloWorld.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Menu.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/TextField.h"
#include "tests/app/TitleMenuFixture.h"

namespace {

const std::string resourcesDir = VN_SOURCE_DIR "/resources";

// Before main: the file utilities take the working directory as their root on first use.
const bool inResources = [] { return ::chdir(resourcesDir.c_str()) == 0; }();

class TitleMenu : public vntest::TitleMenuTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inResources) << "cannot enter " << resourcesDir;
        TitleMenuTest::SetUp();
    }
};

TEST_F(TitleMenu, ShowsTheTitleTheCloseButtonAndTheFormCentredAtOneAndAHalf)
{
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->formProblem(), "");
    EXPECT_EQ(menu->formProblemLabel(), nullptr);

    vn::LabelTTF* title = nullptr;
    vn::Menu* close = nullptr;
    for (vn::Node* child : menu->children()) {
        if (auto* label = dynamic_cast<vn::LabelTTF*>(child); label && label->string() == "Vennora")
            title = label;
        if (auto* m = dynamic_cast<vn::Menu*>(child))
            close = m;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->string(), "Vennora");
    EXPECT_EQ(title->fontSize(), 28.0f);
    EXPECT_EQ(title->localZ(), 1);
    EXPECT_EQ(title->position().y, 640.0f - title->contentSize().height);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->localZ(), 1);

    auto* form = dynamic_cast<vn::gui::Widget*>(menu->childByTag(zoMenu::formTag));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->localZ(), 0);
    EXPECT_EQ(form->scaleX(), 1.5f);
    EXPECT_EQ(form->scaleY(), 1.5f);
    const vn::Size size = form->contentSize();
    EXPECT_FLOAT_EQ(form->position().x, 450.0f - size.width * 0.75f);
    EXPECT_FLOAT_EQ(form->position().y, 320.0f - size.height * 0.75f);

    vn::Node* entry = form->childByTag(zoMenu::entryTag);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(menu->textField, entry->childByTag(zoMenu::countFieldTag));
    EXPECT_EQ(menu->startButton(), entry->childByTag(zoMenu::startButtonTag));
    ASSERT_NE(menu->textField, nullptr);
    EXPECT_EQ(menu->textField->brightStyle(), vn::gui::Widget::brightHighlight);
    EXPECT_FALSE(menu->countValid);
    EXPECT_FALSE(menu->startButton()->isBright()) << "inert, and looks it";

    // The form's card fills the middle of the window; the title stands above it.
    const int cardLeft = int(form->position().x), cardBottom = int(form->position().y);
    const int cardRight = cardLeft + int(size.width * 1.5f), cardTop = cardBottom + int(size.height * 1.5f);
    const int cardArea = (cardRight - cardLeft - 40) * (cardTop - cardBottom - 40);
    EXPECT_GT(brightPixels(cardLeft + 20, cardBottom + 20, cardRight - 20, cardTop - 20, 20),
              cardArea * 9 / 10)
        << "the card is drawn";
    EXPECT_EQ(brightPixels(200, cardTop + 10, 700, 580, 20), 0) << "black between the card and the title";
    EXPECT_GT(brightPixels(380, 580, 520, 640, 200), 100) << "the title";
}

TEST_F(TitleMenu, TypedTextGivesTheCountAsAtoiReadsIt)
{
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->textField, nullptr);
    click(menu->textField);

    struct Case {
        const char* typed;
        int32_t count;
        bool valid;
    };
    const Case cases[] = {
        {"12", 12, true},  {"25x", 25, true}, {"0", 0, false},
        {"-3", -3, false}, {"abc", 0, false}, {"007", 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        menu->textField->setText(""); // no event: the count stays until the next insert
        type(c.typed);
        nextFrame(); // the field reports the insert on the frame after the characters
        EXPECT_EQ(menu->textField->text(), c.typed);
        EXPECT_EQ(menu->count, c.count);
        EXPECT_EQ(menu->countValid, c.valid);
        EXPECT_EQ(menu->startButton()->isBright(), c.valid);
    }
}

TEST_F(TitleMenu, BackspaceTakesTheLastCharacterAndCountsAgain)
{
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->textField, nullptr);
    click(menu->textField);
    type("12");
    nextFrame();
    ASSERT_EQ(menu->count, 12);

    backspace();
    EXPECT_EQ(menu->textField->text(), "1");
    EXPECT_EQ(menu->count, 1);
    EXPECT_TRUE(menu->countValid);
    backspace();
    EXPECT_EQ(menu->textField->text(), "");
    EXPECT_EQ(menu->count, 0);
    EXPECT_FALSE(menu->countValid);
    EXPECT_FALSE(menu->startButton()->isBright());
    backspace(); // nothing left: nothing happens
    EXPECT_EQ(menu->textField->text(), "");

    type(U"9\u00E9"); // a digit and a character of two bytes
    nextFrame();
    backspace();
    EXPECT_EQ(menu->textField->text(), "9") << "the whole character goes, never half of it";
    EXPECT_EQ(menu->count, 9);
    nextFrame();
    EXPECT_EQ(menu->textField->text(), "9");
}

TEST_F(TitleMenu, AClickAnywhereOnTheFieldsBoxTypesIntoIt)
{
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->textField, nullptr);
    auto* entry =
        dynamic_cast<vn::gui::Widget*>(menu->childByTag(zoMenu::formTag)->childByTag(zoMenu::entryTag));
    ASSERT_NE(entry, nullptr);
    auto* box = dynamic_cast<vn::gui::Widget*>(entry->childByTag(zoMenu::countBoxTag));
    ASSERT_NE(box, nullptr) << "the form draws a box behind the field";
    // Near the box's left and right ends, well away from the field's text.
    const vn::Point centre = centreOf(box);
    const float reach = box->contentSize().width * box->scaleX() * 1.5f * 0.45f;
    ASSERT_GT(reach, menu->textField->contentSize().width * 1.5f * menu->textField->scaleX() * 0.5f + 10);
    const vn::Point left(centre.x - reach, centre.y), right(centre.x + reach, centre.y);
    EXPECT_FALSE(menu->textField->hitTest(left));

    pointer->click(left.x, left.y);
    type("4");
    nextFrame();
    EXPECT_EQ(menu->textField->text(), "4");
    EXPECT_EQ(menu->count, 4);

    // Enter ends the typing; a click beside the short text, on the box, starts it again.
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_PRESS, 0);
    view().onKey(GLFW_KEY_ENTER, 36, GLFW_RELEASE, 0);
    type("5");
    nextFrame();
    EXPECT_EQ(menu->textField->text(), "4");
    pointer->click(right.x, right.y);
    type("2");
    nextFrame();
    EXPECT_EQ(menu->textField->text(), "42");
    EXPECT_EQ(menu->count, 42);
}

TEST_F(TitleMenu, ReleasingStartWithAValidCountOpensTheSimulation)
{
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->startButton(), nullptr);
    vn::Scene* menuScene = director()->runningScene();
    const vn::Point start = centreOf(menu->startButton());

    // Without a valid count the button does nothing.
    click(menu->startButton());
    nextFrame();
    nextFrame();
    EXPECT_EQ(director()->runningScene(), menuScene);

    click(menu->textField);
    type("12");
    nextFrame();
    ASSERT_TRUE(menu->countValid);
    // Released away from the button: cancelled, not started.
    pointer->press(start.x, start.y);
    pointer->releaseAt(start.x, start.y + 200);
    nextFrame();
    nextFrame();
    EXPECT_EQ(director()->runningScene(), menuScene);

    pointer->press(start.x, start.y);
    pointer->release();
    nextFrame(); // the switch happens at the start of the frame after the release
    ASSERT_NE(director()->runningScene(), menuScene);
    vn::Scene* running = director()->runningScene();
    ASSERT_EQ(running->children().size(), 1u);
    auto* world = dynamic_cast<HelloWorld*>(running->children()[0]);
    ASSERT_NE(world, nullptr) << "the simulation is the new scene's only child";
    EXPECT_EQ(agentCount, 12u);
    EXPECT_EQ(world->agents.size(), 12u);
}

} // namespace
