// The design resolution's fitting, against numbers worked out by hand for the 900 x 640
// frame of the application and a 600 x 400 design (frame / design: 1.5 across, 1.6 up).
#include <gtest/gtest.h>

#include "engine/desktop/EGLViewProtocol.h"
#include "engine/runtime/Log.h"

namespace {

using vn::ResolutionPolicy;

// A view without a window: only the shared arithmetic runs.
class PlainView : public vn::EGLViewProtocol {
public:
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

struct PolicyCase {
    const char* name;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float designWidth, designHeight;
    float viewX, viewY, viewWidth, viewHeight;
    float visibleWidth, visibleHeight, visibleX, visibleY;
};

const PolicyCase policyCases[] = {
    // Each axis on its own: the design fills the frame exactly.
    {"stretch", ResolutionPolicy::Stretch, 1.5f, 1.6f, 600, 400, 0, 0, 900, 640, 600, 400, 0, 0},
    // Larger scale 1.6: 960 wide, 30 cut off each side; 562.5 x 400 of the design visible.
    {"cover", ResolutionPolicy::Cover, 1.6f, 1.6f, 600, 400, -30, 0, 960, 640, 562.5f, 400, 18.75f, 0},
    // Smaller scale 1.5: 900 x 600, a 20-point border above and below.
    {"contain", ResolutionPolicy::Contain, 1.5f, 1.5f, 600, 400, 0, 20, 900, 600, 600, 400, 0, 0},
    // Height fits (1.6); width ceil(900 / 1.6) = ceil(562.5) = 563, 900.8 wide.
    {"fix height", ResolutionPolicy::FixHeight, 1.6f, 1.6f, 563, 400, -0.4f, 0, 900.8f, 640, 563, 400, 0, 0},
    // Width fits (1.5); height ceil(640 / 1.5) = ceil(426.67) = 427, 640.5 high.
    {"fix width", ResolutionPolicy::FixWidth, 1.5f, 1.5f, 600, 427, 0, -0.25f, 900, 640.5f, 600, 427, 0, 0},
};

TEST(DesignResolution, EachPolicyFitsTheDesignAsWorkedOutByHand)
{
    constexpr float tolerance = 1e-3f;
    for (const PolicyCase& c : policyCases) {
        SCOPED_TRACE(c.name);
        PlainView view;
        view.setFrameSize(900, 640);
        view.setDesignResolutionSize(600, 400, c.policy);

        EXPECT_EQ(view.resolutionPolicy(), c.policy);
        EXPECT_NEAR(view.scaleX(), c.scaleX, tolerance);
        EXPECT_NEAR(view.scaleY(), c.scaleY, tolerance);
        EXPECT_NEAR(view.designResolutionSize().width, c.designWidth, tolerance);
        EXPECT_NEAR(view.designResolutionSize().height, c.designHeight, tolerance);
        const vn::Rect& r = view.viewPortRect();
        EXPECT_NEAR(r.origin.x, c.viewX, tolerance);
        EXPECT_NEAR(r.origin.y, c.viewY, tolerance);
        EXPECT_NEAR(r.size.width, c.viewWidth, tolerance);
        EXPECT_NEAR(r.size.height, c.viewHeight, tolerance);
        EXPECT_NEAR(view.visibleSize().width, c.visibleWidth, tolerance);
        EXPECT_NEAR(view.visibleSize().height, c.visibleHeight, tolerance);
        EXPECT_NEAR(view.visibleOrigin().x, c.visibleX, tolerance);
        EXPECT_NEAR(view.visibleOrigin().y, c.visibleY, tolerance);
    }
}

TEST(DesignResolution, UntilSetTheDesignIsTheFrameAtScaleOne)
{
    PlainView view;
    view.setFrameSize(900, 640);
    EXPECT_EQ(view.resolutionPolicy(), ResolutionPolicy::Unset);
    EXPECT_EQ(view.designResolutionSize(), vn::Size(900, 640));
    EXPECT_EQ(view.visibleSize(), vn::Size(900, 640));
    EXPECT_EQ(view.visibleOrigin(), vn::Point::zero);
    EXPECT_EQ(view.viewPortRect(), vn::Rect::zero);
    EXPECT_EQ(view.scaleX(), 1.0f);
    EXPECT_EQ(view.scaleY(), 1.0f);
}

TEST(DesignResolution, AZeroSideChangesNothing)
{
    PlainView view;
    view.setFrameSize(900, 640);
    view.setDesignResolutionSize(450, 320, ResolutionPolicy::Contain);
    vn::ScopedLogCapture log;
    view.setDesignResolutionSize(0, 400, ResolutionPolicy::Stretch);
    view.setDesignResolutionSize(600, 0, ResolutionPolicy::Stretch);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(view.resolutionPolicy(), ResolutionPolicy::Contain);
    EXPECT_EQ(view.designResolutionSize(), vn::Size(450, 320));
    EXPECT_EQ(view.scaleX(), 2.0f);
    EXPECT_EQ(view.viewPortRect(), vn::Rect(0, 0, 900, 640));
}

} // namespace
