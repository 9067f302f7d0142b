/*
 * Drives each easing action by hand and reads what reaches the action it wraps. A probe serves as
 * the inner action and records the progress it receives, so a curve is tested by calling the
 * ease's update with a time and comparing the recorded number with a table. Further tests cover
 * the elastic period, cloning, reversal and the refusal of a null inner action. No manager or node
 * takes part, and the eases are updated without being started. The fixture pushes an autorelease
 * pool before a test creates its first probe, because the tests keep plain pointers and release
 * nothing themselves.
 */
#include "engine/runtime/ActionEase.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"

using namespace vn;

namespace {

// An interval action that records the progress it is given.
class ProgressProbe : public ActionInterval {
public:
    static ProgressProbe* create(float duration)
    {
        auto* probe = new ProgressProbe();
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    // Stores the value as given. The back and elastic curves leave the range 0 to 1, for example
    // -0.0876975 for back-in at 0.5, and clamping here would hide that.
    void update(float t) override { seen.push_back(t); }
    // Copies take over the duration but not the recorded values, so a clone starts with an empty
    // list.
    ProgressProbe* clone() const override { return create(duration_); }
    ProgressProbe* reverse() const override { return create(duration_); }

    std::vector<float> seen;
};

class EaseCurveTest : public testing::Test {
protected:
    void SetUp() override { AutoreleasePoolStack::instance().push(); }
    void TearDown() override { AutoreleasePoolStack::destroy(); }
};

// A dynamic_cast of a null pointer yields null, so a reverse that returned nothing counts as false
// instead of crashing the test.
template <class T> bool is(Action* action)
{
    return dynamic_cast<T*>(action) != nullptr;
}

// Gives every ease the same signature for CurveCase::create. The elastic create functions also
// accept a period and return their own type, so their addresses would not fit that pointer
// directly.
template <class Ease> ActionEase* make(ActionInterval* inner)
{
    return Ease::create(inner);
}

struct CurvePoint {
    float t;
    // Exponential-in at 0.5, for example, is 2^(10 * (0.5 - 1)) - 0.001 = 0.03125 - 0.001 =
    // 0.03025. The same 0.001 makes that curve end at 0.999, so an end value of exactly 1 must not
    // be assumed.
    float expected;
};
struct CurveCase {
    const char* name;
    ActionEase* (*create)(ActionInterval*);
    std::vector<CurvePoint> points;
};

// Values worked out from the curves' definitions (period 0.3 for the elastic ones).
const CurveCase curveCases[] = {
    {"ActionEase", make<ActionEase>, {{0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}}},
    {"EaseExponentialIn",
     make<EaseExponentialIn>,
     {{0.0f, 0.0000000f}, {0.25f, 0.0045243f}, {0.5f, 0.0302500f}, {0.65f, 0.0873883f}, {1.0f, 0.9990000f}}},
    {"EaseExponentialOut",
     make<EaseExponentialOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.8232233f}, {0.5f, 0.9687500f}, {0.65f, 0.9889515f}, {1.0f, 1.0000000f}}},
    {"EaseExponentialInOut",
     make<EaseExponentialInOut>,
     {{0.0f, 0.0004883f}, {0.25f, 0.0156250f}, {0.5f, 0.5000000f}, {0.65f, 0.9375000f}, {1.0f, 0.9995117f}}},
    {"EaseSineIn",
     make<EaseSineIn>,
     {{0.0f, 0.0000000f}, {0.25f, 0.0761205f}, {0.5f, 0.2928932f}, {0.65f, 0.4775015f}, {1.0f, 1.0000001f}}},
    {"EaseSineOut",
     make<EaseSineOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.3826834f}, {0.5f, 0.7071068f}, {0.65f, 0.8526402f}, {1.0f, 1.0000000f}}},
    {"EaseSineInOut",
     make<EaseSineInOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.1464466f}, {0.5f, 0.5000000f}, {0.65f, 0.7269953f}, {1.0f, 1.0000000f}}},
    {"EaseBackIn",
     make<EaseBackIn>,
     {{0.0f, 0.0000000f},
      {0.25f, -0.0641366f},
      {0.5f, -0.0876975f},
      {0.65f, 0.0230039f},
      {1.0f, 1.0000000f}}},
    {"EaseBackOut",
     make<EaseBackOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.8174097f}, {0.5f, 1.0876975f}, {0.65f, 1.0926133f}, {1.0f, 1.0000000f}}},
    {"EaseBackInOut",
     make<EaseBackInOut>,
     {{0.0f, 0.0000000f}, {0.25f, -0.0996818f}, {0.5f, 0.5000000f}, {0.65f, 1.0192258f}, {1.0f, 1.0000000f}}},
    {"EaseElasticIn",
     make<EaseElasticIn>,
     {{0.0f, 0.0000000f},
      {0.25f, -0.0055243f},
      {0.5f, -0.0156250f},
      {0.65f, 0.0441942f},
      {1.0f, 1.0000000f}}},
    {"EaseElasticOut",
     make<EaseElasticOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.9116116f}, {0.5f, 1.0156250f}, {0.65f, 0.9944757f}, {1.0f, 1.0000000f}}},
    {"EaseElasticInOut",
     make<EaseElasticInOut>,
     {{0.0f, 0.0000000f}, {0.25f, -0.0078125f}, {0.5f, 0.5000000f}, {0.65f, 0.9375000f}, {1.0f, 1.0000000f}}},
    {"EaseBounceIn",
     make<EaseBounceIn>,
     {{0.0f, -0.0000000f}, {0.25f, 0.0273438f}, {0.5f, 0.2343750f}, {0.65f, 0.0735938f}, {1.0f, 1.0000000f}}},
    {"EaseBounceOut",
     make<EaseBounceOut>,
     {{0.0f, 0.0000000f}, {0.25f, 0.4726562f}, {0.5f, 0.7656250f}, {0.65f, 0.8326562f}, {1.0f, 1.0000000f}}},
    {"EaseBounceInOut",
     make<EaseBounceInOut>,
     {{0.0f, -0.0000000f}, {0.25f, 0.1171875f}, {0.5f, 0.5000000f}, {0.65f, 0.8403125f}, {1.0f, 1.0000000f}}},
};

} // namespace

TEST_F(EaseCurveTest, EachEaseHandsItsCurveToTheInnerAction)
{
    for (const CurveCase& c : curveCases) {
        SCOPED_TRACE(c.name);
        ProgressProbe* probe = ProgressProbe::create(2.0f);
        ActionEase* ease = c.create(probe);
        ASSERT_NE(ease, nullptr);
        EXPECT_FLOAT_EQ(ease->duration(), 2.0f);
        EXPECT_EQ(ease->innerAction(), probe);
        for (const CurvePoint& p : c.points) {
            SCOPED_TRACE(p.t);
            // Emptied before each sample, so a size of 1 proves that this update reached the inner
            // action exactly once.
            probe->seen.clear();
            ease->update(p.t);
            ASSERT_EQ(probe->seen.size(), 1u);
            EXPECT_NEAR(probe->seen[0], p.expected, 2e-6f);
        }
    }
}

TEST_F(EaseCurveTest, ElasticPeriodsAreKeptAndZeroIsHandled)
{
    ProgressProbe* probe = ProgressProbe::create(1.0f);
    // With the period at 0.45, progress 0.3 becomes 0.3 * 2 - 1 = -0.4, and -0.5 * 2^-4 *
    // sin((-0.4 - 0.1125) * 2 pi / 0.45) = 0.0239389, where 0.1125 is a quarter of the period.
    auto* inOut = EaseElasticInOut::create(probe, 0.0f);
    inOut->update(0.3f);
    EXPECT_NEAR(probe->seen.back(), 0.0239389f, 2e-6f);
    EXPECT_FLOAT_EQ(inOut->period(), 0.45f); // stored by the first update

    auto* in = EaseElasticIn::create(ProgressProbe::create(1.0f), 0.6f);
    auto* reversed = dynamic_cast<EaseElasticOut*>(in->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->period(), 0.6f);
    auto* copy = dynamic_cast<EaseElasticIn*>(in->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->period(), 0.6f);
    // The clone must wrap its own copy of the inner action, since two eases sharing one would also
    // share its running state.
    EXPECT_NE(copy->innerAction(), in->innerAction());

    // Period 0 on the in and out forms would divide by zero: the default is used.
    auto* out = EaseElasticOut::create(ProgressProbe::create(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(out->period(), EaseElastic::defaultPeriod);
}

TEST_F(EaseCurveTest, ReversesSwapInAndOut)
{
    ProgressProbe* probe = ProgressProbe::create(1.0f);
    EXPECT_TRUE(is<EaseExponentialOut>(EaseExponentialIn::create(probe)->reverse()));
    EXPECT_TRUE(is<EaseSineIn>(EaseSineOut::create(probe)->reverse()));
    EXPECT_TRUE(is<EaseBackOut>(EaseBackIn::create(probe)->reverse()));
    EXPECT_TRUE(is<EaseBounceIn>(EaseBounceOut::create(probe)->reverse()));
    // An in-out curve is symmetric about its midpoint, so its reverse keeps the same type.
    EXPECT_TRUE(is<EaseBounceInOut>(EaseBounceInOut::create(probe)->reverse()));
    EXPECT_TRUE(is<EaseSineInOut>(EaseSineInOut::create(probe)->reverse()));
}

TEST_F(EaseCurveTest, EasingANullActionFails)
{
    // The capture has to exist before the failing calls, or their message would be logged before
    // anything listens.
    ScopedLogCapture capture;
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseElasticOut::create(nullptr), nullptr);
    EXPECT_TRUE(capture.contains("ActionEase: cannot ease a null action"));
}
