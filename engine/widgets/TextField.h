// vn::gui::TextField: the text field widget of UI files. It draws through a
// vn::gui::TextFieldRenderer (its one renderer node), attaches it to text input when a touch
// hits the widget, and once per frame turns the renderer's pending flags into events for
// its one receiver: attached, detached, text inserted, text deleted, at most one of each per
// frame. Made by create() (autoreleased), owned like any widget. Main thread only.
//
//     TextField* count = TextField::create();
//     count->setTouchable(true);
//     count->setEventReceiver(this, &TitleLayer::onTextFieldEvent);  // codes 0..3 below
//     count->setMaxLengthEnabled(true);
//     count->setMaxLength(4);
//     form->addChild(count);
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/Widget.h"

namespace vn::gui {

class TextField;
class TextFieldRenderer;

// A receiver's member operation taking the sending text field and one of the event codes.
using TextFieldHandler = void (Object::*)(TextField* sender, int32_t code);

class TextField : public Widget {
public:
    // Codes the event receiver gets.
    static constexpr int32_t eventAttach = 0;
    static constexpr int32_t eventDetach = 1;
    static constexpr int32_t eventInsertText = 2;
    static constexpr int32_t eventDeleteBackward = 3;
    static constexpr float defaultFontSize = 20.0f;

    static TextField* create();

    TextField();
    ~TextField() override;

    // "TextField".
    std::string describe() const override;

    // The typed text (the renderer's, never its placeholder).
    const std::string& text() const;
    // Replaces the text without an event (the password style raises the insert event).
    // With the length limit on, only its first maxLength characters are kept (bytes that
    // are not UTF-8 are left out first, with a log line).
    void setText(const std::string& text);
    void setPlaceholder(const std::string& text);
    const std::string& placeholder() const;
    void setFontSize(int size);
    float fontSize() const;
    void setFontName(const std::string& name);
    const std::string& fontName() const;

    // Stored only (the hit test stays the widget's).
    void setTouchSize(const Size& size);
    Size touchSize() const { return Size(touchWidth_, touchHeight_); }
    bool usesTouchArea() const { return useTouchArea_; }

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const;
    // A negative length is refused with a log line.
    void setMaxLength(int32_t length);
    int32_t maxLength() const;
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const;
    // The renderer takes it only when it is one printable ASCII character; this widget
    // remembers it in every case.
    void setPasswordStyleText(const std::string& text);
    const std::string& passwordStyleText() const { return passwordStyleText_; }

    // Not retained: the receiver outlives the widget or clears itself.
    void setEventReceiver(Object* receiver, TextFieldHandler handler);
    template <class T> void setEventReceiver(T* receiver, void (T::*handler)(TextField*, int32_t))
    {
        setEventReceiver(static_cast<Object*>(receiver), static_cast<TextFieldHandler>(handler));
    }

    // Ends the typing into this field (when it is the attached one).
    virtual bool detachInput();

    TextFieldRenderer* renderer() const { return renderer_; }

    // --- widget and node overrides
    // The pending flags, in the order attach, detach, insert, delete, each as one event.
    void update(float dt) override;
    void setAnchor(const Point& anchor) override;
    // The renderer's content size.
    const Size& contentSize() const override;
    // As the widget, then per-frame updates.
    void onEnter() override;
    // A hit attaches the renderer to text input; a touch elsewhere does not detach it.
    bool handleTouchBegin(Touch* touch, Event* event) override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    Widget* newBlankCopy() const override;
    void copyOwnProperties(const Widget* model) override;

private:
    // The renderer at scale 1 with the widget taking its size, or scaled to the size.
    void refitRenderer();
    void notifyEventReceiver(int32_t code);

    // Held through the widget's renderer nodes.
    TextFieldRenderer* renderer_ = nullptr;
    float touchWidth_ = 0.0f;
    float touchHeight_ = 0.0f;
    bool useTouchArea_ = false;
    Object* eventReceiver_ = nullptr; // not retained
    TextFieldHandler eventHandler_ = nullptr;
    std::string passwordStyleText_;
};

} // namespace vn::gui
