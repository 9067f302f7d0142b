#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionFileReader.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

const char* const invalidCondition = "File contains invalid data. Please review its contents.";

std::unique_ptr<zoParserModule_Conditions> parseCondition(const std::string& text)
{
    ParsedEmotionFile parsed = readEmotionText(text, "test.svc");
    EXPECT_EQ(parsed.kind, EmotionFileKind::condition);
    return std::unique_ptr<zoParserModule_Conditions>(
        static_cast<zoParserModule_Conditions*>(parsed.module.release()));
}

template <typename T> std::ptrdiff_t indexIn(const std::vector<T>& list, const T* entry)
{
    return entry - list.data();
}

// Every field as text, so that two parses can be compared whole.
std::string describe(const ConditionData& c)
{
    std::ostringstream out;
    auto feelings = [&out](const FeelingList& list) {
        for (const FeelingRef& ref : list)
            out << ref.feeling << "=" << ref.intensity << ",";
    };
    out << "id " << c.condition_id << "\nfeelings ";
    for (const std::string& name : c.feelings.names)
        out << name << ";";
    out << " " << c.feelings.first_number << " " << c.feelings.default_intensity << "\nactors ";
    for (const ActorEntry& actor : c.akteurs)
        out << actor.name << ";";
    out << "\nobjects ";
    for (const ObjectEntry& object : c.objects)
        out << object.name << ";";
    for (const AttitudeEntry& a : c.attitudes) {
        out << "\nattitude " << a.name << " ";
        feelings(a.feelings);
        out << " actor " << indexIn(c.akteurs, a.actor);
    }
    for (const StandardEntry& s : c.standards) {
        out << "\nstandard " << s.name << " ";
        feelings(s.feelings);
        out << " object " << indexIn(c.objects, s.object);
    }
    out << "\ncategories " << c.need_category.p << " " << c.need_category.s << " " << c.need_category.t;
    for (const NeedEntry& n : c.needs) {
        out << "\nneed " << n.name << " ";
        feelings(n.feelings);
        out << " category " << n.category << " level " << *n.level;
    }
    for (const ReactionEntry& r : c.reactions) {
        out << "\nreaction " << r.name << " ";
        feelings(r.feelings);
    }
    return out.str();
}

// The example's sections as (keyword, data lines) blocks, to reorder them.
std::vector<std::string> exampleSections()
{
    std::vector<std::string> sections;
    std::istringstream in(exampleCondition());
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == ':')
            sections.push_back(line + "\n");
        else
            sections.back() += line + "\n";
    }
    return sections;
}

TEST(ConditionFile, WorkedExampleGivesTheStatedRecords)
{
    auto c = parseCondition(exampleCondition());
    EXPECT_EQ(c->condition_id, 7);
    EXPECT_EQ(c->feelings.names, (std::vector<std::string>{"joy", "anger", "fear"}));
    EXPECT_EQ(c->feelings.first_number, 0.5f);
    EXPECT_EQ(c->feelings.default_intensity, 0.25f);
    ASSERT_EQ(c->akteurs.size(), 2u);
    EXPECT_EQ(c->akteurs[0].name, "Mother");
    EXPECT_EQ(c->akteurs[1].name, "Stranger");
    ASSERT_EQ(c->objects.size(), 2u);
    EXPECT_EQ(c->objects[0].name, "Ball");
    EXPECT_EQ(c->objects[1].name, "Knife");

    EXPECT_EQ(describe(*c), "id 7\n"
                            "feelings joy;anger;fear; 0.5 0.25\n"
                            "actors Mother;Stranger;\n"
                            "objects Ball;Knife;\n"
                            "attitude liking 0=0.25,2=0.25, actor 0\n"
                            "attitude distrust 1=0.25,2=0.25, actor 1\n"
                            "standard toy 0=0.25, object 0\n"
                            "standard danger 2=0.25, object 1\n"
                            "categories 0.5 0.25 0.75\n"
                            "need play 0=0.8, category 0 level 0.5\n"
                            "need safety 2=0.6,1=0.1, category 1 level 0.25\n"
                            "reaction laugh 0=0.9,\n"
                            "reaction flee 2=0.7,1=0.2,");

    // Actors and objects are referred to by the entries themselves.
    EXPECT_EQ(c->attitudes[0].actor, &c->akteurs[0]);
    EXPECT_EQ(c->standards[1].object, &c->objects[1]);
    // All needs share one copy of the categories, and each level points into it.
    ASSERT_NE(c->needs[0].categories, nullptr);
    EXPECT_EQ(c->needs[0].categories, c->needs[1].categories);
    EXPECT_EQ(c->needs[0].level, &c->needs[0].categories->p);
    EXPECT_EQ(c->needs[1].level, &c->needs[1].categories->s);
}

TEST(ConditionFile, SectionOrderCommentsAndLineEndsDoNotChangeTheRecords)
{
    const std::string expected = describe(*parseCondition(exampleCondition()));
    std::vector<std::string> sections = exampleSections();
    ASSERT_EQ(sections.size(), 11u);

    std::string reversed = "::emotion_condition\n";
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        reversed += *it;
    EXPECT_EQ(describe(*parseCondition(reversed)), expected) << "reverse order";

    std::string commented = "# the world\n::emotion_condition\n";
    for (const std::string& section : sections)
        commented += "# next section\n\n" + section;
    EXPECT_EQ(describe(*parseCondition(commented)), expected) << "comments between sections";

    std::string windows;
    for (char ch : exampleCondition())
        windows += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(describe(*parseCondition(windows)), expected) << "Windows line ends";

    // A keyword's first line counts; a later copy and its data are ignored.
    EXPECT_EQ(describe(*parseCondition(exampleCondition() + ":condition_id\n9;\n")), expected)
        << "second copy";
}

TEST(ConditionFile, EqualFeelingNamesAreDistinctFeelings)
{
    auto c = parseCondition(replaced(replaced(exampleCondition(), "joy;anger;fear;", "joy;joy;fear;"),
                                     "liking:0,2:0;distrust:1,2:1;", "liking:0:0;distrust:1:1;"));
    ASSERT_EQ(c->feelings.names.size(), 3u);
    EXPECT_EQ(c->attitudes[0].feelings[0].feeling, 0);
    EXPECT_EQ(c->attitudes[1].feelings[0].feeling, 1);
    EXPECT_NE(c->attitudes[0].feelings[0].feeling, c->attitudes[1].feelings[0].feeling);
}

struct VariantCase {
    const char* name;
    const char* from; // a line of the worked example (with its line feed)
    const char* to;
    std::function<void(const zoParserModule_Conditions&)> check;
};

TEST(ConditionFile, SectionEdgeCases)
{
    const VariantCase cases[] = {
        {"an empty feeling list gives feeling 0", "liking:0,2:0;", "liking::0;",
         [](const zoParserModule_Conditions& c) {
             ASSERT_EQ(c.attitudes[0].feelings.size(), 1u);
             EXPECT_EQ(c.attitudes[0].feelings[0].feeling, 0);
         }},
        {"text after the last ';' of a names list is dropped", "joy;anger;fear;\n", "joy;anger;fear;awe\n",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.feelings.names, (std::vector<std::string>{"joy", "anger", "fear"}));
         }},
        {"names keep their spaces", "Mother;Stranger;\n", " Old Mother ;Stranger;\n",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.akteurs[0].name, " Old Mother "); }},
        {"a condition id without ';' stays 0", ":condition_id\n7;\n", ":condition_id\n42\n",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.condition_id, 0); }},
        {"numbers that do not parse are 0", ":condition_id\n7;\n", ":condition_id\nseven;\n",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.condition_id, 0); }},
        {"two categories set only p", "0.5,0.25,0.75;", "0.2,0.3;",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.need_category.p, 0.2f);
             EXPECT_EQ(c.need_category.s, -1.0f);
             EXPECT_EQ(c.need_category.t, -1.0f);
             EXPECT_EQ(*c.needs[1].level, -1.0f);
         }},
        {"three categories set all", "0.5,0.25,0.75;", "0.2,0.3,0.4;",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.need_category.p, 0.2f);
             EXPECT_EQ(c.need_category.s, 0.3f);
             EXPECT_EQ(c.need_category.t, 0.4f);
         }},
        {"no ',' sets no category", "0.5,0.25,0.75;", "0.5;",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.need_category.p, -1.0f); }},
        {"further ',' run on into t", "0.5,0.25,0.75;", "0.1,0.2,0.3,0.9;",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.need_category.t, 0.3f); }},
        {"a category word counts by its first letter", "play:0:p;safety:2,1:s;",
         "play:0:transcend;safety:2,1:s;",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.needs[0].category, 2);
             EXPECT_EQ(*c.needs[0].level, 0.75f);
         }},
        {"need values stop at a second ':'", "0:0.8;1:0.6,0.1;", "0:0.8;1:0.9,0.3:;",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.needs[1].feelings[0].intensity, 0.9f);
             EXPECT_EQ(c.needs[1].feelings[1].intensity, 0.25f); // 0.3 has no terminator
         }},
        {"fewer values leave the others at the default", "0:0.9;1:0.7,0.2;", "0:0.9;1:0.7;",
         [](const zoParserModule_Conditions& c) {
             EXPECT_EQ(c.reactions[1].feelings[0].intensity, 0.7f);
             EXPECT_EQ(c.reactions[1].feelings[1].intensity, 0.25f);
         }},
        {"a reaction line without final ';' creates no reaction",
         "laugh:0;flee:2,1;\n:reaction_values\n0:0.9;1:0.7,0.2;", "laugh:0\n:reaction_values\n",
         [](const zoParserModule_Conditions& c) { EXPECT_TRUE(c.reactions.empty()); }},
        {"text after a reaction's second ':' is ignored", "laugh:0;", "laugh:0:2,1;",
         [](const zoParserModule_Conditions& c) { EXPECT_EQ(c.reactions[0].feelings.size(), 1u); }},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            auto module = parseCondition(replaced(exampleCondition(), c.from, c.to));
            c.check(*module);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "rejected: " << error.what();
        }
    }
}

enum class Failure { invalidData, outOfRange, exitTooLarge, exitBadCategory };

struct FailureCase {
    const char* name;
    const char* from;
    const char* to;
    Failure failure;
};

void expectFailure(const std::string& text, Failure failure)
{
    try {
        readEmotionText(text, "world.svc");
        ADD_FAILURE() << "the file was accepted";
    } catch (const EmotionExit& exit) {
        if (failure == Failure::exitTooLarge) {
            EXPECT_EQ(exit.status(), -5);
        } else if (failure == Failure::exitBadCategory) {
            EXPECT_EQ(exit.status(), -3);
        } else {
            ADD_FAILURE() << "unexpected exit " << exit.status() << ": " << exit.message();
        }
    } catch (const std::out_of_range&) {
        EXPECT_EQ(failure, Failure::outOfRange);
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(failure, Failure::invalidData);
        EXPECT_STREQ(error.what(), invalidCondition);
    }
}

TEST(ConditionFile, FailureTable)
{
    const FailureCase cases[] = {
        // A missing keyword fails its reader; references into its empty list are out of range.
        {"missing :condition_id", ":condition_id\n", "", Failure::invalidData},
        {"missing :feelings", ":feelings\n", "", Failure::outOfRange},
        {"missing :akteurs", ":akteurs\n", "", Failure::outOfRange},
        {"missing :objects", ":objects\n", "", Failure::outOfRange},
        {"missing :attitudes", ":attitudes\n", "", Failure::invalidData},
        {"missing :standards", ":standards\n", "", Failure::invalidData},
        {"missing :need_category", ":need_category\n", "", Failure::invalidData},
        {"missing :needs", ":needs\n", "", Failure::outOfRange},
        {"missing :need_values", ":need_values\n", "", Failure::invalidData},
        {"missing :reactions", ":reactions\n", "", Failure::outOfRange},
        {"missing :reaction_values", ":reaction_values\n", "", Failure::invalidData},
        {"need value entry without ':'", "0:0.8;1:0.6,0.1;", "0:0.8;1;", Failure::invalidData},
        {"reaction value entry without ':'", "0:0.9;1:0.7,0.2;", "0;", Failure::invalidData},
        {"a keyword in other letter case is a plain line", ":standards\n", ":Standards\n",
         Failure::invalidData},
        {"feeling index past the table", "liking:0,2:0;", "liking:0,3:0;", Failure::outOfRange},
        {"negative feeling index", "toy:0:0;", "toy:-1:0;", Failure::outOfRange},
        {"actor index past the list", "distrust:1,2:1;", "distrust:1,2:2;", Failure::outOfRange},
        {"object index past the list", "danger:2:1;", "danger:2:5;", Failure::outOfRange},
        {"reaction feeling past the table", "laugh:0;", "laugh:4;", Failure::outOfRange},
        {"need value for need 5", "0:0.8;1:0.6,0.1;", "5:0.8;", Failure::outOfRange},
        {"reaction value for reaction 5", "0:0.9;1:0.7,0.2;", "0:0.9;5:0.7;", Failure::outOfRange},
        {"more need values than feelings", "0:0.8;1:0.6,0.1;", "0:0.8,0.1;", Failure::outOfRange},
        {"need category p of 1.0", "0.5,0.25,0.75;", "1.0,0,0;", Failure::exitTooLarge},
        {"need category s above 1.0", "0.5,0.25,0.75;", "0.5,1.5,0.2;", Failure::exitTooLarge},
        {"need category t of 1", "0.5,0.25,0.75;", "0.5,0.25,1;", Failure::exitTooLarge},
        // A value that is not a number is not below 1.0 either.
        {"need category p not a number", "0.5,0.25,0.75;", "nan,0.25,0.75;", Failure::exitTooLarge},
        {"need category s not a number", "0.5,0.25,0.75;", "0.5,-NAN,0.75;", Failure::exitTooLarge},
        {"need category t not a number", "0.5,0.25,0.75;", "0.5,0.25,nan(1);", Failure::exitTooLarge},
        {"need category of infinity", "0.5,0.25,0.75;", "0.5,inf,0.75;", Failure::exitTooLarge},
        {"need category letter x", "play:0:p;", "rest:0:x;", Failure::exitBadCategory},
        {"empty need category", "play:0:p;", "play:0:;", Failure::exitBadCategory},
        {"upper-case need category", "play:0:p;", "play:0:P;", Failure::exitBadCategory},
        // Entries whose fields are not all delimited are rejected rather than guessed at.
        {"attitude without its second ':'", "liking:0,2:0;", "liking:0,2;", Failure::invalidData},
        {"standard without ':'", "toy:0:0;", "toy;", Failure::invalidData},
        {"need without its second ':'", "safety:2,1:s;", "safety:2,1:s;rest:0;", Failure::invalidData},
        {"reaction without ':'", "flee:2,1;", "flee:2,1;cry;", Failure::invalidData},
        // A failed section leaves the entries after the bad one out; later references miss them.
        {"values for a need after a bad one", "play:0:p;", "play:0;", Failure::outOfRange},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(replaced(exampleCondition(), c.from, c.to), c.failure);
    }
}

TEST(ConditionFile, DataLinesPastTheEndAreOutOfRange)
{
    std::string text = replaced(exampleCondition(), ":condition_id\n7;\n", "");
    expectFailure(text + ":condition_id\n", Failure::outOfRange);
    // The names of the feelings and their first number are the file's last lines.
    text = replaced(exampleCondition(), ":feelings\njoy;anger;fear;\n0.5\n0.25\n", "");
    expectFailure(text + ":feelings\njoy;anger;fear;\n0.5\n", Failure::outOfRange);
}

TEST(ConditionFile, ValueChecksNameTheFileSectionAndValue)
{
    try {
        readEmotionText(replaced(exampleCondition(), "0.5,0.25,0.75;", "0.5,1.25,0.75;"), "world.svc");
        ADD_FAILURE() << "accepted";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitNeedCategoryTooLarge);
        EXPECT_EQ(exit.message(), "world.svc: section \":need_category\": value s = \"1.25\" is 1.0 or more; "
                                  "every need category must be below 1.0");
    }
    try {
        readEmotionText(replaced(exampleCondition(), "0.5,0.25,0.75;", "0.5,0.25,nan;"), "world.svc");
        ADD_FAILURE() << "accepted";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitNeedCategoryTooLarge);
        EXPECT_EQ(exit.message(), "world.svc: section \":need_category\": value t = \"nan\" is not a number; "
                                  "every need category must be below 1.0");
    }
    try {
        readEmotionText(replaced(exampleCondition(), "safety:2,1:s;", "safety:2,1:x;"), "world.svc");
        ADD_FAILURE() << "accepted";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitBadNeedCategory);
        EXPECT_EQ(exit.message(), "world.svc: section \":needs\": need \"safety\" has category \"x\"; "
                                  "a need category must start with p, s or t");
    }
}

TEST(ConditionFile, ValueChecksAreNotStandardExceptions)
{
    // A handler for load errors (catch std::exception) must let the exit status through.
    bool reachedOuterHandler = false;
    try {
        try {
            readEmotionText(replaced(exampleCondition(), "play:0:p;", "play:0:q;"), "world.svc");
        } catch (const std::exception&) {
            ADD_FAILURE() << "an exit was caught as a std::exception";
        }
    } catch (const EmotionExit& exit) {
        reachedOuterHandler = true;
        EXPECT_EQ(exit.status(), -3);
    }
    EXPECT_TRUE(reachedOuterHandler);
}

struct NumberCase {
    const char* text;
    int32_t integer;
    float real;
};

TEST(EmotionGrammar, NumbersConvertLikeTheStandardConversions)
{
    const NumberCase cases[] = {
        {"12", 12, 12.0f},
        {"  -3x", -3, -3.0f},
        {"+5", 5, 5.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"0.75;", 0, 0.75f},
        {".5", 0, 0.5f},
        {"1e3", 1, 1000.0f},
        {"\t0.25 1", 0, 0.25f},
        {"99999999999", INT32_MAX, 99999999999.0f},
        {"-99999999999", INT32_MIN, -99999999999.0f},
        {"1e39", 1, HUGE_VALF},
        {"-1e39", -1, -HUGE_VALF},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(emotiongrammar::toInt(c.text), c.integer);
        EXPECT_EQ(emotiongrammar::toFloat(c.text), c.real);
    }
    EXPECT_TRUE(std::isnan(emotiongrammar::toFloat("nan")));
}

} // namespace
