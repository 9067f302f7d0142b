// The diagnostic modes as the environment sets them: values taken, bad values told once
// (naming the variable and the value) and left at their defaults, paths made absolute.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/DiagnosticNotices.h"
#include "app/RunSettings.h"

namespace {

// Runs RunSettings::fromEnvironment() on chosen environment variables and compares the settings
// and the notices it adds. The tests share two pieces of process-wide state, the environment and
// the list of reported notices, so they go through readWith, which clears these variables before
// and after and keeps only the new notices. A variable missing from this list would leak in from
// the shell or from an earlier test.
const char* const variables[] = {RunSettings::eventLogVariable, RunSettings::seedVariable,
                                 RunSettings::captureVariable, RunSettings::captureEveryVariable,
                                 RunSettings::endAfterFramesVariable};

// The settings read with exactly these variables set, and the notices that told of them.
struct Read {
    RunSettings settings;
    std::vector<std::string> notices;
};
Read readWith(const std::map<std::string, std::string>& env)
{
    for (const char* name : variables)
        unsetenv(name);
    for (const auto& [name, value] : env)
        setenv(name.c_str(), value.c_str(), 1);
    // The list keeps growing over the whole process, so the count taken here marks where this
    // read's notices start: with 3 before and 4 after, only the last one is kept.
    const std::size_t before = DiagnosticNotices::reported().size();
    Read read{RunSettings::fromEnvironment(), {}};
    // Held in one vector so that begin() and end() belong to the same sequence.
    const std::vector<std::string> all = DiagnosticNotices::reported();
    read.notices.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    for (const char* name : variables)
        unsetenv(name);
    return read;
}

TEST(RunSettings, NothingSetLeavesEveryModeOff)
{
    const Read read = readWith({});
    EXPECT_TRUE(read.settings.eventLogPath.empty());
    EXPECT_FALSE(read.settings.seed);
    EXPECT_TRUE(read.settings.captureDirectory.empty());
    EXPECT_EQ(read.settings.captureEvery, 1u);
    EXPECT_EQ(read.settings.endAfterFrames, 0u);
    EXPECT_TRUE(read.notices.empty());
    // An empty value is as good as none.
    EXPECT_TRUE(readWith({{"VENNORA_SEED", ""}, {"VENNORA_END_AFTER_FRAMES", ""}}).notices.empty());
}

TEST(RunSettings, SeedsAreWholeNumbersOfAnUnsignedInt)
{
    // 4294967295 is the largest 32-bit unsigned value, and the list below tries the number just
    // past it. Seed 0 counts as a seed: the optional must hold 0, not be empty.
    for (const auto& [text, seed] :
         std::map<std::string, unsigned>{{"0", 0u}, {"42", 42u}, {"4294967295", 4294967295u}}) {
        const Read read = readWith({{"VENNORA_SEED", text}});
        EXPECT_EQ(read.settings.seed, std::optional<unsigned>(seed)) << text;
        EXPECT_TRUE(read.notices.empty()) << text;
    }
    // The whole text has to be digits. strtoul on its own would skip the space in " 7", wrap "-1"
    // round and stop at the x of "7x".
    for (const std::string text : {"abc", "-1", "4294967296", " 7", "7x", "1e3"}) {
        const Read read = readWith({{"VENNORA_SEED", text}});
        EXPECT_FALSE(read.settings.seed) << text;
        // Stops the test here, since notices[0] does not exist when nothing was reported.
        ASSERT_EQ(read.notices.size(), 1u) << text;
        EXPECT_EQ(read.notices[0], "VENNORA_SEED must be a whole number from 0 to 4294967295, not \"" + text +
                                       "\"; the time seeds the start instead");
    }
}

TEST(RunSettings, FrameCountsAreAtLeastOneAndBadOnesKeepTheDefault)
{
    const Read good = readWith({{"VENNORA_CAPTURE", "/tmp/shots"},
                                {"VENNORA_CAPTURE_EVERY", "5"},
                                {"VENNORA_END_AFTER_FRAMES", "30"}});
    EXPECT_EQ(good.settings.captureDirectory, "/tmp/shots");
    EXPECT_EQ(good.settings.captureEvery, 5u);
    EXPECT_EQ(good.settings.endAfterFrames, 30u);
    EXPECT_TRUE(good.notices.empty());

    // "0" is a number but below the minimum of 1, while "ten" is no number at all; both get the
    // same wording and fall back to the defaults 1 and 0. The notices are compared in order, the
    // capture interval first.
    const Read bad = readWith({{"VENNORA_CAPTURE", "/tmp/shots"},
                               {"VENNORA_CAPTURE_EVERY", "0"},
                               {"VENNORA_END_AFTER_FRAMES", "ten"}});
    EXPECT_EQ(bad.settings.captureEvery, 1u);
    EXPECT_EQ(bad.settings.endAfterFrames, 0u);
    EXPECT_EQ(
        bad.notices,
        (std::vector<std::string>{
            "VENNORA_CAPTURE_EVERY must be a whole number of frames from 1 to 4294967295, not \"0\"; every "
            "frame is captured",
            "VENNORA_END_AFTER_FRAMES must be a whole number of frames from 1 to 4294967295, not \"ten\"; "
            "the "
            "program runs until it is closed"}));

    // The value 3 is valid in itself; the notice comes from the missing capture directory.
    const Read alone = readWith({{"VENNORA_CAPTURE_EVERY", "3"}});
    EXPECT_TRUE(alone.settings.captureDirectory.empty());
    EXPECT_EQ(alone.notices,
              (std::vector<std::string>{
                  "VENNORA_CAPTURE_EVERY is set but VENNORA_CAPTURE is not; nothing is captured"}));
}

TEST(RunSettings, RelativePathsAreTheWorkingDirectorysOfTheMoment)
{
    // Nothing changes the working directory between this line and the read, so both start from the
    // same folder.
    const std::string here = std::filesystem::current_path().string();
    const Read read = readWith({{"VENNORA_EVENT_LOG", "mood.jsonl"}, {"VENNORA_CAPTURE", "shots/run"}});
    EXPECT_EQ(read.settings.eventLogPath, here + "/mood.jsonl");
    EXPECT_EQ(read.settings.captureDirectory, here + "/shots/run");
}

} // namespace
