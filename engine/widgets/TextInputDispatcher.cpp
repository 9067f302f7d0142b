/*
 * Passes text from the view to at most one attached delegate, chosen from a list of registered
 * ones. A delegate must be registered before it can attach, and removing it also clears the
 * attachment, so input is not sent to a removed object. Attaching and detaching first ask the
 * delegates concerned, then change attached_, then notify them.
 */
#include "engine/widgets/TextInputDispatcher.h"

#include <algorithm>

#include "engine/desktop/EGLView.h"
#include "engine/widgets/IMEDelegate.h"

namespace vn {

namespace {
// A plain pointer outlives the holder's destructor, so text fields destroyed later at exit
// still find out that the dispatcher is gone.
TextInputDispatcher* currentDispatcher = nullptr;
} // namespace

// Destroys the dispatcher at exit.
struct TextInputDispatcherHolder {
    ~TextInputDispatcherHolder()
    {
        delete currentDispatcher;
        currentDispatcher = nullptr;
    }
};

// The static holder is built on the first call, and its destructor deletes the dispatcher at exit.
// Code that may run after that uses existing() and checks for null.
TextInputDispatcher* TextInputDispatcher::instance()
{
    static TextInputDispatcherHolder holder;
    if (!currentDispatcher) {
        currentDispatcher = new TextInputDispatcher();
        currentDispatcher->connectToView();
    }
    return currentDispatcher;
}

TextInputDispatcher* TextInputDispatcher::existing()
{
    return currentDispatcher;
}

TextInputDispatcher::TextInputDispatcher() = default;

// The view's handler may outlive the dispatcher: it looks the dispatcher up on every call.
TextInputDispatcher::~TextInputDispatcher() = default;

void TextInputDispatcher::connectToView()
{
    if (EGLView* view = EGLView::instance()) {
        view->setCharacterHandler([](const char* text, std::size_t length) {
            if (TextInputDispatcher* dispatcher = TextInputDispatcher::existing())
                dispatcher->dispatchInsertText(text, length);
        });
    }
}

bool TextInputDispatcher::isRegistered(const IMEDelegate* delegate) const
{
    return delegate && std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end();
}

// Null and repeated registrations are ignored, so one erase in removeDelegate is enough.
void TextInputDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (delegate && !isRegistered(delegate))
        delegates_.push_back(delegate);
}

void TextInputDispatcher::removeDelegate(IMEDelegate* delegate)
{
    // Also covers null, and guarantees that the find below yields a valid iterator to erase.
    if (!isRegistered(delegate))
        return;
    // The delegate is neither asked nor notified here; it simply stops receiving input.
    if (attached_ == delegate)
        attached_ = nullptr;
    delegates_.erase(std::find(delegates_.begin(), delegates_.end(), delegate));
}

bool TextInputDispatcher::attachDelegate(IMEDelegate* delegate)
{
    if (!isRegistered(delegate))
        return false;
    if (attached_) {
        // The current holder is asked first, and either refusal leaves the attachment unchanged.
        // Attaching the delegate that is already attached takes this path too, so it is detached
        // and attached again.
        if (!attached_->canDetachInput() || !delegate->canAttachInput())
            return false;
        IMEDelegate* previous = attached_;
        // Cleared before the notification, so code run by inputDetached already finds nothing
        // attached.
        attached_ = nullptr;
        previous->inputDetached();
        // The detach notification may have destroyed the newcomer.
        if (!isRegistered(delegate))
            return false;
    } else if (!delegate->canAttachInput()) {
        return false;
    }
    attached_ = delegate;
    // Installs the handler again, because there may have been no view when the dispatcher was
    // created.
    connectToView();
    delegate->inputAttached();
    return true;
}

bool TextInputDispatcher::detachDelegate(IMEDelegate* delegate)
{
    if (!delegate || attached_ != delegate || !delegate->canDetachInput())
        return false;
    attached_ = nullptr;
    delegate->inputDetached();
    return true;
}

void TextInputDispatcher::dispatchInsertText(const char* text, std::size_t length)
{
    if (text && length > 0 && attached_)
        attached_->insertText(text, length);
}

void TextInputDispatcher::dispatchDeleteBackward()
{
    if (attached_)
        attached_->deleteBackward();
}

} // namespace vn
