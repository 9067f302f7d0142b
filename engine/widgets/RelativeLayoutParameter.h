// vn::gui::RelativeLayoutParameter: how a child of a relative layout is placed: an
// alignment against the parent's edges or against a named sibling, the name siblings use
// for this child, and a flag the layout uses while it places children in passes. Retained
// by the widget it is set on; made by create() (autoreleased); main thread only (so is the
// process-wide link generation).
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/LayoutParameter.h"

namespace vn::gui {

class RelativeLayoutParameter : public LayoutParameter {
public:
    // Alignment numbers 0-21, fixed by the UI files: 0 none, 1-9 the parent's top-left to
    // bottom-right, 10-21 above, left of, right of and below the named sibling.
    static constexpr int32_t alignNone = 0;

    static RelativeLayoutParameter* create();

    RelativeLayoutParameter() : LayoutParameter(typeRelative) {}

    void setAlign(int32_t align) { align_ = align; }
    int32_t align() const { return align_; }
    // The ownName of the sibling this child is placed against; empty: the parent.
    void setRelativeToName(const std::string& name)
    {
        relativeToName_ = name;
        noteLinksChanged();
    }
    const std::string& relativeToName() const { return relativeToName_; }
    void setOwnName(const std::string& name)
    {
        ownName_ = name;
        noteLinksChanged();
    }
    const std::string& ownName() const { return ownName_; }
    // Only meaningful while a layout arranges its children.
    void setPlaced(bool placed) { placed_ = placed; }
    bool isPlaced() const { return placed_; }

    // Changes whenever a name of any relative parameter changes or any widget is given a
    // parameter: the sibling links a layout worked out hold while it stays the same.
    static uint64_t linkGeneration() { return linkGeneration_; }
    static void noteLinksChanged() { ++linkGeneration_; }

private:
    static inline uint64_t linkGeneration_ = 1;

    int32_t align_ = alignNone;
    std::string relativeToName_;
    std::string ownName_;
    bool placed_ = false;
};

} // namespace vn::gui
