// zoMenu: the title menu, the layer of the first scene. It shows the title, a close button
// and the form of "zoUI\DemoLogin\DemoLogin.json": the user types the number of agents into
// its text field and releases its start button, which replaces the scene with the simulation
// (HelloWorld) holding that many agents. A form that cannot be used is left out and named in
// a red line on screen (and on stderr and in the log); emotion files that cannot be used are
// named the same way before the user starts. Made by create() (autoreleased) and owned by
// its scene; main thread only.
//
//     vn::Scene* scene = vn::Scene::create();
//     scene->addChild(zoMenu::create());   // null only when the layer itself failed
//     vn::Director::instance()->startWithScene(scene);
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/Layer.h"

namespace vn {
class LabelTTF;
}
namespace vn::gui {
class Button;
class TextField;
class Widget;
} // namespace vn::gui

class zoMenu : public vn::Layer {
public:
    static constexpr char formFile[] = "zoUI\\DemoLogin\\DemoLogin.json";
    static constexpr int32_t closeMenuZ = 1;
    static constexpr int32_t titleZ = 1;
    static constexpr float titleFontSize = 28.0f;
    static constexpr int32_t formZ = 0;
    static constexpr int32_t formTag = 1000;
    static constexpr float formScale = 1.5f;
    static constexpr int32_t entryTag = 99; // the form's child holding the two below
    static constexpr int32_t countFieldTag = 97;
    static constexpr int32_t startButtonTag = 98;
    static constexpr int32_t countBoxTag = 96; // the box drawn behind the text field, if any
    static constexpr int32_t problemZ = 2;     // over the form
    static constexpr int32_t formProblemTag = 1001;
    static constexpr int32_t emotionProblemTag = 1002;

    // Null when the layer could not be made (logged). An EmotionExit from the condition
    // file's value checks passes through: it ends the program.
    static zoMenu* create();

    ~zoMenu() override;

    // Loads the emotion files first, so that a problem with them shows before the user
    // starts; then the close button, the title, the Backspace listener and the form. False
    // only when the layer's own init fails.
    bool init() override;
    // Reads the form, places it centred and scaled 1.5 and binds its text field and start
    // button. A form that cannot be used is reported, shown as a line and not added.
    void loadForm(const vn::Size& visibleSize, const vn::Point& visibleOrigin);
    // Insert events (2) parse the count from the text; the other events change nothing.
    void onTextFieldEvent(vn::gui::TextField* sender, int32_t eventType);
    // A touch on the text field's box (began, 0) sends the typing to the field, as a touch
    // on its text does.
    void onCountBoxTouched(vn::gui::Widget* sender, int32_t eventType);
    // Touch ended (2) on the start button while the count is valid: seeds rand() with the
    // time (or VENNORA_SEED) and replaces the scene with the simulation of count agents.
    void onStartTouched(vn::gui::Widget* sender, int32_t eventType);
    // Backspace takes the last character off the text field and parses the count again.
    void handleKeyUp(vn::EventKeyboard::KeyCode keyCode, vn::Event* event) override;

    // Why the form is not shown, one line naming the file; "" when it is.
    const std::string& formProblem() const { return formProblem_; }
    vn::gui::Button* startButton() const { return startButton_; }
    // The lines that say what cannot be used, or null while there is nothing to say.
    vn::LabelTTF* formProblemLabel() const;
    vn::LabelTTF* emotionProblemLabel() const;

    bool countValid = false;                 // count > 0
    vn::gui::TextField* textField = nullptr; // the form's, not retained (the form holds it)
    int32_t count = 0;                       // meaningful only while countValid

protected:
    zoMenu() = default;
    template <class U, class Init> friend U* vn::createAutoreleased(Init);

private:
    void parseCount();
    void showStartUsable(bool usable);
    void reportFormProblem(const std::string& problem);
    void menuCloseCallback();

    vn::gui::Button* startButton_ = nullptr; // the form's, not retained
    vn::gui::Widget* countBox_ = nullptr;    // the form's, not retained
    std::string formProblem_;
    bool started_ = false; // the simulation is on its way: later touches do nothing
};
