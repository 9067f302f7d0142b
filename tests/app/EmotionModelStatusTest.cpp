// The one line that tells the user why the world runs without evaluations: for every kind
// of unusable emotion file it names the file, the section and the reader's own message,
// and it goes to stderr and the log once.
#include "app/EmotionModelStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/emotion/EmotionError.h"
#include "engine/runtime/Log.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

// Tests of EmotionModelStatus::load with real files: they take the example condition and pattern
// texts, damage them where a case needs it, write them to temporary files and load the pair. They
// then compare the remembered problem() text, the captured standard error and, in some tests, the
// captured log. The last problem is static state that outlives a load, so the fixture clears it
// before each test, and tests that load several times depend on the order of their loads.
class EmotionStatus : public FreshModel {
protected:
    void SetUp() override
    {
        FreshModel::SetUp();
        // A problem already told is not told again, so one left over from an earlier test could
        // silence the line this test waits for.
        EmotionModelStatus::reset();
        // Log lines on standard error would end up in the captured text, which is compared whole.
        vn::setLogStream(stdout); // as the program does: standard error for the user only
    }
    void TearDown() override
    {
        vn::setLogStream(nullptr);
        FreshModel::TearDown();
    }
};

// Replaces each occurrence of the mark, which must not be empty: an empty mark is found at every
// position and the loop would not end.
std::string substituted(std::string text, const std::string& mark, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that contains the mark itself is
    // not expanded again.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    return text;
}

// The two wordings differ, so a row also shows which of the two files was blamed.
constexpr char invalidCondition[] = "File contains invalid data. Please review its contents.";
constexpr char invalidPattern[] = "Pattern file contains invalid data. Please review its contents.";

TEST_F(EmotionStatus, EachUnusableFileGivesOneLineWithFileSectionAndTheReadersMessage)
{
    struct Case {
        const char* name;
        std::string condition; // "" : the file is missing
        std::string pattern;
        std::string expected; // {C} and {P} stand for the two files' paths
    };
    // The valid texts that the rows start from. Where a row damages one file, the other stays
    // usable, so the message can only come from the damage.
    const std::string c = exampleCondition(), p = examplePattern();
    // The feeling index row sits right at the border: index 2 is accepted in the intact text, 3 is
    // refused. The row without reactions empties the pattern's list too, so that the pattern names
    // no reaction the condition lacks.
    const Case cases[] = {
        {"missing pattern file", c, "", "{P}: Unable to open file! Is it placed where it should be?"},
        {"missing condition file", "", p, "{C}: Unable to open file! Is it placed where it should be?"},
        {"no header", replaced(c, "::emotion_condition\n", ""), p,
         "{C}: File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)"},
        {"the two files swapped", p, c, "{C}: Condition file isn't valid!"},
        // A truncated file: its last keyword has no data line.
        {"truncated condition", replaced(c, "0:0.9;1:0.7,0.2;\n", ""), p,
         std::string("{C}: section \":reaction_values\": ") + invalidCondition},
        {"feeling index past the table", replaced(c, "liking:0,2:0;", "liking:0,3:0;"), p,
         std::string("{C}: section \":attitudes\": ") + invalidCondition},
        {"missing keyword", replaced(c, ":need_values\n", ""), p,
         std::string("{C}: section \":need_values\": ") + invalidCondition},
        {"a condition without reactions",
         replaced(replaced(c, "laugh:0;flee:2,1;", ""), "0:0.9;1:0.7,0.2;", ""),
         replaced(p, ":reactions\n0;1;", ":reactions\n"),
         std::string("{C}: section \":reactions\": ") + invalidCondition},
        {"pattern without :mood", c, replaced(p, ":mood\n", ""),
         std::string("{P}: section \":mood\": ") + invalidPattern},
        {"truncated pattern", c, replaced(p, ":reactions\n0;1;\n", ":reactions\n"),
         std::string("{P}: section \":reactions\": ") + invalidPattern},
        {"pattern of another condition", c, replaced(p, ":related_condition\n7;", ":related_condition\n8;"),
         "{P}: section \":related_condition\": The pattern belongs to condition 8, not to condition 7 of "
         "{C}."},
        {"refused reaction", c, replaced(p, ":reactions\n0;1;", ":reactions\n0;9;"),
         "{P}: section \":reactions\": The pattern names a reaction that the condition does not have."},
        {"mood of two feelings", c, replaced(p, "0:0.6;1:0.2;2:0.1;", "0:0.6;1:0.2;"),
         "{P}: section \":mood\": The mood has 2 feelings; the world's colour needs three."},
        {"unknown mood feeling", c, replaced(p, "0:0.6;1:0.2;2:0.1;", "0:0.6;1:0.2;7:0.1;"),
         "{P}: section \":mood\": The mood names a feeling that the condition does not have."},
        {"no needs", c, replaced(p, ":needs\n0;1;", ":needs\n"),
         "{P}: section \":needs\": The pattern names no need, so no event can be evaluated."},
    };
    int index = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        resetEmotionModel();
        // Numbers the file names by row, status0.svc, status1.svc and so on, so no row reads a
        // file of another one.
        const std::string tag = std::to_string(index++);
        std::string conditionPath = writeTempFile("status" + tag + ".svc", k.condition);
        std::string patternPath = writeTempFile("status" + tag + ".svp", k.pattern);
        // An empty text stands for an absent file, so the suffix turns the path into one that this
        // row has not written.
        if (k.condition.empty())
            conditionPath += ".missing";
        if (k.pattern.empty())
            patternPath += ".missing";
        // Filled in only now, because the message must hold the final paths, with any suffix. The
        // row of the foreign pattern uses both marks.
        const std::string expected =
            substituted(substituted(k.expected, "{C}", conditionPath), "{P}", patternPath);

        vn::ScopedLogCapture log;
        testing::internal::CaptureStderr();
        EmotionModelStatus::load(conditionPath, patternPath);
        // Fetching the text also ends the capture, so it is kept in a variable.
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(EmotionModelStatus::problem(), expected);
        // Compared as a whole, so a second line or a missing line feed fails as well.
        EXPECT_EQ(err, "vennora: " + expected + " The world runs without evaluations.\n");
        // Stops the test here on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "EmotionModelStatus: " + expected + " The world runs without evaluations.");
    }
}

// The first load leaves a problem behind on purpose; the second one, with both files usable, has
// to remove it without a word.
TEST_F(EmotionStatus, UsableFilesGiveNoLineAndClearAnEarlierOne)
{
    const std::string condition = writeTempFile("good.svc", exampleCondition());
    EmotionModelStatus::load(condition, condition + ".missing");
    // Without a problem at this point the later check for an empty text would prove nothing.
    ASSERT_FALSE(EmotionModelStatus::problem().empty());

    resetEmotionModel();
    vn::ScopedLogCapture log;
    testing::internal::CaptureStderr();
    const EmotionModel model =
        EmotionModelStatus::load(condition, writeTempFile("good.svp", examplePattern()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(EmotionModelStatus::problem(), "");
    EXPECT_NE(model.result, nullptr);
}

TEST_F(EmotionStatus, TheSameProblemFoundAgainIsNotReportedAgain)
{
    // The title menu loads the files, then the simulation loads them once more.
    const std::string condition = writeTempFile("again.svc", exampleCondition());
    const std::string pattern = condition + ".missing";
    testing::internal::CaptureStderr();
    EmotionModelStatus::load(condition, pattern);
    EmotionModelStatus::load(condition, pattern);
    const std::string twice = testing::internal::GetCapturedStderr();
    // Two loads, yet the text equals exactly one line; a repeated report would double it.
    EXPECT_EQ(twice, "vennora: " + EmotionModelStatus::problem() + " The world runs without evaluations.\n");

    // Another problem, or the same one after the files were usable in between, is told.
    testing::internal::CaptureStderr();
    // Three loads, two lines: the absent condition file is a new problem, the usable pair says
    // nothing and clears it, and the first problem then counts as new.
    EmotionModelStatus::load(condition + ".gone", pattern);
    EmotionModelStatus::load(condition, writeTempFile("again.svp", examplePattern()));
    EmotionModelStatus::load(condition, pattern);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(condition + ".gone: "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// These checks throw EmotionExit, which has to pass through load to the caller instead of becoming
// a problem line with the world running on.
TEST_F(EmotionStatus, TheFatalValueChecksStillEndTheProgram)
{
    const std::string condition =
        writeTempFile("fatal.svc", replaced(exampleCondition(), "play:0:p;", "rest:0:x;"));
    try {
        EmotionModelStatus::load(condition, writeTempFile("fatal.svp", examplePattern()));
        // Reached only when load returns normally; without it the test would pass although nothing
        // was thrown.
        ADD_FAILURE() << "no EmotionExit";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitBadNeedCategory);
    }
}

// Uses the standard library's own wording as input: neither its function name nor the index 19 may
// show up in the sentence for the user.
TEST(EmotionFailureText, AnIndexErrorWithoutAPlaceIsWordedAsInvalidData)
{
    EXPECT_EQ(describeEmotionFailure(
                  std::out_of_range("vector::_M_range_check: __n (which is 19) >= this->size()")),
              "The emotion files contain invalid data (an index outside its list).");
}

} // namespace
