// The arrangements of a layout's widget children: a vertical column and a horizontal row
// driven by linear layout parameters (gravity, margins), and relative placement against the
// parent's edges and named siblings. Plain functions of the layout's size and its widget
// children in child order: they only set the children's positions (relative placement also
// keeps its sibling links in the layout's RelativeLinks). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Types.h"

namespace vn {
class Node;
}

namespace vn::gui {
class RelativeLayoutParameter;
}

namespace vn::gui::arrangement {

// What relative placement works out from names, kept by the layout for its next arrangement:
// each child's relative parameter and the index of the sibling it is aligned to. Holds no
// references: it is used again only for the very same children while the link generation
// is unchanged (no name changed and no widget was given a parameter anywhere), which keeps
// every pointer in it alive and current; otherwise it is worked out anew.
struct RelativeLinks {
    std::vector<Node*> children;
    std::vector<RelativeLayoutParameter*> parameters;
    std::vector<std::size_t> sibling;
    uint64_t generation = 0; // RelativeLayoutParameter::linkGeneration() when worked out
    // Scratch of one arrangement, kept so that arranging allocates nothing.
    std::vector<uint32_t> nameTable; // open addressing: child index + 1, 0 for a free slot
    std::vector<uint8_t> waiting;    // on the stack, waiting for its sibling
    std::vector<std::size_t> stack;
    bool inUse = false;
};

// Top to bottom from the layout's top edge; children without a linear parameter keep their
// place and take no room in the column.
void column(const Size& layoutSize, const std::vector<Node*>& widgets);
// Left to right from the layout's left edge; as the column otherwise.
void row(const Size& layoutSize, const std::vector<Node*>& widgets);
// Every child with a relative parameter, each after the sibling it is aligned to. A child
// aligned to a missing sibling, or one of a set of siblings aligned to each other in a loop,
// is placed from (0, 0) plus its margins, with a log line naming layoutName; an alignment
// outside 0-21 is taken as 0 (the parent's top-left), with a log line.
// links is the layout's own, from its last relative arrangement.
void relative(const Size& layoutSize, const std::vector<Node*>& widgets, const std::string& layoutName,
              RelativeLinks& links);

} // namespace vn::gui::arrangement
