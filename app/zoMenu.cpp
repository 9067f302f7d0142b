#include "app/zoMenu.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/Agent.h"
#include "app/EmotionModelStatus.h"
#include "app/HelloWorld.h"
#include "app/ProblemLine.h"
#include "app/RunSettings.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/EventListenerKeyboard.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scene.h"
#include "engine/uifiles/GUIReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/TextField.h"
#include "engine/widgets/TextFieldRenderer.h"
#include "engine/widgets/Utf8Text.h"

namespace {
constexpr char closeNormalImage[] = "CloseNormal.png";
constexpr char closeSelectedImage[] = "CloseSelected.png";
constexpr char titleText[] = "Vennora";
constexpr char titleFont[] = "Arial";

// The name as this platform's file utilities look it up, and as a user finds it on disk.
std::string withForwardSlashes(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// The count as atoi reads it (leading blanks, a sign, the leading digits; 0 without any),
// except that a number beyond the 32-bit range, where atoi is undefined, counts as 0.
int32_t countOf(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}

} // namespace

zoMenu* zoMenu::create()
{
    zoMenu* menu = new zoMenu();
    bool made = false;
    try {
        made = menu->init();
    } catch (...) {
        // The condition file's fatal value checks end the program; nothing holds the layer yet.
        menu->release();
        throw;
    }
    return vn::Object::finishCreate(menu, made);
}

zoMenu::~zoMenu()
{
    // The form may outlive this layer by a frame (autoreleased, or kept by an action): its
    // widgets must not call back into a layer that is gone.
    if (textField)
        textField->setEventReceiver(nullptr, nullptr);
    if (startButton_)
        startButton_->setTouchReceiver(nullptr, nullptr);
    if (countBox_)
        countBox_->setTouchReceiver(nullptr, nullptr);
}

bool zoMenu::init()
{
    if (!vn::Layer::init())
        return false;
    vn::Director* director = vn::Director::instance();
    const vn::Size visible = director->visibleSize();
    const vn::Point origin = director->visibleOrigin();
    const float w = visible.width, h = visible.height, ox = origin.x, oy = origin.y;

    // Loaded now only to know, before the user starts, whether the world will have its
    // evaluations; the simulation loads the files again (and keeps the same pool).
    EmotionModelStatus::load(HelloWorld::conditionFile, HelloWorld::patternFile);

    float closeHeight = 0.0f;
    vn::MenuItemImage* closeItem = vn::MenuItemImage::create(closeNormalImage, closeSelectedImage,
                                                             [this](vn::Object*) { menuCloseCallback(); });
    vn::Menu* menu = closeItem ? vn::Menu::createWithItems({closeItem}) : nullptr;
    if (menu) {
        const vn::Size item = closeItem->contentSize();
        closeHeight = item.height;
        closeItem->setPosition(vn::Point(ox + w - item.width / 2, oy + item.height / 2));
        menu->setPosition(vn::Point(0, 0));
        addChild(menu, closeMenuZ);
    } else {
        vn::engineLog("zoMenu: no close button");
    }

    if (vn::LabelTTF* title = vn::LabelTTF::create(titleText, titleFont, titleFontSize)) {
        title->setPosition(vn::Point(ox + w / 2, oy + h - title->contentSize().height));
        addChild(title, titleZ);
    } else {
        vn::engineLog("zoMenu: no title label");
    }

    if (vn::EventListenerKeyboard* keys = vn::EventListenerKeyboard::create()) {
        keys->keyReleased = [this](vn::EventKeyboard::KeyCode code, vn::Event* event) {
            handleKeyUp(code, event);
        };
        director->eventDispatcher()->addNodeListener(keys, this);
    } else {
        vn::engineLog("zoMenu: no keyboard listener; Backspace will not edit the count");
    }

    loadForm(visible, origin);
    countValid = false;
    if (textField && textField->brightStyle() != vn::gui::Widget::brightHighlight)
        textField->setBrightStyle(vn::gui::Widget::brightHighlight);
    showStartUsable(false);
    if (const std::string& problem = EmotionModelStatus::problem(); !problem.empty())
        if (vn::LabelTTF* line = ProblemLine::createAboveCloseButton(problem, closeHeight))
            addChild(line, problemZ, emotionProblemTag);
    return true;
}

void zoMenu::loadForm(const vn::Size& visibleSize, const vn::Point& visibleOrigin)
{
    const std::string name = withForwardSlashes(formFile);
    vn::FileUtils* files = vn::FileUtils::instance();
    const std::string path = files ? files->fullPathFor(name) : name; // the name itself when missing
    uieditor::GUIReader* reader = uieditor::GUIReader::instance();
    vn::gui::Widget* form = reader->widgetFromJsonFile(formFile);
    if (!form) {
        reportFormProblem(path + ": the title menu's form " + reader->lastProblem() + ".");
        return;
    }
    vn::gui::Widget* entry = dynamic_cast<vn::gui::Widget*>(form->childByTag(entryTag));
    vn::gui::TextField* field =
        entry ? dynamic_cast<vn::gui::TextField*>(entry->childByTag(countFieldTag)) : nullptr;
    vn::gui::Button* start =
        entry ? dynamic_cast<vn::gui::Button*>(entry->childByTag(startButtonTag)) : nullptr;
    if (!entry || !field || !start) {
        const std::string missing =
            !entry   ? vn::formatString("has no child with tag %d", entryTag)
            : !field ? vn::formatString("has no text field with tag %d in its child with tag %d",
                                        countFieldTag, entryTag)
                     : vn::formatString("has no button with tag %d in its child with tag %d", startButtonTag,
                                        entryTag);
        reportFormProblem(path + ": the title menu's form " + missing + ".");
        return;
    }

    const vn::Size formSize = form->contentSize();
    form->setPosition(
        vn::Point(visibleSize.width * 0.5f + visibleOrigin.x - formSize.width * 0.5f * formScale,
                  visibleSize.height * 0.5f + visibleOrigin.y - formSize.height * 0.5f * formScale));
    form->setScale(formScale);
    textField = field;
    textField->setEventReceiver(this, &zoMenu::onTextFieldEvent);
    startButton_ = start;
    startButton_->setTouchReceiver(this, &zoMenu::onStartTouched);
    // The field takes only the touches on its text, which is far narrower than the box drawn
    // for it, and shorter still once a number is typed: the box takes the rest.
    if (auto* box = dynamic_cast<vn::gui::Widget*>(entry->childByTag(countBoxTag))) {
        countBox_ = box;
        countBox_->setTouchable(true);
        countBox_->setTouchReceiver(this, &zoMenu::onCountBoxTouched);
    }
    addChild(form, formZ, formTag);
}

void zoMenu::onTextFieldEvent(vn::gui::TextField*, int32_t eventType)
{
    if (eventType != vn::gui::TextField::eventInsertText)
        return;
    parseCount();
}

void zoMenu::onCountBoxTouched(vn::gui::Widget*, int32_t eventType)
{
    if (eventType == vn::gui::Widget::touchBegan && textField && textField->renderer())
        textField->renderer()->attachInput();
}

void zoMenu::handleKeyUp(vn::EventKeyboard::KeyCode keyCode, vn::Event*)
{
    if (keyCode != vn::EventKeyboard::KeyCode::backspace || !textField)
        return;
    std::string text = textField->text();
    if (text.empty())
        return;
    // A whole character, so that the field never holds a cut UTF-8 sequence.
    text.erase(text.size() - vn::utf8::lastCharacterLength(text));
    textField->setText(text);
    parseCount();
}

void zoMenu::onStartTouched(vn::gui::Widget*, int32_t eventType)
{
    if (eventType != vn::gui::Widget::touchEnded || started_)
        return;
    if (!countValid) {
        vn::engineLog("zoMenu: start released without a number of agents above 0; nothing happens");
        return;
    }
    vn::engineLog("zoMenu: starting the simulation with %d agents", count);
    std::srand(RunSettings::startSeed()); // the time, unless VENNORA_SEED asks for a seed
    agentCount = static_cast<uint32_t>(count);
    vn::Scene* scene = vn::Scene::create();
    HelloWorld* world = scene ? HelloWorld::create() : nullptr;
    if (!world) {
        vn::engineLog("zoMenu: the simulation could not be made; the title menu stays");
        return;
    }
    scene->addChild(world);
    started_ = true;
    vn::Director::instance()->replaceScene(scene);
}

vn::LabelTTF* zoMenu::formProblemLabel() const
{
    return dynamic_cast<vn::LabelTTF*>(childByTag(formProblemTag));
}

vn::LabelTTF* zoMenu::emotionProblemLabel() const
{
    return dynamic_cast<vn::LabelTTF*>(childByTag(emotionProblemTag));
}

void zoMenu::parseCount()
{
    const std::string text = textField ? textField->text() : std::string();
    count = countOf(text);
    countValid = count > 0;
    vn::engineLog("zoMenu: \"%s\" gives the count %d (%s)", text.c_str(), count,
                  countValid ? "start can be pressed" : "start does nothing");
    showStartUsable(countValid);
}

void zoMenu::showStartUsable(bool usable)
{
    // The start button looks disabled for as long as it does nothing, if the form gives it
    // that look: without a disabled image it would not be drawn at all.
    if (startButton_ && (usable || startButton_->isDisabledImageLoaded()))
        startButton_->setBright(usable);
}

void zoMenu::reportFormProblem(const std::string& problem)
{
    formProblem_ = problem;
    std::fprintf(stderr, "vennora: %s\n", problem.c_str());
    std::fflush(stderr);
    vn::engineLog("zoMenu: %s", problem.c_str());
    if (vn::LabelTTF* line = ProblemLine::createCentred(problem))
        addChild(line, problemZ, formProblemTag);
}

void zoMenu::menuCloseCallback()
{
    vn::Director::instance()->end();
}
