// Sections: creation, items, arrangement, touches, cloning.
#include "engine/widgets/ListView.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/widgets/LinearLayoutParameter.h"

namespace vn::gui {

// ---------------------------------------------------------------------------------------
// Creation

ListView* ListView::create()
{
    return createAutoreleased<ListView>([](ListView* list) { return list->init(); });
}

ListView::ListView() = default;

ListView::~ListView() = default;

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // A new list starts as a column; when the base init fails, creation stops before the kind is
    // set.
    setLayoutKind(kindVertical);
    return true;
}

std::string ListView::describe() const
{
    return "ListView";
}

// The layout kind and the scroll direction have to change together, so an unknown number returns
// before either is touched.
void ListView::setDirection(int32_t direction)
{
    if (direction == directionVertical) {
        setLayoutKind(kindVertical);
    } else if (direction == directionHorizontal) {
        setLayoutKind(kindHorizontal);
    } else {
        engineLog("ListView: direction %d refused for '%s' (1 vertical, 2 horizontal); it stays %d",
                  direction, name_.c_str(), this->direction());
        return;
    }
    ScrollView::setDirection(direction);
    // The gap between items lies in their top margins in a column and their left margins in a row,
    // so a turn needs every parameter fitted again.
    refreshPending_ = true;
}

// Both parts must be non-null for interceptChildTouch to call anything, so passing null for either
// silences the list's events.
void ListView::setListReceiver(Object* receiver, ListHandler handler)
{
    listReceiver_ = receiver;
    listHandler_ = handler;
}

// ---------------------------------------------------------------------------------------
// Items

bool ListView::acceptsItem(const Widget* item, const char* operation) const
{
    if (!item) {
        engineLog("ListView: %s refused a null item ('%s')", operation, name_.c_str());
        return false;
    }
    // Tested before items_ changes, so a refused item leaves the list and the container's children
    // in step.
    if (const_cast<Widget*>(item)->parent()) {
        engineLog("ListView: %s refused an item that has a parent already ('%s' in '%s')", operation,
                  item->name().c_str(), name_.c_str());
        return false;
    }
    return true;
}

// Null is accepted and leaves the list without a model; insertDefaultItem then logs and adds
// nothing.
void ListView::setItemModel(Widget* model)
{
    itemModel_ = model;
}

void ListView::pushBackDefaultItem()
{
    insertDefaultItem(static_cast<int32_t>(items_.size()));
}

void ListView::insertDefaultItem(int32_t index)
{
    if (!itemModel_) {
        engineLog("ListView: no default item is set for '%s'; nothing added", name_.c_str());
        return;
    }
    // An index equal to the size appends: with three items, 0 to 3 pass. It is tested before
    // cloning, so a bad index costs no copy.
    if (index < 0 || static_cast<std::size_t>(index) > items_.size()) {
        engineLog("ListView: insert index %d is outside 0-%zu for '%s'; nothing added", index, items_.size(),
                  name_.c_str());
        return;
    }
    Widget* copy = itemModel_->clone();
    if (!copy)
        return; // clone logged why
    insertItem(copy, index);
}

void ListView::pushBackItem(Widget* item)
{
    insertItem(item, static_cast<int32_t>(items_.size()));
}

void ListView::insertItem(Widget* item, int32_t index)
{
    if (!acceptsItem(item, "insertItem"))
        return;
    if (index < 0 || static_cast<std::size_t>(index) > items_.size()) {
        engineLog("ListView: insert index %d is outside 0-%zu for '%s'; '%s' not added", index, items_.size(),
                  name_.c_str(), item->name().c_str());
        return;
    }
    // The new item takes its index as z, and the items behind it keep their old z until
    // refreshItems renumbers them. Inserting at 1 among three gives z values 0, 1, 1, 2 until
    // then, and 0, 1, 2, 3 after.
    items_.insert(items_.begin() + index, RefPtr<Widget>(item));
    fitItemParameter(item, static_cast<std::size_t>(index));
    addChild(item, index);
    refreshPending_ = true;
}

void ListView::removeItem(int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        engineLog("ListView: no item at index %d in '%s' (%zu items); nothing removed", index, name_.c_str(),
                  items_.size());
        return;
    }
    // removeChild drops it from items_ as well.
    removeChild(items_[static_cast<std::size_t>(index)].get(), true);
}

// On an empty list this passes -1, which removeItem logs and refuses.
void ListView::removeLastItem()
{
    removeItem(static_cast<int32_t>(items_.size()) - 1);
}

// Goes through this class's override, so items_ is emptied along with the children.
void ListView::removeAllItems()
{
    removeAllChildrenWithCleanup(true);
}

Widget* ListView::itemAt(int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        engineLog("ListView: no item at index %d in '%s' (%zu items)", index, name_.c_str(), items_.size());
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)].get();
}

int32_t ListView::indexOf(const Widget* item) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Keeps items_ in step when an item is removed as an ordinary child. A child that is not an item
// goes straight to the base and asks for no refresh.
void ListView::removeChild(Node* child, bool cleanup)
{
    RefPtr<Node> keep(child); // the list may hold the last reference
    auto found = std::find_if(items_.begin(), items_.end(),
                              [child](const RefPtr<Widget>& item) { return item.get() == child; });
    if (found != items_.end()) {
        items_.erase(found);
        refreshPending_ = true;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    // The base runs first, while the references in items_ still keep the items alive; only then is
    // the list cleared.
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    items_.clear();
    refreshPending_ = true;
}

// ---------------------------------------------------------------------------------------
// Arrangement

void ListView::setListGravity(int32_t gravity)
{
    // Gravities for both directions are accepted whatever the current one is. One meant for the
    // other direction is stored, and fitItemParameter ignores it until the list is turned.
    if (gravity < gravityLeft || gravity > gravityCentreVertical) {
        engineLog("ListView: list gravity %d refused for '%s' (0-2 for a column, 3-5 for a row); it stays %d",
                  gravity, name_.c_str(), listGravity_);
        return;
    }
    if (gravity == listGravity_)
        return;
    listGravity_ = gravity;
    refreshPending_ = true;
}

void ListView::setItemMargin(float margin)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused along with
    // negative margins.
    if (!(margin >= 0.0f)) {
        engineLog("ListView: item margin %g refused for '%s'; it stays %g", margin, name_.c_str(),
                  itemMargin_);
        return;
    }
    if (margin == itemMargin_)
        return;
    itemMargin_ = margin;
    refreshPending_ = true;
}

// Writes the list's gravity and gap into the item's linear parameter, making one if the item has
// none. An existing parameter is changed in place, and its whole margin is replaced, so margins a
// caller set on an item do not survive.
void ListView::fitItemParameter(Widget* item, std::size_t index) const
{
    auto* parameter =
        static_cast<LinearLayoutParameter*>(item->layoutParameterOf(LayoutParameter::typeLinear));
    if (!parameter) {
        parameter = LinearLayoutParameter::create();
        if (!parameter)
            return;
        item->setLayoutParameter(parameter);
    }
    // The gap goes in front of each item but the first, which gives the n - 1 gaps that
    // updateContentSize counts. The index therefore matters, and a new first item means the old
    // first one must be fitted again.
    const float gap = index == 0 ? 0.0f : itemMargin_;
    if (direction() == directionVertical) {
        switch (listGravity_) {
        case gravityLeft:
            parameter->setGravity(LinearLayoutParameter::gravityLeft);
            break;
        case gravityRight:
            parameter->setGravity(LinearLayoutParameter::gravityRight);
            break;
        case gravityCentreHorizontal:
            parameter->setGravity(LinearLayoutParameter::gravityCentreHorizontal);
            break;
        default:
            break; // a row's gravity leaves a column's alone
        }
        parameter->setMargin(Margin(0.0f, gap, 0.0f, 0.0f));
    } else {
        switch (listGravity_) {
        case gravityTop:
            parameter->setGravity(LinearLayoutParameter::gravityTop);
            break;
        case gravityBottom:
            parameter->setGravity(LinearLayoutParameter::gravityBottom);
            break;
        case gravityCentreVertical:
            parameter->setGravity(LinearLayoutParameter::gravityCentreVertical);
            break;
        default:
            break;
        }
        parameter->setMargin(Margin(gap, 0.0f, 0.0f, 0.0f));
    }
}

// Sizes the container to the items plus the gaps along the direction, and to the list's own size
// across it. Three items 40 high with a margin of 10 give 2 * 10 + 120 = 140.
void ListView::updateContentSize()
{
    const std::size_t n = items_.size();
    // The count is unsigned, so n - 1 would wrap to a huge number for an empty list without this
    // test.
    const float gaps = n > 0 ? static_cast<float>(n - 1) * itemMargin_ : 0.0f;
    float total = gaps;
    if (direction() == directionVertical) {
        for (const RefPtr<Widget>& item : items_)
            total += item->size().height;
        setInnerSize(Size(size_.width, total));
    } else {
        for (const RefPtr<Widget>& item : items_)
            total += item->size().width;
        setInnerSize(Size(total, size_.height));
    }
}

// Brings the container in line with items_. Stray items are dropped first, because the indexes
// that follow decide each item's z and gap, and the content size counts whatever is left.
void ListView::refreshItems()
{
    // An item taken out of the container by other means (removeFromParent) leaves the list.
    Layout* inner = innerContainer();
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [inner](const RefPtr<Widget>& item) { return item->parent() != inner; }),
                 items_.end());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Widget* item = items_[i].get();
        const auto z = static_cast<int32_t>(i);
        // With z equal to the index, the container's sorted children follow the list order, which
        // itemsStacked relies on when it compares the two position by position.
        if (item->localZ() != z)
            item->setLocalZ(z);
        fitItemParameter(item, i);
    }
    updateContentSize();
    // The items are about to move, so the stored answer of itemsStacked no longer holds.
    stackChecked_ = false;
    // The container re-arranges at its next draw even when its size stayed.
    innerContainer()->setLayoutKind(innerContainer()->layoutKindOf());
}

// The edits above only set refreshPending_, so several of them between two sorts cost one refresh.
// The drawn region comes last because it needs the refreshed items.
void ListView::sortChildren()
{
    Widget::sortChildren();
    // Clears only the list's own flag; the items are arranged by the inner container.
    setLayoutDirty(false);
    if (refreshPending_) {
        // Cleared before the refresh, so that a request raised while it runs stays pending for the
        // next sort.
        refreshPending_ = false;
        refreshItems();
    }
    updateDrawnRegion();
}

// Tells whether updateDrawnRegion may search the items by halving. The container must hold exactly
// the items, in list order and untransformed, with neither edge ever stepping back along the
// direction.
bool ListView::itemsStacked() const
{
    Layout* inner = innerContainer();
    const std::vector<Node*>& nodes = inner->Node::children();
    if (nodes.size() != items_.size())
        return false;
    const bool column = direction() == directionVertical;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Widget* item = items_[i].get();
        if (nodes[i] != item || item->scaleX() != 1.0f || item->scaleY() != 1.0f ||
            item->rotationX() != 0.0f || item->rotationY() != 0.0f || item->skewX() != 0.0f ||
            item->skewY() != 0.0f)
            return false;
        if (i == 0)
            continue;
        const Widget* before = items_[i - 1].get();
        // Both edges are compared because each search uses a different one. In a column, an item
        // spanning 20 to 100 followed by one spanning 30 to 90 fails: the tops descend but the
        // bottoms rise from 20 to 30.
        const bool inOrder = column ? item->topInParent() <= before->topInParent() &&
                                          item->bottomInParent() <= before->bottomInParent()
                                    : item->leftInParent() >= before->leftInParent() &&
                                          item->rightInParent() >= before->rightInParent();
        if (!inOrder)
            return false;
    }
    return true;
}

// Narrows the container's drawn region to the run of items that can show in it, found by two
// binary searches. Without a region or items, what the base call set is left alone.
void ListView::updateDrawnRegion()
{
    ScrollView::updateDrawnRegion();
    Layout* inner = innerContainer();
    if (!inner->hasDrawnRegion() || items_.empty())
        return;
    // Sorted and arranged now, as its own draw would: the window needs the items' places.
    const bool arranging = inner->isLayoutDirty();
    // The dirty flag is read before this call, since sorting may clear it and the need for a new
    // stack check would be lost.
    inner->sortChildren();
    // The check walks all items, so its answer is kept while neither a refresh nor a new
    // arrangement has moved them; plain scrolling then costs only the two searches.
    if (arranging || !stackChecked_) {
        stacked_ = itemsStacked();
        stackChecked_ = true;
    }
    // Out of order, a binary search could skip a visible item, so no window is set.
    if (!stacked_)
        return;
    const Rect region = inner->drawnRegion();
    // Needs a condition that is false for a leading run of items and true for the rest. Items
    // before low fail it and items from high on meet it, so the two meet at the first that holds,
    // or at the item count when none does.
    auto firstWhere = [this](auto holds) {
        std::size_t low = 0;
        std::size_t high = items_.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (holds(items_[middle].get()))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    // The window runs from begin up to, but not including, end. With ten items 40 high, no gaps,
    // in a container 400 high, and a region from y 200 to 300, item 2 (bottom 280) is the first to
    // reach in and item 6 (top 160) the first past it, so items 2 to 5 remain.
    std::size_t begin = 0;
    std::size_t end = 0;
    if (direction() == directionVertical) {
        // Going down the column: the first that reaches below the region's top, and the first
        // wholly below its bottom.
        begin = firstWhere([&](const Widget* item) { return item->bottomInParent() <= region.maxY(); });
        end = firstWhere([&](const Widget* item) { return item->topInParent() < region.minY(); });
    } else {
        // In a row x grows with the index, so the comparisons turn round; an item that just
        // touches the region's edge still counts as inside.
        begin = firstWhere([&](const Widget* item) { return item->rightInParent() >= region.minX(); });
        end = firstWhere([&](const Widget* item) { return item->leftInParent() > region.maxX(); });
    }
    // The maximum turns an end that falls before begin, as an inverted region could give, into an
    // empty window.
    inner->setDrawnRegion(region, begin, std::max(begin, end));
}

// The content's extent across the direction is taken from the list's size, so a resize makes it
// stale.
void ListView::sizeChanged()
{
    ScrollView::sizeChanged();
    refreshPending_ = true;
}

// ---------------------------------------------------------------------------------------
// Touches

void ListView::interceptChildTouch(int32_t state, Widget* sender, const Point& point)
{
    // The receiver's handler may release the list, which must outlive the rest of this call.
    RefPtr<ListView> keep(this);
    ScrollView::interceptChildTouch(state, sender, point);
    // Moves go to the scrolling only; they neither change the selected index nor reach the
    // receiver.
    if (state == touchMoved)
        return;
    // Climbs from the touched widget to the one directly inside the container, so a touch on a
    // button within an item selects that item. Climbing past the top leaves null.
    Widget* item = sender;
    while (item && item->widgetParent() != innerContainer())
        item = item->widgetParent();
    // Set before the receiver is called, so the handler can read it. It is -1 when the touch
    // belongs to no item, and the receiver is called even then.
    selectedIndex_ = item ? indexOf(item) : -1;
    if (listReceiver_ && listHandler_)
        (listReceiver_->*listHandler_)(this, eventItemTouched);
}

// ---------------------------------------------------------------------------------------
// Cloning

Widget* ListView::newBlankCopy() const
{
    return ListView::create();
}

// Copies the items here as well as the settings, through pushBackItem, so that the clones enter
// items_ and not just the children. A model that is not a list gives only its base properties.
void ListView::copyOwnProperties(const Widget* model)
{
    ScrollView::copyOwnProperties(model);
    const auto* list = dynamic_cast<const ListView*>(model);
    if (!list)
        return;
    setItemModel(list->itemModel_.get());
    setItemMargin(list->itemMargin_);
    setListGravity(list->listGravity_);
    for (const RefPtr<Widget>& item : list->items_) {
        // An item that fails to clone is skipped, and the later ones move up an index.
        if (Widget* copy = item->clone())
            pushBackItem(copy);
    }
}

// Copies only the container's children that are not items; copyOwnProperties clones the items, and
// taking them here too would double them.
void ListView::copyChildrenFrom(const Widget* model)
{
    const auto* list = dynamic_cast<const ListView*>(model);
    if (!list) {
        ScrollView::copyChildrenFrom(model);
        return;
    }
    for (Node* child : static_cast<const Layout*>(list->innerContainer())->children()) {
        auto* widget = static_cast<Widget*>(child);
        if (list->indexOf(widget) >= 0)
            continue;
        if (Widget* copy = widget->clone())
            addChild(copy);
    }
}

} // namespace vn::gui
