/*
 * Shows a check box with five sprites and toggles the selection when a focused touch ends. The
 * sprites share the widget's anchor and size, and the box image supplies the content size.
 * selected_ is the single record of the selection: setSelected updates just the cross that fits
 * the current brightness, and the three show...State methods set both crosses again from selected_
 * at each change of look. The sprites must exist before an image is loaded or the selection
 * changes.
 */
#include "engine/widgets/CheckBox.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/Touch.h"
#include "engine/scene/Sprite.h"

namespace vn::gui {

namespace {

constexpr int32_t imageZ = -1;
constexpr int32_t rendererTag = -1;

// Indexed by Role, so the order must follow that enum.
const char* const roleNames[] = {"box", "selected box", "cross", "disabled box", "disabled cross"};

} // namespace

CheckBox* CheckBox::create()
{
    return createAutoreleased<CheckBox>([](CheckBox* c) { return c->init(); });
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // selected_ starts as true, so this call gets past the equality test in setSelected and really
    // hides the cross. With a starting value of false it would return early and leave the cross
    // visible.
    setSelected(false);
    return true;
}

void CheckBox::createRenderers()
{
    for (RoleImage& image : images_) {
        image.sprite = Sprite::create();
        addRendererNode(image.sprite.get(), imageZ, rendererTag);
    }
}

void CheckBox::loadBoxImage(const std::string& name, int32_t source)
{
    loadImage(box, name, source);
}
void CheckBox::loadBoxSelectedImage(const std::string& name, int32_t source)
{
    loadImage(boxSelected, name, source);
}
void CheckBox::loadCrossImage(const std::string& name, int32_t source)
{
    loadImage(cross, name, source);
}
void CheckBox::loadBoxDisabledImage(const std::string& name, int32_t source)
{
    loadImage(boxDisabled, name, source);
}
void CheckBox::loadCrossDisabledImage(const std::string& name, int32_t source)
{
    loadImage(crossDisabled, name, source);
}

void CheckBox::loadImage(Role role, const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    RoleImage& image = images_[role];
    // Recorded whether or not the load succeeds, since its result is not looked at;
    // copyOwnProperties loads the copy from these records.
    image.name = name;
    image.source = source;
    loadSpriteImage(image.sprite.get(), name, source, roleNames[role]);
    refreshDisplayedColor();
    setAnchor(anchor());
    fit(role);
}

void CheckBox::fit(Role role)
{
    // The box defines the check box's size; the other images are fitted to it.
    fitRenderer(images_[role].sprite.get(), images_[role].sprite->contentSize(), role == box);
}

void CheckBox::sizeChanged()
{
    Widget::sizeChanged();
    for (int role = box; role < roleCount; ++role)
        fit(static_cast<Role>(role));
}

const Size& CheckBox::contentSize() const
{
    // Read from the sprite on each call, so it follows the box image currently loaded.
    return images_[box].sprite->contentSize();
}

void CheckBox::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    for (RoleImage& image : images_)
        image.sprite->setAnchor(anchor);
}

void CheckBox::setFlipX(bool flipped)
{
    for (RoleImage& image : images_)
        image.sprite->setFlippedX(flipped);
}

bool CheckBox::isFlipX() const
{
    // setFlipX flips all five sprites alike, so the box can answer for them.
    return images_[box].sprite->isFlippedX();
}

void CheckBox::setFlipY(bool flipped)
{
    for (RoleImage& image : images_)
        image.sprite->setFlippedY(flipped);
}

bool CheckBox::isFlipY() const
{
    return images_[box].sprite->isFlippedY();
}

Node* CheckBox::renderNode()
{
    return images_[box].sprite.get();
}

void CheckBox::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // A disabled box shows its own cross.
    images_[bright_ ? cross : crossDisabled].sprite->setVisible(selected);
}

void CheckBox::setSelectionReceiver(Object* receiver, SelectionHandler handler)
{
    // Replaces the earlier pair, and a null in either part turns the calls off. The pointer is
    // used directly in handleTouchEnd, so a receiver has to be replaced with null before it is
    // destroyed.
    selectionReceiver_ = receiver;
    selectionHandler_ = handler;
}

// The touch receiver is told before the toggle and the selection receiver after it: for an
// unselected box the first still sees false, while the second gets selectionSelected. Focus is
// dropped only after both calls. The parent is told last, whether or not the box toggled; a null
// touch does nothing at all.
void CheckBox::handleTouchEnd(Touch* touch, Event*)
{
    if (!touch)
        return;
    RefPtr<Widget> keep(this); // a receiver may take the box out of the tree
    touchEndPos_ = touch->location();
    if (focused_ && !canTakeTouches()) {
        setFocused(false); // disabled or hidden during the touch: no toggle
    } else if (focused_) {
        notifyTouchReceiver(touchEnded);
        // Reads selected_ after the touch receiver has run, so a selection changed there is what
        // gets inverted.
        setSelected(!selected_);
        if (selectionReceiver_ && selectionHandler_)
            (selectionReceiver_->*selectionHandler_)(this,
                                                     selected_ ? selectionSelected : selectionUnselected);
        setFocused(false);
    }
    noticeParent(touchEnded, touchEndPos_);
}

// The cross follows the selection in the normal and pressed looks too: after the disabled
// look hid it, a selected box would otherwise come back without its cross.
void CheckBox::showNormalState()
{
    images_[box].sprite->setVisible(true);
    images_[boxSelected].sprite->setVisible(false);
    images_[boxDisabled].sprite->setVisible(false);
    images_[crossDisabled].sprite->setVisible(false);
    images_[cross].sprite->setVisible(selected_);
}

// Swaps the box for the selected box. The selection itself does not change while pressed; that
// waits for handleTouchEnd.
void CheckBox::showPressedState()
{
    images_[box].sprite->setVisible(false);
    images_[boxSelected].sprite->setVisible(true);
    images_[boxDisabled].sprite->setVisible(false);
    images_[crossDisabled].sprite->setVisible(false);
    images_[cross].sprite->setVisible(selected_);
}

void CheckBox::showDisabledState()
{
    images_[box].sprite->setVisible(false);
    images_[boxSelected].sprite->setVisible(false);
    images_[cross].sprite->setVisible(false);
    images_[boxDisabled].sprite->setVisible(true);
    // Set from selected_ because setSelected leaves this cross alone while the box is bright. A
    // box selected first and disabled afterwards gets its disabled cross here.
    images_[crossDisabled].sprite->setVisible(selected_);
}

void CheckBox::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const CheckBox*>(model);
    if (!other) {
        engineLog("CheckBox: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // Roles with an empty name in the model are skipped by loadImage, so the copy keeps its own
    // image there.
    for (int role = box; role < roleCount; ++role)
        loadImage(static_cast<Role>(role), other->images_[role].name, other->images_[role].source);
    // Sets the cross without telling a receiver. The model's selection receiver is not copied
    // here, so a copy needs its own.
    setSelected(other->selected_);
}

} // namespace vn::gui
