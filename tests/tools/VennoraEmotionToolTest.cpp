#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <rapidjson/document.h>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionLoader.h"

namespace {

// Reads raw bytes with no newline translation. A file that cannot be opened gives an empty string
// and no failure here, so callers notice it only through their own checks.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The static local makes one directory per test process, created on first use. Everything written
// there shares one namespace, so a repeated file name replaces the earlier file.
const std::string& tempDirectory()
{
    static const std::string directory = [] {
        std::string pattern = ::testing::TempDir() + "emotion-tool-XXXXXX";
        // mkdtemp overwrites the six X characters in place, which is why it gets the string's
        // mutable buffer and why pattern afterwards holds the real path.
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary directory";
        return pattern;
    }();
    return directory;
}

std::string writeTemp(const std::string& name, const std::string& contents)
{
    const std::string path = tempDirectory() + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool can open it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    return path;
}

std::string source(const std::string& relative)
{
    return std::string(VN_SOURCE_DIR) + "/" + relative;
}

std::string exampleCondition()
{
    return source("tests/app/emotion/data/example.svc");
}
std::string examplePattern()
{
    return source("tests/app/emotion/data/example.svp");
}

// A fixture file with one text replaced, written to the temporary directory.
std::string variant(const std::string& path, const std::string& name, const std::string& from,
                    const std::string& to)
{
    std::string text = readFile(path);
    // Only the first occurrence is replaced, so the searched text has to be long enough to hit the
    // intended place. An empty replacement deletes it.
    const std::size_t at = text.find(from);
    // If a fixture was edited and the text is gone, the test fails here with that text. The
    // unchanged copy is still written, because this check does not end the function.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return writeTemp(name, text);
}

struct ToolRun {
    // Stays -1 when the shell did not exit normally, a value no real exit status can have.
    int status = -1;                // as the shell sees it, 0..255
    std::vector<std::string> lines; // stdout
    std::string err;
};

// Wraps the text in single quotes, inside which the shell expands nothing. A single quote in the
// text closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each run reuses the same three stream files, so the results are copied into ToolRun before
// returning and two runs must not overlap. With the default empty input the tool meets the end of
// input at once instead of waiting on a terminal.
ToolRun runTool(const std::vector<std::string>& args, const std::string& input = "")
{
    const std::string in = writeTemp("stdin.txt", input);
    const std::string out = tempDirectory() + "/stdout.txt";
    const std::string err = tempDirectory() + "/stderr.txt";
    std::string command = quoted(VN_EMOTION_TOOL);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    command += " < " + quoted(in) + " > " + quoted(out) + " 2> " + quoted(err);
    const int raw = std::system(command.c_str());
    ToolRun run;
    // std::system returns a wait status, not the exit code. Only the low 8 bits of a code survive,
    // so a tool that exits with -5 is seen here as 251.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(readFile(out));
    // getline drops the line feeds and also accepts a last line without one, so lines cannot show
    // whether the output ended in a line feed.
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    run.err = readFile(err);
    return run;
}

// Uses EXPECT because gtest's fatal assertions work only in functions returning void. A malformed
// line is therefore reported but the calling test goes on with the document.
rapidjson::Document parse(const std::string& line)
{
    rapidjson::Document document;
    document.Parse(line.c_str());
    EXPECT_FALSE(document.HasParseError()) << line;
    EXPECT_TRUE(document.IsObject()) << line;
    return document;
}

// JSON numbers are read as double and then narrowed. GetDouble also accepts a number written
// without a decimal point, such as 0 or 1.
float asFloat(const rapidjson::Value& value)
{
    return static_cast<float>(value.GetDouble());
}

std::vector<float> floats(const rapidjson::Value& array)
{
    std::vector<float> out;
    for (const auto& value : array.GetArray())
        out.push_back(asFloat(value));
    return out;
}

// GetInt requires a value stored as an integer, so this also demands that colour components are
// written without a fraction.
std::vector<int> ints(const rapidjson::Value& array)
{
    std::vector<int> out;
    for (const auto& value : array.GetArray())
        out.push_back(value.GetInt());
    return out;
}

// Checks every field against the example fixtures, first as loaded and then after one event. The
// model line is compared exactly, since no arithmetic has touched those floats, while values the
// event changes are compared with EXPECT_FLOAT_EQ.
TEST(VennoraEmotionTool, WorkedExampleFirstLineAndEvent)
{
    ToolRun run = runTool({exampleCondition(), examplePattern()}, "0 0\n");
    // Fatal checks come first because indexing lines after a failed run would read past the end of
    // the vector.
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_TRUE(run.err.empty());

    rapidjson::Document first = parse(run.lines[0]);
    EXPECT_EQ(first["condition_id"].GetInt(), 7);
    EXPECT_EQ(first["pattern_id"].GetInt(), 1);
    ASSERT_EQ(first["appraiser"].Size(), 5u);
    for (const auto& flag : first["appraiser"].GetArray())
        EXPECT_TRUE(flag.GetBool());
    EXPECT_TRUE(first["result"].GetBool());
    // Floats read back as exactly the same 32-bit floats.
    EXPECT_EQ(floats(first["mood"]), (std::vector<float>{0.6f, 0.2f, 0.1f}));
    EXPECT_STREQ(first["reaction"].GetString(), "laugh");
    ASSERT_EQ(first["attitudes"].Size(), 2u);
    EXPECT_EQ(floats(first["attitudes"][0]), (std::vector<float>{0.7f, 0.1f}));
    EXPECT_EQ(floats(first["attitudes"][1]), (std::vector<float>{0.3f, 0.5f}));
    EXPECT_EQ(floats(first["standards"][0]), std::vector<float>{0.9f});
    EXPECT_EQ(floats(first["standards"][1]), std::vector<float>{0.8f});
    ASSERT_EQ(first["needs"].Size(), 2u);
    EXPECT_STREQ(first["needs"][0].GetString(), "play");
    EXPECT_STREQ(first["needs"][1].GetString(), "safety");
    // Each mood intensity times 255 with the fraction cut off, not rounded: 0.6 gives 153, 0.2
    // gives 51, and 0.1 gives 25.5, hence 25.
    EXPECT_EQ(ints(first["color"]), (std::vector<int>{153, 51, 25}));

    rapidjson::Document event = parse(run.lines[1]);
    EXPECT_EQ(event["actor"].GetInt(), 0);
    EXPECT_EQ(event["object"].GetInt(), 0);
    EXPECT_TRUE(event["ok"].GetBool());
    std::vector<float> mood = floats(event["mood"]);
    ASSERT_EQ(mood.size(), 3u);
    // The event raises the first intensity from 0.6 to 0.7, and the sum may differ from the
    // literal in its last bits. The other two must come through unchanged, so they are compared
    // exactly.
    EXPECT_FLOAT_EQ(mood[0], 0.7f);
    EXPECT_EQ(mood[1], 0.2f);
    EXPECT_EQ(mood[2], 0.1f);
    EXPECT_STREQ(event["reaction"].GetString(), "laugh");
    EXPECT_FLOAT_EQ(asFloat(event["attitudes"][0][0]), 0.75f);
    EXPECT_FLOAT_EQ(asFloat(event["standards"][0][0]), 0.85f);
    // The colour follows the new mood: 0.7 x 255 = 178.5, cut to 178.
    EXPECT_EQ(ints(event["color"]), (std::vector<int>{178, 51, 25}));
    // These match the first attitude's two feelings and the first standard after the event: 0.75 x
    // 255 = 191.25, 0.1 x 255 = 25.5 and 0.85 x 255 = 216.75, each cut down.
    EXPECT_EQ(ints(event["tint"]), (std::vector<int>{191, 25, 216}));
    // Needs belong to the model line alone; an event answer omits the key instead of writing null.
    EXPECT_FALSE(event.HasMember("needs"));
}

TEST(VennoraEmotionTool, SkipsCommentsAndReportsBadLinesByNumber)
{
    const std::string input = "# a comment\n"            // 1
                              "\n"                       // 2
                              "   \t\n"                  // 3
                              "1 1\n"                    // 4
                              "0\n"                      // 5
                              "a b\n"                    // 6
                              "1 1 1\n"                  // 7
                              "2 0\n"                    // 8
                              "0 -1\n"                   // 9
                              "  0   1  \r\n"            // 10
                              "0x1 0\n"                  // 11
                              "99999999999999999999 0\n" // 12
                              "1 0";                     // 13, no final line feed
    ToolRun run = runTool({exampleCondition(), examplePattern()}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 11u);

    struct Expected {
        // Input lines are counted from 1, which leaves 0 free as the marker. Depending on it,
        // either the error text or the two indices are compared, and the others are fillers.
        int line; // 0 for an evaluated event
        const char* error;
        int actor, object;
    };
    // An index of -1 is a well-formed integer and gets the range message, while a number too large
    // for 64 bits is reported as not being an integer at all.
    const Expected expected[] = {
        {0, nullptr, 1, 1},
        {5, "expected two integers: ACTOR OBJECT", 0, 0},
        {6, "expected two integers: ACTOR OBJECT", 0, 0},
        {7, "expected two integers: ACTOR OBJECT", 0, 0},
        {8, "actor index 2 is outside 0..1 (2 actors)", 0, 0},
        {9, "object index -1 is outside 0..1 (2 objects)", 0, 0},
        {0, nullptr, 0, 1},
        {11, "expected two integers: ACTOR OBJECT", 0, 0},
        {12, "expected two integers: ACTOR OBJECT", 0, 0},
        {0, nullptr, 1, 0},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(run.lines[i + 1]);
        rapidjson::Document line = parse(run.lines[i + 1]);
        if (expected[i].line != 0) {
            EXPECT_EQ(line["line"].GetInt(), expected[i].line);
            EXPECT_STREQ(line["error"].GetString(), expected[i].error);
        } else {
            EXPECT_EQ(line["actor"].GetInt(), expected[i].actor);
            EXPECT_EQ(line["object"].GetInt(), expected[i].object);
            EXPECT_TRUE(line["ok"].GetBool());
            EXPECT_TRUE(line["tint"].IsArray());
        }
    }
}

// A pattern naming another condition still loads and exits with 0. What is missing is the result,
// so every valid event gets an error while malformed lines keep their own message.
TEST(VennoraEmotionTool, WithoutAResultEveryEventSaysSo)
{
    // The example condition has id 7, so pointing the pattern at 8 makes the two files unrelated.
    const std::string pattern =
        variant(examplePattern(), "other.svp", ":related_condition\n7;", ":related_condition\n8;");
    ToolRun run = runTool({exampleCondition(), pattern}, "0 0\nx\n1 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 4u);
    rapidjson::Document first = parse(run.lines[0]);
    EXPECT_FALSE(first["result"].GetBool());
    for (const auto& flag : first["appraiser"].GetArray())
        EXPECT_FALSE(flag.GetBool());
    // The keys stay present with null values, so a reader can look them up without first testing
    // the result flag.
    for (const char* field : {"mood", "reaction", "attitudes", "standards", "needs", "color"})
        EXPECT_TRUE(first[field].IsNull()) << field;
    // Comparing the whole text also fixes the key order and the absence of spaces. This answer has
    // no line number, unlike the one for the malformed second line.
    EXPECT_EQ(run.lines[1], R"({"actor":0,"object":0,"ok":false,"error":"no appraisal result"})");
    EXPECT_EQ(run.lines[2], R"({"line":2,"error":"expected two integers: ACTOR OBJECT"})");
    EXPECT_EQ(run.lines[3], R"({"actor":1,"object":1,"ok":false,"error":"no appraisal result"})");
}

TEST(VennoraEmotionTool, MissingFieldsAreNullAndEvaluationErrorsNameTheLine)
{
    // An empty mood: the first line shows it, and an evaluation cannot find a stand-in.
    const std::string pattern = variant(examplePattern(), "nomood.svp", "0:0.6;1:0.2;2:0.1;", "");
    ToolRun run = runTool({exampleCondition(), pattern}, "0 0\n1 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 3u);
    rapidjson::Document first = parse(run.lines[0]);
    EXPECT_TRUE(first["mood"].IsArray());
    EXPECT_EQ(first["mood"].Size(), 0u);
    EXPECT_TRUE(first["color"].IsNull());
    // No input line is skipped here, so i is both the output index and the input line number.
    // Getting two errors shows that a throwing evaluation does not stop the tool.
    for (int i = 1; i <= 2; ++i) {
        rapidjson::Document line = parse(run.lines[i]);
        EXPECT_EQ(line["line"].GetInt(), i);
        EXPECT_TRUE(line["error"].IsString());
    }

    // A failed attitudes step leaves the field null; the event then stops early.
    const std::string noAttitudes = variant(examplePattern(), "noatt.svp", "0:0.7,0.1;", "0:0.7;");
    run = runTool({exampleCondition(), noAttitudes}, "0 0\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 2u);
    first = parse(run.lines[0]);
    // Index 1 is the attitudes flag, in the order mood, attitudes, standards, needs, reactions.
    // Standards are still filled in, so the failed step does not hold up the later one.
    EXPECT_FALSE(first["appraiser"][1].GetBool());
    EXPECT_TRUE(first["attitudes"].IsNull());
    EXPECT_TRUE(first["standards"].IsArray());
    rapidjson::Document event = parse(run.lines[1]);
    EXPECT_FALSE(event["ok"].GetBool());
    EXPECT_TRUE(event["attitudes"].IsNull());
    // Without attitudes the first two components are 0. The third is the standard as loaded: 0.9 x
    // 255 = 229.5, cut to 229.
    EXPECT_EQ(ints(event["tint"]), (std::vector<int>{0, 0, 229}));
}

// Every case passes a valid event too, so the empty stdout shows that a failed load answers
// nothing. Status 1 cases must match stderr in full; the two special exits are matched by their
// beginning.
TEST(VennoraEmotionTool, LoadFailuresWriteTheMessageAndAnExitStatus)
{
    struct LoadCase {
        const char* name;
        std::string condition, pattern;
        int status;
        std::string message; // the whole of stderr, or a part of it for the exits
    };
    const std::string c = exampleCondition();
    const std::string p = examplePattern();
    const std::string tooLarge = variant(c, "large.svc", "0.5,0.25,0.75;", "0.5,0.25,1.5;");
    const std::string badCategory = variant(c, "badcat.svc", "safety:2,1:s;", "safety:2,1:x;");
    // All variants are written before the first run, so each needs its own file name or a later
    // one would replace it.
    const LoadCase cases[] = {
        {"missing condition file", c + ".missing", p, 1,
         "Unable to open file! Is it placed where it should be?\n"},
        {"missing pattern file", c, p + ".missing", 1,
         "Unable to open file! Is it placed where it should be?\n"},
        {"swapped files", p, c, 1, "Condition file isn't valid!\n"},
        {"two condition files", c, c, 1, "Pattern file isn't valid!\n"},
        {"invalid pattern", c, variant(p, "bad.svp", ":mood\n", ""), 1,
         "Pattern file contains invalid data. Please review its contents.\n"},
        {"invalid condition", variant(c, "bad.svc", ":standards\n", ""), p, 1,
         "File contains invalid data. Please review its contents.\n"},
        {"no header", writeTemp("plain.txt", "text\n"), p, 1,
         "File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)\n"},
        {"need category of 1.0 or more", tooLarge, p, 251,
         tooLarge + ": section \":need_category\": value t = \"1.5\""},
        {"need category letter", badCategory, p, 253, badCategory + ": section \":needs\": need \"safety\""},
    };
    for (const LoadCase& lc : cases) {
        SCOPED_TRACE(lc.name);
        ToolRun run = runTool({lc.condition, lc.pattern}, "0 0\n");
        EXPECT_EQ(run.status, lc.status);
        // The message is built only when the check fails, and then lines has at least one element,
        // so lines[0] is not read on an empty vector.
        EXPECT_TRUE(run.lines.empty()) << "stdout: " << run.lines[0];
        if (lc.status == 1) {
            EXPECT_EQ(run.err, lc.message);
        } else {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The wording after the prefix is left open, but it must end within one line.
            EXPECT_EQ(run.err.rfind(lc.message, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line";
        }
    }
}

// Requested help is normal output with status 0. The same usage text after wrong arguments goes to
// stderr, so stdout stays empty for a program reading JSON from it.
TEST(VennoraEmotionTool, HelpAndWrongArguments)
{
    ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0], "usage: vennora-emotion CONDITION_FILE PATTERN_FILE < EVENTS");
    ToolRun none = runTool({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_NE(none.err.find("usage:"), std::string::npos);
}

TEST(VennoraEmotionTool, TheDefaultWorldMatchesTheModelRunInProcess)
{
    const std::string condition = source("resources/vnr.svc");
    const std::string pattern = source("resources/vnr_pattern.svp");
    // Datapool::instance() is shared by the whole process, so the model is reset before loading
    // and again at the end to keep this test and others apart.
    resetEmotionModel();
    EmotionModel model = loadEmotionModelFiles(condition, pattern);
    ASSERT_NE(model.result, nullptr);
    const Datapool& pool = *Datapool::instance();

    std::string events;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t a = 0; a < pool.akteurs.size(); ++a) {
            for (std::size_t o = 0; o < pool.objects.size(); ++o) {
                // Mixes the order of objects per actor and round while staying in range. With 4
                // objects, actor 0 in round 0 gets 0, 3, 2, 1, and round 1 shifts that to 1, 0, 3,
                // 2.
                std::size_t object = (o * 3 + a + static_cast<std::size_t>(round)) % pool.objects.size();
                events += std::to_string(a) + " " + std::to_string(object) + "\n";
                pairs.emplace_back(a, object);
            }
        }
    }
    ToolRun run = runTool({condition, pattern}, events);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), pairs.size() + 1);
    rapidjson::Document first = parse(run.lines[0]);
    for (const auto& flag : first["appraiser"].GetArray())
        EXPECT_TRUE(flag.GetBool());
    EXPECT_TRUE(first["color"].IsArray());

    // evaluateSituation changes model.result in place, so the pairs must be replayed in exactly
    // the order in which the tool received them.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(run.lines[i + 1]);
        // The blank first member is the same as in the tool's own call. The pointers refer into
        // the pool's lists, which must not be resized while the situation is in use.
        const Situation situation{" ", &pool.akteurs[pairs[i].first], &pool.objects[pairs[i].second]};
        ASSERT_TRUE(model.result->evaluateSituation(situation));
        rapidjson::Document line = parse(run.lines[i + 1]);
        EXPECT_TRUE(line["ok"].GetBool());
        // Every float the tool writes reads back as the model's own float.
        std::vector<float> mood = floats(line["mood"]);
        // Fatal, because the loop below indexes the model's mood by the size of the parsed one.
        ASSERT_EQ(mood.size(), model.result->mood->size());
        for (std::size_t k = 0; k < mood.size(); ++k)
            EXPECT_EQ(mood[k], (*model.result->mood)[k].intensity);
        for (std::size_t k = 0; k < model.result->attitudes->size(); ++k) {
            std::vector<float> attitude = floats(line["attitudes"][static_cast<rapidjson::SizeType>(k)]);
            const FeelingList& expected = (*model.result->attitudes)[k].feelings;
            ASSERT_EQ(attitude.size(), expected.size());
            for (std::size_t j = 0; j < attitude.size(); ++j)
                EXPECT_EQ(attitude[j], expected[j].intensity);
        }
        EXPECT_STREQ(line["reaction"].GetString(), model.result->chosen_reaction->name.c_str());
    }
    resetEmotionModel();
}

} // namespace
