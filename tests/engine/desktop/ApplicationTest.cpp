/*
 * Checks the desktop application object: the instance it registers, its frame interval in clock
 * ticks, the result of a refused launch and the language it reads from the environment. A test
 * that needs an application builds its own Delegate on the stack, so the registration ends with
 * that object and the next test starts without one. Language detection is checked in two steps,
 * first the static mapping from a locale name, then the choice among three environment variables.
 */
#include "engine/desktop/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace {

using vn::LanguageType;

// launchAnswer is what the launch hook returns to run(), so it must be set before that call;
// launches counts how often the hook was reached.
class Delegate : public vn::Application {
public:
    bool launchAnswer = true;
    int launches = 0;
    bool onLaunchFinished() override
    {
        ++launches;
        return launchAnswer;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

using vntest::ScopedEnv;

TEST(Application, RegistersItselfWhileItLives)
{
    // Holds only while no other application object is alive in the process.
    EXPECT_EQ(vn::Application::instance(), nullptr);
    {
        Delegate app;
        EXPECT_EQ(vn::Application::instance(), &app);
        EXPECT_NE(app.moduleHandle(), nullptr);
        EXPECT_EQ(app.targetPlatform(), 0);
    }
    EXPECT_EQ(vn::Application::instance(), nullptr);
}

TEST(Application, FrameIntervalBecomesTruncatedClockTicks)
{
    Delegate app;
    EXPECT_EQ(app.frameIntervalTicks(), 0) << "0 until set";
    app.setFrameInterval(0.016666666666666666);
    EXPECT_EQ(app.frameIntervalTicks(), 16666666); // 16666666.67 ns, truncated
    // Half a second is exact in binary, so this shows the scale of 1,000,000,000 ticks per second
    // without truncation, and that a later call replaces the earlier interval.
    app.setFrameInterval(0.5);
    EXPECT_EQ(app.frameIntervalTicks(), 500000000);
}

TEST(Application, RunAnswersZeroWhenTheLaunchFails)
{
    Delegate app;
    app.launchAnswer = false;
    EXPECT_EQ(app.run(), 0);
    // The zero alone would also fit a run() that returned early; the count proves the hook was
    // asked, and only once.
    EXPECT_EQ(app.launches, 1);
}

TEST(ApplicationLanguage, LocaleNamesGiveTheirLanguage)
{
    struct Case {
        const char* locale;
        LanguageType language;
    };
    // Region, encoding and modifier do not affect the result, nor does letter case ("DE_de"). The
    // language code must match whole: "deu" is not taken for "de" and falls back to English, as
    // the unlisted "sv" does.
    const Case cases[] = {
        {"ar_EG.UTF-8", LanguageType::arabic},
        {"zh_CN.UTF-8", LanguageType::chinese},
        {"zh_TW", LanguageType::chinese},
        {"de_DE.UTF-8", LanguageType::german},
        {"de", LanguageType::german},
        {"es_ES@euro", LanguageType::spanish},
        {"fr_FR.ISO-8859-1", LanguageType::french},
        {"hu_HU", LanguageType::hungarian},
        {"it_IT", LanguageType::italian},
        {"ja_JP.eucJP", LanguageType::japanese},
        {"ko_KR.UTF-8", LanguageType::korean},
        {"nb_NO.UTF-8", LanguageType::norwegian},
        {"nn_NO", LanguageType::norwegian},
        {"no_NO", LanguageType::norwegian},
        {"pl_PL", LanguageType::polish},
        {"pt_BR.UTF-8", LanguageType::portuguese},
        {"ru_RU.KOI8-R", LanguageType::russian},
        {"en_US.UTF-8", LanguageType::english},
        {"C", LanguageType::english},
        {"POSIX", LanguageType::english},
        {"C.UTF-8", LanguageType::english},
        {"sv_SE", LanguageType::english},
        {"DE_de", LanguageType::german},
        {"", LanguageType::english},
        {"deu", LanguageType::english},
        {nullptr, LanguageType::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "(null)");
        EXPECT_EQ(vn::Application::languageFromLocale(c.locale), c.language);
    }
}

TEST(ApplicationLanguage, LcAllWinsOverLcMessagesWhichWinsOverLang)
{
    Delegate app;
    {
        // Each variable names a different language, so the answer shows which one was used.
        ScopedEnv all("LC_ALL", "fr_FR.UTF-8"), messages("LC_MESSAGES", "de_DE.UTF-8"), lang("LANG", "ja_JP");
        EXPECT_EQ(app.currentLanguage(), LanguageType::french);
    }
    {
        ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "de_DE.UTF-8"), lang("LANG", "ja_JP");
        EXPECT_EQ(app.currentLanguage(), LanguageType::german) << "an empty variable does not count";
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "ja_JP");
        EXPECT_EQ(app.currentLanguage(), LanguageType::japanese);
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
        EXPECT_EQ(app.currentLanguage(), LanguageType::english);
    }
}

} // namespace
