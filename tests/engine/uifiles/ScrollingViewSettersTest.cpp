// The scroll, list and page view setters of both property readers, from small UI files on the
// real GL view: the inner size, direction and bounce, the list's gravity and margin, and the
// children of list and page views added as items and pages.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Log.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "tests/engine/uifiles/UiFileTestSupport.h"

namespace vn::testing {
namespace {

using namespace vn::gui;

class ScrollingViewSettersTest : public UiFileTest {};

// The fractional direction must be cut to 3, not rounded to 4. The text serves both formats, whose
// keys for these options are the same.
const std::string scrollOptions =
    R"("width": 200, "height": 100, "innerWidth": 300, "innerHeight": 400, "direction": 3.7,)"
    R"( "bounceEnable": true, "clipAble": true, "colorR": 10, "colorG": 20, "colorB": 30)";

TEST_F(ScrollingViewSettersTest, ScrollViewsTakeTheirInnerSizeDirectionAndBounceInBothFormats)
{
    struct Case {
        const char* name;
        bool newer;
        const char* className;
    };
    const Case cases[] = {
        {"0300 ScrollView", true, "ScrollView"},
        {"0300 DragPanel", true, "DragPanel"},
        {"0250 ScrollView", false, "ScrollView"},
        {"0250 DragPanel", false, "DragPanel"},
    };
    const std::string child = widgetJson("Panel", R"("tag": 9, "width": 10, "height": 10)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tree = widgetJson(c.className, scrollOptions, child);
        // The cast gives null for a failed read as well as for a widget of another class, so a
        // DragPanel must come back as a ScrollView too.
        auto* view = dynamic_cast<ScrollView*>(c.newer ? read0300(tree) : read0250(tree));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), Size(200, 100));
        EXPECT_EQ(view->innerSize(), Size(300, 400));
        EXPECT_EQ(view->direction(), ScrollView::directionBoth); // 3.7 truncated
        EXPECT_TRUE(view->isBounceEnabled());
        EXPECT_TRUE(view->isClipping());
        EXPECT_EQ(view->color(), (ColorRGB{10, 20, 30}));
        EXPECT_EQ(view->anchor(), Point(0, 0)); // a container's default
        // The view counts and finds the child it was given, but the child's parent is the inner
        // container, not the view itself.
        ASSERT_EQ(view->childCount(), 1u);
        EXPECT_EQ(view->childByTag(9)->parent(), view->innerContainer());
    }
}

TEST_F(ScrollingViewSettersTest, AListViewStacksItsChildrenAsItemsWithItsGravityAndMargin)
{
    const std::string item = widgetJson("Panel", R"("width": 40, "height": 30)");
    const std::string tree = widgetJson("ListView",
                                        R"("width": 100, "height": 50, "direction": 2, "gravity": 4,)"
                                        R"( "itemMargin": 6, "clipAble": false, "bounceEnable": true)",
                                        item + ", " + item + ", " + item);
    auto* list = dynamic_cast<ListView*>(read0300(tree));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->direction(), ScrollView::directionHorizontal);
    EXPECT_EQ(list->listGravity(), ListView::gravityBottom);
    EXPECT_FLOAT_EQ(list->itemMargin(), 6.0f);
    EXPECT_TRUE(list->isClipping());       // "clipAble" is not read for a list
    EXPECT_FALSE(list->isBounceEnabled()); // nor is "bounceEnable"
    ASSERT_EQ(list->itemCount(), 3u);
    // The inner size and the item positions are checked only once the list is in the scene and a
    // frame has run.
    scene()->addChild(list);
    renderFrames(1);
    // Three items of 40 with two gaps of 6 make 132; the height stays the list's own 50.
    EXPECT_EQ(list->innerSize(), Size(3 * 40 + 2 * 6, 50));
    // Item 2 starts after two items and two gaps: 2 * (40 + 6) = 92. With the bottom gravity it
    // rests at 0, though 20 of the list's height is left above it.
    EXPECT_FLOAT_EQ(list->itemAt(2)->leftInParent(), 92.0f);
    EXPECT_FLOAT_EQ(list->itemAt(2)->bottomInParent(), 0.0f);
}

TEST_F(ScrollingViewSettersTest, APageViewTakesItsLayoutChildrenAsPages)
{
    const std::string page = widgetJson("Panel", R"("width": 10, "height": 10)");
    // The button stands between the two panels, so the second panel must become page 1 without a
    // gap left for the refused child.
    const std::string tree = widgetJson("PageView", R"("width": 300, "height": 200, "clipAble": true)",
                                        page + ", " + widgetJson("Button") + ", " + page);
    ScopedLogCapture log;
    auto* pages = dynamic_cast<PageView*>(read0300(tree));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->pages().size(), 2u);
    EXPECT_EQ(pages->childCount(), 2u); // the button is no page
    EXPECT_TRUE(log.contains("PageView: addPage takes only layouts"));
    // A page takes the view's size in place of its own 10 x 10, and page 1 lies one page width to
    // the right, at x = 300.
    EXPECT_EQ(pages->pageAt(1)->size(), Size(300, 200));
    EXPECT_FLOAT_EQ(pages->pageAt(1)->position().x, 300.0f);
}

TEST_F(ScrollingViewSettersTest, ValuesTheViewsRefuseAreLoggedAndLeaveTheirDefaults)
{
    ScopedLogCapture log;
    // The absent innerHeight reads as 0, hence -1 x 0 in the message. 1e20 does not fit a 32-bit
    // integer and reaches the view as -1.
    auto* view = dynamic_cast<ScrollView*>(read0300(
        widgetJson("ScrollView", R"("width": 50, "height": 50, "innerWidth": -1, "direction": 1e20)")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->direction(), ScrollView::directionVertical);
    EXPECT_EQ(view->innerSize(), Size(50, 50));
    EXPECT_TRUE(log.contains("ScrollView: inner size -1 x 0 refused"));
    EXPECT_TRUE(log.contains("ScrollView: direction -1 refused"));

    // 3, which a scroll view takes as both directions, is refused by a list, which stays vertical.
    auto* list = dynamic_cast<ListView*>(read0300(widgetJson("ListView", R"("direction": 3, "gravity": 8)")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->direction(), ScrollView::directionVertical);
    EXPECT_EQ(list->listGravity(), ListView::gravityCentreHorizontal);
    EXPECT_TRUE(log.contains("ListView: direction 3 refused"));
}

} // namespace
} // namespace vn::testing
