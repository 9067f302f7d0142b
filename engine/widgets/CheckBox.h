// vn::gui::CheckBox: a box that toggles its cross each time a touch is released over it,
// with five images (box, selected box, cross, disabled box, disabled cross) and a receiver
// told of each change. Owns its renderer sprites; made by create() (autoreleased); main
// thread only.
//
//     CheckBox* sound = CheckBox::create();
//     sound->loadBoxImage("box.png");
//     sound->loadCrossImage("cross.png");
//     sound->setTouchable(true);
//     sound->setSelectionReceiver(this, &Options::onSound);   // 0 selected, 1 unselected
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/widgets/Widget.h"

namespace vn::gui {

class CheckBox;

// A receiver's member operation taking the check box and selectionSelected / Unselected.
using SelectionHandler = void (Object::*)(CheckBox* sender, int32_t code);

class CheckBox : public Widget {
public:
    static constexpr int32_t selectionSelected = 0;
    static constexpr int32_t selectionUnselected = 1;

    static CheckBox* create();

    // The widget's init, then unselected (the cross hidden).
    bool init() override;
    std::string describe() const override { return "CheckBox"; }

    // Each takes a file name (imageFile) or a sprite-frame name (imageFrame); an empty name
    // changes nothing.
    void loadBoxImage(const std::string& name, int32_t source = imageFile);
    void loadBoxSelectedImage(const std::string& name, int32_t source = imageFile);
    void loadCrossImage(const std::string& name, int32_t source = imageFile);
    void loadBoxDisabledImage(const std::string& name, int32_t source = imageFile);
    void loadCrossDisabledImage(const std::string& name, int32_t source = imageFile);

    // Shows or hides the cross; the receiver is not told.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Not retained, like the touch receiver.
    void setSelectionReceiver(Object* receiver, SelectionHandler handler);
    template <class T> void setSelectionReceiver(T* receiver, void (T::*handler)(CheckBox*, int32_t))
    {
        setSelectionReceiver(static_cast<Object*>(receiver), static_cast<SelectionHandler>(handler));
    }

    Sprite* boxRenderer() const { return images_[box].sprite.get(); }
    Sprite* boxSelectedRenderer() const { return images_[boxSelected].sprite.get(); }
    Sprite* crossRenderer() const { return images_[cross].sprite.get(); }
    Sprite* boxDisabledRenderer() const { return images_[boxDisabled].sprite.get(); }
    Sprite* crossDisabledRenderer() const { return images_[crossDisabled].sprite.get(); }

    // --- overrides
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override;
    void setFlipX(bool flipped) override;
    bool isFlipX() const override;
    void setFlipY(bool flipped) override;
    bool isFlipY() const override;
    // Toggles when released over the box, unless it was disabled or hidden meanwhile.
    void handleTouchEnd(Touch* touch, Event* event) override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    Widget* newBlankCopy() const override { return CheckBox::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    enum Role { box = 0, boxSelected, cross, boxDisabled, crossDisabled, roleCount };
    struct RoleImage {
        RefPtr<Sprite> sprite;
        std::string name;
        int32_t source = imageFile;
    };

    void loadImage(Role role, const std::string& name, int32_t source);
    void fit(Role role);

    RoleImage images_[roleCount];
    bool selected_ = true;                // init clears it
    Object* selectionReceiver_ = nullptr; // not retained
    SelectionHandler selectionHandler_ = nullptr;
};

} // namespace vn::gui
