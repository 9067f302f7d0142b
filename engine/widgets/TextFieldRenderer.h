// vn::gui::TextFieldRenderer: the text field drawn by the vn::gui::TextField widget. It is
// its own delegate (from entering the scene on): it limits the number of characters, can
// show the text masked with a one-character password style, and raises pending-event flags
// (attach, detach, insert, delete) that the widget turns into events once per frame. Made by
// create() (autoreleased) and held by its widget as a renderer node. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/widgets/TextFieldDelegate.h"
#include "engine/widgets/TextFieldTTF.h"

namespace vn::gui {

class TextFieldRenderer : public TextFieldTTF, public TextFieldDelegate {
public:
    static constexpr const char* defaultFontName = "Thonburi";
    static constexpr const char* defaultPlaceholder = "input words here";
    static constexpr const char* defaultPasswordStyleText = "*";

    // An empty field in the default font at that size with the default placeholder, left
    // and top aligned. Null on failure.
    static TextFieldRenderer* create(float fontSize);

    TextFieldRenderer();
    ~TextFieldRenderer() override;

    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    // The most characters the field takes while the limit is on; 0 takes none. A negative
    // value is refused (logged, the limit stays).
    void setMaxLength(int32_t maxLength);
    int32_t maxLength() const { return maxLength_; }

    void setPasswordEnabled(bool enabled) { passwordEnabled_ = enabled; }
    bool isPasswordEnabled() const { return passwordEnabled_; }
    // Only one printable ASCII character (33 to 126) is taken; anything else is refused
    // with a log line and the mask stays.
    void setPasswordStyleText(const std::string& text);
    const std::string& passwordStyleText() const { return passwordStyleText_; }
    // Shows the password style once per byte of text; the typed text does not change. An
    // empty text shows the placeholder.
    void setPasswordText(const std::string& text);

    // Pending events: set by the delegate answers, taken (cleared) by the widget.
    bool isAttachPending() const { return attachPending_; }
    void setAttachPending(bool pending) { attachPending_ = pending; }
    bool isDetachPending() const { return detachPending_; }
    void setDetachPending(bool pending) { detachPending_ = pending; }
    bool isInsertPending() const { return insertPending_; }
    void setInsertPending(bool pending) { insertPending_ = pending; }
    bool isDeletePending() const { return deletePending_; }
    void setDeletePending(bool pending) { deletePending_ = pending; }

    // With the limit on, only the whole characters that still fit are inserted (the rest
    // is left out); a full field refuses through the delegate, which still raises the
    // insert flag. Then the mask is shown again when the password style is on.
    void insertText(const char* text, std::size_t length) override;
    void deleteBackward() override;

    // The delegate answers: each raises its flag; only a full field refuses an insertion.
    bool onAttach(TextFieldTTF* sender) override;
    bool onDetach(TextFieldTTF* sender) override;
    bool onInsertText(TextFieldTTF* sender, const char* text, std::size_t length) override;
    bool onDeleteText(TextFieldTTF* sender, const char* text, std::size_t length) override;
    bool onDrawField(TextFieldTTF* sender) override;

    // Becomes its own delegate.
    void onEnter() override;

private:
    // The mask again after the text changed.
    void refreshPassword();

    bool maxLengthEnabled_ = false;
    int32_t maxLength_ = 0;
    bool passwordEnabled_ = false;
    std::string passwordStyleText_ = defaultPasswordStyleText;
    bool attachPending_ = false;
    bool detachPending_ = false;
    bool insertPending_ = false;
    bool deletePending_ = false;
};

} // namespace vn::gui
