// List views on the real GL view: the content size and the stacking of items with gaps and
// gravity (applied at the next draw), default items and their copies, inserting and removing
// items (also while dragged), item selection by touch, and the picture of a list scrolled
// half way: items clipped to its rectangle, those wholly outside left undrawn.
#include "engine/widgets/ListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "tests/engine/widgets/ScrollViewTestSupport.h"

namespace vn::testing {
namespace {

using gui::Button;
using gui::LinearLayoutParameter;
using gui::ListView;
using gui::ScrollView;
using gui::Widget;

const ColorRGBA backdrop(0, 0, 255, 255);

// A widget shown by a coloured layer that counts the frames it was drawn in.
class CountingLayer : public LayerColor {
public:
    static CountingLayer* create(ColorRGBA color, float w, float h)
    {
        return createAutoreleased<CountingLayer>(
            [&](CountingLayer* layer) { return layer->initWithColorAndSize(color, w, h); });
    }
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override
    {
        ++draws;
        LayerColor::draw(renderer, transform, transformUpdated);
    }
    int draws = 0;
};

class ListViewTest : public ScrollingSceneTest {
protected:
    ListView* list(float w, float h)
    {
        ListView* l = ListView::create();
        l->setSize(Size(w, h));
        l->setListReceiver(events.get(), &EventRecorder::onEvent<ListView>);
        return l;
    }
    static Widget* item(float w, float h) { return colouredWidget(w, h, ColorRGBA::red); }
};

TEST_F(ListViewTest, ThreeItemsOf40PointsWithAMarginOf10MakeContent140High)
{
    ListView* l = list(200, 100);
    l->setItemMargin(10);
    for (int i = 0; i < 3; ++i)
        l->pushBackItem(item(80, 40));
    EXPECT_TRUE(l->isRefreshPending());
    place(l, 100, 100); // the refresh happens in the draw
    EXPECT_FALSE(l->isRefreshPending());
    EXPECT_EQ(l->innerSize(), Size(200, 140));
    EXPECT_EQ(l->describe(), "ListView");

    // Top to bottom from the content's top, centred across (the default gravity); the first
    // item has no top margin.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Widget* w = l->itemAt(i);
        EXPECT_EQ(w->localZ(), i);
        EXPECT_FLOAT_EQ(w->topInParent(), 140.0f - 50.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(w->leftInParent(), 60.0f);
        auto* p = static_cast<LinearLayoutParameter*>(w->layoutParameterOf(gui::LayoutParameter::typeLinear));
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->margin().top, i == 0 ? 0.0f : 10.0f);
        EXPECT_EQ(p->gravity(), LinearLayoutParameter::gravityCentreHorizontal);
    }
    EXPECT_FLOAT_EQ(l->innerContainer()->topInParent(), 100.0f); // scrolled to the top
}

struct GravityCase {
    const char* name;
    int32_t direction;
    int32_t gravity;
    float left, bottom; // of the 80 x 40 item in its 300 x 200 content
};

const GravityCase gravityCases[] = {
    {"column, left", ScrollView::directionVertical, ListView::gravityLeft, 0, 160},
    {"column, right", ScrollView::directionVertical, ListView::gravityRight, 220, 160},
    {"column, centred", ScrollView::directionVertical, ListView::gravityCentreHorizontal, 110, 160},
    {"row, top", ScrollView::directionHorizontal, ListView::gravityTop, 0, 160},
    {"row, bottom", ScrollView::directionHorizontal, ListView::gravityBottom, 0, 0},
    {"row, centred", ScrollView::directionHorizontal, ListView::gravityCentreVertical, 0, 80},
};

TEST_F(ListViewTest, GravityAlignsItemsAcrossTheColumnOrRowAtTheNextDraw)
{
    for (const GravityCase& c : gravityCases) {
        SCOPED_TRACE(c.name);
        ListView* l = list(300, 200);
        l->setDirection(c.direction);
        l->pushBackItem(item(80, 40));
        place(l, 100, 100);
        l->setListGravity(c.gravity);
        EXPECT_EQ(l->isRefreshPending(), c.gravity != ListView::gravityCentreHorizontal); // the default
        frame();
        EXPECT_FLOAT_EQ(l->itemAt(0)->leftInParent(), c.left);
        EXPECT_FLOAT_EQ(l->itemAt(0)->bottomInParent(), c.bottom);
        l->removeFromParent();
    }
}

TEST_F(ListViewTest, ARowAddsTheItemWidthsAndGaps)
{
    ListView* l = list(100, 60);
    l->setDirection(ScrollView::directionHorizontal);
    l->setItemMargin(5);
    l->pushBackItem(item(30, 20));
    l->pushBackItem(item(50, 20));
    l->pushBackItem(item(40, 20));
    place(l, 100, 100);
    EXPECT_EQ(l->innerSize(), Size(130, 60));
    EXPECT_FLOAT_EQ(l->itemAt(1)->leftInParent(), 35.0f);
    EXPECT_FLOAT_EQ(l->itemAt(2)->leftInParent(), 90.0f);
}

TEST_F(ListViewTest, DefaultItemsAreCopiesInsertedWhereAsked)
{
    ListView* l = list(200, 100);
    Widget* model = item(50, 30);
    model->setName("row");
    l->setItemModel(model);
    l->pushBackDefaultItem();
    l->pushBackDefaultItem();
    RefPtr<Widget> kept(item(50, 10)); // looked at after the list lets it go
    Widget* marked = kept.get();
    marked->setName("marked");
    l->insertItem(marked, 1);
    l->insertDefaultItem(0);
    ASSERT_EQ(l->itemCount(), 4u);
    EXPECT_NE(l->itemAt(0), model);
    EXPECT_EQ(l->itemAt(0)->name(), "row");
    EXPECT_EQ(l->itemAt(0)->size(), Size(50, 30));
    EXPECT_EQ(l->itemAt(2), marked);
    EXPECT_EQ(l->indexOf(marked), 2);
    place(l, 100, 100);
    EXPECT_EQ(l->innerSize(), Size(200, 100)); // 100 of content: the view's height
    EXPECT_FLOAT_EQ(l->itemAt(2)->topInParent(), 100.0f - 60.0f);

    l->removeItem(2);
    l->removeLastItem();
    EXPECT_EQ(l->itemCount(), 2u);
    EXPECT_EQ(marked->parent(), nullptr);
    EXPECT_EQ(l->childCount(), 2u);
    l->removeAllItems();
    EXPECT_EQ(l->itemCount(), 0u);
    frame();
    EXPECT_EQ(l->innerSize(), Size(200, 100));
}

TEST_F(ListViewTest, BadItemsAndIndicesAreRefusedWithALine)
{
    ListView* l = list(200, 100);
    l->pushBackItem(item(50, 30));
    ScopedLogCapture log;
    l->pushBackDefaultItem(); // no default item
    l->pushBackItem(nullptr);
    l->insertItem(item(10, 10), 5);
    l->pushBackItem(l->itemAt(0)); // already in the list
    l->removeItem(-1);
    l->removeItem(1);
    EXPECT_EQ(l->itemAt(3), nullptr);
    l->setDirection(ScrollView::directionBoth);
    l->setListGravity(9);
    l->setItemMargin(-2);
    EXPECT_EQ(log.lines().size(), 10u);
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.rfind("ListView: ", 0), 0u) << line;
    EXPECT_EQ(l->itemCount(), 1u);
    EXPECT_EQ(l->direction(), ScrollView::directionVertical);
    EXPECT_EQ(l->listGravity(), ListView::gravityCentreHorizontal);
    EXPECT_FLOAT_EQ(l->itemMargin(), 0.0f);
}

TEST_F(ListViewTest, TouchingAnItemSelectsItAtThePressAndAtTheRelease)
{
    const std::string normal = png("normal.png", Picture(60, 30, ColorRGBA::green));
    ListView* l = list(200, 100);
    for (int i = 0; i < 3; ++i) {
        Widget* row = item(200, 40);
        Button* button = Button::create();
        button->loadNormalImage(normal);
        button->setTouchable(true);
        button->setPosition(Point(0, 0)); // the row's centre
        row->addChild(button);
        l->pushBackItem(row);
    }
    place(l, 100, 100);
    // Row 1 spans 20..60 of the view's 100 (content 120 high, scrolled to the top).
    mouse().press(200, 100 + 40 - 20 + 20); // the second row's centre
    EXPECT_EQ(l->selectedIndex(), 1);
    EXPECT_EQ(events->codes, std::vector<int32_t>{ListView::eventItemTouched});
    frame();
    mouse().release();
    EXPECT_EQ(events->codes.size(), 2u);
    EXPECT_EQ(l->selectedIndex(), 1);
}

TEST_F(ListViewTest, RemovingTheDraggedItemMidDragLeavesAWorkingList)
{
    const std::string normal = png("normal.png", Picture(60, 30, ColorRGBA::green));
    ListView* l = list(200, 100);
    for (int i = 0; i < 8; ++i) {
        Widget* row = item(200, 40);
        Button* button = Button::create();
        button->loadNormalImage(normal);
        button->setTouchable(true);
        row->addChild(button);
        l->pushBackItem(row);
    }
    place(l, 100, 100);
    mouse().press(200, 180); // the first row's button
    ASSERT_EQ(l->selectedIndex(), 0);
    dragVertically(200, 180, 200, 2); // the view has the touch now
    l->removeItem(0);
    dragVertically(200, 200, 240, 2);
    mouse().release();
    framesOfUntil(1.0 / 60.0, [&] { return !l->isAutoScrolling() && !l->isBouncing(); });
    EXPECT_EQ(l->itemCount(), 7u);
    EXPECT_EQ(l->innerSize(), Size(200, 280));
    EXPECT_LE(l->innerContainer()->bottomInParent(), 1e-3f);
    EXPECT_GE(l->innerContainer()->topInParent(), 100.0f - 1e-3f);

    // And it still scrolls.
    const float top = l->innerContainer()->topInParent();
    mouse().press(200, 150);
    dragVertically(200, 150, 130, 2);
    mouse().release();
    EXPECT_FLOAT_EQ(l->innerContainer()->topInParent(), top - 20.0f);
}

TEST_F(ListViewTest, CloningCopiesTheOptionsAndTheItems)
{
    ListView* l = list(200, 100);
    l->setDirection(ScrollView::directionHorizontal);
    l->setItemMargin(4);
    l->setListGravity(ListView::gravityBottom);
    l->setItemModel(item(10, 10));
    l->pushBackItem(item(30, 20));
    l->pushBackItem(item(40, 20));
    RefPtr<Widget> copy(l->clone());
    auto* c = dynamic_cast<ListView*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->direction(), ScrollView::directionHorizontal);
    EXPECT_EQ(c->layoutKindOf(), gui::Layout::kindHorizontal);
    EXPECT_FLOAT_EQ(c->itemMargin(), 4.0f);
    EXPECT_EQ(c->listGravity(), ListView::gravityBottom);
    EXPECT_EQ(c->itemModel(), l->itemModel());
    ASSERT_EQ(c->itemCount(), 2u);
    EXPECT_EQ(c->childCount(), 2u); // each item once
    EXPECT_EQ(c->itemAt(1)->size(), Size(40, 20));
}

// ---------------------------------------------------------------------------------------
// The picture

TEST_F(ListViewTest, AListScrolledHalfWayShowsItsItemsClippedToItsRectangleOnly)
{
    // Twelve rows of 200 x 40 in a 200 x 220 view at (100, 100): 480 of content, 260 to
    // scroll; half way the content's bottom is 130 below the view's.
    auto* background = LayerColor::create(backdrop, 900, 640);
    scene()->addChild(background, -10);
    const ColorRGBA colours[3] = {ColorRGBA::red, ColorRGBA::green, ColorRGBA(255, 255, 0, 255)};
    ListView* l = list(200, 220);
    std::vector<CountingLayer*> faces;
    for (int i = 0; i < 12; ++i) {
        Widget* row = Widget::create();
        row->setSizeIgnored(false);
        row->setSize(Size(200, 40));
        CountingLayer* face = CountingLayer::create(colours[i % 3], 200, 40);
        face->setPosition(Point(-100, -20));
        row->addRendererNode(face, 0);
        faces.push_back(face);
        l->pushBackItem(row);
    }
    place(l, 100, 100);
    l->scrollToPercentVertical(50.0f, 0.0f);
    for (CountingLayer* face : faces)
        face->draws = 0;
    const vntest::FrameImage picture = renderFrames(1);
    ASSERT_FALSE(picture.empty());

    // Row i covers window rows [410 - 40 i, 450 - 40 i) before clipping.
    int wrong = 0;
    std::string first;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            ColorRGBA want = backdrop;
            if (x >= 100 && x < 300 && y >= 100 && y < 320) {
                const int row = (450 - 1 - y) / 40;
                want = colours[row % 3];
            }
            const ColorRGBA got = picture.pixel(x, y);
            if (got != want && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + show(got) + ", not " +
                        show(want);
        }
    }
    EXPECT_EQ(wrong, 0) << first;

    // Rows 3 to 8 reach into the view; the rest lie wholly outside and are not drawn.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faces[static_cast<std::size_t>(i)]->draws, i >= 3 && i <= 8 ? 1 : 0);
    }
}

} // namespace
} // namespace vn::testing
