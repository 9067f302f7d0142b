// uieditor::widgetAs: the widget a property setter was handed, as the class its table row
// promises, or null with a log line when a row pairs a setter with the wrong class.
#pragma once

#include "engine/runtime/Log.h"
#include "engine/widgets/Widget.h"

namespace uieditor {

template <class W> W* widgetAs(vn::gui::Widget* widget, const char* readerName)
{
    auto* typed = dynamic_cast<W*>(widget);
    if (!typed && widget)
        vn::engineLog("%s: a %s was handed to the wrong property setter; its options are not read",
                      readerName, widget->describe().c_str());
    return typed;
}

} // namespace uieditor
