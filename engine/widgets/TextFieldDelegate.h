// vn::TextFieldDelegate: what a vn::TextFieldTTF asks before it changes. Every answer of true
// refuses the change; by default nothing is refused. An interface only: the text field does
// not own or retain its delegate, which must outlive the field or be unset first. Main
// thread only.
#pragma once

#include <cstddef>

namespace vn {

class TextFieldTTF;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    // True refuses attaching the field to text input.
    virtual bool onAttach(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    // True refuses detaching it.
    virtual bool onDetach(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
    // True refuses inserting these length bytes (a typed newline is asked for as "\n").
    virtual bool onInsertText(TextFieldTTF* sender, const char* text, std::size_t length)
    {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // True refuses deleting these length bytes from the end of the text.
    virtual bool onDeleteText(TextFieldTTF* sender, const char* text, std::size_t length)
    {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // True means the field must not draw itself this frame.
    virtual bool onDrawField(TextFieldTTF* sender)
    {
        (void)sender;
        return false;
    }
};

} // namespace vn
