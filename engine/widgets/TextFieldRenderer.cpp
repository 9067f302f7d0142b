/*
 * Limits, masks and reports typing on top of the TextFieldTTF base, which keeps the typed text.
 * insertText trims its input to the room left and passes it to the base, which asks the delegate,
 * normally this same object, before changing anything. Those answers raise the pending flags as a
 * side effect, so a flag records that a change was asked for, even when it was refused. After each
 * insertion or deletion the mask is laid over the label again, because the base has just shown its
 * own version of the text.
 */
#include "engine/widgets/TextFieldRenderer.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/Object.h"
#include "engine/widgets/Utf8Text.h"

namespace vn::gui {

namespace {
constexpr unsigned char firstPrintable = 33; // '!': a space would show no mask at all
constexpr unsigned char lastPrintable = 126; // '~'
} // namespace

TextFieldRenderer* TextFieldRenderer::create(float fontSize)
{
    return createAutoreleased<TextFieldRenderer>([fontSize](TextFieldRenderer* renderer) {
        return renderer->initWithPlaceholder(defaultPlaceholder, Size::zero, TextHAlignment::LEFT,
                                             defaultFontName, fontSize);
    });
}

TextFieldRenderer::TextFieldRenderer() = default;
TextFieldRenderer::~TextFieldRenderer() = default;

// Text already typed is not shortened here. A limit below the current length makes the room in
// insertText negative, and further characters are refused.
void TextFieldRenderer::setMaxLength(int32_t maxLength)
{
    if (maxLength < 0) {
        engineLog("TextFieldRenderer: a max length of %d is refused (not negative); it stays %d", maxLength,
                  maxLength_);
        return;
    }
    maxLength_ = maxLength;
}

void TextFieldRenderer::setPasswordEnabled(bool enabled)
{
    if (enabled == passwordEnabled_)
        return;
    passwordEnabled_ = enabled;
    if (enabled)
        refreshPassword();
    else
        setString(string());
}

void TextFieldRenderer::setPasswordStyleText(const std::string& text)
{
    const bool oneCharacter = text.size() == 1 && static_cast<unsigned char>(text[0]) >= firstPrintable &&
                              static_cast<unsigned char>(text[0]) <= lastPrintable;
    if (!oneCharacter) {
        engineLog("TextFieldRenderer: password style '%s' refused (one printable ASCII character expected); "
                  "it stays '%s'",
                  text.c_str(), passwordStyleText_.c_str());
        return;
    }
    passwordStyleText_ = text;
    // Shows the new mask character at once if text is being masked.
    refreshPassword();
}

// Calls LabelTTF::setString directly because the field's own setString would store the mask as the
// typed text. With the style "#", "abc" shows as "###", and one two-byte character shows as "##".
void TextFieldRenderer::setPasswordText(const std::string& text)
{
    if (text.empty()) {
        LabelTTF::setString(placeholderOf());
        return;
    }
    std::string mask;
    mask.reserve(text.size() * passwordStyleText_.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        mask += passwordStyleText_;
    LabelTTF::setString(mask);
}

void TextFieldRenderer::insertText(const char* text, std::size_t length)
{
    if (!text)
        return;
    // Malformed bytes are left out before the limit is counted, so that they take no room.
    std::string insertion =
        maxLengthEnabled_ ? wellFormedText(text, length, "insertText") : std::string(text, length);
    if (maxLengthEnabled_ && insertion != "\n") {
        // Only the text before a newline is inserted; the newline itself still counts.
        const std::size_t newline = insertion.find('\n');
        const std::string tail = newline == std::string::npos ? std::string() : "\n";
        std::string head = insertion.substr(0, newline);
        // With a limit of 4 and 2 characters present, room is 2, so "abcd" is cut to "ab". When
        // room is 0 or less and a delegate is set, head stays whole: the base then has something
        // to ask about, and onInsertText raises the flag and refuses.
        const int32_t room = maxLength_ - charCount();
        if (room > 0)
            head.resize(utf8::prefixOfCharacters(head.data(), head.size(), static_cast<std::size_t>(room)));
        else if (delegate() == nullptr)
            head.clear(); // outside the scene no delegate refuses for the full field
        insertion = head + tail;
    }
    TextFieldTTF::insertText(insertion.data(), insertion.size());
    refreshPassword();
}

void TextFieldRenderer::deleteBackward()
{
    TextFieldTTF::deleteBackward();
    refreshPassword();
}

void TextFieldRenderer::refreshPassword()
{
    // An empty field is skipped, which leaves the placeholder set by the base.
    if (passwordEnabled_ && charCount() > 0)
        setPasswordText(string());
}

bool TextFieldRenderer::onAttach(TextFieldTTF*)
{
    attachPending_ = true;
    return false;
}

bool TextFieldRenderer::onDetach(TextFieldTTF*)
{
    detachPending_ = true;
    return false;
}

bool TextFieldRenderer::onInsertText(TextFieldTTF*, const char* text, std::size_t length)
{
    // A lone newline adds no character, so it neither raises the insert flag nor meets the limit,
    // and a full field can still end its input.
    if (length == 1 && text[0] == '\n')
        return false;
    insertPending_ = true;
    return maxLengthEnabled_ && charCount() >= maxLength_;
}

bool TextFieldRenderer::onDeleteText(TextFieldTTF*, const char*, std::size_t)
{
    deletePending_ = true;
    return false;
}

bool TextFieldRenderer::onDrawField(TextFieldTTF*)
{
    return false;
}

void TextFieldRenderer::onEnter()
{
    // Until a delegate is set, the base asks nobody and no pending flag is raised.
    setDelegate(this);
    // The node's own entry too, so the renderer counts as running while it is on screen.
    TextFieldTTF::onEnter();
}

} // namespace vn::gui
