// The children that scroll, list and page views leave out of their drawing (those that cannot
// show through the view) leave the picture as it is: each case is drawn on the real GL view
// once as it is and once by the same view with nothing left out, and the two pictures must
// match pixel for pixel. Content that reaches beyond its own rectangle, items changed by hand
// after they were stacked, and turned or scaled views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "tests/engine/widgets/ScrollViewTestSupport.h"

namespace vn::testing {
namespace {

using gui::Layout;
using gui::ListView;
using gui::PageView;
using gui::ScrollView;
using gui::Widget;

// The same views with nothing left out of their drawing.
template <class View> class Unskipped : public View {
public:
    // Hides View::create, so the helpers that call List::create or View::create on their template
    // argument get this type, and with it the override below.
    static Unskipped* create()
    {
        return createAutoreleased<Unskipped>([](Unskipped* view) { return view->init(); });
    }

protected:
    // Clears the region at the point where the view would work it out, so no child is judged
    // against one. The explicit this-> is needed because innerContainer comes from a base that
    // depends on the template parameter.
    void updateDrawnRegion() override { this->innerContainer()->clearDrawnRegion(); }
};

// Page views get a class of their own because the switch sits in visit here, not in
// updateDrawnRegion as in the template above.
class UnskippedPageView : public PageView {
public:
    static UnskippedPageView* create()
    {
        return createAutoreleased<UnskippedPageView>([](UnskippedPageView* view) { return view->init(); });
    }
    void visit(Renderer* renderer, bool parentTransformUpdated) override
    {
        // The region is cleared before the children are visited, and the call goes straight to
        // Layout::visit, so no visit of PageView's own can set a region again for this frame.
        clearDrawnRegion();
        Layout::visit(renderer, parentTransformUpdated);
    }
};

// The remainder binds tighter than the sum, so each channel stays within a byte: red 40 to 239,
// green 51 to 200, blue 90 to 249. For i = 12 that gives 40 + 204 % 200 = 44, 200 - 156 % 150 =
// 194 and 90 + 348 % 160 = 118.
ColorRGBA shade(int i)
{
    return ColorRGBA(static_cast<uint8_t>(40 + 17 * i % 200), static_cast<uint8_t>(200 - 13 * i % 150),
                     static_cast<uint8_t>(90 + 29 * i % 160), 255);
}

// A face of w x h in colour c, with its corner at (x, y) of the widget's own space.
void addFace(Widget* widget, float x, float y, float w, float h, ColorRGBA c)
{
    LayerColor* face = LayerColor::create(c, w, h);
    face->setPosition(Point(x, y));
    // Order 1 puts this face above the one colouredWidget adds at 0. The widget's size is left
    // alone, so the face may lie wholly outside the rectangle the widget reports.
    widget->addRendererNode(face, 1);
}

// A 200 x 200 list of 12 items of 40 across the stack, plain widgets with a face each or
// layouts with a solid colour (whose colour follows their size).
template <class List> List* list(bool horizontal, bool layouts = false)
{
    // Twelve items of 40 make 480 of content in a view of 200, so without gaps items 0 to 4 fill
    // the view and the later ones start outside it.
    List* l = List::create();
    l->setSize(Size(200, 200));
    if (horizontal)
        l->setDirection(ScrollView::directionHorizontal);
    const Size itemSize = horizontal ? Size(40, 200) : Size(200, 40);
    for (int i = 0; i < 12; ++i) {
        if (!layouts) {
            l->pushBackItem(colouredWidget(itemSize.width, itemSize.height, shade(i)));
            continue;
        }
        Layout* item = Layout::create();
        item->setSize(itemSize);
        item->setColorKind(Layout::colorSolid);
        const ColorRGBA c = shade(i);
        item->setSolidColor(ColorRGB{c.r, c.g, c.b});
        l->pushBackItem(item);
    }
    return l;
}

template <class View> View* scrollView()
{
    View* v = View::create();
    v->setSize(Size(200, 200));
    v->setDirection(ScrollView::directionBoth);
    v->setInnerSize(Size(600, 600));
    for (int i = 0; i < 36; ++i) {
        Widget* tile = colouredWidget(90, 90, shade(i));
        // Six columns by six rows at a pitch of 100 fill the 600 x 600 content: tile 7 is centred
        // on (150, 150), tile 35 on (550, 550). Tiles of 90 leave gaps of 10 where the backdrop
        // shows, so a shifted tile changes pixels too.
        tile->setPosition(
            Point(50.0f + 100.0f * static_cast<float>(i % 6), 50.0f + 100.0f * static_cast<float>(i / 6)));
        v->addChild(tile);
    }
    return v;
}

template <class View> View* turned(View* v, float degrees, float scale)
{
    // Turning about the centre keeps the view on the backdrop when drawn() puts it at (300, 250).
    // At 90 degrees and scale 1.5 it covers 150 to 450 by 100 to 400.
    v->setAnchor(Point(0.5f, 0.5f));
    v->setRotation(degrees);
    v->setScale(scale);
    return v;
}

// Both members are plain function pointers, so the lambdas cannot capture anything: a change has
// to find its item again through the view it is given.
struct SkipCase {
    const char* name;
    // The view, left out or drawn whole, before its first frame.
    Widget* (*make)(bool whole);
    // A change by hand after the first frame (null: none).
    void (*change)(Widget* view);
};

ListView* asList(Widget* w)
{
    // The cast is unchecked, so only a case whose make returns a list may use it.
    // Unskipped<ListView> derives from ListView, so it holds for both drawings.
    return static_cast<ListView*>(w);
}

// Cases without a change test what the first layout leaves out. Those with one test that a
// decision taken when the items were stacked does not outlive a later change to an item, or to
// something inside it.
const SkipCase skipCases[] = {
    {"a scroll view's child whose face reaches into the view from below it",
     [](bool whole) -> Widget* {
         ScrollView* v = whole ? Unskipped<ScrollView>::create() : ScrollView::create();
         v->setSize(Size(200, 200));
         v->setInnerSize(Size(200, 600));
         Widget* child = colouredWidget(50, 50, ColorRGBA::green);
         child->setPosition(Point(100, 100)); // the view shows 400 to 600 of the content
         addFace(child, -25, 375, 50, 50, ColorRGBA::red);
         v->addChild(child);
         return v;
     },
     nullptr},
    {"a scroll view's child of no size with a face inside the view",
     [](bool whole) -> Widget* {
         ScrollView* v = whole ? Unskipped<ScrollView>::create() : ScrollView::create();
         v->setSize(Size(200, 200));
         v->setInnerSize(Size(200, 600));
         Widget* holder = Widget::create();
         holder->setPosition(Point(100, 20));
         // The holder itself lies at y 20, far below the 400 to 600 on view, and has no area. Only
         // its face, from 470 to 530, can be seen, so neither the holder's position nor its size
         // tells whether it shows.
         addFace(holder, -30, 450, 60, 60, ColorRGBA::red);
         v->addChild(holder);
         return v;
     },
     nullptr},
    {"a scroll view turned by 30 degrees",
     [](bool whole) -> Widget* {
         ScrollView* v = whole ? scrollView<Unskipped<ScrollView>>() : scrollView<ScrollView>();
         v->scrollToPercentBoth(Point(40, 60), 0.0f);
         return turned(v, 30.0f, 1.0f);
     },
     nullptr},
    {"a scroll view scaled by 1.5 and turned by 90 degrees",
     [](bool whole) -> Widget* {
         ScrollView* v = whole ? scrollView<Unskipped<ScrollView>>() : scrollView<ScrollView>();
         v->scrollToPercentBoth(Point(70, 30), 0.0f);
         return turned(v, 90.0f, 1.5f);
     },
     nullptr},
    {"a page's child reaching into the view from two pages on",
     [](bool whole) -> Widget* {
         PageView* v = whole ? UnskippedPageView::create() : PageView::create();
         v->setSize(Size(200, 200));
         for (int i = 0; i < 3; ++i) {
             Layout* page = Layout::create();
             Widget* face = colouredWidget(40, 40, shade(i));
             face->setPosition(Point(100, 100));
             page->addChild(face);
             v->addPage(page);
         }
         Widget* far = colouredWidget(30, 30, ColorRGBA::red);
         // 400 - 350 puts the widget at 50 within the first page, although its parent is two pages
         // away. Leaving out pages by their own rectangles would lose it.
         far->setPosition(Point(-350, 50)); // the last page lies at 400
         v->pageAt(2)->addChild(far);
         return v;
     },
     nullptr},
    {"a list item whose face reaches out of it into the view",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(false) : list<ListView>(false);
         // Without gaps item 7 is centred 300 below the top of the content. Its face starts 120
         // above that and is 60 high, so it covers 120 to 180 from the top, inside the 200 on
         // view.
         addFace(l->itemAt(7), -100, 120, 60, 60, ColorRGBA::red); // item 7 lies below the view
         return l;
     },
     nullptr},
    {"a row item whose face reaches out of it into the view",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(true) : list<ListView>(true);
         addFace(l->itemAt(9), -250, -100, 60, 60, ColorRGBA::red); // item 9 lies right of it
         return l;
     },
     nullptr},
    {"a list item moved into the view by hand after the items were stacked",
     [](bool whole) -> Widget* { return whole ? list<Unskipped<ListView>>(false) : list<ListView>(false); },
     [](Widget* view) { asList(view)->itemAt(9)->setPosition(Point(100, 400)); }},
    {"a list item scaled by hand after the items were stacked",
     [](bool whole) -> Widget* { return whole ? list<Unskipped<ListView>>(false) : list<ListView>(false); },
     [](Widget* view) { asList(view)->itemAt(6)->setScale(4.0f); }},
    {"a list item resized by hand after the items were stacked",
     [](bool whole) -> Widget* {
         // Layout items are needed here: their solid colour follows the new size, while the face
         // of a colouredWidget keeps the size it was made with and would not grow into the view.
         return whole ? list<Unskipped<ListView>>(false, true) : list<ListView>(false, true);
     },
     [](Widget* view) { asList(view)->itemAt(7)->setSize(Size(100, 300)); }},
    {"a widget inside a list item moved by hand after the items were stacked",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(false) : list<ListView>(false);
         l->itemAt(10)->addChild(colouredWidget(30, 30, ColorRGBA::red));
         return l;
     },
     [](Widget* view) {
         // The child added by make is expected at the front, which relies on the item's own face,
         // a renderer node, not being among children().
         Widget* inner = static_cast<Widget*>(asList(view)->itemAt(10)->children().front());
         inner->setPosition(Point(0, 300));
     }},
    {"a hidden widget inside a list item shown by hand after the items were stacked",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(false) : list<ListView>(false);
         Widget* hidden = colouredWidget(30, 30, ColorRGBA::red);
         // The position is final before the first frame, so visibility is the only thing that
         // changes later.
         hidden->setPosition(Point(0, 300));
         hidden->setVisible(false);
         l->itemAt(10)->addChild(hidden);
         return l;
     },
     [](Widget* view) {
         static_cast<Widget*>(asList(view)->itemAt(10)->children().front())->setVisible(true);
     }},
    {"a list item that stops clipping by hand after the items were stacked",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(false) : list<ListView>(false);
         Layout* clipping = Layout::create();
         clipping->setSize(Size(200, 40));
         clipping->setClipping(true);
         LayerColor* beyond = LayerColor::create(ColorRGBA::red, 50, 50);
         // The layout is 40 high and the layer starts at 150, so clipping hides it entirely in the
         // first frame and nothing of it shows until the change.
         beyond->setPosition(Point(75, 150)); // into the view, once not clipped
         clipping->addChild(beyond);
         // Removing before inserting keeps twelve items, with the clipping layout at the index
         // that the change looks up.
         l->removeItem(8);
         l->insertItem(clipping, 8);
         return l;
     },
     [](Widget* view) { static_cast<Layout*>(asList(view)->itemAt(8))->setClipping(false); }},
    {"a list turned by 30 degrees and scrolled half way",
     [](bool whole) -> Widget* {
         ListView* l = whole ? list<Unskipped<ListView>>(false) : list<ListView>(false);
         // The scroll waits for the change, when the items have been stacked and the content has
         // its length. Without gaps, half of the 280 of travel shows 140 to 340 from the top, so
         // items are left out at both ends.
         return turned(l, 30.0f, 1.0f);
     },
     [](Widget* view) { asList(view)->scrollToPercentVertical(50.0f, 0.0f); }},
};

class ScrollingSkipTest : public ScrollingSceneTest {
protected:
    // Builds a fresh view for each picture, so the two drawings of a case share no state and
    // differ only in the type that make picks.
    vntest::FrameImage drawn(const SkipCase& c, bool whole)
    {
        Widget* view = c.make(whole);
        view->setPosition(Point(300, 250));
        scene()->addChild(view);
        // Without this frame the change would come before the first stacking, and the cases would
        // no longer test a change made after it.
        renderFrames(1); // stacked and drawn once
        if (c.change)
            c.change(view);
        vntest::FrameImage picture = renderFrames(1);
        // The next view is drawn in the same place, so this one must be gone by then or it would
        // show in that picture.
        view->removeFromParent();
        return picture;
    }
};

TEST_F(ScrollingSkipTest, WhatAViewLeavesOutOfItsDrawingCouldNotHaveShown)
{
    // Order -10 keeps the backdrop behind each view. Its red of 0 matches no shade, so a child
    // wrongly left out shows up as differing pixels.
    scene()->addChild(LayerColor::create(ColorRGBA(0, 0, 80, 255), 900, 640), -10);
    for (const SkipCase& c : skipCases) {
        SCOPED_TRACE(c.name);
        const vntest::FrameImage leftOut = drawn(c, false);
        const vntest::FrameImage whole = drawn(c, true);
        // Two empty pictures would match without proving anything.
        ASSERT_FALSE(leftOut.empty());
        ASSERT_EQ(leftOut.rgba.size(), whole.rgba.size());
        int differing = 0;
        std::string first;
        for (int y = 0; y < whole.height; ++y) {
            for (int x = 0; x < whole.width; ++x) {
                // The count rises only on a mismatch, because && stops before it otherwise; the
                // old value 0 picks the first mismatch for the message.
                if (leftOut.pixel(x, y) != whole.pixel(x, y) && differing++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                            show(leftOut.pixel(x, y)) + ", not " + show(whole.pixel(x, y));
            }
        }
        // A failed expectation lets the loop go on, so one run reports each case that differs.
        EXPECT_EQ(differing, 0) << first;
    }
}

} // namespace
} // namespace vn::testing
