/*
 * Runs the whole loading sequence: the condition file fills the one shared pool, the pattern file
 * adds a pattern to it, and the appraisal stores a result under a random key in the registry. The
 * pool and the data center outlive a single load, so the fixture resets them around each test, and
 * a test calls the reset itself when it needs a new start halfway. The tests cover a good load,
 * repeated loads, failures at different stages, and the application's own resource files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "app/emotion/Datacenter.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionLoader.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

using EmotionLoader = FreshModel;

// Runs the action and compares the whole message of the std::runtime_error it must throw.
// std::out_of_range derives from std::logic_error, so the second handler would not catch it; the
// first one reports it as a failure with its text. An exception of another kind leaves this helper
// and is reported by the test framework.
void expectRuntimeError(const std::function<void()>& action, const char* message)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        ADD_FAILURE() << "out of range: " << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), message);
    }
}

TEST_F(EmotionLoader, TheExampleFilesGiveTheStatedModel)
{
    const std::string condition = writeTempFile("vnr.svc", exampleCondition());
    const std::string pattern = writeTempFile("vnr_pattern.svp", examplePattern());
    // The reset leaves neither object behind, so the ones found after the load were made by it.
    EXPECT_EQ(Datapool::instance(), nullptr);
    EXPECT_EQ(Datacenter::instance(), nullptr);

    // The clock is read on both sides of the load because the seed is a time in whole seconds that
    // the test cannot see directly.
    const std::time_t before = std::time(nullptr);
    EmotionModel model = loadEmotionModelFiles(condition, pattern);
    const std::time_t after = std::time(nullptr);
    Datapool* pool = Datapool::instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(model.datacenter, Datacenter::instance());
    EXPECT_EQ(&model.datacenter->pool, pool);
    EXPECT_EQ(model.patternId, 1);
    ASSERT_NE(model.result, nullptr);
    EXPECT_EQ(model.result->chosen_reaction, &pool->reactions[0]);
    EXPECT_EQ(model.result->chosen_reaction->name, "laugh");
    ASSERT_EQ(model.datacenter->registry->results.size(), 1u);
    const auto& [key, stored] = *model.datacenter->registry->results.begin();
    // The first draw of the generator that the registry seeded with the time of the load.
    std::vector<int32_t> firstDraws;
    // The load may cross a second boundary, so each second from before to after is tried as the
    // seed. With 100 and 101, for example, two first draws are collected and the key must be one
    // of them. This reseeds the global generator, which is harmless here because the load has
    // already drawn its key.
    for (std::time_t t = before; t <= after; ++t) {
        std::srand(static_cast<unsigned>(t));
        firstDraws.push_back(static_cast<int32_t>(std::rand()));
    }
    EXPECT_THAT(firstDraws, ::testing::Contains(key));
    // The model and the registry entry refer to the same result object, not to two equal ones.
    EXPECT_EQ(stored.get(), model.result);
    EXPECT_EQ(model.datacenter->findResult(key), model.result);

    // The pool holds the condition's records; its pointers point into its own lists.
    EXPECT_EQ(pool->condition_id, 7);
    EXPECT_EQ(pool->feelings.names.size(), 3u);
    EXPECT_EQ(pool->attitudes[1].actor, &pool->akteurs[1]);
    EXPECT_EQ(pool->standards[1].object, &pool->objects[1]);
    // The pool shares the categories of its first need, and the level of the second need points
    // into that same object. Copying the categories for each need would break these address
    // checks.
    EXPECT_EQ(pool->categories, pool->needs[0].categories);
    EXPECT_EQ(pool->needs[1].level, &pool->categories->s);
    // Must hold before the next line, where at(1) would throw for a missing id.
    ASSERT_EQ(pool->patterns.count(1), 1u);
    EXPECT_EQ(model.datacenter->findPattern(1), &pool->patterns.at(1));
    EXPECT_EQ(model.datacenter->findPattern(2), nullptr);
    // std::rand gives no negative number, so -1 cannot be a stored key.
    EXPECT_EQ(model.datacenter->findResult(-1), nullptr);
}

TEST_F(EmotionLoader, APatternOfAnotherConditionLeavesNoResultButAnEmptyEntry)
{
    EmotionModel model = loadTexts(
        exampleCondition(), replaced(examplePattern(), ":related_condition\n7;", ":related_condition\n8;"));
    EXPECT_EQ(model.result, nullptr);
    // The pattern names condition 8 while the pool holds 7, so nothing is appraised. The key is
    // entered all the same, with a null result, so code that walks the registry must expect null
    // values.
    ASSERT_EQ(model.datacenter->registry->results.size(), 1u);
    EXPECT_EQ(model.datacenter->registry->results.begin()->second, nullptr);
    EXPECT_EQ(model.patternId, 1);
}

TEST_F(EmotionLoader, ASecondLoadKeepsThePoolAndTheFirstPatternAndAddsAResult)
{
    EmotionModel first = loadTexts(exampleCondition(), examplePattern());
    Datapool* pool = Datapool::instance();
    // The second condition file is read again, but the pool keeps the first records; the
    // pattern with the same id keeps the first pattern.
    EmotionModel second = loadTexts(replaced(exampleCondition(), "Mother;", "Father;"),
                                    replaced(examplePattern(), "0:0.6;1:0.2;2:0.1;", "0:0.3;"));
    EXPECT_EQ(Datapool::instance(), pool);
    EXPECT_EQ(second.datacenter, first.datacenter);
    EXPECT_EQ(pool->akteurs[0].name, "Mother");
    EXPECT_EQ(pool->patterns.size(), 1u);
    // The second text has a single mood entry, so three entries show that the first pattern was
    // kept.
    EXPECT_EQ(pool->patterns.at(1).mood_feelings.size(), 3u);
    ASSERT_NE(second.result, nullptr);
    // The appraisal still runs on the second load and makes its own result. That result also has
    // three mood entries, since it is built from the kept pattern.
    EXPECT_NE(second.result, first.result);
    EXPECT_EQ(second.result->mood->size(), 3u);
    EXPECT_EQ(first.datacenter->registry->results.size(), 2u);

    // A pattern with a new id is added and appraised.
    EmotionModel third =
        loadTexts(exampleCondition(), replaced(examplePattern(), ":pattern_id\n1;", ":pattern_id\n4;"));
    EXPECT_EQ(third.patternId, 4);
    EXPECT_EQ(pool->patterns.size(), 2u);
    EXPECT_NE(third.result, nullptr);
}

TEST_F(EmotionLoader, FailureTable)
{
    const std::string c = exampleCondition();
    const std::string p = examplePattern();
    // The texts are swapped, so each one is valid but stands in the wrong place. The condition is
    // judged first, which is why its message appears.
    expectRuntimeError([&] { loadTexts(p, c); }, "Condition file isn't valid!");
    expectRuntimeError([&] { loadTexts(p, p); }, "Condition file isn't valid!");
    // A rejected condition file must not leave a pool, or a later good load would keep the wrong
    // records.
    EXPECT_EQ(Datapool::instance(), nullptr);
    expectRuntimeError([&] { loadTexts(c, c); }, "Pattern file isn't valid!");
    // The condition in the load above was valid and only the pattern was refused, so the reset
    // gives the next case a fresh start.
    resetEmotionModel();
    expectRuntimeError([&] { loadTexts(c, replaced(p, ":mood\n", "")); },
                       "Pattern file contains invalid data. Please review its contents.");
    resetEmotionModel();
    expectRuntimeError([&] { loadTexts(replaced(c, ":attitudes\n", ""), p); },
                       "File contains invalid data. Please review its contents.");
    expectRuntimeError([&] { loadTexts("# nothing\n", p); },
                       "File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)");
    expectRuntimeError([&] { loadEmotionModelFiles(writeTempFile("none.svc", "") + ".missing", "x.svp"); },
                       "Unable to open file! Is it placed where it should be?");
    expectRuntimeError(
        [&] {
            loadEmotionModelFiles(writeTempFile("good.svc", c), writeTempFile("none.svp", "") + ".missing");
        },
        "Unable to open file! Is it placed where it should be?");

    // The pattern file itself is good; what is refused is a model that no condition load has
    // filled.
    EmotionModel empty;
    expectRuntimeError([&] { loadPatternFile(empty, writeTempFile("p.svp", p)); },
                       "First init Datapool and Datacenter!");
}

// The entries that belong to the removed needs or reactions are taken out too, in the condition
// and in the pattern, so the empty list is what fails and not a dangling index.
TEST_F(EmotionLoader, AConditionNeedsANeedAndAReaction)
{
    // No needs: the pool cannot take the categories of the first need.
    EXPECT_THROW(loadTexts(replaced(replaced(exampleCondition(), "play:0:p;safety:2,1:s;", ""),
                                    "0:0.8;1:0.6,0.1;", ""),
                           replaced(examplePattern(), ":needs\n0;1;", ":needs\n")),
                 std::out_of_range);
    // The exception comes before the pool is put in place, so the next load starts without one.
    EXPECT_EQ(Datapool::instance(), nullptr);

    // No reactions: a result cannot take the first reaction.
    EXPECT_THROW(
        loadTexts(replaced(replaced(exampleCondition(), "laugh:0;flee:2,1;", ""), "0:0.9;1:0.7,0.2;", ""),
                  replaced(examplePattern(), ":reactions\n0;1;", ":reactions\n")),
        std::out_of_range);
}

TEST_F(EmotionLoader, ValueChecksLeaveTheLoadingSequenceAsExits)
{
    // A refused value is reported as an EmotionExit with a status, unlike the runtime errors of
    // the failure table. Its message must name the file, here the name that loadTexts gives the
    // condition.
    try {
        loadTexts(replaced(exampleCondition(), "0.5,0.25,0.75;", "1.0,0,0;"), examplePattern());
        ADD_FAILURE() << "loaded";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), -5);
        EXPECT_NE(exit.message().find("test.svc"), std::string::npos);
    }
    EXPECT_EQ(Datapool::instance(), nullptr);
}

TEST_F(EmotionLoader, TheApplicationsOwnWorldLoadsWhole)
{
    EmotionModel model = loadEmotionModelFiles(std::string(VN_SOURCE_DIR) + "/resources/vnr.svc",
                                               std::string(VN_SOURCE_DIR) + "/resources/vnr_pattern.svp");
    const Datapool& pool = *Datapool::instance();
    const Appraiser& a = model.datacenter->registry->appraiser;
    // Each flag stands for one part of the appraisal; a non-null result alone would not show that
    // every part worked.
    EXPECT_TRUE(a.moodSucceeded && a.attitudesSucceeded && a.standardsSucceeded && a.needsSucceeded &&
                a.reactionsSucceeded);
    ASSERT_NE(model.result, nullptr);
    const AppraisalResult& r = *model.result;

    EXPECT_GE(pool.feelings.names.size(), 5u);
    EXPECT_GE(pool.akteurs.size(), 4u);
    EXPECT_EQ(pool.objects.size(), 7u) << "the agents' size table has seven entries";
    EXPECT_GE(pool.reactions.size(), 3u);
    // The category is used as an index here, so it must be 0, 1 or 2, and each of these must occur
    // in at least one need.
    bool categories[3] = {false, false, false};
    for (const NeedEntry& need : pool.needs)
        categories[need.category] = true;
    EXPECT_TRUE(categories[0] && categories[1] && categories[2]);
    // Three entries are the least from which moodTargetColor gives a color.
    ASSERT_GE(r.mood->size(), 3u);
    for (const ActorEntry& actor : pool.akteurs) {
        const AttitudeEntry* attitude = r.findAttitude(&actor);
        ASSERT_NE(attitude, nullptr) << actor.name;
        // The tint takes red from the first feeling and green from the second; with fewer than
        // two, green would fall to 0.
        EXPECT_GE(attitude->feelings.size(), 2u) << actor.name;
    }
    for (const ObjectEntry& object : pool.objects) {
        const StandardEntry* standard = r.findStandard(&object);
        ASSERT_NE(standard, nullptr) << object.name;
        EXPECT_GE(standard->feelings.size(), 2u) << object.name;
    }
    // Every actor meets every object without a failed step.
    for (const ActorEntry& actor : pool.akteurs) {
        // Tries the full grid: four actors and seven objects, for example, make 28 situations.
        for (const ObjectEntry& object : pool.objects)
            EXPECT_TRUE(model.result->evaluateSituation(Situation{" ", &actor, &object}))
                << actor.name << " with " << object.name;
    }
}

} // namespace
