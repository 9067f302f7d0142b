/*
 * Keeps the typed text in inputText_ and derives the label's content and the character count from
 * it. Insertions and deletions build a complete new text and pass it to setString, which cleans
 * it, refreshes the label and recounts. The delegate is asked before that step, so a refusal
 * leaves text, label and count untouched. Attaching and detaching go through IMEDelegate, and the
 * canAttachInput and canDetachInput hooks bring the delegate's answer into that decision.
 */
#include "engine/widgets/TextFieldTTF.h"

#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Object.h"
#include "engine/widgets/TextFieldDelegate.h"
#include "engine/widgets/Utf8Text.h"

namespace vn {

namespace {

// Does nothing when there is no director or no view, so input can change state without either.
void setKeyboardShown(bool shown)
{
    if (!Director::exists())
        return;
    if (EGLView* view = Director::instance()->glView())
        view->setIMEKeyboardState(shown);
}

} // namespace

const ColorRGB TextFieldTTF::defaultPlaceholderColor{127, 127, 127};

std::string TextFieldTTF::wellFormedText(const char* text, std::size_t length, const char* what)
{
    std::size_t dropped = 0;
    std::string kept = utf8::wellFormedPart(text, length, &dropped);
    if (dropped > 0)
        engineLog("TextFieldTTF: %s: left out %zu byte(s) that are not UTF-8", what, dropped);
    return kept;
}

TextFieldTTF* TextFieldTTF::create(const std::string& placeholder, const std::string& fontName,
                                   float fontSize)
{
    return create(placeholder, Size::zero, TextHAlignment::LEFT, fontName, fontSize);
}

TextFieldTTF* TextFieldTTF::create(const std::string& placeholder, const Size& dimensions,
                                   TextHAlignment alignment, const std::string& fontName, float fontSize)
{
    return createAutoreleased<TextFieldTTF>([&](TextFieldTTF* field) {
        return field->initWithPlaceholder(placeholder, dimensions, alignment, fontName, fontSize);
    });
}

TextFieldTTF::TextFieldTTF() = default;
TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceholder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize)
{
    if (!initFromString("", fontName, fontSize, dimensions, alignment, TextVAlignment::TOP))
        return false;
    // Comes after the label is initialised, since with no text typed yet it writes the placeholder
    // straight into the label.
    setPlaceholder(placeholder);
    return true;
}

void TextFieldTTF::setPlaceholder(const std::string& text)
{
    placeholderText_ = text;
    if (inputText_.empty())
        LabelTTF::setString(placeholderText_);
}

void TextFieldTTF::setMasked(bool masked)
{
    if (masked == masked_)
        return;
    masked_ = masked;
    // Sets the same text again so that the label switches between plain text and bullets.
    setString(inputText_);
}

std::string TextFieldTTF::shownText() const
{
    if (!masked_)
        return inputText_;
    std::string bullets;
    // Each bullet takes three bytes in UTF-8, so this reserves the exact size.
    bullets.reserve(inputText_.size() * 3);
    for (std::size_t i = 0; i < inputText_.size(); ++i)
        bullets += bullet;
    return bullets;
}

void TextFieldTTF::setString(const std::string& text)
{
    // wellFormedText returns a new string, so a caller may pass inputText_ itself, as setMasked
    // does.
    inputText_ = wellFormedText(text.data(), text.size(), "setString");
    LabelTTF::setString(inputText_.empty() ? placeholderText_ : shownText());
    // Counts characters, not bytes: "aé" takes three bytes but counts as 2. Length limits rely on
    // this value matching inputText_.
    charCount_ = utf8::leadByteCount(inputText_);
}

void TextFieldTTF::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    if (delegate_ && delegate_->onDrawField(this))
        return;
    if (!inputText_.empty()) {
        LabelTTF::draw(renderer, transform, transformUpdated);
        return;
    }
    // The quad command copies the quad's colours, so the label's own colour can come back
    // before the frame is rendered.
    const ColorRGB ownColor = color();
    setColor(placeholderColor_);
    LabelTTF::draw(renderer, transform, transformUpdated);
    setColor(ownColor);
}

bool TextFieldTTF::attachInput()
{
    // The keyboard is touched only after the attach succeeds, so a refusal leaves it as it was.
    // When another delegate takes over the input, the dispatcher calls inputDetached on the old
    // one rather than detachInput, so this class does not hide the keyboard during the switch.
    if (!IMEDelegate::attachInput())
        return false;
    setKeyboardShown(true);
    return true;
}

bool TextFieldTTF::detachInput()
{
    if (!IMEDelegate::detachInput())
        return false;
    setKeyboardShown(false);
    return true;
}

bool TextFieldTTF::canAttachInput()
{
    return !delegate_ || !delegate_->onAttach(this);
}

bool TextFieldTTF::canDetachInput()
{
    return !delegate_ || !delegate_->onDetach(this);
}

// For "ab\ncd" the delegate is asked about "ab", which is appended, then about "\n", which
// detaches the field; "cd" is dropped. For "\n" alone the first question is skipped.
void TextFieldTTF::insertText(const char* text, std::size_t length)
{
    if (!text)
        return;
    const std::string given(text, length);
    const std::size_t newline = given.find('\n');
    const bool hasNewline = newline != std::string::npos;
    const std::string before = hasNewline ? given.substr(0, newline) : given;
    const std::string insertion = wellFormedText(before.data(), before.size(), "insertText");

    if (!insertion.empty()) {
        if (delegate_ && delegate_->onInsertText(this, insertion.data(), insertion.size()))
            return; // refused: a newline after the refused text is not acted on either
        setString(inputText_ + insertion);
    }
    if (hasNewline && !(delegate_ && delegate_->onInsertText(this, "\n", 1)))
        detachInput();
}

void TextFieldTTF::deleteBackward()
{
    const std::size_t length = inputText_.size();
    if (length == 0)
        return;
    // A character may span several bytes, and cutting one byte would leave broken UTF-8. For "aé"
    // the length is 3 and last is 2, so the delegate sees the two bytes of "é" and "a" remains.
    // The pointer it receives points into inputText_ and is valid only until the text changes.
    const std::size_t last = utf8::lastCharacterLength(inputText_);
    if (delegate_ && delegate_->onDeleteText(this, inputText_.data() + length - last, last))
        return;
    setString(last < length ? inputText_.substr(0, length - last) : std::string());
}

} // namespace vn
