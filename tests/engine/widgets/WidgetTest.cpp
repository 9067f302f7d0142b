// The widget base without a display: sizes and positions as fractions of the parent,
// widget children apart from renderer nodes, looks, layout parameters and cloning.
#include "engine/widgets/Widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace vn::testing {
namespace {

using gui::LayoutParameter;
using gui::LinearLayoutParameter;
using gui::RelativeLayoutParameter;
using gui::Widget;

// Journals its looks and draws; a stand-in for a control.
class LookWidget : public Widget {
public:
    static LookWidget* create()
    {
        return createAutoreleased<LookWidget>([](LookWidget* w) { return w->init(); });
    }
    void showNormalState() override { looks.push_back("normal"); }
    void showPressedState() override { looks.push_back("pressed"); }
    void showDisabledState() override { looks.push_back("disabled"); }
    // Only counts and never touches the renderer, which lets the tests call visit() with a null
    // one.
    void draw(Renderer*, const Matrix4&, bool) override { ++draws; }
    // clone() starts from this blank object, so the copy of a LookWidget is a LookWidget too.
    Widget* newBlankCopy() const override { return LookWidget::create(); }
    // The cast relies on the model being a LookWidget. The label goes into copiedFrom rather than
    // label, which shows that this hook ran and which model it was given.
    void copyOwnProperties(const Widget* model) override
    {
        copiedFrom = static_cast<const LookWidget*>(model)->label;
    }

    std::vector<std::string> looks;
    int draws = 0;
    std::string label;
    std::string copiedFrom;
};

// The ignored size has to be switched off first: while it is on, setSize() only remembers the size
// as the custom one and size() stays that of the content.
Widget* sizedWidget(float w, float h)
{
    Widget* widget = Widget::create();
    widget->setSizeIgnored(false);
    widget->setSize(Size(w, h));
    return widget;
}

// Gives each test a scene that is already running, because fractions of the parent are worked out
// when a widget enters such a scene or changes within it. Tests that never add their widgets to
// the scene see the values exactly as they were set.
class WidgetTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        scene = runScene();
    }
    Scene* scene = nullptr;
};

TEST_F(WidgetTest, StartsAsTheDataModelSays)
{
    Widget* w = Widget::create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->describe(), "Widget");
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isBright());
    EXPECT_EQ(w->brightStyle(), Widget::brightNormal);
    EXPECT_FALSE(w->isTouchable());
    // A widget that is not touchable has no listener yet.
    EXPECT_EQ(w->touchListener(), nullptr);
    EXPECT_TRUE(w->isSizeIgnored());
    EXPECT_EQ(w->name(), "default");
    EXPECT_EQ(w->anchor(), Point(0.5f, 0.5f));
    EXPECT_TRUE(w->isColorCascaded());
    EXPECT_TRUE(w->isOpacityCascaded());
    EXPECT_EQ(w->widgetType(), Widget::typePlain);
}

TEST_F(WidgetTest, PercentSizeFollowsTheParentWidget)
{
    Widget* parent = sizedWidget(200, 100);
    Widget* child = Widget::create();
    child->setSizeIgnored(false);
    child->setSizeType(Widget::percent);
    child->setSizePercent(Point(0.5f, 0.5f));
    parent->addChild(child);
    EXPECT_EQ(child->size(), Size::zero); // applied when it enters the scene

    scene->addChild(parent);
    // Half of 200 by 100; the result is stored as the custom size as well.
    EXPECT_EQ(child->size(), Size(100, 50));
    EXPECT_EQ(child->customSize(), Size(100, 50));
    // Resizing the parent reaches its percent children at once, with no frame in between: half of
    // 400 by 300 is 200 by 150.
    parent->setSize(Size(400, 300));
    EXPECT_EQ(child->size(), Size(200, 150));

    // While running, a new fraction applies at once, and an absolute size sets the fraction.
    child->setSizePercent(Point(0.25f, 1.0f));
    EXPECT_EQ(child->size(), Size(100, 300));
    child->setSizeType(Widget::absolute);
    child->setSize(Size(40, 30));
    // Worked out backwards from the parent's present size: 40 / 400 and 30 / 300 both give 0.1.
    EXPECT_EQ(child->sizePercent(), Point(0.1f, 0.1f));
}

TEST_F(WidgetTest, PercentPositionFollowsTheParentAndAnAbsoluteOneSetsTheFraction)
{
    Widget* parent = sizedWidget(200, 100);
    Widget* placed = Widget::create();
    placed->setPositionType(Widget::percent);
    placed->setPositionPercent(Point(0.25f, 0.5f));
    Widget* free = Widget::create();
    free->setPosition(Point(20, 10));
    parent->addChild(placed);
    parent->addChild(free);
    scene->addChild(parent);
    // 0.25 of 200 and 0.5 of 100 both come to 50. The free widget goes the other way: 20 / 200 and
    // 10 / 100 give 0.1 each.
    EXPECT_EQ(placed->position(), Point(50, 50));
    EXPECT_EQ(free->positionPercent(), Point(0.1f, 0.1f));

    parent->setSize(Size(400, 200));
    EXPECT_EQ(placed->position(), Point(100, 100));
    // An absolute position stays put when the parent grows; only the percent one moves, to 0.25 of
    // 400 and 0.5 of 200.
    EXPECT_EQ(free->position(), Point(20, 10));
    free->setPosition(Point(200, 50));
    // Measured against the new parent size: 200 / 400 = 0.5 and 50 / 200 = 0.25.
    EXPECT_EQ(free->positionPercent(), Point(0.5f, 0.25f));
    placed->setPositionPercent(Point(1.0f, 0.0f));
    EXPECT_EQ(placed->position(), Point(400, 0));
}

TEST_F(WidgetTest, AParentOfNoSizeGivesZeroFractions)
{
    Widget* parent = sizedWidget(0, 100);
    Widget* child = sizedWidget(10, 10);
    child->setPosition(Point(5, 5));
    parent->addChild(child);
    scene->addChild(parent);
    // The size is handled per axis: the parent's zero width gives 0 instead of a division by zero,
    // while the height still gives 10 / 100 = 0.1.
    EXPECT_EQ(child->sizePercent(), Point(0.0f, 0.1f));
    // The position is not handled per axis: y alone would be 5 / 100 = 0.05, but one zero side of
    // the parent makes both fractions zero.
    EXPECT_EQ(child->positionPercent(), Point::zero);
    child->setSize(Size(20, 20));
    EXPECT_EQ(child->sizePercent(), Point(0.0f, 0.2f));
    child->setPosition(Point(7, 7));
    EXPECT_EQ(child->positionPercent(), Point::zero);
    child->setSizeType(Widget::percent);
    child->setPositionType(Widget::percent);
    // Changing the parent makes the child, now percent in both size and position, recompute, and
    // fractions of nothing come to zero.
    parent->setSize(Size(0, 0));
    EXPECT_EQ(child->size(), Size::zero);
    EXPECT_EQ(child->position(), Point::zero);
}

TEST_F(WidgetTest, IgnoringTheSizeKeepsTheContentSizeAndRemembersTheAskedOne)
{
    Widget* w = Widget::create();
    w->setSize(Size(30, 40));
    EXPECT_EQ(w->customSize(), Size(30, 40));
    EXPECT_EQ(w->size(), Size::zero); // a bare widget's content is its size: none yet
    w->setSizeIgnored(false);
    EXPECT_EQ(w->size(), Size(30, 40));
    EXPECT_EQ(w->contentSize(), Size(30, 40));
    // The widget sits at the origin with its anchor in the middle, so its left edge is at -0.5 *
    // 30 = -15 and its top at 0.5 * 40 = 20.
    EXPECT_FLOAT_EQ(w->leftInParent(), -15.0f);
    EXPECT_FLOAT_EQ(w->topInParent(), 20.0f);
}

TEST_F(WidgetTest, NegativeAndNonFiniteSizesAreRefusedWithALogLine)
{
    struct Case {
        const char* name;
        Size size;
        Point fractions;
    };
    // Every case pairs one bad side with a good one. The good side must not be taken over either:
    // a refused call leaves both values as they were.
    const Case cases[] = {
        {"negative width", Size(-1, 10), Point(-0.5f, 0.5f)},
        {"negative height", Size(10, -1), Point(0.5f, -0.01f)},
        {"no-number width", Size(std::nanf(""), 10), Point(std::nanf(""), 0.5f)},
        {"endless height", Size(10, INFINITY), Point(0.5f, INFINITY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget* w = sizedWidget(30, 20);
        // Set before the capture starts, so the two lines counted below come from the two refused
        // calls alone.
        w->setSizePercent(Point(0.5f, 0.5f));
        ScopedLogCapture log;
        w->setSize(c.size);
        w->setSizePercent(c.fractions);
        EXPECT_EQ(w->size(), Size(30, 20));
        EXPECT_EQ(w->customSize(), Size(30, 20));
        EXPECT_EQ(w->sizePercent(), Point(0.5f, 0.5f));
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_TRUE(log.contains("Widget: setSize refused a negative or non-finite size"));
        EXPECT_TRUE(log.contains("Widget: setSizePercent refused negative or non-finite fractions"));
    }
}

TEST_F(WidgetTest, WidgetChildrenAreKeptApartFromRendererNodes)
{
    Widget* panel = Widget::create();
    Node* picture = Node::create();
    picture->setTag(5);
    panel->addRendererNode(picture, -1);
    Widget* a = Widget::create();
    a->setName("a");
    // Shares tag 5 with the renderer node on purpose: each lookup searches only its own kind, so
    // the two do not hide each other.
    panel->addChild(a, 0, 5);
    Node* plain = Node::create();
    panel->addChild(plain, 0, 6); // a plain node child is neither listed nor found

    EXPECT_EQ(panel->childCount(), 1u);
    ASSERT_EQ(panel->children().size(), 1u);
    EXPECT_EQ(panel->children()[0], a);
    EXPECT_EQ(panel->childByTag(5), a);
    EXPECT_EQ(panel->childByTag(6), nullptr);
    EXPECT_EQ(panel->rendererNodeByTag(5), picture);
    EXPECT_EQ(panel->childByName("a"), a);
    EXPECT_EQ(panel->childByName("b"), nullptr);
    // The base class still holds all three: the renderer node, the widget and the plain node.
    EXPECT_EQ(panel->Node::children().size(), 3u);
    panel->removeRendererNode(plain); // not a renderer node: nothing
    EXPECT_EQ(plain->parent(), panel);

    // Removing every child takes the widget children and plain nodes added as children;
    // the renderer nodes still draw.
    panel->removeAllChildren();
    EXPECT_EQ(panel->childCount(), 0u);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(plain->parent(), nullptr);
    EXPECT_EQ(picture->parent(), panel);
    ASSERT_EQ(panel->rendererNodesOf().size(), 1u);
    // What is left in the base list is the renderer node, so both lists agree after the removal.
    EXPECT_EQ(panel->Node::children().size(), 1u);

    panel->removeRendererNodeByTag(5);
    EXPECT_EQ(picture->parent(), nullptr);
    EXPECT_TRUE(panel->rendererNodesOf().empty());

    Widget* b = Widget::create();
    panel->addChild(b);
    // Leaving from the child's side must also take the widget out of the parent's widget list.
    b->removeFromParent();
    EXPECT_EQ(panel->childCount(), 0u);
    ScopedLogCapture log;
    panel->addRendererNode(nullptr);
    EXPECT_TRUE(log.contains("Widget: addRendererNode refused a null node"));
}

TEST_F(WidgetTest, WidgetChildrenFollowTheDrawingOrder)
{
    Widget* panel = Widget::create();
    Widget* a = Widget::create();
    Widget* b = Widget::create();
    Widget* c = Widget::create();
    panel->addChild(a, 2);
    panel->addChild(b, -1);
    panel->addChild(c, 1);
    panel->sortChildren();
    // Ordered by local z: b at -1, c at 1, a at 2.
    EXPECT_EQ(panel->children(), (std::vector<Node*>{b, c, a}));
    // A changed z shows in the widget list after the next sort, which moves a from last to first.
    a->setLocalZ(-5);
    panel->sortChildren();
    EXPECT_EQ(panel->children(), (std::vector<Node*>{a, b, c}));
}

TEST_F(WidgetTest, ADisabledWidgetIsNotDrawnAndDisablingAContainerDisablesItsChildren)
{
    LookWidget* panel = LookWidget::create();
    LookWidget* child = LookWidget::create();
    LookWidget* grandchild = LookWidget::create();
    child->addChild(grandchild);
    panel->addChild(child);
    scene->addChild(panel);
    panel->visit(nullptr, true);
    // One draw for each of the three, which is the base for the counts below.
    EXPECT_EQ(panel->draws + child->draws + grandchild->draws, 3);

    // The flag is passed down through the child to the grandchild, not just to direct children.
    panel->setEnabled(false);
    EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(grandchild->isEnabled());
    panel->visit(nullptr, true);
    EXPECT_EQ(panel->draws, 1);
    panel->setEnabled(true);
    child->setEnabled(false);
    panel->visit(nullptr, true);
    EXPECT_EQ(panel->draws, 2);
    // Only the panel was drawn again. The grandchild stays at 1 as well, because visiting stops at
    // its disabled parent.
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(grandchild->draws, 1);
}

TEST_F(WidgetTest, LooksFollowBrightAndFocus)
{
    LookWidget* w = LookWidget::create();
    EXPECT_EQ(w->looks, (std::vector<std::string>{"normal"})); // from init
    // Drops the look recorded by init, so the list compared at the end holds only what the calls
    // below cause.
    w->looks.clear();
    w->setFocused(true);
    w->setFocused(true); // unchanged: nothing
    w->setFocused(false);
    w->setBrightStyle(Widget::brightNormal); // unchanged: nothing
    w->setBright(false);
    w->setFocused(true); // not bright: still the disabled look
    // Focus taken while not bright leaves the style at normal, which is why turning bright on
    // again shows the normal look and not the pressed one, though the widget is still focused.
    EXPECT_EQ(w->brightStyle(), Widget::brightNormal);
    w->setBright(true);
    // In order: focus on, focus off, bright off, focus on while not bright, bright on. The two
    // unchanged calls add no entry.
    EXPECT_EQ(w->looks, (std::vector<std::string>{"pressed", "normal", "disabled", "disabled", "normal"}));
}

TEST_F(WidgetTest, ASecondParameterOfAKindReplacesTheFirst)
{
    Widget* w = Widget::create();
    LinearLayoutParameter* first = LinearLayoutParameter::create();
    LinearLayoutParameter* second = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    second->setGravity(LinearLayoutParameter::gravityRight);
    second->setMargin(gui::Margin(1, 2, 3, 4));
    w->setLayoutParameter(first);
    // Set between the two linear ones, to show that replacing a parameter goes by kind and leaves
    // the other kinds alone.
    w->setLayoutParameter(relative);
    w->setLayoutParameter(second);
    EXPECT_EQ(w->layoutParameterOf(LayoutParameter::typeLinear), second);
    EXPECT_EQ(w->layoutParameterOf(LayoutParameter::typeRelative), relative);
    // No parameter is stored under this kind, so the lookup answers null.
    EXPECT_EQ(w->layoutParameterOf(LayoutParameter::typeNone), nullptr);
    EXPECT_EQ(second->margin(), gui::Margin(1, 2, 3, 4));
    EXPECT_EQ(relative->parameterType(), LayoutParameter::typeRelative);

    ScopedLogCapture log;
    w->setLayoutParameter(nullptr);
    EXPECT_TRUE(log.contains("Widget: setLayoutParameter refused a null parameter"));
    // The refused null does not clear what was set before.
    EXPECT_EQ(w->layoutParameterOf(LayoutParameter::typeLinear), second);
}

TEST_F(WidgetTest, ACloneCopiesPropertiesAndChildrenButNotLayoutParameters)
{
    LookWidget* model = LookWidget::create();
    model->label = "model";
    model->setSizeIgnored(false);
    // The absolute size is set before the switch to percent. The model never enters a scene, so no
    // parent size overwrites 60 by 30, and the copy can be checked for both the size and the
    // fractions.
    model->setSize(Size(60, 30));
    model->setName("panel");
    model->setActionTag(7);
    model->setTag(3);
    model->setTouchable(true);
    model->setBright(false);
    model->setLocalZ(4);
    model->setSizeType(Widget::percent);
    model->setSizePercent(Point(0.3f, 0.2f));
    model->setPositionType(Widget::percent);
    model->setPositionPercent(Point(0.5f, 0.25f));
    // Without a parent there is nothing to measure against, so this leaves the fractions at 0.5
    // and 0.25, and the copy must carry both the point and the fractions.
    model->setPosition(Point(11, 12));
    model->setAnchor(Point(0.0f, 1.0f));
    // The two scales differ, so a copy that used x for both axes would fail the check on scaleY.
    model->setScaleXY(2.0f, 3.0f);
    model->setRotation(30.0f);
    model->setColor(ColorRGB::red);
    model->setOpacity(100);
    model->setLayoutParameter(LinearLayoutParameter::create());
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    // The copy must have the model's own class, not just be a plain Widget.
    auto* look = dynamic_cast<LookWidget*>(copy);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->copiedFrom, "model");
    EXPECT_EQ(copy->name(), "panel");
    EXPECT_EQ(copy->actionTag(), 7);
    EXPECT_EQ(copy->tag(), 3);
    EXPECT_TRUE(copy->isTouchable());
    // The copy is touchable through a listener of its own, not the model's.
    EXPECT_NE(copy->touchListener(), model->touchListener());
    EXPECT_FALSE(copy->isBright());
    EXPECT_EQ(copy->localZ(), 4);
    EXPECT_FALSE(copy->isSizeIgnored());
    EXPECT_EQ(copy->size(), Size(60, 30));
    EXPECT_EQ(copy->sizeType(), Widget::percent);
    EXPECT_EQ(copy->sizePercent(), Point(0.3f, 0.2f));
    EXPECT_EQ(copy->positionType(), Widget::percent);
    EXPECT_EQ(copy->positionPercent(), Point(0.5f, 0.25f));
    EXPECT_EQ(copy->position(), Point(11, 12));
    EXPECT_EQ(copy->anchor(), Point(0.0f, 1.0f));
    EXPECT_FLOAT_EQ(copy->scaleY(), 3.0f);
    EXPECT_FLOAT_EQ(copy->rotationY(), 30.0f);
    EXPECT_EQ(copy->color(), ColorRGB::red);
    EXPECT_EQ(copy->opacity(), 100);
    EXPECT_EQ(copy->layoutParameterOf(LayoutParameter::typeLinear), nullptr);
    ASSERT_EQ(copy->childCount(), 1u);
    // Children are cloned too: the copy holds a different object under the same name, with the
    // copy as its parent, and the model's child is not moved over.
    EXPECT_NE(copy->children()[0], child);
    EXPECT_EQ(copy->childByName("child")->parent(), copy);
}

} // namespace
} // namespace vn::testing
