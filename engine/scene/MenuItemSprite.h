// vn::MenuItemSprite: a menu item shown by one of three nodes: the normal image, the
// selected image while a touch is on it, the disabled image while disabled. Each image is
// a child of the item (tags 1, 2, 3, z-order 0, anchor (0, 0)), so the item owns it; the
// item takes the normal image's size. Made by create() (autoreleased). Main thread only.
#pragma once

#include "engine/scene/MenuItem.h"

namespace vn {

class MenuItemSprite : public MenuItem {
public:
    static constexpr int32_t normalTag = 1;
    static constexpr int32_t selectedTag = 2;
    static constexpr int32_t disabledTag = 3;

    // Null images leave their roles empty; the item needs a normal image to be usable.
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback);

    virtual bool initWithImages(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    // Each replaces the image of its role (the old one removed with clean-up).
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* normalImage() const { return normalImage_; }
    Node* selectedImage() const { return selectedImage_; }
    Node* disabledImage() const { return disabledImage_; }

    void markSelected() override;
    void markUnselected() override;
    void setEnabled(bool enabled) override;

    // Enabled (or no disabled image): the normal image; otherwise the disabled one.
    virtual void refreshImageVisibility();

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    MenuItemSprite() = default;

private:
    // Swaps the image of one role; answers false when it was the same node.
    bool replaceImage(Node*& slot, Node* image, int32_t tag);

    Node* normalImage_ = nullptr; // children of this item
    Node* selectedImage_ = nullptr;
    Node* disabledImage_ = nullptr;
};

} // namespace vn
