#include "engine/widgets/IMEDelegate.h"

#include "engine/widgets/TextInputDispatcher.h"

namespace vn {

IMEDelegate::IMEDelegate()
{
    TextInputDispatcher::instance()->addDelegate(this);
}

IMEDelegate::~IMEDelegate()
{
    // At exit the dispatcher may be gone before the last text field.
    if (TextInputDispatcher* dispatcher = TextInputDispatcher::existing())
        dispatcher->removeDelegate(this);
}

bool IMEDelegate::attachInput()
{
    return TextInputDispatcher::instance()->attachDelegate(this);
}

bool IMEDelegate::detachInput()
{
    return TextInputDispatcher::instance()->detachDelegate(this);
}

const std::string& IMEDelegate::contentText() const
{
    static const std::string empty;
    return empty;
}

} // namespace vn
