// Layouts without a display: what a new one holds, the hit test, the parameters children
// get, the column, row and relative arrangements (every alignment, with margins), when
// arranging happens, the background's nodes, cloning, and bad input: odd kinds, gravities
// and alignments, missing and circular siblings, no size, thousands of children.
#include "engine/widgets/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "tests/support/SceneTestSupport.h"

namespace vn::testing {
namespace {

using gui::Layout;
using gui::LayoutParameter;
using gui::LinearLayoutParameter;
using gui::Margin;
using gui::RelativeLayoutParameter;
using gui::Widget;

// The size must stop being ignored before it is set, because these tests compute positions from
// exact sizes. With the default centre anchor, position() is the middle of the widget: 100 x 40 in
// the top-left corner of a 300 x 200 layout reads (50, 180). Tests that pass Point(0, 0) read the
// bottom-left corner instead.
Widget* sizedWidget(float w, float h, Point anchor = Point(0.5f, 0.5f))
{
    Widget* widget = Widget::create();
    widget->setSizeIgnored(false);
    widget->setSize(Size(w, h));
    widget->setAnchor(anchor);
    return widget;
}

// The layout keeps its default anchor of (0, 0) and is not attached to a scene. Children added
// afterwards are given the parameter that fits the kind, so a test that edits parameters passes
// the kind here, before its first addChild.
Layout* sizedLayout(float w, float h, int32_t kind = Layout::kindAbsolute)
{
    Layout* layout = Layout::create();
    layout->setSize(Size(w, h));
    layout->setLayoutKind(kind);
    return layout;
}

// Returns null when the widget has no linear parameter, which is the case for a child added to an
// absolute layout. Callers that dereference the result without a check must first have put the
// widget in a column or a row.
LinearLayoutParameter* linearOf(Widget* w)
{
    return dynamic_cast<LinearLayoutParameter*>(w->layoutParameterOf(LayoutParameter::typeLinear));
}

// Null when the widget has no relative parameter, with the same precondition for callers as
// linearOf. relativeChild sets one itself, so its widgets can be passed here at once.
RelativeLayoutParameter* relativeOf(Widget* w)
{
    return dynamic_cast<RelativeLayoutParameter*>(w->layoutParameterOf(LayoutParameter::typeRelative));
}

// A relative child of w x h (anchor a) with its placement.
Widget* relativeChild(Layout* parent, float w, float h, Point a, const std::string& ownName,
                      const std::string& relativeTo, int32_t align, Margin margin = Margin())
{
    // The parameter is complete and attached before addChild, so the child arrives with its own
    // names, alignment and margins instead of one supplied by the layout. Neither name is checked
    // here: relativeTo may be empty, or name a sibling that is added later or not at all.
    Widget* child = sizedWidget(w, h, a);
    RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
    parameter->setOwnName(ownName);
    parameter->setRelativeToName(relativeTo);
    parameter->setAlign(align);
    parameter->setMargin(margin);
    child->setLayoutParameter(parameter);
    parent->addChild(child);
    return child;
}

// rfind with a start position of 0 can match only at the beginning of the line, so a prefix found
// further in does not count and the rest of the line is not searched. An empty prefix would count
// all lines.
int linesStartingWith(const ScopedLogCapture& log, const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : log.lines())
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Fixture that gives a test a running scene. Attach a layout to it when the test depends on
// running state or on scene coordinates; tests that call arrangeChildren() directly can leave the
// layout detached.
class LayoutTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, so that runScene() works on an environment that is
        // ready.
        SceneGraphTest::SetUp();
        scene = runScene();
    }
    // What a draw does first: sorting the children, which arranges them while dirty.
    static void drawOnce(Layout* layout) { layout->visit(nullptr, false); }

    // Filled in by SetUp for each test, since gtest builds a new fixture object every time;
    // nothing carries over from one test to the next.
    Scene* scene = nullptr;
};

// ---------------------------------------------------------------------------------------
// A new layout

TEST_F(LayoutTest, StartsAsAnEmptyUnclippedAbsoluteContainerAnchoredAtItsCorner)
{
    Layout* layout = Layout::create();
    // An ASSERT, not an EXPECT, because all that follows dereferences the pointer.
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->describe(), "Layout");
    EXPECT_EQ(layout->widgetType(), Widget::typeContainer);
    EXPECT_FALSE(layout->isSizeIgnored());
    EXPECT_EQ(layout->size(), Size::zero);
    EXPECT_EQ(layout->anchor(), Point::zero);
    EXPECT_FALSE(layout->isClipping());
    EXPECT_EQ(layout->stencil(), nullptr);
    EXPECT_EQ(layout->colorKind(), Layout::colorNone);
    EXPECT_EQ(layout->layoutKindOf(), Layout::kindAbsolute);
    EXPECT_TRUE(layout->isLayoutDirty());
    EXPECT_EQ(layout->solidColor(), ColorRGB::white);
    EXPECT_EQ(layout->gradientStart(), ColorRGB::white);
    EXPECT_EQ(layout->gradientEnd(), ColorRGB::white);
    EXPECT_EQ(layout->gradientDirection(), Point(0, -1));
    EXPECT_EQ(layout->backgroundOpacity(), 255);
    EXPECT_FALSE(layout->isImageScale9());
    EXPECT_EQ(layout->backgroundImage(), nullptr);
    EXPECT_EQ(layout->childCount(), 0u);

    // A layout does not ignore its size, so setSize reaches contentSize directly, and this happens
    // without a draw or an arrangement in between.
    layout->setSize(Size(120, 80));
    EXPECT_EQ(layout->contentSize(), Size(120, 80));
}

TEST_F(LayoutTest, HitTestCoversTheRectangleInNodeSpaceWhateverTheAnchor)
{
    Layout* layout = sizedLayout(50, 40);
    layout->setAnchor(Point(0.5f, 0.5f)); // the node now spans 75..125 x 80..120
    layout->setPosition(Point(100, 100));
    scene->addChild(layout);
    struct Case {
        Point point;
        bool hits;
    };
    // The first two points are opposite corners and must hit, so the edges belong to the rectangle
    // on all four sides. The misses lie outside on a single axis, by as little as 0.1, so a test
    // that checked one axis alone would fail here.
    const Case cases[] = {
        {Point(75, 80), true},     {Point(125, 120), true},     {Point(100, 100), true},
        {Point(74.9f, 90), false}, {Point(110, 120.1f), false}, {Point(130, 100), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
        EXPECT_EQ(layout->hitTest(c.point), c.hits);
    }
}

// ---------------------------------------------------------------------------------------
// Parameters and when arranging happens

TEST_F(LayoutTest, ChildrenGetTheParameterTheLayoutKindReads)
{
    // The kind is still absolute when the first child is added, so that child has neither
    // parameter. It gets one later, when the kind changes, which shows that setLayoutKind goes
    // over the children already present and not just over new ones.
    Layout* layout = sizedLayout(300, 200);
    Widget* early = sizedWidget(10, 10);
    layout->addChild(early);
    EXPECT_EQ(early->layoutParameterOf(LayoutParameter::typeLinear), nullptr);
    EXPECT_EQ(early->layoutParameterOf(LayoutParameter::typeRelative), nullptr);

    layout->setLayoutKind(Layout::kindVertical);
    // Kept as a pointer so that the later comparisons are by identity. A fresh parameter with
    // equal values would still fail them, and replacing it would lose any margins and gravity set
    // on the child.
    LinearLayoutParameter* kept = linearOf(early);
    ASSERT_NE(kept, nullptr);
    Widget* late = sizedWidget(10, 10);
    layout->addChild(late);
    EXPECT_NE(linearOf(late), nullptr);

    // The two parameter types sit side by side on a widget: gaining the relative one leaves the
    // linear one in place, ready for the change back to a row.
    layout->setLayoutKind(Layout::kindRelative);
    EXPECT_NE(relativeOf(early), nullptr);
    EXPECT_EQ(linearOf(early), kept) << "a parameter already there stays";
    layout->setLayoutKind(Layout::kindHorizontal);
    EXPECT_EQ(linearOf(early), kept);

    // Renderer nodes are no widget children and get nothing.
    layout->addChild(Node::create());
    // Still two, early and late: the plain Node added just before is not counted among the widget
    // children.
    EXPECT_EQ(layout->childCount(), 2u);
}

TEST_F(LayoutTest, ArrangingWaitsForTheNextDrawAndHappensOnlyWhenSomethingChanged)
{
    Layout* layout = sizedLayout(300, 200);
    Widget* a = sizedWidget(100, 40);
    Widget* b = sizedWidget(100, 40);
    a->setPosition(Point(7, 7));
    layout->addChild(a);
    layout->addChild(b);
    scene->addChild(layout);
    // The first draw clears the dirty flag even though the absolute kind moves nothing. The checks
    // after it therefore start from a layout that is up to date.
    drawOnce(layout);
    EXPECT_EQ(a->position(), Point(7, 7)) << "absolute: positions stay";
    EXPECT_FALSE(layout->isLayoutDirty());

    // Changing the kind only marks the layout. The position is compared before and after the draw
    // to show that the move happens in the draw and not in the setter.
    layout->setLayoutKind(Layout::kindVertical);
    EXPECT_EQ(a->position(), Point(7, 7));
    drawOnce(layout);
    // a is centred 20 below the top edge, 200 - 20 = 180, and half its width from the left, 50. b
    // follows directly below: 180 - 40 = 140.
    EXPECT_EQ(a->position(), Point(50, 180));
    EXPECT_EQ(b->position(), Point(50, 140));

    // Moved by hand: it stays until something marks the layout again.
    b->setPosition(Point(1, 1));
    drawOnce(layout);
    EXPECT_EQ(b->position(), Point(1, 1));
    // A new size marks the layout again, so this draw also overrides the position set by hand.
    // With a height of 100 the centres are 100 - 20 = 80 and 80 - 40 = 40.
    layout->setSize(Size(300, 100));
    drawOnce(layout);
    EXPECT_EQ(a->position(), Point(50, 80));
    EXPECT_EQ(b->position(), Point(50, 40));

    // A removed child leaves its room to the next.
    layout->removeChild(a, true);
    drawOnce(layout);
    // With a gone, b is first in the column and takes the place a had, 100 - 20 = 80. Removing a
    // child therefore marks the layout too.
    EXPECT_EQ(b->position(), Point(50, 80));
}

// ---------------------------------------------------------------------------------------
// Column and row

TEST_F(LayoutTest, AColumnOfThreeWithTopMarginsCentresThemAt50And170And120And70)
{
    Layout* layout = sizedLayout(300, 200, Layout::kindVertical);
    std::vector<Widget*> children;
    for (int i = 0; i < 3; ++i) {
        Widget* child = sizedWidget(100, 40);
        layout->addChild(child);
        // Margin takes left, top, right, bottom, so this is a top margin of 10. It can be set only
        // after addChild, since it is the column that gave the child its linear parameter.
        linearOf(child)->setMargin(Margin(0, 10, 0, 0));
        children.push_back(child);
    }
    // Called directly, so neither a scene nor a draw is needed. Going down from the top edge at
    // 200: 200 - 10 - 20 = 170 for the first centre, whose bottom edge is at 150; then 150 - 10 -
    // 20 = 120, ending at 100; then 100 - 10 - 20 = 70.
    layout->arrangeChildren();
    EXPECT_EQ(children[0]->position(), Point(50, 170));
    EXPECT_EQ(children[1]->position(), Point(50, 120));
    EXPECT_EQ(children[2]->position(), Point(50, 70));
}

TEST_F(LayoutTest, ColumnGravityPlacesAcrossAndMarginsSpaceAlong)
{
    // One child of 100 x 40 (anchor 0.25, 0.75) in a 300 x 200 column, then a 20 x 20 one
    // that shows where the first one's room ended.
    struct Case {
        const char* name;
        int32_t gravity;
        Margin margin;
        float left;    // the first child's left edge
        float top;     // its top edge
        float nextTop; // the second child's top edge
    };
    // Across the column, right gives 300 - 100 = 200 with the right margin of 9 left out, and
    // centre gives (300 - 100) / 2 = 100. Along it, margins of 10 above and 15 below put the first
    // top edge at 200 - 10 = 190 and the next one at 190 - 40 - 15 = 135. Values with no meaning
    // across a column fall back to the left edge.
    const Case cases[] = {
        {"none", 0, Margin(), 0, 200, 160},
        {"left", 1, Margin(5, 0, 0, 0), 5, 200, 160},
        {"top (no meaning across): as none", 2, Margin(), 0, 200, 160},
        {"right, with a right margin that is not read", 3, Margin(0, 0, 9, 0), 200, 200, 160},
        {"bottom: as none", 4, Margin(), 0, 200, 160},
        {"centre vertically: as none", 5, Margin(), 0, 200, 160},
        {"centre horizontally", 6, Margin(), 100, 200, 160},
        {"top and bottom margins", 0, Margin(0, 10, 0, 15), 0, 190, 135},
        {"odd value 99: as none", 99, Margin(), 0, 200, 160},
        {"odd value -1: as none", -1, Margin(), 0, 200, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = sizedLayout(300, 200, Layout::kindVertical);
        // The lopsided anchor separates edges from position: with its left edge at 0 and top edge
        // at 200, this widget's position is (25, 190). Arithmetic that assumed a centred anchor
        // would pass for the second widget and fail for this one.
        Widget* first = sizedWidget(100, 40, Point(0.25f, 0.75f));
        Widget* second = sizedWidget(20, 20);
        layout->addChild(first);
        layout->addChild(second);
        linearOf(first)->setGravity(c.gravity);
        linearOf(first)->setMargin(c.margin);
        layout->arrangeChildren();
        EXPECT_FLOAT_EQ(first->leftInParent(), c.left);
        EXPECT_FLOAT_EQ(first->topInParent(), c.top);
        EXPECT_FLOAT_EQ(second->topInParent(), c.nextTop);
        // The second child keeps its default gravity and stays at the left edge in all cases, so
        // one child's gravity must not carry over to the next.
        EXPECT_FLOAT_EQ(second->leftInParent(), 0.0f);
    }
}

TEST_F(LayoutTest, RowGravityPlacesAcrossAndMarginsSpaceAlong)
{
    struct Case {
        const char* name;
        int32_t gravity;
        Margin margin;
        float left;
        float bottom;
        float nextLeft;
    };
    // Across the row, the top gives a bottom edge of 200 - 40 = 160 and the centre (200 - 40) / 2
    // = 80. Along it, 7 + 100 + 11 = 118 is where the next child starts. The top margin is
    // subtracted after the gravity is applied, so a child at the bottom with a top margin of 3
    // ends at -3, outside the layout.
    const Case cases[] = {
        {"none: at the top", 0, Margin(), 0, 160, 100},
        {"top", 2, Margin(), 0, 160, 100},
        {"bottom", 4, Margin(), 0, 0, 100},
        {"centre vertically", 5, Margin(), 0, 80, 100},
        {"left and right margins", 0, Margin(7, 0, 11, 0), 7, 160, 118},
        {"a top margin lowers it, whatever the gravity", 4, Margin(0, 3, 0, 0), 0, -3, 100},
        {"odd value 42: at the top", 42, Margin(), 0, 160, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = sizedLayout(300, 200, Layout::kindHorizontal);
        Widget* first = sizedWidget(100, 40, Point(0.25f, 0.75f));
        Widget* second = sizedWidget(20, 20);
        layout->addChild(first);
        layout->addChild(second);
        linearOf(first)->setGravity(c.gravity);
        linearOf(first)->setMargin(c.margin);
        layout->arrangeChildren();
        EXPECT_FLOAT_EQ(first->leftInParent(), c.left);
        EXPECT_FLOAT_EQ(first->bottomInParent(), c.bottom);
        EXPECT_FLOAT_EQ(second->leftInParent(), c.nextLeft);
        // The second child has no margin of its own and stays at the top edge, 200, even when the
        // first is lowered or aligned to the bottom.
        EXPECT_FLOAT_EQ(second->topInParent(), 200.0f);
    }
}

// ---------------------------------------------------------------------------------------
// Relative placement

// Every alignment of a 40 x 20 child (anchor 0.25, 0.75; margins 1, 2, 3, 4) in a 400 x 300
// layout, against a 100 x 50 sibling r with margins 10, 20, 30, 40. Expected edges are
// worked out by hand from what each alignment means, not from the formulas.
TEST_F(LayoutTest, EveryAlignmentPlacesTheChildAgainstTheParentOrItsSibling)
{
    // Margins of both widgets add up between child and sibling. For align 16, right of r with tops
    // level: left = 250 + 30 + 1 = 281 and bottom = 175 - 20 - 2 = 153. With r itself at the right
    // edge (align 6), r's margin of 30 is left out: 370 + 1 = 371. Centred alignments read no
    // margin along the centred axis, so align 2 gives (400 - 40) / 2 = 180.
    struct Case {
        int32_t align;
        int32_t siblingAlign; // r's own: decides where r is and whether its margin counts
        float left;           // the child's edges in the layout
        float bottom;
    };
    // r at align 5 spans 150..250 x 125..175; its margin counts on every side.
    const Case cases[] = {
        {0, 5, 1, 278},
        {1, 5, 1, 278},
        {2, 5, 180, 278},
        {3, 5, 357, 278},
        {4, 5, 1, 140},
        {5, 5, 180, 140},
        {6, 5, 357, 140},
        {7, 5, 1, 4},
        {8, 5, 180, 4},
        {9, 5, 357, 4},
        {10, 5, 151, 199},
        {11, 5, 180, 199},
        {12, 5, 207, 199},
        {13, 5, 97, 153},
        {14, 5, 97, 140},
        {15, 5, 97, 129},
        {16, 5, 281, 153},
        {17, 5, 281, 140},
        {18, 5, 281, 129},
        {19, 5, 151, 63},
        {20, 5, 180, 63},
        {21, 5, 207, 63},
        // r against the parent's edge on the side the child comes from: r's margin there is
        // already in r's place and does not count twice.
        {10, 1, 11, 284},  // r at 10..110 x 230..280, top-left
        {13, 4, -33, 153}, // r at 10..110 x 125..175, left middle
        {16, 6, 371, 153}, // r at 270..370 x 125..175, right middle
        {19, 8, 151, 18},  // r at 150..250 x 40..90, bottom centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("align " + std::to_string(c.align) + " against a sibling at " +
                     std::to_string(c.siblingAlign));
        Layout* layout = sizedLayout(400, 300, Layout::kindRelative);
        Widget* child =
            relativeChild(layout, 40, 20, Point(0.25f, 0.75f), "c", "r", c.align, Margin(1, 2, 3, 4));
        // r is added after the child that names it, so its place must be worked out first although
        // it comes later in the child order. An empty relativeTo is enough here, since r is
        // aligned to the parent.
        relativeChild(layout, 100, 50, Point(0.5f, 0.5f), "r", "", c.siblingAlign, Margin(10, 20, 30, 40));
        layout->arrangeChildren();
        EXPECT_FLOAT_EQ(child->leftInParent(), c.left);
        EXPECT_FLOAT_EQ(child->bottomInParent(), c.bottom);
        // Checked besides the edges because the placed mark belongs to the parameter and must be
        // set for all 22 alignments.
        EXPECT_TRUE(relativeOf(child)->isPlaced());
    }
}

TEST_F(LayoutTest, AChainOfSiblingsIsPlacedInOrderOfDependenceWhateverTheChildOrder)
{
    // Each below the next one listed; the last one at the parent's top-left.
    Layout* layout = sizedLayout(100, 1000, Layout::kindRelative);
    std::vector<Widget*> chain;
    // Each name refers to a widget that does not exist yet when the child is added, which is
    // allowed because names are looked up when arranging. The child order is the exact reverse of
    // the order in which places can be found.
    for (int i = 0; i < 5; ++i) {
        const std::string next = i < 4 ? "w" + std::to_string(i + 1) : "";
        chain.push_back(
            relativeChild(layout, 10, 10, Point(0, 0), "w" + std::to_string(i), next, i < 4 ? 19 : 1));
    }
    layout->arrangeChildren();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // w4 has its top at 1000, and each step back along the chain lies one height of 10 lower,
        // so w0, the first child, ends up with its top at 960.
        EXPECT_FLOAT_EQ(chain[static_cast<std::size_t>(i)]->topInParent(), 1000.0f - 10.0f * (4 - i));
    }
}

TEST_F(LayoutTest, ArrangingAgainFollowsNamesParametersAndChildrenChangedSinceTheLastArrangement)
{
    // b below a, c below b; each change below is seen by the next arrangement.
    Layout* layout = sizedLayout(100, 100, Layout::kindRelative);
    Widget* a = relativeChild(layout, 10, 10, Point(0, 0), "a", "", 1);
    Widget* b = relativeChild(layout, 10, 10, Point(0, 0), "b", "a", 19);
    Widget* c = relativeChild(layout, 10, 10, Point(0, 0), "c", "b", 19);
    // The starting column has bottom edges at 90 for a, 80 for b and 70 for c. With an anchor of
    // (0, 0), position() is the bottom-left corner.
    layout->arrangeChildren();
    EXPECT_EQ(c->position(), Point(0, 70));

    // No child is added or removed here, only a string inside a parameter changes. Anything
    // remembered about who depends on whom must not outlive this. c moves up to 80, on top of b,
    // because siblings are not kept from overlapping.
    relativeOf(c)->setRelativeToName("a"); // c below a now
    layout->arrangeChildren();
    EXPECT_EQ(c->position(), Point(0, 80));

    // Both strings have to change together: c finds its sibling by the name in b's parameter, so
    // renaming b alone would leave c aligned to a name that no child has.
    relativeOf(b)->setOwnName("x"); // b renamed, and c follows it
    relativeOf(c)->setRelativeToName("x");
    layout->arrangeChildren();
    EXPECT_EQ(c->position(), Point(0, 70));

    RelativeLayoutParameter* right = RelativeLayoutParameter::create(); // b right of a
    right->setOwnName("x");
    right->setRelativeToName("a");
    right->setAlign(16);
    // The whole parameter object is replaced, and c, which still names "x", must find b through
    // the new one. b goes to the right of a at (10, 90), and c follows below it at (10, 80).
    b->setLayoutParameter(right);
    layout->arrangeChildren();
    EXPECT_EQ(b->position(), Point(10, 90));
    EXPECT_EQ(c->position(), Point(10, 80));

    layout->removeChild(a, true); // b and c lose their sibling, then one named "a" comes back
    ScopedLogCapture log;
    layout->arrangeChildren();
    EXPECT_EQ(b->position(), Point(0, 0));
    // The new "a" is a different widget, added last and placed at the top right: 100 - 10 = 90. b
    // lands to its right at x = 100, outside the layout, and c goes below b. Names decide the
    // match, not the widget that once had the name.
    Widget* again = relativeChild(layout, 10, 10, Point(0, 0), "a", "", 3);
    layout->arrangeChildren();
    EXPECT_EQ(b->position(), Point(100, 90));
    EXPECT_EQ(c->position(), Point(100, 80));
    EXPECT_EQ(again->position(), Point(90, 90));
}

// ---------------------------------------------------------------------------------------
// Bad input

TEST_F(LayoutTest, AChildAlignedToAMissingSiblingIsPlacedFromTheOriginPlusItsMargins)
{
    Layout* layout = sizedLayout(400, 300, Layout::kindRelative);
    layout->setName("panel");
    Widget* lost = relativeChild(layout, 40, 20, Point(0.5f, 0.5f), "lost", "nobody", 16, Margin(1, 2, 3, 4));
    Widget* unnamed = relativeChild(layout, 40, 20, Point(0.5f, 0.5f), "unnamed", "", 21, Margin(1, 2, 3, 4));
    // A missing name only matters to the alignments against a sibling.
    Widget* parentAligned = relativeChild(layout, 40, 20, Point(0.5f, 0.5f), "p", "nobody", 5);
    // The capture starts after the children are set up, so the exact line count below covers the
    // arrangement alone.
    ScopedLogCapture log;
    layout->arrangeChildren();
    // In this fallback the margins give the position itself, and neither the size nor the anchor
    // is added. Alignment 16 reads the left and top margins, giving (1, -2); alignment 21 reads
    // the right and top ones, giving (-3, -2).
    EXPECT_EQ(lost->position(), Point(1, -2));
    EXPECT_EQ(unnamed->position(), Point(-3, -2));
    EXPECT_EQ(parentAligned->position(), Point(200, 150));
    // Two lines for three children: the one aligned to the parent also names "nobody", but its
    // alignment does not use the name, so it is not reported. The lines come in child order.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0],
              "Layout: in 'panel', 'lost' is aligned to a sibling named 'nobody' that does not "
              "exist; it is placed from (0, 0) plus its margins");
    EXPECT_EQ(log.lines()[1],
              "Layout: in 'panel', 'unnamed' is aligned to a sibling (alignment 21) but names "
              "none; it is placed from (0, 0) plus its margins");
}

TEST_F(LayoutTest, SiblingsAlignedToEachOtherInALoopAreAllPlacedAndTheArrangementEnds)
{
    // a below b, b right of c, c above a; d (outside the loop) below a; e aligned to itself.
    Layout* layout = sizedLayout(400, 300, Layout::kindRelative);
    // The dependencies run a to b to c and back to a, while d hangs on the loop without being part
    // of it. e is the shortest loop possible. All use an anchor of (0, 0), so the positions below
    // are bottom-left corners.
    Widget* a = relativeChild(layout, 40, 20, Point(0, 0), "a", "b", 19);
    Widget* b = relativeChild(layout, 40, 20, Point(0, 0), "b", "c", 16);
    Widget* c = relativeChild(layout, 40, 20, Point(0, 0), "c", "a", 10, Margin(5, 0, 0, 0));
    Widget* d = relativeChild(layout, 40, 20, Point(0, 0), "d", "a", 19);
    Widget* e = relativeChild(layout, 40, 20, Point(0, 0), "e", "e", 12);
    ScopedLogCapture log;
    layout->arrangeChildren();
    // One line for the loop of three and one for e. d causes none, because it merely depends on a
    // child in a loop. The layout was given no name, so the text says 'default'.
    EXPECT_EQ(
        linesStartingWith(log, "Layout: in 'default', the relative children aligned to each other in a loop"),
        2);
    for (Widget* w : {a, b, c, d, e})
        EXPECT_TRUE(relativeOf(w)->isPlaced());
    // The loop is cut at the first child reached again (a): a from the origin, then c above
    // it, b right of c, and d below a.
    EXPECT_EQ(a->position(), Point(0, 0));
    // c stands on top of a, which is 20 high, and its left margin shifts it by 5. Its right edge
    // is then at 45, which is where b starts, level with it.
    EXPECT_EQ(c->position(), Point(5, 20));
    EXPECT_EQ(b->position(), Point(45, 20));
    EXPECT_EQ(d->position(), Point(0, -20));
    EXPECT_EQ(e->position(), Point(0, 0));
}

TEST_F(LayoutTest, OddKindsAndAlignmentsAreRefusedOrReadAsTheDefaultWithALogLine)
{
    Layout* layout = sizedLayout(400, 300, Layout::kindRelative);
    layout->setName("panel");
    ScopedLogCapture log;
    // One value above the valid range and one below it. A refused kind leaves the previous one in
    // force, which is why the layout starts out relative: a silent reset to absolute would show up
    // in the check below.
    layout->setLayoutKind(7);
    layout->setLayoutKind(-1);
    EXPECT_EQ(layout->layoutKindOf(), Layout::kindRelative);
    layout->setColorKind(3);
    EXPECT_EQ(layout->colorKind(), Layout::colorNone);
    EXPECT_EQ(linesStartingWith(log, "Layout: layout kind "), 2);
    EXPECT_EQ(linesStartingWith(log, "Layout: colour kind 3 refused for 'panel'"), 1);

    Widget* high = relativeChild(layout, 40, 20, Point(0.5f, 0.5f), "high", "", 25, Margin(1, 2, 0, 0));
    Widget* low = relativeChild(layout, 40, 20, Point(0.5f, 0.5f), "low", "", -3);
    layout->arrangeChildren();
    // x is 1 + 20 = 21 and y is 300 - 2 - 10 = 288, so margins still count when the alignment is
    // read as the default. Without margins, the other child is at (20, 290).
    EXPECT_EQ(high->position(), Point(21, 288)); // the parent's top-left, with the margins
    EXPECT_EQ(low->position(), Point(20, 290));
    EXPECT_EQ(linesStartingWith(log, "Layout: in 'panel', 'high' has alignment 25, not one of 0-21"), 1);
    EXPECT_EQ(linesStartingWith(log, "Layout: in 'panel', 'low' has alignment -3"), 1);
}

TEST_F(LayoutTest, ALayoutWithoutSizeArrangesAndClipsWithoutFault)
{
    for (int32_t kind : {Layout::kindVertical, Layout::kindHorizontal, Layout::kindRelative}) {
        SCOPED_TRACE(kind);
        Layout* layout = sizedLayout(0, 0, kind);
        layout->setClipping(true);
        Widget* child = sizedWidget(40, 20);
        layout->addChild(child);
        // The relative parameter can be relied on only in the relative kind, so it is fetched and
        // dereferenced only there.
        if (kind == Layout::kindRelative)
            relativeOf(child)->setAlign(5);
        scene->addChild(layout);
        drawOnce(layout);
        // Guards against a division by the zero width or height, which would put an infinity or
        // NaN into the position and pass it on to whatever is drawn from it.
        EXPECT_TRUE(std::isfinite(child->position().x) && std::isfinite(child->position().y));
        EXPECT_EQ(layout->stencil()->bufferCount(), 0) << "no shape: nothing of the children shows";
    }
    Layout* centred = sizedLayout(0, 0, Layout::kindRelative);
    Widget* child = relativeChild(centred, 40, 20, Point(0.5f, 0.5f), "", "", 5);
    centred->arrangeChildren();
    // Centring still works out with no size: the left edge is (0 - 40) / 2 = -20, and half the
    // width brings the centred anchor back to 0. The same holds for the height.
    EXPECT_EQ(child->position(), Point::zero);
}

TEST_F(LayoutTest, ThousandsOfChildrenAreArrangedInEveryKind)
{
    // The relative chain is this many links deep. Placement by plain recursion would nest as deep,
    // and repeated passes in child order that place one child each would make about 12.5 million
    // visits, so changes to how dependencies are followed should be tried against this test.
    constexpr int n = 5000;
    Layout* column = sizedLayout(100, 100, Layout::kindVertical);
    Layout* row = sizedLayout(100, 100, Layout::kindHorizontal);
    // Each below the one listed after it: the order in which a pass over the children would
    // find the least to place.
    Layout* chain = sizedLayout(100, 100, Layout::kindRelative);
    std::vector<Widget*> chained;
    for (int i = 0; i < n; ++i) {
        column->addChild(sizedWidget(10, 2));
        row->addChild(sizedWidget(2, 10));
        const std::string next = i + 1 < n ? std::to_string(i + 1) : "";
        chained.push_back(
            relativeChild(chain, 10, 2, Point(0.5f, 0.5f), std::to_string(i), next, i + 1 < n ? 19 : 1));
    }
    column->arrangeChildren();
    row->arrangeChildren();
    chain->arrangeChildren();
    // Nothing is clamped to the layout's size: the column runs down to 100 - 10000 = -9900 and the
    // row out to 10000. The values are whole numbers small enough for a float to hold exactly, so
    // 5000 additions gather no rounding error.
    EXPECT_FLOAT_EQ(static_cast<Widget*>(column->children().back())->bottomInParent(), 100.0f - 2.0f * n);
    EXPECT_FLOAT_EQ(static_cast<Widget*>(row->children().back())->rightInParent(), 2.0f * n);
    EXPECT_FLOAT_EQ(chained.front()->bottomInParent(), 100.0f - 2.0f * n);
    EXPECT_FLOAT_EQ(chained.back()->topInParent(), 100.0f);
}

// ---------------------------------------------------------------------------------------
// Background nodes, clipping shape, cloning

TEST_F(LayoutTest, TheColourKindDecidesWhichLayerIsThereAndTheSettersReachIt)
{
    Layout* layout = sizedLayout(200, 100);
    // Colour and opacity are set before any layer exists. The layout has to remember them and hand
    // them to the layer when the colour kind creates it.
    layout->setSolidColor(ColorRGB::red);
    layout->setBackgroundOpacity(90);
    layout->setColorKind(Layout::colorSolid);
    LayerColor* solid = layout->solidLayer();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->parent(), layout);
    EXPECT_EQ(solid->localZ(), Layout::colorLayerZ);
    EXPECT_EQ(solid->tag(), Layout::backgroundTag);
    EXPECT_EQ(solid->contentSize(), Size(200, 100));
    EXPECT_EQ(solid->color(), ColorRGB::red);
    EXPECT_EQ(solid->opacity(), 90);
    EXPECT_EQ(layout->childCount(), 0u) << "a renderer node, not a widget child";

    layout->setSolidColor(ColorRGB::blue);
    EXPECT_EQ(solid->color(), ColorRGB::blue);
    // The gradient's values are set while the solid layer is showing, so they too must be stored
    // until the gradient layer is created.
    layout->setGradientColors(ColorRGB::yellow, ColorRGB::green);
    layout->setGradientDirection(Point(1, 1));

    // Holds a reference across the change of kind, which drops the layer from the layout. Without
    // it, reading the old layer's parent below could touch a destroyed object.
    RefPtr<LayerColor> keep(solid);
    layout->setColorKind(Layout::colorGradient);
    EXPECT_EQ(layout->solidLayer(), nullptr);
    EXPECT_EQ(keep->parent(), nullptr);
    LayerGradient* gradient = layout->gradientLayer();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->localZ(), Layout::colorLayerZ);
    EXPECT_EQ(gradient->tag(), Layout::backgroundTag);
    EXPECT_EQ(gradient->startColor(), ColorRGB::yellow);
    EXPECT_EQ(gradient->endColor(), ColorRGB::green);
    EXPECT_EQ(gradient->direction(), Point(1, 1));
    EXPECT_EQ(gradient->opacity(), 90);
    // From here on the layer exists, so the setters must reach it directly: the opacity and then
    // the layout's size are passed on without choosing the kind again.
    layout->setBackgroundOpacity(200);
    EXPECT_EQ(gradient->opacity(), 200);
    layout->setSize(Size(50, 60));
    EXPECT_EQ(gradient->contentSize(), Size(50, 60));

    layout->setColorKind(Layout::colorNone);
    EXPECT_EQ(layout->gradientLayer(), nullptr);
    // Counts the renderer nodes as well as checking the accessor, so a layer that was forgotten
    // but left attached would be noticed.
    EXPECT_EQ(layout->rendererNodesOf().size(), 0u);
}

TEST_F(LayoutTest, TheClippingShapeCoversExactlyTheRectangleAndFollowsTheLayoutIntoTheScene)
{
    Layout* layout = sizedLayout(200, 100);
    layout->setClipping(true);
    DrawNode* shape = layout->stencil();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->bufferCount(), 30);
    // The bounds start far outside the shape, so the first vertex replaces all four. Only the
    // extent is compared, which leaves the way the rectangle is cut into triangles open.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < shape->bufferCount(); ++i) {
        const Point& p = shape->vertices()[i].vertices;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 0.0f);
    EXPECT_FLOAT_EQ(minY, 0.0f);
    EXPECT_FLOAT_EQ(maxX, 200.0f);
    EXPECT_FLOAT_EQ(maxY, 100.0f);

    // The stencil has to follow the layout's running state, although it is reached through
    // stencil() and not as a child. The checks go through entering, leaving and entering again.
    EXPECT_FALSE(shape->isRunning());
    scene->addChild(layout);
    EXPECT_TRUE(shape->isRunning());
    layout->removeFromParent();
    EXPECT_FALSE(shape->isRunning());
    scene->addChild(layout);
    // Keeps the shape alive once the layout lets go of it, so that its running state can still be
    // read after clipping is turned off.
    RefPtr<DrawNode> keep(shape);
    layout->setClipping(false);
    EXPECT_EQ(layout->stencil(), nullptr);
    EXPECT_FALSE(keep->isRunning());
    // The layout is already in the running scene, so no later entry would start the new stencil.
    // setClipping has to start it itself.
    layout->setClipping(true);
    EXPECT_TRUE(layout->stencil()->isRunning());
}

TEST_F(LayoutTest, AClonedLayoutHasTheSameBackgroundKindsClippingAndChildren)
{
    // The values set here differ from those of a new layout, so a property that clone() left out
    // would show its default in the copy and fail. The background opacity is 77, for instance,
    // where a new layout has 255.
    Layout* model = sizedLayout(200, 100, Layout::kindVertical);
    model->setName("model");
    model->setGradientColors(ColorRGB::red, ColorRGB::blue);
    model->setGradientDirection(Point(1, 0));
    model->setBackgroundOpacity(77);
    model->setColorKind(Layout::colorGradient);
    model->setClipping(true);
    model->addChild(sizedWidget(10, 10));
    model->addChild(sizedWidget(10, 10));

    // The cast also checks that the clone is a real Layout and not just a plain Widget; the ASSERT
    // then protects the dereferences that follow.
    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "model");
    EXPECT_EQ(copy->size(), Size(200, 100));
    EXPECT_EQ(copy->layoutKindOf(), Layout::kindVertical);
    EXPECT_TRUE(copy->isClipping());
    ASSERT_NE(copy->stencil(), nullptr);
    EXPECT_EQ(copy->stencil()->bufferCount(), 30);
    ASSERT_NE(copy->gradientLayer(), nullptr);
    EXPECT_EQ(copy->gradientLayer()->startColor(), ColorRGB::red);
    EXPECT_EQ(copy->gradientLayer()->endColor(), ColorRGB::blue);
    EXPECT_EQ(copy->gradientLayer()->direction(), Point(1, 0));
    EXPECT_EQ(copy->gradientLayer()->opacity(), 77);
    EXPECT_EQ(copy->gradientLayer()->contentSize(), Size(200, 100));
    ASSERT_EQ(copy->childCount(), 2u);
    // The copied children must have linear parameters as well, since the copy is a column and
    // reads gravity and margins from them when it is arranged.
    EXPECT_NE(linearOf(static_cast<Widget*>(copy->children()[0])), nullptr);
}

} // namespace
} // namespace vn::testing
