/*
 * Shows a menu item through child nodes, switching their visibility as its state changes. The
 * three setters share replaceImage, which swaps the child, and then call refreshImageVisibility to
 * choose between the normal and disabled images. Selection bypasses that choice: markSelected and
 * markUnselected set visibility directly.
 */
#include "engine/scene/MenuItemSprite.h"

namespace vn {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback)
{
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback)
{
    return createAutoreleased<MenuItemSprite>(
        [&](MenuItemSprite* item) { return item->initWithImages(normal, selected, disabled, callback); });
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled,
                                    const MenuCallback& callback)
{
    // Must come first: it sets enabled_, which the image setters below read to decide what shows.
    if (!initWithCallback(callback))
        return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    // setNormalImage skips the size when the node is unchanged, so initialising again with the
    // same image still takes its current size here.
    if (normalImage_)
        setContentSize(normalImage_->contentSize());
    setColorCascaded(true);
    setOpacityCascaded(true);
    return true;
}

bool MenuItemSprite::replaceImage(Node*& slot, Node* image, int32_t tag)
{
    // Also covers null replacing null; adding the same node again would list it twice among the
    // children.
    if (image == slot)
        return false;
    if (image) {
        addChild(image, 0, tag);
        image->setAnchor(Point(0.0f, 0.0f));
    }
    if (slot)
        removeChild(slot, true);
    slot = image;
    return true;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (!replaceImage(normalImage_, image, normalTag))
        return;
    // Clearing the normal image keeps the item's last size.
    if (normalImage_)
        setContentSize(normalImage_->contentSize());
    refreshImageVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (replaceImage(selectedImage_, image, selectedTag))
        refreshImageVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (replaceImage(disabledImage_, image, disabledTag))
        refreshImageVisibility();
}

void MenuItemSprite::refreshImageVisibility()
{
    const bool showNormal = enabled_ || !disabledImage_;
    if (normalImage_)
        normalImage_->setVisible(showNormal);
    // Hidden whatever selected_ says, so swapping an image during a touch drops the selected look
    // until the next markSelected.
    if (selectedImage_)
        selectedImage_->setVisible(false);
    if (disabledImage_)
        disabledImage_->setVisible(!showNormal);
}

void MenuItemSprite::markSelected()
{
    MenuItem::markSelected();
    // Without a normal image only the flag changes.
    if (!normalImage_)
        return;
    if (disabledImage_)
        disabledImage_->setVisible(false);
    if (selectedImage_) {
        normalImage_->setVisible(false);
        selectedImage_->setVisible(true);
    } else {
        normalImage_->setVisible(true);
    }
}

void MenuItemSprite::markUnselected()
{
    MenuItem::markUnselected();
    if (!normalImage_)
        return;
    normalImage_->setVisible(true);
    if (selectedImage_)
        selectedImage_->setVisible(false);
    if (disabledImage_)
        disabledImage_->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled)
{
    // Enabling an already enabled item must not refresh, which would hide a selected image now
    // showing.
    if (enabled == enabled_)
        return;
    MenuItem::setEnabled(enabled);
    refreshImageVisibility();
}

} // namespace vn
