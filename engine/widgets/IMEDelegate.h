// vn::IMEDelegate: an object that can take typed text. Constructing one registers it with the
// TextInputDispatcher and destroying it removes it there, so the dispatcher knows every text
// field for exactly its lifetime; at most one of them is attached (receives the typing) at a
// time. An interface mixed into engine objects (vn::TextFieldTTF); it owns nothing. Main
// thread only.
#pragma once

#include <cstddef>
#include <string>

namespace vn {

class IMEDelegate {
public:
    virtual ~IMEDelegate();
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

    // Asks the dispatcher to make this the attached object; false when this object or the
    // one attached now refuses (nothing changes then).
    virtual bool attachInput();
    // Only while this is the attached object and it agrees (canDetachInput): afterwards
    // nothing is attached and inputDetached() has run.
    virtual bool detachInput();

    virtual bool canAttachInput() { return false; }
    // Called by the dispatcher once this object has become the attached one.
    virtual void inputAttached() {}
    virtual bool canDetachInput() { return false; }
    // Called by the dispatcher once this object is no longer attached.
    virtual void inputDetached() {}

    // length bytes of UTF-8 text (not terminated).
    virtual void insertText(const char* text, std::size_t length)
    {
        (void)text;
        (void)length;
    }
    virtual void deleteBackward() {}
    // The text the object holds; a shared empty string by default.
    virtual const std::string& contentText() const;

protected:
    IMEDelegate();
};

} // namespace vn
