// vn::gui::ListView: a scroll view whose inner container stacks its items in a column
// (vertical) or a row (horizontal), with a gap between them and an alignment across the
// stacking direction; items are appended, inserted, copied from a default item and removed,
// and the stack is rebuilt at the next draw. Retains its items and its default item. Owned
// like any node (create() autoreleases); main thread only.
//
//     ListView* list = ListView::create();
//     list->setSize(Size(200, 300));
//     list->setItemMargin(10);                  // points between items
//     list->setItemModel(rowTemplate);
//     list->pushBackDefaultItem();              // a copy of the template at the end
//     list->setListReceiver(this, &Menu::onItem);   // code 0: an item was touched
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Object.h"
#include "engine/widgets/ScrollView.h"

namespace vn::gui {

class ListView;

// A receiver's member operation taking the list and the list event code.
using ListHandler = void (Object::*)(ListView* sender, int32_t code);

class ListView : public ScrollView {
public:
    // listGravity values: across a column, then across a row.
    static constexpr int32_t gravityLeft = 0;
    static constexpr int32_t gravityRight = 1;
    static constexpr int32_t gravityCentreHorizontal = 2;
    static constexpr int32_t gravityTop = 3;
    static constexpr int32_t gravityBottom = 4;
    static constexpr int32_t gravityCentreVertical = 5;
    // List event code.
    static constexpr int32_t eventItemTouched = 0;

    static ListView* create();

    ListView();
    ~ListView() override;

    // The scroll view's init, with the inner container stacking a column.
    bool init() override;
    // "ListView"
    std::string describe() const override;

    // --- items
    // The default item, copied by the default-item operations; retained. Null clears it.
    void setItemModel(Widget* model);
    Widget* itemModel() const { return itemModel_.get(); }
    // A copy of the default item at the end (at index). Without a default item, or with an
    // index past the end, nothing is added and a line is logged.
    void pushBackDefaultItem();
    void insertDefaultItem(int32_t index);
    // Appends item (retained) to the list and to the inner container. A null item or one that
    // has a parent already is refused with a log line.
    void pushBackItem(Widget* item);
    // index 0 to the item count; other indices are refused with a log line.
    void insertItem(Widget* item, int32_t index);
    // Out of the list and the container; an index out of range is refused with a log line.
    void removeItem(int32_t index);
    void removeLastItem();
    void removeAllItems();
    // The item at index, or null (with a log line) out of range.
    Widget* itemAt(int32_t index) const;
    const std::vector<RefPtr<Widget>>& items() const { return items_; }
    std::size_t itemCount() const { return items_.size(); }
    // The item's index in the list, or -1.
    int32_t indexOf(const Widget* item) const;
    // The item last touched (-1 when the touch was on something that is not an item).
    int32_t selectedIndex() const { return selectedIndex_; }

    // --- arrangement, applied at the next draw
    // 0-2 align the items of a column, 3-5 those of a row; a value outside 0-5 is refused
    // with a log line.
    void setListGravity(int32_t gravity);
    int32_t listGravity() const { return listGravity_; }
    // Points between neighbouring items; a negative margin is refused with a log line.
    void setItemMargin(float margin);
    float itemMargin() const { return itemMargin_; }
    bool isRefreshPending() const { return refreshPending_; }
    // Z-orders, layout parameters and the content size from the items, now.
    void refreshItems();

    // Not retained: the receiver outlives the list or clears itself.
    void setListReceiver(Object* receiver, ListHandler handler);
    template <class T> void setListReceiver(T* receiver, void (T::*handler)(ListView*, int32_t))
    {
        setListReceiver(static_cast<Object*>(receiver), static_cast<ListHandler>(handler));
    }

    // --- overrides
    // Only 1 (a column) and 2 (a row); other values are refused with a log line.
    void setDirection(int32_t direction) override;
    // The scroll view's, then the item under the touch is selected and reported (on every
    // state but moved).
    void interceptChildTouch(int32_t state, Widget* sender, const Point& point) override;
    void sizeChanged() override;
    // The widget's sort, then the pending refresh.
    void sortChildren() override;
    // An item removed as a child leaves the list too.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Widget* newBlankCopy() const override;
    void copyOwnProperties(const Widget* model) override;
    // The model's content other than its items (those come with copyOwnProperties).
    void copyChildrenFrom(const Widget* model) override;

protected:
    // The scroll view's region, and the window of items in it: the items are stacked, so
    // those that show are found by halving.
    void updateDrawnRegion() override;

private:
    void fitItemParameter(Widget* item, std::size_t index) const;
    // Whether the inner container holds the items alone, in their order, upright, each
    // further along the stack than the one before.
    bool itemsStacked() const;
    void updateContentSize();
    bool acceptsItem(const Widget* item, const char* operation) const;

    RefPtr<Widget> itemModel_;
    std::vector<RefPtr<Widget>> items_;
    int32_t listGravity_ = gravityCentreHorizontal;
    float itemMargin_ = 0.0f;
    Object* listReceiver_ = nullptr; // not retained
    ListHandler listHandler_ = nullptr;
    int32_t selectedIndex_ = 0;
    bool refreshPending_ = true;
    // Checked again after each arrangement of the items. NOTE: an item moved or resized by
    // hand afterwards is trusted to keep its place in the stack until the next refresh.
    bool stackChecked_ = false;
    bool stacked_ = false;
};

} // namespace vn::gui
