// The title menu with files that cannot be used. A form that is missing, not JSON, not a UI
// file, or without the tags 99, 97 and 98: the menu names the file and the reason in one
// line on screen, on stderr and in the log, leaves the form out and keeps its title and
// close button; nothing it does then crashes. Emotion files that cannot be used: the menu
// shows the reader's line in red before the user starts, and the simulation it starts runs
// without evaluations; the fatal value checks still end the program. The suite runs in a
// resource folder of its own (the program's images and emotion files, and the files each
// test writes), which it enters before main, as the program runs in the folder it is
// started from.
#include "app/zoMenu.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/HelloWorld.h"
#include "app/emotion/EmotionError.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/TextField.h"
#include "tests/app/TitleMenuFixture.h"

namespace {

const std::string resourcesDir = VN_SOURCE_DIR "/resources";

// The folder, made and entered before main (the file utilities take their root on first
// use) and removed at exit.
struct OwnResourceFolder {
    std::string path;
    bool entered = false;

    OwnResourceFolder()
    {
        char pattern[] = "/tmp/vn-menu-form-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        path = pattern;
        std::error_code error;
        std::filesystem::create_directories(path + "/zoUI/DemoLogin", error);
        for (const char* file :
             {"CloseNormal.png", "CloseSelected.png", "Event.png", "vnr.svc", "vnr_pattern.svp"})
            std::filesystem::copy_file(resourcesDir + "/" + file, path + "/" + file, error);
        entered = !error && ::chdir(path.c_str()) == 0;
    }
    ~OwnResourceFolder()
    {
        if (!path.empty()) {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    }
};
const OwnResourceFolder folder;

class TitleMenuForm : public vntest::TitleMenuTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.entered) << "cannot make or enter a resource folder of the test's own";
        TitleMenuTest::SetUp();
        vn::setLogStream(stdout); // as the program does: standard error for the user only
    }
    void TearDown() override
    {
        vn::setLogStream(nullptr);
        TitleMenuTest::TearDown();
        // The next test finds the emotion files as the program ships them.
        for (const char* file : {HelloWorld::conditionFile, HelloWorld::patternFile})
            std::filesystem::copy_file(resourcesDir + "/" + file, folder.path + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    static std::string formPath() { return folder.path + "/zoUI/DemoLogin/DemoLogin.json"; }
    // The program's own form with its images.
    static void useShippedForm()
    {
        std::filesystem::copy(resourcesDir + "/zoUI/DemoLogin", folder.path + "/zoUI/DemoLogin",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        vn::FileUtils::instance()->purgeCachedPaths();
    }
    // Writes the form, or removes it for an empty text; "/" puts a directory in its place.
    static void useForm(const std::string& text)
    {
        std::filesystem::remove(formPath());
        if (text == "/")
            std::filesystem::create_directory(formPath());
        else if (!text.empty())
            std::ofstream(formPath(), std::ios::binary) << text;
        vn::FileUtils::instance()->purgeCachedPaths();
    }
};

// A 0300 file whose root holds the children given (the JSON text of its "children" array).
std::string formWithChildren(const std::string& children)
{
    return R"({"version": "1.0.0.0", "designWidth": 200, "designHeight": 100,
              "widgetTree": {"classname": "ImageView", "options": {"tag": 1}, "children": [)" +
           children + "]}}";
}

TEST_F(TitleMenuForm, AFormThatCannotBeUsedIsNamedOnScreenAndLeftOut)
{
    const std::string field = R"({"classname": "TextField", "options": {"tag": 97, "touchAble": true}})";
    const std::string button = R"({"classname": "Button", "options": {"tag": 98, "touchAble": true}})";
    const std::string label97 = R"({"classname": "Label", "options": {"tag": 97, "text": "7"}})";
    const std::string entry = R"({"classname": "ImageView", "options": {"tag": 99}, "children": [)";
    struct Case {
        const char* name;
        std::string text; // "" leaves the file out
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "", "zoUI/DemoLogin/DemoLogin.json: the title menu's form cannot be found."},
        {"a directory", "/", "the title menu's form cannot be read."},
        {"empty", " ", "the title menu's form cannot be parsed as JSON: The document is empty. (at byte 1)."},
        {"not JSON", "{\"version\": \"1.0.0.0\", ", "the title menu's form cannot be parsed as JSON: "},
        // Valid JSON, but deeper than the reader takes: the reader's own reason is given.
        {"nested too deep",
         R"({"version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options": {"x": )" +
             std::string(600, '[') + std::string(600, ']') + "}}}",
         "the title menu's form cannot be parsed as JSON: nested deeper than 512 levels."},
        {"no object", "[1, 2]", "the title menu's form does not hold a JSON object at its top."},
        {"unknown root class", R"({"version": "1.0.0.0", "widgetTree": {"classname": "Gizmo"}})",
         "the title menu's form has no root widget (\"widgetTree\" is missing or of an unknown class)."},
        {"no tag 99", formWithChildren(R"({"classname": "ImageView", "options": {"tag": 98}})"),
         "the title menu's form has no child with tag 99."},
        {"tag 97 not a text field", formWithChildren(entry + label97 + "," + button + "]}"),
         "the title menu's form has no text field with tag 97 in its child with tag 99."},
        {"no tag 98", formWithChildren(entry + field + "]}"),
         "the title menu's form has no button with tag 98 in its child with tag 99."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useForm(c.text);

        testing::internal::CaptureStderr();
        zoMenu* menu = nullptr;
        {
            vn::ScopedLogCapture log;
            menu = show();
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(log.contains("zoMenu: " + menu->formProblem())) << "the same line in the log";
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string problem = menu->formProblem();
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        if (!c.text.empty()) {
            EXPECT_EQ(problem.rfind(formPath() + ": ", 0), 0u) << "names the file: " << problem;
        }
        EXPECT_NE(err.find("vennora: " + problem + "\n"), std::string::npos) << err;

        // The line is on screen, in red, where the form would be; the form is not.
        vn::LabelTTF* line = menu->formProblemLabel();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->string(), problem);
        EXPECT_EQ(menu->childByTag(zoMenu::formTag), nullptr);
        EXPECT_EQ(menu->textField, nullptr);
        EXPECT_EQ(menu->startButton(), nullptr);
        EXPECT_GT(redPixels(0, 260, 900, 380), 100) << "red text in the middle";

        // The title and the close button stay; typing, Backspace and clicks change nothing.
        EXPECT_GT(brightPixels(380, 580, 520, 640, 200), 100) << "the title";
        EXPECT_GT(brightPixels(860, 0, 900, 40, 100), 200) << "the close button";
        pointer->click(450, 320);
        type("12");
        backspace();
        nextFrame();
        EXPECT_FALSE(menu->countValid);
        ASSERT_EQ(director()->runningScene()->children().size(), 1u);
        EXPECT_EQ(director()->runningScene()->children()[0], menu);
    }
}

TEST_F(TitleMenuForm, AStartButtonWithoutADisabledImageStaysInSightWhileItIsInert)
{
    useShippedForm();
    std::ifstream in(formPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t key = text.find("\"disabledData\"");
    ASSERT_NE(key, std::string::npos);
    text.replace(key, 14, "\"unusedData\"");
    useForm(text);

    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->startButton(), nullptr);
    EXPECT_FALSE(menu->countValid);
    EXPECT_TRUE(menu->startButton()->isBright()) << "the normal look: there is no other";
    const vn::Point at = centreOf(menu->startButton());
    EXPECT_GT(brightPixels(int(at.x) - 60, int(at.y) - 15, int(at.x) + 60, int(at.y) + 15, 100), 1000)
        << "the button is drawn";
    // Clicked while inert, it still does nothing.
    click(menu->startButton());
    nextFrame();
    EXPECT_EQ(director()->runningScene()->children()[0], menu);
}

TEST_F(TitleMenuForm, UnusableEmotionFilesAreShownInRedBeforeTheStartAndTheWorldRunsWithoutEvaluations)
{
    useShippedForm();
    std::filesystem::remove(folder.path + "/" + HelloWorld::patternFile);
    const std::string problem = "vnr_pattern.svp: Unable to open file! Is it placed where it should be?";

    testing::internal::CaptureStderr();
    zoMenu* menu = show();
    ASSERT_NE(menu, nullptr);
    vn::LabelTTF* line = menu->emotionProblemLabel();
    ASSERT_NE(line, nullptr) << "shown before the user starts";
    EXPECT_EQ(line->string(), problem);
    EXPECT_EQ(line->color(), vn::ColorRGB::red);
    const vn::Rect box = line->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x + box.size.width, 900 - 8) << "in the lower right";
    EXPECT_FLOAT_EQ(box.origin.y, 40 + 8) << "just above the 40-point close button";
    EXPECT_GT(redPixels(450, 48, 900, 48 + int(box.size.height)), 100);
    EXPECT_NE(menu->childByTag(zoMenu::formTag), nullptr) << "the form is fine";

    // The user can still start: the world runs, without evaluations, and says why again.
    click(menu->textField);
    type("3");
    nextFrame();
    ASSERT_TRUE(menu->countValid);
    click(menu->startButton());
    nextFrame();
    auto* world = dynamic_cast<HelloWorld*>(director()->runningScene()->children()[0]);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->result, nullptr);
    ASSERT_NE(world->problemLabel(), nullptr);
    EXPECT_EQ(world->problemLabel()->string(), problem);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vennora: " + problem + " The world runs without evaluations.\n") << "told once";
}

TEST_F(TitleMenuForm, AFatalConditionValueEndsTheProgramFromTheMenu)
{
    // A need category of 1.0 or more is one of the checks that end the program.
    std::ifstream in(resourcesDir + "/" + HelloWorld::conditionFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string good = "0.5,0.3,0.15;";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "1.5,0.3,0.15;");
    std::ofstream(folder.path + "/" + HelloWorld::conditionFile) << text;

    try {
        zoMenu::create();
        ADD_FAILURE() << "no EmotionExit";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitNeedCategoryTooLarge);
    }
}

} // namespace
