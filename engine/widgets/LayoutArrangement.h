// The arrangements of a layout's widget children: a vertical column and a horizontal row
// driven by linear layout parameters (gravity, margins), and relative placement against the
// parent's edges and named siblings. Plain functions of the layout's size and its widget
// children in child order: they only set the children's positions. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime/Types.h"

namespace vn {
class Node;
}

namespace vn::gui::arrangement {

// Top to bottom from the layout's top edge; children without a linear parameter keep their
// place and take no room in the column.
void column(const Size& layoutSize, const std::vector<Node*>& widgets);
// Left to right from the layout's left edge; as the column otherwise.
void row(const Size& layoutSize, const std::vector<Node*>& widgets);
// Every child with a relative parameter, each after the sibling it is aligned to. A child
// aligned to a missing sibling, or one of a set of siblings aligned to each other in a loop,
// is placed from (0, 0) plus its margins, with a log line naming layoutName; an alignment
// outside 0-21 is taken as 0 (the parent's top-left), with a log line.
void relative(const Size& layoutSize, const std::vector<Node*>& widgets, const std::string& layoutName);

} // namespace vn::gui::arrangement
