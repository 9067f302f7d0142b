// A small program for the typing test: the window "Vennora text field" (900 x 640) with one
// touchable text field in its middle, run by the real application loop. The field's state
// goes to the file named by VN_TYPED_TEXT_FILE, replaced whole each time: once after the
// first frame is on screen (the field is then ready for a click), at every event of the
// field, and at the end. The file's two lines: "attached" or "detached", then the text.
// Closing the window ends the program with status 1, as the application loop answers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/TextField.h"
#include "engine/widgets/TextFieldRenderer.h"
#include "engine/widgets/TextInputDispatcher.h"

namespace {

constexpr char windowTitle[] = "Vennora text field";
constexpr int startupFailureStatus = 2;

std::string statePath;

// Written to a neighbour and renamed, so a reader never sees half a file.
void writeState(vn::gui::TextField* field)
{
    const bool attached = field && vn::TextInputDispatcher::instance()->attached() == field->renderer();
    const std::string text = field ? field->text() : std::string();
    const std::string partial = statePath + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "text field window: cannot write %s\n", partial.c_str());
        return;
    }
    std::fprintf(out, "%s\n%s", attached ? "attached" : "detached", text.c_str());
    std::fclose(out);
    if (std::rename(partial.c_str(), statePath.c_str()) != 0)
        std::fprintf(stderr, "text field window: cannot replace %s\n", statePath.c_str());
}

class Recorder : public vn::Object {
public:
    void onEvent(vn::gui::TextField* sender, int32_t) { writeState(sender); }
};

class TypingApplication : public vn::Application {
public:
    vn::RefPtr<vn::gui::TextField> field;
    vn::RefPtr<Recorder> recorder = vn::RefPtr<Recorder>::adopt(new Recorder());

    bool onLaunchFinished() override
    {
        vn::Director* director = vn::Director::instance();
        director->setGLView(vn::EGLView::instance());
        director->setFrameInterval(1.0 / 60.0);
        vn::Scene* scene = vn::Scene::create();
        field = vn::gui::TextField::create();
        if (!scene || !field)
            return false;
        field->setFontSize(40);
        field->setPosition(vn::Point(director->winSize().width / 2, director->winSize().height / 2));
        field->setTouchable(true);
        field->setEventReceiver(recorder.get(), &Recorder::onEvent);
        scene->addChild(field.get());
        director->startWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

} // namespace

int main(int, char**)
{
    const char* path = std::getenv("VN_TYPED_TEXT_FILE");
    if (!path || !*path) {
        std::fprintf(stderr,
                     "text field window: VN_TYPED_TEXT_FILE must name the file for the field's text\n");
        return startupFailureStatus;
    }
    statePath = path;
    TypingApplication application;
    vn::EGLView view;
    if (!view.createWindow(windowTitle, 900.0f, 640.0f, 1.0f))
        return startupFailureStatus;
    bool ready = false;
    view.setSwapHooks(nullptr, [&]() {
        if (!ready && application.field && application.field->isRunning()) {
            ready = true;
            writeState(application.field.get());
        }
    });
    const int status = application.run();
    writeState(application.field.get());
    application.field.reset();
    return status;
}
