#include "engine/widgets/TextField.h"

#include <algorithm>

#include "engine/runtime/Object.h"
#include "engine/widgets/TextFieldRenderer.h"
#include "engine/widgets/Utf8Text.h"

namespace vn::gui {

namespace {
constexpr int32_t rendererZ = -1;
constexpr int32_t rendererTag = -1;
} // namespace

TextField* TextField::create()
{
    return createAutoreleased<TextField>([](TextField* field) { return field->init(); });
}

TextField::TextField() = default;
TextField::~TextField() = default;

std::string TextField::describe() const
{
    return "TextField";
}

void TextField::createRenderers()
{
    renderer_ = TextFieldRenderer::create(defaultFontSize);
    addRendererNode(renderer_, rendererZ, rendererTag);
}

const Size& TextField::contentSize() const
{
    return renderer_ ? renderer_->contentSize() : size_;
}

Node* TextField::renderNode()
{
    return renderer_;
}

const std::string& TextField::text() const
{
    static const std::string none;
    return renderer_ ? renderer_->string() : none;
}

void TextField::setText(const std::string& text)
{
    if (!renderer_)
        return;
    std::string kept = text;
    if (renderer_->isMaxLengthEnabled()) {
        // Whole characters, as typing counts them: a text typed into the field and set back
        // (shortened by a Backspace handler, say) keeps every character it had.
        kept = TextFieldTTF::wellFormedText(text.data(), text.size(), "setText");
        const std::size_t limit = static_cast<std::size_t>(std::max<int32_t>(renderer_->maxLength(), 0));
        kept.resize(utf8::prefixOfCharacters(kept.data(), kept.size(), limit));
    }
    if (renderer_->isPasswordEnabled()) {
        // Replaced, not appended: the text inserted into an emptied field, so the limit and
        // the insert event apply as for typing, and the mask shows it.
        renderer_->setString("");
        renderer_->insertText(kept.data(), kept.size());
    } else {
        renderer_->setString(kept);
    }
    refitRenderer();
}

void TextField::setPlaceholder(const std::string& text)
{
    if (!renderer_)
        return;
    renderer_->setPlaceholder(text);
    refitRenderer();
}

const std::string& TextField::placeholder() const
{
    static const std::string none;
    return renderer_ ? renderer_->placeholderOf() : none;
}

void TextField::setFontSize(int size)
{
    if (!renderer_)
        return;
    renderer_->setFontSize(static_cast<float>(size));
    refitRenderer();
}

float TextField::fontSize() const
{
    return renderer_ ? renderer_->fontSize() : 0.0f;
}

void TextField::setFontName(const std::string& name)
{
    if (!renderer_)
        return;
    renderer_->setFontName(name);
    refitRenderer();
}

const std::string& TextField::fontName() const
{
    static const std::string none;
    return renderer_ ? renderer_->fontName() : none;
}

void TextField::setTouchSize(const Size& size)
{
    useTouchArea_ = true;
    touchWidth_ = size.width;
    touchHeight_ = size.height;
}

void TextField::setMaxLengthEnabled(bool enabled)
{
    if (renderer_)
        renderer_->setMaxLengthEnabled(enabled);
}

bool TextField::isMaxLengthEnabled() const
{
    return renderer_ && renderer_->isMaxLengthEnabled();
}

void TextField::setMaxLength(int32_t length)
{
    if (renderer_)
        renderer_->setMaxLength(length);
}

int32_t TextField::maxLength() const
{
    return renderer_ ? renderer_->maxLength() : 0;
}

void TextField::setPasswordEnabled(bool enabled)
{
    if (renderer_)
        renderer_->setPasswordEnabled(enabled);
}

bool TextField::isPasswordEnabled() const
{
    return renderer_ && renderer_->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const std::string& text)
{
    if (renderer_)
        renderer_->setPasswordStyleText(text);
    passwordStyleText_ = text;
}

void TextField::setEventReceiver(Object* receiver, TextFieldHandler handler)
{
    eventReceiver_ = receiver;
    eventHandler_ = handler;
}

bool TextField::detachInput()
{
    return renderer_ && renderer_->detachInput();
}

void TextField::notifyEventReceiver(int32_t code)
{
    if (eventReceiver_ && eventHandler_)
        (eventReceiver_->*eventHandler_)(this, code);
}

void TextField::update(float)
{
    if (!renderer_)
        return;
    RefPtr<TextField> keep(this); // a receiver may take the field out of the tree
    // Each flag is cleared before its event, so one that the receiver raises again is
    // reported on the next frame instead of being lost.
    if (renderer_->isAttachPending()) {
        renderer_->setAttachPending(false);
        notifyEventReceiver(eventAttach);
    }
    if (renderer_->isDetachPending()) {
        renderer_->setDetachPending(false);
        notifyEventReceiver(eventDetach);
    }
    if (renderer_->isInsertPending()) {
        renderer_->setInsertPending(false);
        notifyEventReceiver(eventInsertText);
        refitRenderer();
    }
    if (renderer_->isDeletePending()) {
        renderer_->setDeletePending(false);
        notifyEventReceiver(eventDeleteBackward);
    }
}

void TextField::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    if (renderer_)
        renderer_->setAnchor(anchor);
}

void TextField::onEnter()
{
    Widget::onEnter();
    scheduleUpdate();
}

bool TextField::handleTouchBegin(Touch* touch, Event* event)
{
    const bool claimed = Widget::handleTouchBegin(touch, event);
    if (hit_ && renderer_)
        (void)renderer_->attachInput();
    return claimed;
}

void TextField::sizeChanged()
{
    Widget::sizeChanged();
    refitRenderer();
}

void TextField::refitRenderer()
{
    if (renderer_)
        (void)Widget::fitRenderer(renderer_, renderer_->contentSize(), true);
}

Widget* TextField::newBlankCopy() const
{
    return TextField::create();
}

void TextField::copyOwnProperties(const Widget* model)
{
    const auto* field = dynamic_cast<const TextField*>(model);
    if (!field || !field->renderer_ || !renderer_)
        return;
    const TextFieldRenderer* from = field->renderer_;
    // The limit and the password style first, so the copied text is limited and masked as
    // the model's is.
    setFontSize(static_cast<int>(from->fontSize()));
    setFontName(from->fontName());
    setMaxLengthEnabled(from->isMaxLengthEnabled());
    setMaxLength(from->maxLength());
    setPasswordEnabled(from->isPasswordEnabled());
    // The mask the model shows (its renderer's, always a valid one) and the style text its
    // widget was given, which may have been refused: asked again, it would be refused anew,
    // with a log line even for a field that was never given one.
    renderer_->setPasswordStyleText(from->passwordStyleText());
    passwordStyleText_ = field->passwordStyleText_;
    setText(from->string());
    setPlaceholder(from->placeholderOf());
    renderer_->setAttachPending(from->isAttachPending());
    renderer_->setDetachPending(from->isDetachPending());
    renderer_->setInsertPending(from->isInsertPending());
    renderer_->setDeletePending(from->isDeletePending());
}

} // namespace vn::gui
