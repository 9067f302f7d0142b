/*
 * Checks how emotion values become color bytes. A single intensity is scaled by 255 and cut to a
 * byte, and this rule explains the numbers expected from the mood target and from the agent tint.
 * The mood cases use hand-made lists, while the tint cases load a whole model, because a tint is
 * looked up through pointers into the pool's actors and objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "tests/app/emotion/EmotionTestSupport.h"

using namespace emotiontest;

namespace {

TEST(EmotionColors, IntensitiesBecomeTruncatedBytes)
{
    struct Case {
        float intensity;
        int expected;
    };
    // 0.7 * 255 is 178.5 and gives 178, so the fraction is dropped, not rounded. Results outside 0
    // to 255 wrap: 306 - 256 = 50 and 256 - 25 = 231. NaN, infinities and huge values give 0.
    const Case cases[] = {
        {0.0f, 0},      {1.0f, 255},
        {0.7f, 178},    {0.2f, 51},
        {0.1f, 25},     {0.6f, 153},
        {0.999f, 254},  {1.2f, 50}, // 306 stored as a byte
        {-0.1f, 231},               // -25 stored as a byte
        {1e30f, 0},     {std::numeric_limits<float>::quiet_NaN(), 0},
        {HUGE_VALF, 0}, {-HUGE_VALF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        EXPECT_EQ(intensityToByte(c.intensity), c.expected);
    }
}

TEST(EmotionColors, TheTargetNeedsThreeMoodEntries)
{
    EXPECT_FALSE(moodTargetColor(FeelingList{{0, 0.5f}, {1, 0.5f}}).has_value());
    // The channels follow list order, not the feeling ids: 0.2, 0.1 and 1.0 give 51, 25 and 255,
    // and the fourth entry is ignored.
    std::optional<EmotionColor> color =
        moodTargetColor(FeelingList{{2, 0.2f}, {0, 0.1f}, {1, 1.0f}, {1, 0.9f}});
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(*color, (EmotionColor{51, 25, 255}));
    AppraisalResult noMood;
    EXPECT_FALSE(moodTargetColor(noMood).has_value());
}

using AgentTint = FreshModel;

TEST_F(AgentTint, ComesFromTheActorsAttitudeAndTheObjectsStandard)
{
    // Mother's attitude has one feeling here, the stranger has none, the knife no standard.
    EmotionModel model = loadTexts(
        exampleCondition(),
        replaced(replaced(examplePattern(), "0:0.7,0.1;1:0.3,0.5;", "1:0.3,0.5;"), "0:0.9;1:0.8;", "0:0.9;"));
    const Datapool& pool = *Datapool::instance();
    const AppraisalResult& r = *model.result;
    // Red and green come from the attitude (0.3 gives 76, 0.5 gives 127), blue from the standard
    // (0.9 gives 229).
    EXPECT_EQ(agentTint(r, &pool.akteurs[1], &pool.objects[0]), (EmotionColor{76, 127, 229}));
    EXPECT_EQ(agentTint(r, &pool.akteurs[0], &pool.objects[0]), (EmotionColor{0, 0, 229}));
    EXPECT_EQ(agentTint(r, &pool.akteurs[1], &pool.objects[1]), (EmotionColor{76, 127, 0}));

    resetEmotionModel();
    model = loadTexts(replaced(exampleCondition(), "liking:0,2:0;", "liking:0:0;"),
                      replaced(examplePattern(), "0:0.7,0.1;", "0:0.7;"));
    // The reset ended the first pool, so the pointers must be taken again from the new one.
    const Datapool& second = *Datapool::instance();
    EXPECT_EQ(agentTint(*model.result, &second.akteurs[0], &second.objects[1]), (EmotionColor{178, 0, 204}))
        << "a missing second intensity gives green 0";

    AppraisalResult missingFields;
    EXPECT_EQ(agentTint(missingFields, &second.akteurs[0], &second.objects[0]), (EmotionColor{0, 0, 0}));
}

} // namespace
