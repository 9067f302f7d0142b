/*
 * Checks how a loaded emotion model is appraised against its condition, and how evaluating a
 * situation then changes the result. Each test edits the worked example's condition or pattern
 * text, loads both through the fixture, and compares the result with values worked out by hand. An
 * evaluation combines attitude and standard, selects a need whose category gives the weight,
 * updates memories, lets standard, attitude and mood drift, and chooses a reaction last. The probe
 * calls single steps of that path, so intermediate values must be read before the evaluation that
 * changes their inputs. Result and pool are linked by address, so many checks compare pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/emotion/Datacenter.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "tests/app/emotion/AppraisalResultProbe.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

// Feeling indices of the worked example.
constexpr FeelingId joy = 0, anger = 1, fear = 2;

// Keeps the loaded model and its pool together for a test. A test must call load before it uses
// situation, appraiser or pool_, because these reach through what the last load stored.
class Appraisal : public FreshModel {
protected:
    EmotionModel load(const std::string& condition, const std::string& pattern)
    {
        // The member keeps hold of the model after the returned copy is gone. Tests rely on this
        // when they bind a reference to *load(...).result, where the copy is only a temporary.
        model_ = loadTexts(condition, pattern);
        // Fetched again on each load: resetEmotionModel leaves no pool, so a pointer from before a
        // reset must not be used.
        pool_ = Datapool::instance();
        return model_;
    }
    EmotionModel loadExample() { return load(exampleCondition(), examplePattern()); }

    // The situation points at the pool's own entries, because memories are keyed by these
    // addresses. at() throws for an index the condition does not have, so a wrong test index fails
    // instead of reading past the end.
    Situation situation(int actor, int object) const
    {
        return Situation{" ", &pool_->akteurs.at(actor), &pool_->objects.at(object)};
    }
    // The appraiser that the loading used, whose flags tell which steps accepted the pattern. The
    // flags stay readable when loading gave no result.
    const Appraiser& appraiser() const { return model_.datacenter->registry->appraiser; }

    EmotionModel model_;
    Datapool* pool_ = nullptr;
};

// Compares order as well as content: entry i must have the expected feeling and an intensity equal
// within float rounding.
void expectFeelings(const FeelingList& actual, const std::vector<std::pair<FeelingId, float>>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // still goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].feeling, expected[i].first) << "entry " << i;
        EXPECT_FLOAT_EQ(actual[i].intensity, expected[i].second) << "entry " << i;
    }
}

// Fixes the starting state that the other worked-example tests build on: intensities come from the
// pattern, memories are empty, and a reaction is already chosen before any situation is evaluated.
TEST_F(Appraisal, WorkedExampleAfterLoading)
{
    EmotionModel model = loadExample();
    ASSERT_NE(model.result, nullptr);
    const AppraisalResult& r = *model.result;
    expectFeelings(*r.mood, {{joy, 0.6f}, {anger, 0.2f}, {fear, 0.1f}});
    ASSERT_NE(r.chosen_reaction, nullptr);
    EXPECT_EQ(r.chosen_reaction->name, "laugh");
    EXPECT_TRUE(r.memories.by_actor.empty());
    EXPECT_TRUE(r.memories.by_object.empty());
    ASSERT_EQ(r.attitudes->size(), 2u);
    expectFeelings((*r.attitudes)[0].feelings, {{joy, 0.7f}, {fear, 0.1f}});
    expectFeelings((*r.attitudes)[1].feelings, {{anger, 0.3f}, {fear, 0.5f}});
    // Copies share name and actor with the pool's entry; the pool keeps its own intensities.
    EXPECT_EQ((*r.attitudes)[0].name, "liking");
    EXPECT_EQ((*r.attitudes)[0].actor, &pool_->akteurs[0]);
    // The result's copy has joy 0.7 from the pattern while the pool's entry still has 0.25. If
    // both shared storage, the drift of an evaluation would change the condition's data.
    EXPECT_EQ(pool_->attitudes[0].feelings[0].intensity, 0.25f);
    expectFeelings((*r.standards)[0].feelings, {{joy, 0.9f}});
    expectFeelings((*r.standards)[1].feelings, {{fear, 0.8f}});
    // Needs and reactions, unlike attitudes and standards, are pointers to the pool's entries. A
    // change to a pool entry is therefore seen through the result at once.
    EXPECT_EQ(*r.needs, (std::vector<const NeedEntry*>{&pool_->needs[0], &pool_->needs[1]}));
    EXPECT_EQ(r.reactions, (std::vector<const ReactionEntry*>{&pool_->reactions[0], &pool_->reactions[1]}));
    const Appraiser& flags = appraiser();
    EXPECT_TRUE(flags.moodSucceeded && flags.attitudesSucceeded && flags.standardsSucceeded &&
                flags.needsSucceeded && flags.reactionsSucceeded);
}

// Follows one event through the whole evaluation. The probe calls come before evaluateSituation,
// since the drift would otherwise change the mood, attitude and standard that they read.
TEST_F(Appraisal, WorkedExampleEvaluationGivesEveryStatedValue)
{
    AppraisalResult& r = *loadExample().result;
    const Situation motherWithBall = situation(0, 0);

    // 1. Combined feelings: joy (0.9 + 0.7) x 0.5, fear from the attitude.
    std::optional<FeelingList> combined = AppraisalResultProbe::combineFeelings(r, motherWithBall);
    // Stops the test here if nothing was combined, as the optional is dereferenced in the next
    // steps.
    ASSERT_TRUE(combined.has_value());
    expectFeelings(*combined, {{joy, 0.8f}, {fear, 0.1f}});

    // 2. Need distances: play 0.1, safety (0.5 + 0.25) / 2 with joy standing in for anger.
    EXPECT_FLOAT_EQ(AppraisalResultProbe::needDistance(r, pool_->needs[0], *combined), 0.1f);
    // Fear is 0.1 in both lists and the need wants 0.6, so it deviates by 0.5. For anger, the
    // combined joy 0.8 and the mood's anger 0.2 blend with weight 0.25 to 0.35, which is 0.25 away
    // from 0.1.
    EXPECT_FLOAT_EQ(AppraisalResultProbe::needDistance(r, pool_->needs[1], *combined), 0.375f);
    // Play wins with 0.1 against 0.375. The answer is the address of its category level, whose
    // value 0.5 is the weight of the drift below.
    EXPECT_EQ(AppraisalResultProbe::selectNeed(r, *combined), &pool_->categories->p);

    EXPECT_TRUE(r.evaluateSituation(motherWithBall));

    // 3. Memories of Mother and of the ball.
    ASSERT_EQ(r.memories.by_actor.size(), 1u);
    ASSERT_EQ(r.memories.by_object.size(), 1u);
    // The key is the pool entry's address, not its name, so a later event with the same actor
    // finds this memory again.
    EXPECT_EQ(r.memories.by_actor[0].key, &pool_->akteurs[0]);
    EXPECT_EQ(r.memories.by_object[0].key, &pool_->objects[0]);
    expectFeelings(r.memories.by_actor[0].feelings, {{joy, 0.8f}, {fear, 0.1f}});
    expectFeelings(r.memories.by_object[0].feelings, {{joy, 0.8f}, {fear, 0.1f}});

    // 4. Drift of standard, attitude and mood.
    expectFeelings((*r.standards)[0].feelings, {{joy, 0.85f}});
    expectFeelings((*r.attitudes)[0].feelings, {{joy, 0.75f}, {fear, 0.1f}});
    // Anger keeps 0.2 because neither memory contains it.
    expectFeelings(*r.mood, {{joy, 0.7f}, {anger, 0.2f}, {fear, 0.1f}});
    // The others and the pool stay as they were.
    expectFeelings((*r.attitudes)[1].feelings, {{anger, 0.3f}, {fear, 0.5f}});
    expectFeelings((*r.standards)[1].feelings, {{fear, 0.8f}});
    EXPECT_EQ(pool_->standards[0].feelings[0].intensity, 0.25f);

    // 5. Laugh (0.2) stays ahead of flee (0.3); the target colour is 178, 51, 25.
    EXPECT_EQ(r.chosen_reaction, &pool_->reactions[0]);
    std::optional<EmotionColor> color = moodTargetColor(r);
    ASSERT_TRUE(color.has_value());
    // The channels match joy, anger and fear times 255 with the fraction dropped: 178.5 gives 178,
    // 51 stays 51, and 25.5 gives 25.
    EXPECT_EQ(color->r, 178);
    EXPECT_EQ(color->g, 51);
    EXPECT_EQ(color->b, 25);
}

// Standard and attitude approach each other evenly (0.85 and 0.75, then 0.825 and 0.775), so their
// mean, the combined joy, stays at 0.8 and is a fixed target for the mood.
TEST_F(Appraisal, RepeatedEvaluationsMoveTowardsTheCombinedFeelingsWithoutNewMemories)
{
    AppraisalResult& r = *loadExample().result;
    float mood = 0.6f, standard = 0.9f, attitude = 0.7f;
    // The gap of the mood halves each time, so after 12 rounds 0.2 has shrunk to about 0.00005,
    // well inside the final tolerance. Many more rounds would bring the steps down to float
    // resolution and break the strict comparisons below.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(r.evaluateSituation(situation(0, 0)));
        EXPECT_EQ(r.memories.by_actor.size(), 1u);
        EXPECT_EQ(r.memories.by_object.size(), 1u);
        // Each value comes closer to 0.8 from its own side and never overshoots.
        const float nextMood = (*r.mood)[0].intensity;
        const float nextStandard = (*r.standards)[0].feelings[0].intensity;
        const float nextAttitude = (*r.attitudes)[0].feelings[0].intensity;
        EXPECT_GT(nextMood, mood);
        EXPECT_LE(nextMood, 0.8f);
        EXPECT_LT(nextStandard, standard);
        EXPECT_GE(nextStandard, 0.8f - 1e-6f);
        EXPECT_GT(nextAttitude, attitude);
        EXPECT_LE(nextAttitude, 0.8f + 1e-6f);
        mood = nextMood;
        standard = nextStandard;
        attitude = nextAttitude;
    }
    EXPECT_NEAR(mood, 0.8f, 1e-3f);
    EXPECT_NEAR((*r.mood)[1].intensity, 0.2f, 1e-6f); // anger is in no memory
}

// Builds two memories with different feelings first, then an event that joins them. The third
// situation needs both earlier ones, in this order, so that the knife is the second object
// remembered.
TEST_F(Appraisal, TheLongerMemoryLeadsTheMoodUpdate)
{
    AppraisalResult& r = *loadExample().result;
    ASSERT_TRUE(r.evaluateSituation(situation(0, 0))); // Mother {joy, fear}
    ASSERT_TRUE(r.evaluateSituation(situation(1, 1))); // the knife {anger, fear}
    const float angerBefore = (*r.mood)[1].intensity;
    // Read before the evaluation, which changes the inputs of the need selection. Dereferencing
    // the pointer copies the weight.
    const float lambda =
        *AppraisalResultProbe::selectNeed(r, *AppraisalResultProbe::combineFeelings(r, situation(0, 1)));

    // Mother with the knife: the knife's memory gains joy and is longer than Mother's, so it
    // leads, and its anger (which Mother's memory lacks) reaches the mood.
    ASSERT_TRUE(r.evaluateSituation(situation(0, 1)));
    const MemoryEntry& knife = r.memories.by_object[1];
    ASSERT_EQ(knife.feelings.size(), 3u);
    ASSERT_EQ(r.memories.by_actor[0].feelings.size(), 2u);
    EXPECT_EQ(knife.feelings[0].feeling, anger);
    // Reads the knife's anger after the evaluation, because the mood is updated from the memory as
    // it stands then.
    EXPECT_FLOAT_EQ((*r.mood)[1].intensity,
                    knife.feelings[0].intensity * lambda + angerBefore * (1.0f - lambda));
    // Without this the test could pass with no effect at all, if the remembered anger happened to
    // equal the mood's.
    EXPECT_NE((*r.mood)[1].intensity, angerBefore);
}

// An event needs both an attitude towards the actor and a standard for the object. Each call lacks
// just one of them, and neither may leave a memory or a drift behind.
TEST_F(Appraisal, AnEventWithoutAttitudeOrStandardChangesNothing)
{
    // Only Mother's attitude and the ball's standard take part.
    AppraisalResult& r =
        *load(exampleCondition(), replaced(replaced(examplePattern(), "0:0.7,0.1;1:0.3,0.5;", "0:0.7,0.1;"),
                                           "0:0.9;1:0.8;", "0:0.9;"))
             .result;
    EXPECT_FALSE(r.evaluateSituation(situation(1, 0))) << "Stranger has no attitude";
    EXPECT_FALSE(r.evaluateSituation(situation(0, 1))) << "the knife has no standard";
    EXPECT_TRUE(r.memories.by_actor.empty());
    EXPECT_TRUE(r.memories.by_object.empty());
    expectFeelings(*r.mood, {{joy, 0.6f}, {anger, 0.2f}, {fear, 0.1f}});
    expectFeelings((*r.attitudes)[0].feelings, {{joy, 0.7f}, {fear, 0.1f}});
}

// One edit of the example's pattern with the outcome of loading it. The check may be null when
// flags and result say enough.
struct AppraiseCase {
    const char* name;
    const char* from; // in the worked example's pattern
    const char* to;
    bool result;
    bool flags[5]; // mood, attitudes, standards, needs, reactions
    std::function<void(const AppraisalResult&, const Datapool&)> check;
};

// The steps fail separately: a bad mood, attitude, standard or need clears only its own flag and
// leaves its part of the result without a value, while the others still run. Only a bad reaction
// costs the whole result.
TEST_F(Appraisal, EachStepChecksThePatternAgainstTheCondition)
{
    const AppraiseCase cases[] = {
        {"mood feeling 7 of three",
         "0:0.6;1:0.2;2:0.1;",
         "0:0.6;7:0.2;",
         true,
         {false, true, true, true, true},
         [](const AppraisalResult& r, const Datapool&) { EXPECT_FALSE(r.mood.has_value()); }},
        {"negative mood feeling",
         "0:0.6;1:0.2;2:0.1;",
         "-1:0.6;",
         true,
         {false, true, true, true, true},
         [](const AppraisalResult& r, const Datapool&) { EXPECT_FALSE(r.mood.has_value()); }},
        {"an empty mood is an empty list",
         "0:0.6;1:0.2;2:0.1;",
         "",
         true,
         {true, true, true, true, true},
         [](const AppraisalResult& r, const Datapool&) {
             // An optional holding an empty list means the step succeeded with nothing to do; an
             // optional without a value means it failed.
             ASSERT_TRUE(r.mood.has_value());
             EXPECT_TRUE(r.mood->empty());
         }},
        {"three intensities for an attitude with two feelings",
         "0:0.7,0.1;",
         "0:0.7,0.1,0.2;",
         true,
         {true, false, true, true, true},
         [](const AppraisalResult& r, const Datapool&) {
             EXPECT_FALSE(r.attitudes.has_value());
             EXPECT_TRUE(r.standards.has_value());
         }},
        {"unknown attitude", "0:0.7,0.1;", "2:0.7,0.1;", true, {true, false, true, true, true}, nullptr},
        {"two intensities for a standard with one feeling",
         "0:0.9;1:0.8;",
         "0:0.9,0.1;1:0.8;",
         true,
         {true, true, false, true, true},
         [](const AppraisalResult& r, const Datapool&) { EXPECT_FALSE(r.standards.has_value()); }},
        {"an empty standards map is an empty list",
         "0:0.9;1:0.8;",
         "",
         true,
         {true, true, true, true, true},
         [](const AppraisalResult& r, const Datapool&) {
             ASSERT_TRUE(r.standards.has_value());
             EXPECT_TRUE(r.standards->empty());
         }},
        {"unknown need",
         ":needs\n0;1;",
         ":needs\n0;2;",
         true,
         {true, true, true, false, true},
         [](const AppraisalResult& r, const Datapool&) { EXPECT_FALSE(r.needs.has_value()); }},
        {"a need listed twice",
         ":needs\n0;1;",
         ":needs\n1;1;",
         true,
         {true, true, true, true, true},
         [](const AppraisalResult& r, const Datapool& pool) {
             // Repeated needs are neither refused nor merged, so the list may hold the same
             // pointer twice.
             EXPECT_EQ(*r.needs, (std::vector<const NeedEntry*>{&pool.needs[1], &pool.needs[1]}));
         }},
        {"reaction 9 gives no result",
         ":reactions\n0;1;",
         ":reactions\n0;9;",
         false,
         {true, true, true, true, false},
         nullptr},
        {"negative reaction",
         ":reactions\n0;1;",
         ":reactions\n-1;",
         false,
         {true, true, true, true, false},
         nullptr},
    };
    for (const AppraiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without the model of the case before it; load then fetches the new
        // pool.
        resetEmotionModel();
        EmotionModel model = load(exampleCondition(), replaced(examplePattern(), c.from, c.to));
        EXPECT_EQ(model.result != nullptr, c.result);
        const Appraiser& a = appraiser();
        EXPECT_EQ(a.moodSucceeded, c.flags[0]);
        EXPECT_EQ(a.attitudesSucceeded, c.flags[1]);
        EXPECT_EQ(a.standardsSucceeded, c.flags[2]);
        EXPECT_EQ(a.needsSucceeded, c.flags[3]);
        EXPECT_EQ(a.reactionsSucceeded, c.flags[4]);
        // Two cases expect no result and some have no check, and calling an empty std::function
        // would throw.
        if (model.result && c.check)
            c.check(*model.result, *pool_);
    }
}

// The pattern names attitude 3 before attitude 1, yet the result holds distrust (1) first and
// fourth (3) second. The position in the result is therefore not the attitude's index in the pool.
TEST_F(Appraisal, ResultAttitudesFollowAscendingKeys)
{
    EmotionModel model = load(replaced(exampleCondition(), "liking:0,2:0;distrust:1,2:1;",
                                       "liking:0,2:0;distrust:1,2:1;third:0:0;fourth:1:1;"),
                              replaced(examplePattern(), "0:0.7,0.1;1:0.3,0.5;", "3:0.4;1:0.3,0.5;"));
    ASSERT_TRUE(model.result && model.result->attitudes);
    ASSERT_EQ(model.result->attitudes->size(), 2u);
    EXPECT_EQ((*model.result->attitudes)[0].name, "distrust");
    EXPECT_EQ((*model.result->attitudes)[1].name, "fourth");
}

TEST_F(Appraisal, APatternOfAnotherConditionIsRefusedAndLeavesTheFlags)
{
    loadExample();
    Appraiser appraiser;
    appraiser.moodSucceeded = true;
    // A copy, so the loaded pattern stays as it is and this one remains usable after the reset
    // below.
    Pattern other = *model_.datacenter->findPattern(1);
    other.related_condition = 8;
    // Feeling 9 does not exist, so a mood step that ran would clear moodSucceeded. The flag
    // staying true shows that the pattern is refused before the first step.
    other.mood_feelings = {9};
    EXPECT_EQ(appraiser.appraise(other), nullptr);
    EXPECT_TRUE(appraiser.moodSucceeded);
    EXPECT_FALSE(appraiser.reactionsSucceeded);

    resetEmotionModel();
    EXPECT_EQ(appraiser.appraise(other), nullptr) << "no pool";
}

// A world of dyadic numbers, so that distances are exact: Ann's attitude and the cup's
// standard give joy 0.5, the mood's joy is 0.5, and every need has weight 0.5.
std::string needWorld(const std::string& categories, const std::string& needs, const std::string& values)
{
    // Swaps the three parts of the condition that decide need selection: category levels, the
    // needs with their feelings and category letter, and their intensities. The rest stays as in
    // the example.
    return replaced(
        replaced(replaced(exampleCondition(), "0.5,0.25,0.75;", categories), "play:0:p;safety:2,1:s;", needs),
        "0:0.8;1:0.6,0.1;", values);
}
// Combined joy is (0.5 + 0.5) x 0.5 = 0.5, equal to the mood's joy, so the blend is 0.5 at any
// weight. A need's distance is then simply its joy's difference from 0.5, for example 0.25 for
// 0.75.
const std::string& needPattern()
{
    static const std::string text =
        replaced(replaced(replaced(examplePattern(), "0:0.6;1:0.2;2:0.1;", "0:0.5;1:0.25;2:0.125;"),
                          "0:0.7,0.1;", "0:0.5,0.25;"),
                 "0:0.9;1:0.8;", "0:0.5;1:0.75;");
    return text;
}

TEST_F(Appraisal, NeedSelectionPrefersSmallerDistancesEarlierNeedsAndTheSpecialDistance)
{
    struct NeedCase {
        const char* name;
        std::string categories, needs, values;
        char selected; // the category letter whose level is chosen, or 0 for none
    };
    // The winner is not always listed first, so picking the first or the last need would fail some
    // case. In the last two cases a NaN comes first: it must not become the best distance, because
    // later comparisons with it would all be false.
    const NeedCase cases[] = {
        {"equal distances keep the earlier need", "0.5,0.5,0.5;", "first:0:s;second:0:p;", "0:0.75;1:0.75;",
         's'},
        {"the smaller distance wins", "0.5,0.5,0.5;", "far:0:s;near:0:p;", "0:0.75;1:0.625;", 'p'},
        {"zero deviation (-1) beats a small distance", "0.5,0.5,0.5;", "near:0:s;exact:0:p;",
         "0:0.5078125;1:0.5;", 'p'},
        // Need categories cannot be NaN (the reader refuses them); need values can.
        {"a distance that is not a number never wins", "0.5,0.5,0.5;", "odd:0:p;plain:0:s;", "0:nan;1:0.875;",
         's'},
        {"nothing wins when no distance is a number", "0.5,0.5,0.5;", "odd:0:p;", "0:nan;", 0},
    };
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEmotionModel();
        AppraisalResult& r = *load(needWorld(c.categories, c.needs, c.values), needPattern()).result;
        std::optional<FeelingList> combined = AppraisalResultProbe::combineFeelings(r, situation(0, 0));
        ASSERT_TRUE(combined.has_value());
        expectFeelings(*combined, {{joy, 0.5f}, {fear, 0.25f}});
        const float* selected = AppraisalResultProbe::selectNeed(r, *combined);
        const NeedCategories& categories = *pool_->categories;
        const float* expected = c.selected == 'p'   ? &categories.p
                                : c.selected == 's' ? &categories.s
                                                    : nullptr;
        // Compares addresses, since the category levels are all 0.5 here and their values could
        // not tell which need won.
        EXPECT_EQ(selected, expected);
        // Without a selected need there is no weight for the drift, so the evaluation must report
        // failure.
        EXPECT_EQ(r.evaluateSituation(situation(0, 0)), expected != nullptr);
    }
    // A need whose intensities equal the blend exactly, or that has no feelings (files
    // cannot say so, an empty list is feeling 0), has the special distance -1.
    resetEmotionModel();
    AppraisalResult& r =
        *load(needWorld("0.5,0.5,0.5;", "exact:0:p;near:0:s;", "0:0.5;1:0.5078125;"), needPattern()).result;
    const FeelingList combined = *AppraisalResultProbe::combineFeelings(r, situation(0, 0));
    EXPECT_EQ(AppraisalResultProbe::needDistance(r, pool_->needs[0], combined), -1.0f);
    EXPECT_EQ(AppraisalResultProbe::needDistance(r, pool_->needs[1], combined), 0.0078125f);
    // Changes the pool's entry directly; the result sees it because it holds a pointer to that
    // entry.
    pool_->needs[0].feelings.clear();
    EXPECT_EQ(AppraisalResultProbe::needDistance(r, pool_->needs[0], combined), -1.0f);
    // Puts the need with distance 0.0078125 first, so the one with -1 must win by its distance and
    // not by its place.
    r.needs = std::vector<const NeedEntry*>{&pool_->needs[1], &pool_->needs[0]};
    EXPECT_EQ(AppraisalResultProbe::selectNeed(r, combined), &pool_->categories->p);
}

// Selecting the need comes before the first write, so a failure there, even by exception, leaves
// memories and attitudes as they were.
TEST_F(Appraisal, WithoutUsableNeedsOrMoodTheEvaluationStopsBeforeAnyChange)
{
    struct StopCase {
        const char* name;
        const char* from;
        const char* to;
        bool throws;
    };
    const StopCase cases[] = {
        {"no needs", ":needs\n0;1;", ":needs\n", false},
        {"needs step failed", ":needs\n0;1;", ":needs\n7;", false},
        {"mood step failed", "0:0.6;1:0.2;2:0.1;", "5:0.6;", false},
        {"empty mood: the stand-in for a feeling cannot be found", "0:0.6;1:0.2;2:0.1;", "", true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEmotionModel();
        // These edits leave the reactions valid, so loading still gives a result that can be
        // dereferenced.
        AppraisalResult& r = *load(exampleCondition(), replaced(examplePattern(), c.from, c.to)).result;
        std::optional<FeelingList> moodBefore = r.mood;
        if (c.throws)
            EXPECT_THROW(r.evaluateSituation(situation(0, 0)), std::out_of_range);
        else
            EXPECT_FALSE(r.evaluateSituation(situation(0, 0)));
        EXPECT_TRUE(r.memories.by_actor.empty());
        expectFeelings((*r.attitudes)[0].feelings, {{joy, 0.7f}, {fear, 0.1f}});
        EXPECT_EQ(r.mood.has_value(), moodBefore.has_value());
    }
}

// The reactions are scored against a mood that lists joy twice, so each wanted feeling is compared
// with both entries and the mean is taken. The lowest score wins.
TEST_F(Appraisal, ReactionChoiceScoresEveryPairOfSharedFeelings)
{
    // Mood joy 0.25 and joy 0.75; "wide" (joy 0.75) scores (0.5 + 0) / 2 = 0.25, "low"
    // (joy 0.125) scores (0.125 + 0.625) / 2 = 0.375. Counting only the first mood entry
    // would prefer "low" (0.125 against 0.5).
    AppraisalResult& r =
        *load(replaced(replaced(exampleCondition(), "laugh:0;flee:2,1;", "low:0;wide:0;none:1;twin:0;"),
                       "0:0.9;1:0.7,0.2;", "0:0.125;1:0.75;3:0.75;"),
              replaced(replaced(examplePattern(), "0:0.6;1:0.2;2:0.1;", "0:0.25;0:0.75;"), ":reactions\n0;1;",
                       ":reactions\n2;0;1;"))
             .result;
    // The list starts with "none", which has only anger and so no pair with this mood; it must be
    // skipped, not scored as a perfect 0.
    EXPECT_TRUE(AppraisalResultProbe::chooseReaction(r));
    EXPECT_EQ(r.chosen_reaction->name, "wide");

    // A reaction that shares no feeling with the mood is never chosen; with no other the
    // choice fails and keeps the earlier reaction.
    r.reactions = {&pool_->reactions[2]};
    EXPECT_FALSE(AppraisalResultProbe::chooseReaction(r));
    EXPECT_EQ(r.chosen_reaction->name, "wide");
    r.reactions.clear();
    EXPECT_FALSE(AppraisalResultProbe::chooseReaction(r));

    // Equal scores keep the earlier reaction.
    r.reactions = {&pool_->reactions[3], &pool_->reactions[1]};
    // Twin and wide both want joy 0.75 and score 0.25. The order in the result's list decides, not
    // the order in the pool, where wide comes first.
    EXPECT_TRUE(AppraisalResultProbe::chooseReaction(r));
    EXPECT_EQ(r.chosen_reaction->name, "twin");
    r.reactions = {&pool_->reactions[1], &pool_->reactions[3]};
    EXPECT_TRUE(AppraisalResultProbe::chooseReaction(r));
    EXPECT_EQ(r.chosen_reaction->name, "wide");
}

// A false return does not always mean that nothing happened: the reaction is chosen last, after
// memories and drift are written, and nothing is rolled back.
TEST_F(Appraisal, AFailedReactionChoiceKeepsTheEarlierStepsChanges)
{
    // The mood lacks anger and fear, so flee (the only reaction) cannot be scored.
    AppraisalResult& r =
        *load(exampleCondition(), replaced(replaced(examplePattern(), "0:0.6;1:0.2;2:0.1;", "0:0.6;"),
                                           ":reactions\n0;1;", ":reactions\n1;"))
             .result;
    EXPECT_EQ(r.chosen_reaction->name, "laugh"); // set by the loading sequence
    EXPECT_FALSE(r.evaluateSituation(situation(0, 0)));
    EXPECT_EQ(r.chosen_reaction->name, "laugh");
    EXPECT_EQ(r.memories.by_actor.size(), 1u);
    // Joy still moved from 0.6 to 0.7. The remembered fear is not added to the mood, which is why
    // flee still finds nothing to compare.
    EXPECT_FLOAT_EQ((*r.mood)[0].intensity, 0.7f);
}

TEST_F(Appraisal, AFeelingTheAttitudeListsTwiceKeepsItsFirstIntensity)
{
    AppraisalResult& r =
        *load(replaced(exampleCondition(), "liking:0,2:0;", "liking:0,0:0;"), examplePattern()).result;
    std::optional<FeelingList> combined = AppraisalResultProbe::combineFeelings(r, situation(0, 0));
    ASSERT_TRUE(combined.has_value());
    expectFeelings(*combined, {{joy, 0.8f}}); // (0.9 + 0.7) x 0.5; the second joy (0.1) is not used
}

TEST_F(Appraisal, AFeelingListedTwiceMovesOnlyItsFirstEntry)
{
    // Joy twice in the attitude, the standard and the mood: each drift step updates the first
    // joy of each list, the second keeps its value; the reaction still pairs with both moods.
    AppraisalResult& r =
        *load(replaced(replaced(exampleCondition(), "liking:0,2:0;", "liking:0,0:0;"), "toy:0:0;",
                       "toy:0,0:0;"),
              replaced(replaced(examplePattern(), "0:0.6;1:0.2;2:0.1;", "0:0.6;0:0.3;1:0.2;"), "0:0.9;1:0.8;",
                       "0:0.9,0.5;1:0.8;"))
             .result;
    ASSERT_TRUE(r.evaluateSituation(situation(0, 0)));
    const FeelingList& attitude = (*r.attitudes)[0].feelings;
    const FeelingList& standard = (*r.standards)[0].feelings;
    // Each pair of checks belongs together: the first entry must have moved, which shows that the
    // drift ran, and the second must still have its loaded value.
    EXPECT_NE(attitude[0].intensity, 0.7f);
    EXPECT_FLOAT_EQ(attitude[1].intensity, 0.1f);
    EXPECT_NE(standard[0].intensity, 0.9f);
    EXPECT_FLOAT_EQ(standard[1].intensity, 0.5f);
    EXPECT_NE((*r.mood)[0].intensity, 0.6f);
    EXPECT_FLOAT_EQ((*r.mood)[1].intensity, 0.3f);
    ASSERT_EQ(r.memories.by_actor.size(), 1u);
    expectFeelings(r.memories.by_actor[0].feelings, {{joy, 0.65f}}); // ((0.9 + 0.7) / 2 + 0.5) / 2
}

// Feelings are matched by index, never by name. A match by name would give one joy of (0.9 + 0.7)
// x 0.5 = 0.8; instead each feeling found on one side only keeps its full intensity.
TEST_F(Appraisal, FeelingsWithEqualNamesAreNotCombined)
{
    AppraisalResult& r = *load(replaced(replaced(exampleCondition(), "joy;anger;fear;", "joy;joy;fear;"),
                                        "toy:0:0;", "toy:1:0;"),
                               examplePattern())
                              .result;
    std::optional<FeelingList> combined = AppraisalResultProbe::combineFeelings(r, situation(0, 0));
    ASSERT_TRUE(combined.has_value());
    // The attitude's joy (0) and the standard's joy (1) stay apart, in table order.
    expectFeelings(*combined, {{0, 0.7f}, {1, 0.9f}, {fear, 0.1f}});
}

} // namespace
