/*
 * Follows an emotion file from raw bytes to a parsed module. Text is first split into lines, then
 * the first exact header line picks the condition or the pattern parser, and the result offers its
 * module through the accessor for that kind. Reading by file name adds checks on opening and size,
 * whose errors carry the file name as well as a message. Texts in memory cover the line and header
 * rules, and temporary files cover the rest.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionFileReader.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

// Expected in full for each text in the header table that has no usable header line.
const char* const notEmotionFile =
    "File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)";

struct LineCase {
    const char* name;
    std::string text;
    EmotionLines expected;
};

TEST(EmotionLines, KeepOnlyLinesEndedByALineFeedWithoutTheirLineEnds)
{
    // A line exists only once its line feed is read, and just one carriage return directly before
    // that line feed is removed. So "a\r\r\n" keeps one of its two, and the one inside "a\rb\n" is
    // left alone. The case with a zero byte passes explicit lengths, since a std::string built
    // from a plain literal would stop at that byte.
    const LineCase cases[] = {
        {"empty text", "", {}},
        {"last line without line feed is dropped", "a\nb", {"a"}},
        {"only a header without line feed", "::emotion_condition", {}},
        {"Windows line ends", "a\r\nb\r\n", {"a", "b"}},
        {"only one carriage return is dropped", "a\r\r\n", {"a\r"}},
        {"a lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"blank lines", "\n\n", {"", ""}},
        {"bytes kept as they are", std::string("x\0y \t\n", 6), {std::string("x\0y \t", 5)}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        EXPECT_EQ(readEmotionLines(in), c.expected);
    }
}

// Puts a carriage return before each line feed, so "a\nb\n" becomes "a\r\nb\r\n". The input should
// have plain line feeds: an existing "\r\n" would become "\r\r\n", and the line reader would keep
// one carriage return.
std::string windowsLineEnds(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct HeaderCase {
    const char* name;
    std::string text;
    EmotionFileKind kind; // none: rejected as not an emotion file
};

TEST(EmotionFileHeader, TheFirstExactHeaderLineDecidesTheKind)
{
    const std::string condition = exampleCondition();
    const std::string pattern = examplePattern();
    // The header may stand on a later line, and when both headers occur the earlier one wins.
    // Matching is exact, so a trailing space or a capital letter makes the line ordinary text. A
    // header without a line feed is lost even earlier, when the text is split into lines.
    const HeaderCase cases[] = {
        {"condition", condition, EmotionFileKind::condition},
        {"pattern", pattern, EmotionFileKind::pattern},
        {"header on line 5 after four comment lines", "# a\n# b\n# c\n# d\n" + condition,
         EmotionFileKind::condition},
        {"pattern header on line 2 before a condition header on line 7",
         "# x\n" + pattern + "# y\n# z\n# w\n::emotion_condition\n", EmotionFileKind::pattern},
        {"Windows line ends", windowsLineEnds(condition), EmotionFileKind::condition},
        {"header with a trailing space",
         replaced(condition, "::emotion_condition\n", "::emotion_condition \n"), EmotionFileKind::none},
        {"header in other letter case", replaced(pattern, "::emotion_pattern\n", "::Emotion_Pattern\n"),
         EmotionFileKind::none},
        {"only the header, no line feed", "::emotion_condition", EmotionFileKind::none},
        {"empty file", "", EmotionFileKind::none},
        {"lines but no header", "just\ntext\n", EmotionFileKind::none},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == EmotionFileKind::none) {
            // A rejected text must throw, so reaching the line after the call is itself the
            // failure.
            try {
                readEmotionText(c.text, "test");
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), notEmotionFile);
            }
            continue;
        }
        ParsedEmotionFile parsed = readEmotionText(c.text, "test");
        EXPECT_EQ(parsed.kind, c.kind);
        // Stops the test here when no module was made, before the accessors are asked about it.
        ASSERT_NE(parsed.module, nullptr);
        // Only the accessor of the parsed kind may answer a pointer; the other one must answer
        // null.
        EXPECT_EQ(parsed.conditions() != nullptr, c.kind == EmotionFileKind::condition);
        EXPECT_EQ(parsed.pattern() != nullptr, c.kind == EmotionFileKind::pattern);
    }
}

TEST(EmotionFileReader, ReadsAFileByNameAndRejectsOneThatCannotBeUsed)
{
    // This file is also the base for two paths in the table below: a name beside it that was not
    // written, and the directory that holds it.
    std::string path = writeTempFile("reader.svc", exampleCondition());
    ParsedEmotionFile parsed = readEmotionFile(path);
    ASSERT_NE(parsed.conditions(), nullptr);
    EXPECT_EQ(parsed.conditions()->condition_id, 7);

    // Past the limit by a byte: a valid condition padded with comment lines.
    const std::string huge = writeTempFile(
        "huge.svc",
        exampleCondition() + std::string(maximumEmotionFileBytes + 1 - exampleCondition().size(), '\n'));
    const std::string unableToOpen = "Unable to open file! Is it placed where it should be?";
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {path + ".missing", unableToOpen},
        {path.substr(0, path.rfind('/')), unableToOpen}, // a directory
        // A device or a pipe would be read without end, or wait for a writer.
        {"/dev/null", unableToOpen},
        {huge, "File is too large for an emotion file (more than 1 MiB)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readEmotionFile(c.name);
            ADD_FAILURE() << "read";
        } catch (const EmotionInvalidFile& error) {
            // One side is a std::string, so the characters are compared and not the addresses.
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.file(), c.name);
        }
    }
}

TEST(EmotionFileReader, TheBaseModuleParsesNothing)
{
    // The base class answers false to both calls, so only a derived module can accept a file.
    zoPaerserModule_Base base;
    EmotionLines lines = {"::emotion_condition"};
    EXPECT_FALSE(base.parse(lines));
    EXPECT_FALSE(base.parseEntry("x"));
    // The line passed in is still there, so the base has not consumed it.
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
