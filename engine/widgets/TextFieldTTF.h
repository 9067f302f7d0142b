// vn::TextFieldTTF: a TTF label that takes typed text. It keeps the typed UTF-8 text apart
// from what it shows: a grey placeholder while the text is empty, the text itself, or one
// bullet per byte when masked. Before each change it asks its optional vn::TextFieldDelegate
// (not owned), and a typed newline ends the input (detaches). Made by create()
// (autoreleased) and held like any node; registered with the text-input dispatcher for its
// whole life. Main thread only.
//
//     TextFieldTTF* field = TextFieldTTF::create("your name", "Arial", 20);
//     layer->addChild(field);
//     field->attachInput();            // typed characters now reach field
//     field->string();                 // what was typed, never the placeholder
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/LabelTTF.h"
#include "engine/widgets/IMEDelegate.h"

namespace vn {

class TextFieldDelegate;

class TextFieldTTF : public LabelTTF, public IMEDelegate {
public:
    static constexpr const char* bullet = "\xE2\x80\xA2"; // U+2022, shown per byte when masked
    static const ColorRGB defaultPlaceholderColor;        // (127, 127, 127)

    // No box (as large as the text), left and top aligned. Null on failure.
    static TextFieldTTF* create(const std::string& placeholder, const std::string& fontName, float fontSize);
    // dimensions in points; (0, 0) means as large as the text.
    static TextFieldTTF* create(const std::string& placeholder, const Size& dimensions,
                                TextHAlignment alignment, const std::string& fontName, float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    // The label's initialisation with an empty text, then the placeholder.
    bool initWithPlaceholder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);

    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }
    TextFieldDelegate* delegate() const { return delegate_; }
    // Characters of the typed text (its UTF-8 lead bytes).
    int32_t charCount() const { return charCount_; }

    virtual const ColorRGB& placeholderColorOf() const { return placeholderColor_; }
    virtual void setPlaceholderColor(const ColorRGB& color) { placeholderColor_ = color; }
    // Shown at once when the text is empty.
    virtual void setPlaceholder(const std::string& text);
    virtual const std::string& placeholderOf() const { return placeholderText_; }
    virtual void setMasked(bool masked);
    virtual bool isMasked() const { return masked_; }

    // The typed text; the label shows it (or its mask), or the placeholder when it is empty.
    // Bytes that are not UTF-8 are left out, with a log line.
    void setString(const std::string& text) override;
    // The typed text, not what is shown.
    const std::string& string() const override { return inputText_; }
    // The well-formed part of outside bytes, with one log line naming `what` when anything
    // was left out; for those that limit a text by its characters before it comes here.
    static std::string wellFormedText(const char* text, std::size_t length, const char* what);

    // Drawn as the label when there is text; the placeholder in the placeholder colour
    // otherwise (the label's own colour is kept). Nothing when the delegate refuses.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;

    // The dispatcher's attach or detach; on success the view's keyboard state follows.
    bool attachInput() override;
    bool detachInput() override;
    // True unless the delegate refuses.
    bool canAttachInput() override;
    bool canDetachInput() override;
    // Appends the text up to its first newline (asking the delegate first); a newline then
    // detaches the field unless the delegate refuses "\n". Bytes that are not UTF-8 are left
    // out, with a log line.
    void insertText(const char* text, std::size_t length) override;
    // Removes the last whole character (asking the delegate first).
    void deleteBackward() override;
    const std::string& contentText() const override { return inputText_; }

private:
    // What the label shows for a non-empty text.
    std::string shownText() const;

    TextFieldDelegate* delegate_ = nullptr;
    int32_t charCount_ = 0;
    std::string inputText_;
    std::string placeholderText_;
    ColorRGB placeholderColor_ = defaultPlaceholderColor;
    bool masked_ = false;
};

} // namespace vn
