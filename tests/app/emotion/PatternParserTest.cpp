/*
 * Checks how the pattern parser turns its seven sections into one Pattern. The worked example
 * fixes the normal values, and the other tests change one piece of that text, so a difference in
 * the outcome comes from that piece. Sections may come in any order, but each must be present.
 * Malformed entries are treated differently by section: some are skipped, while others make the
 * whole file invalid.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "app/emotion/EmotionFileReader.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

const char* const invalidPattern = "Pattern file contains invalid data. Please review its contents.";

// Parses a text that is expected to be good and returns the pattern by value, so it stays usable
// after the parsed file is gone. On failure the test is marked as failed and an empty Pattern is
// returned, so the caller can go on without a null check.
Pattern parsePattern(const std::string& text)
{
    ParsedEmotionFile parsed = readEmotionText(text, "test.svp");
    zoParserModule_Pattern* module = parsed.pattern();
    if (module == nullptr || !module->pattern) {
        ADD_FAILURE() << "not a parsed pattern";
        return Pattern{};
    }
    return *module->pattern;
}

using IntensityMap = std::map<int32_t, std::vector<float>>;

TEST(PatternFile, WorkedExampleGivesTheStatedPattern)
{
    ParsedEmotionFile parsed = readEmotionText(examplePattern(), "test.svp");
    zoParserModule_Pattern* module = parsed.pattern();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->pattern.has_value());
    const Pattern& p = *module->pattern;
    EXPECT_EQ(p.pattern_id, 1);
    EXPECT_EQ(p.related_condition, 7);
    // The mood line "0:0.6;1:0.2;2:0.1;" is split into two parallel lists, so position 1 holds
    // feeling 1 here and intensity 0.2 in the next one. Both lists must keep the same length and
    // order.
    EXPECT_EQ(p.mood_feelings, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(p.mood_intensities, (std::vector<float>{0.6f, 0.2f, 0.1f}));
    // The number before ':' is the key and the comma-separated rest its list: "0:0.7,0.1;" gives
    // key 0 with 0.7 and 0.1.
    EXPECT_EQ(p.attitudes, (IntensityMap{{0, {0.7f, 0.1f}}, {1, {0.3f, 0.5f}}}));
    EXPECT_EQ(p.standards, (IntensityMap{{0, {0.9f}}, {1, {0.8f}}}));
    EXPECT_EQ(p.needs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(p.reactions, (std::vector<int32_t>{0, 1}));
    // The module's working fields hold the same values.
    EXPECT_EQ(module->mood_feelings, p.mood_feelings);
    EXPECT_EQ(module->attitudes, p.attitudes);
}

// Compares field by field, the floats exactly. That works because both patterns are parsed from
// the same number texts. A field added to Pattern must be added here too, or a difference in it
// goes unnoticed.
bool samePattern(const Pattern& a, const Pattern& b)
{
    return a.pattern_id == b.pattern_id && a.related_condition == b.related_condition &&
           a.mood_feelings == b.mood_feelings && a.mood_intensities == b.mood_intensities &&
           a.attitudes == b.attitudes && a.standards == b.standards && a.needs == b.needs &&
           a.reactions == b.reactions;
}

TEST(PatternFile, SectionsInReverseOrderGiveTheSamePattern)
{
    std::vector<std::string> sections;
    std::istringstream in(examplePattern());
    std::string line;
    // Drops the header line, which must stay on top and is written again below.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // A single ':' followed by a letter starts a section. Other lines, blank ones included,
        // join the section before them, so a keyword has to come first. For an empty line, line[0]
        // is the string's terminating zero and the test is false.
        if (line[0] == ':' && line.size() > 1 && std::isalpha(static_cast<unsigned char>(line[1])))
            sections.push_back(line + "\n");
        else
            sections.back() += line + "\n";
    }
    // One piece for each keyword; another number would mean the text was cut in the wrong places.
    ASSERT_EQ(sections.size(), 7u);
    std::string reversed = "# reversed\n::emotion_pattern\n";
    // The blank line put before each section also shows that empty lines between sections do no
    // harm.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        reversed += "\n" + *it;
    EXPECT_TRUE(samePattern(parsePattern(reversed), parsePattern(examplePattern())));
}

struct PatternCase {
    const char* name;
    // Has to occur in the example; only its first occurrence is replaced.
    const char* from;
    const char* to;
    std::function<void(const Pattern&)> check;
};

TEST(PatternFile, SectionEdgeCases)
{
    // Two rules are easy to break here. An entry counts only when a ';' ends it, so "1;2" gives
    // just 1, and a pattern id without ';' stays 0. For a repeated key the first list wins:
    // "2:0.1;2:0.9;" keeps 0.1.
    const PatternCase cases[] = {
        {"mood entries without ':' are skipped", "0:0.6;1:0.2;2:0.1;", "0:0.5;junk;1:0.25;",
         [](const Pattern& p) {
             EXPECT_EQ(p.mood_feelings, (std::vector<int32_t>{0, 1}));
             EXPECT_EQ(p.mood_intensities, (std::vector<float>{0.5f, 0.25f}));
         }},
        {"a key given twice keeps its first list", "0:0.7,0.1;1:0.3,0.5;", "2:0.1;2:0.9;",
         [](const Pattern& p) {
             EXPECT_EQ(p.attitudes, (IntensityMap{{2, {0.1f}}}));
         }},
        {"an empty value list is one value 0", "0:0.9;1:0.8;", "0:;",
         [](const Pattern& p) {
             EXPECT_EQ(p.standards, (IntensityMap{{0, {0.0f}}}));
         }},
        {"an empty map line", "0:0.9;1:0.8;", "", [](const Pattern& p) { EXPECT_TRUE(p.standards.empty()); }},
        {"duplicate needs stay", ":needs\n0;1;\n", ":needs\n1;1;0;\n",
         [](const Pattern& p) {
             EXPECT_EQ(p.needs, (std::vector<int32_t>{1, 1, 0}));
         }},
        {"a need after the last ';' is dropped", ":needs\n0;1;\n", ":needs\n1;2\n",
         [](const Pattern& p) { EXPECT_EQ(p.needs, (std::vector<int32_t>{1})); }},
        {"an empty reactions line", ":reactions\n0;1;\n", ":reactions\n\n",
         [](const Pattern& p) { EXPECT_TRUE(p.reactions.empty()); }},
        {"a pattern id without ';' stays 0", ":pattern_id\n1;\n", ":pattern_id\n1\n",
         [](const Pattern& p) { EXPECT_EQ(p.pattern_id, 0); }},
        {"negative and unparsable indices are kept for the appraisal", ":reactions\n0;1;\n",
         ":reactions\n-4;x;\n",
         [](const Pattern& p) {
             EXPECT_EQ(p.reactions, (std::vector<int32_t>{-4, 0}));
         }},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(parsePattern(replaced(examplePattern(), c.from, c.to)));
    }
}

struct PatternFailureCase {
    const char* name;
    std::string text;
    bool outOfRange; // otherwise the invalid-pattern message
};

TEST(PatternFile, FailureTable)
{
    const std::string p = examplePattern();
    std::vector<PatternFailureCase> cases;
    for (const char* keyword : {":pattern_id\n", ":related_condition\n", ":mood\n", ":attitudes\n",
                                ":standards\n", ":needs\n", ":reactions\n"}) {
        // Only the keyword line is removed and its value line stays behind, so the failure comes
        // from the missing section name.
        cases.push_back({keyword, replaced(p, keyword, ""), false});
    }
    // In the mood section an entry without ':' is skipped, but in attitudes and standards it makes
    // the file invalid.
    cases.push_back({"attitude entry without ':'", replaced(p, "0:0.7,0.1;1:0.3,0.5;", "2;"), false});
    cases.push_back({"standard entry without ':'", replaced(p, "0:0.9;1:0.8;", "0:0.9;1;"), false});
    // With no line after the keyword, reading its value runs past the last line and throws
    // std::out_of_range. An empty line there would be accepted as an empty list.
    cases.push_back({"keyword on the last line", replaced(p, ":reactions\n0;1;\n", ":reactions\n"), true});
    for (const PatternFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readEmotionText(c.text, "test.svp");
            ADD_FAILURE() << "accepted";
        } catch (const std::out_of_range&) {
            EXPECT_TRUE(c.outOfRange);
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_STREQ(error.what(), invalidPattern);
        }
    }
}

} // namespace
