// vn::TextInputDispatcher: the engine-wide switchboard of typed text. It knows every
// vn::IMEDelegate (registered from construction to destruction, in order, no duplicates) and
// which one is attached; the GL view hands it each typed character, which goes to the
// attached object only. Created by the first instance() (it then connects itself to the GL
// view's character hand-over), destroyed at exit. Holds plain pointers: the delegates
// unregister themselves. Main thread only.
//
//     field->attachInput();                                       // through the dispatcher
//     TextInputDispatcher::instance()->dispatchInsertText("4", 1);  // reaches field
#pragma once

#include <cstddef>
#include <vector>

namespace vn {

class IMEDelegate;

class TextInputDispatcher {
public:
    // The one dispatcher, created on first call.
    static TextInputDispatcher* instance();
    // The dispatcher if it exists (never creates one; null once it was destroyed at exit).
    static TextInputDispatcher* existing();

    TextInputDispatcher(const TextInputDispatcher&) = delete;
    TextInputDispatcher& operator=(const TextInputDispatcher&) = delete;

    // Appends it unless it is registered already (null: nothing).
    void addDelegate(IMEDelegate* delegate);
    // Null or unregistered: nothing. If it is attached, nothing is attached afterwards and
    // its inputDetached() is not run.
    void removeDelegate(IMEDelegate* delegate);

    // Makes a registered object the attached one when it agrees (canAttachInput) and the
    // object attached now, possibly the same, lets go (canDetachInput): the old one's
    // inputDetached() runs, then the new one's inputAttached(). False, with nothing
    // changed, for null, an unregistered object or a refusal.
    bool attachDelegate(IMEDelegate* delegate);
    // The detaching half of IMEDelegate::detachInput(): only for the attached object, and
    // only when it agrees.
    bool detachDelegate(IMEDelegate* delegate);

    // The attached object's insertText, when one is attached and the text is not empty.
    void dispatchInsertText(const char* text, std::size_t length);
    // The attached object's deleteBackward (nothing calls it on the desktop; the title menu
    // handles Backspace itself).
    void dispatchDeleteBackward();

    IMEDelegate* attached() const { return attached_; }
    bool isRegistered(const IMEDelegate* delegate) const;
    const std::vector<IMEDelegate*>& delegates() const { return delegates_; }

    // Makes the current GL view hand its typed characters to this dispatcher. Done when the
    // dispatcher is made and again at every attachment, so a view made later is served too.
    void connectToView();

private:
    TextInputDispatcher();
    ~TextInputDispatcher();
    friend struct TextInputDispatcherHolder;

    std::vector<IMEDelegate*> delegates_;
    IMEDelegate* attached_ = nullptr;
};

} // namespace vn
