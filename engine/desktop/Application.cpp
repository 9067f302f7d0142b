/*
 * Keeps one process-wide pointer to the application object and drives its main loop, which
 * alternates director frames and window event polling with waits on the frame pacer. Construction
 * registers the object, so it must exist before anyone asks for the instance. The locale functions
 * stand apart from the loop and turn environment settings into a language.
 */
#include "engine/desktop/Application.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {
Application* registeredApplication = nullptr;

struct LanguageName {
    const char* code; // ISO 639-1
    LanguageType language;
};
// Codes are lower case because the lookup lowercases its input. English has no row: it is the
// result when nothing matches.
constexpr LanguageName languageNames[] = {
    {"ar", LanguageType::arabic},    {"zh", LanguageType::chinese},    {"de", LanguageType::german},
    {"es", LanguageType::spanish},   {"fr", LanguageType::french},     {"hu", LanguageType::hungarian},
    {"it", LanguageType::italian},   {"ja", LanguageType::japanese},   {"ko", LanguageType::korean},
    {"nb", LanguageType::norwegian}, {"nn", LanguageType::norwegian},  {"no", LanguageType::norwegian},
    {"pl", LanguageType::polish},    {"pt", LanguageType::portuguese}, {"ru", LanguageType::russian},
};
} // namespace

Application::Application()
{
    if (registeredApplication)
        engineLog("Application: a second application replaces the registered one");
    moduleHandle_ = dlopen(nullptr, RTLD_LAZY);
    registeredApplication = this;
}

Application::~Application()
{
    // A later application may have taken over the registration, which must then survive this
    // destructor.
    if (registeredApplication == this)
        registeredApplication = nullptr;
    if (moduleHandle_)
        dlclose(moduleHandle_);
}

Application* Application::instance()
{
    return registeredApplication;
}

int Application::run()
{
    pacer_.start();
    if (!onLaunchFinished())
        return 0;

    // Looked up after the launch callback, so a view created there is found. With no view the loop
    // is skipped, but the closing director frame still runs.
    EGLView* view = EGLView::instance();
    while (view && !view->windowShouldClose()) {
        if (!paced_ || pacer_.frameDue()) {
            // Fetched every frame: a purge deletes the director, and a later use makes a new one.
            Director::instance()->frameStep();
            view->pollEvents();
        } else {
            pacer_.waitForFrame();
        }
    }

    // The final frame purges the director (a fresh one, if it had purged itself already).
    Director* director = Director::instance();
    director->end();
    director->frameStep();
    return 1;
}

void Application::setFrameInterval(double seconds)
{
    // At 1,000,000 ticks per second, 1/60 s becomes 16666 ticks.
    pacer_.setIntervalTicks(
        static_cast<int64_t>(static_cast<double>(FramePacer::ticksPerSecond()) * seconds));
}

LanguageType Application::currentLanguage()
{
    // The first non-empty variable decides alone: LC_ALL=C gives English even when LANG=de_DE.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return languageFromLocale(value);
    }
    return LanguageType::english;
}

void Application::setPacingClock(FramePacer::Clock clock)
{
    // The interval lives in the pacer being replaced, so it is carried over.
    const int64_t interval = pacer_.intervalTicks();
    pacer_ = clock ? FramePacer(std::move(clock)) : FramePacer();
    pacer_.setIntervalTicks(interval);
}

LanguageType Application::languageFromLocale(const char* localeName)
{
    if (!localeName)
        return LanguageType::english;
    // The language is what comes before the territory, the code set and the modifier.
    std::string code;
    // "pt_BR.UTF-8" yields "pt"; the unsigned char cast keeps bytes above 127 valid for tolower.
    for (const char* p = localeName; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const LanguageName& name : languageNames)
        if (code == name.code)
            return name.language;
    return LanguageType::english;
}

} // namespace vn
