/*
 * Turns environment variables into a RunSettings value and keeps the process's copy. An unset
 * variable and an empty one both read as an empty string, which leaves the default in place
 * without a report. Numbers pass through wholeNumber, and a refused one is reported together with
 * what happens instead.
 */
#include "app/RunSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/DiagnosticNotices.h"
#include "engine/runtime/Log.h"

namespace {
RunSettings currentSettings;

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A path the user gave, fixed against the working directory of the moment (the program
// moves into its resources afterwards). Unchanged when that cannot be done.
std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Decimal digits only (no sign, no blanks) within 0 .. limit.
std::optional<unsigned long> wholeNumber(const std::string& text, unsigned long limit)
{
    // Checked before strtoul, which would skip leading blanks and accept a sign, turning "-1" into
    // a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // strtoul does not clear errno on success, so an old ERANGE would make a good number look too
    // large.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > limit)
        return std::nullopt;
    return value;
}

// A positive count of frames, or the fallback after reporting what was wrong.
uint32_t frameCount(const char* name, const std::string& text, uint32_t fallback, const char* otherwise)
{
    const std::optional<unsigned long> value = wholeNumber(text, UINT32_MAX);
    // Zero is refused like any bad text, so "0" is reported and gives the fallback.
    if (value && *value > 0)
        return static_cast<uint32_t>(*value);
    DiagnosticNotices::report(
        vn::formatString("%s must be a whole number of frames from 1 to %u, not \"%s\"; %s", name, UINT32_MAX,
                         text.c_str(), otherwise));
    return fallback;
}
} // namespace

RunSettings RunSettings::fromEnvironment()
{
    RunSettings settings;
    settings.eventLogPath = absolutePath(variable(eventLogVariable));

    // Zero is a valid seed, which is why the setting is an optional and not a number with a
    // special value.
    if (const std::string seed = variable(seedVariable); !seed.empty()) {
        if (const std::optional<unsigned long> value = wholeNumber(seed, UINT_MAX))
            settings.seed = static_cast<unsigned>(*value);
        else
            DiagnosticNotices::report(vn::formatString(
                "%s must be a whole number from 0 to %u, not \"%s\"; the time seeds the start instead",
                seedVariable, UINT_MAX, seed.c_str()));
    }

    settings.captureDirectory = absolutePath(variable(captureVariable));
    if (const std::string every = variable(captureEveryVariable); !every.empty()) {
        // Without a capture directory the interval is not even parsed, so a bad value there gives
        // this one report and captureEvery stays 1.
        if (settings.captureDirectory.empty())
            DiagnosticNotices::report(vn::formatString("%s is set but %s is not; nothing is captured",
                                                       captureEveryVariable, captureVariable));
        else
            settings.captureEvery = frameCount(captureEveryVariable, every, 1, "every frame is captured");
    }

    if (const std::string end = variable(endAfterFramesVariable); !end.empty())
        settings.endAfterFrames =
            frameCount(endAfterFramesVariable, end, 0, "the program runs until it is closed");
    return settings;
}

const RunSettings& RunSettings::current()
{
    return currentSettings;
}

void RunSettings::setCurrent(const RunSettings& settings)
{
    currentSettings = settings;
}

unsigned RunSettings::startSeed()
{
    // Tests whether a seed is present, not its value, so a seed of 0 is used and does not fall
    // through to the time.
    if (currentSettings.seed)
        return *currentSettings.seed;
    return static_cast<unsigned>(std::time(nullptr));
}
