/*
 * Sets the positions of a layout's widget children, in a space whose origin is the layout's
 * bottom-left corner and whose y grows upwards. The column and the row carry a running edge from
 * one child to the next, so child order decides their result. Relative placement first brings the
 * sibling links up to date and clears the placed marks, then goes from a child to the sibling it
 * needs and places that one first. There a position is a point for the child's anchor plus a
 * margin offset. The links stay in the caller's RelativeLinks between calls, while the placed
 * marks live in the children's parameters.
 */
#include "engine/widgets/LayoutArrangement.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/runtime/Log.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/Widget.h"

namespace vn::gui::arrangement {

namespace {

using Gravity = LinearLayoutParameter;

constexpr int32_t firstSiblingAlign = 10; // 10-21 place a child against a named sibling
constexpr int32_t lastAlign = 21;
// The largest size_t, which no child index can reach.
constexpr std::size_t noSibling = static_cast<std::size_t>(-1);

// Parameters are filed under their own type, so the one under typeLinear is linear.
LinearLayoutParameter* linearParameterOf(const Widget* widget)
{
    // A null result stays null through the cast; column and row skip such a child.
    return static_cast<LinearLayoutParameter*>(widget->layoutParameterOf(LayoutParameter::typeLinear));
}

RelativeLayoutParameter* relativeParameterOf(const Widget* widget)
{
    return static_cast<RelativeLayoutParameter*>(widget->layoutParameterOf(LayoutParameter::typeRelative));
}

// False for negative values and those above 21 too, so a child with an unknown alignment never
// waits for a sibling.
bool alignsToSibling(int32_t align)
{
    return align >= firstSiblingAlign && align <= lastAlign;
}

bool isOneOf(int32_t value, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        if (v == value)
            return true;
    return false;
}

// The child's place for its alignment, before margins. r is the sibling (null when missing
// or not needed).
Point alignedPosition(int32_t align, const Size& layout, const Widget& child, const Widget* r)
{
    const float W = layout.width;
    const float H = layout.height;
    const float cw = child.size().width;
    const float ch = child.size().height;
    const float ax = child.anchor().x;
    const float ay = child.anchor().y;
    // Each of these puts an edge or the centre of the child on the parent's and gives the anchor's
    // coordinate for it. With W = 300, cw = 100 and ax = 0, leftX is 0, centreX is 150 - 50 = 100
    // and rightX is 200, so the child spans 200 to 300 in the last case.
    const float leftX = ax * cw;
    const float centreX = W * 0.5f - (0.5f - ax) * cw;
    const float rightX = W - (1.0f - ax) * cw;
    const float topY = H - (1.0f - ay) * ch;
    const float middleY = H * 0.5f - (0.5f - ay) * ch;
    const float bottomY = ay * ch;
    switch (align) {
    case 2:
        return Point(centreX, topY);
    case 3:
        return Point(rightX, topY);
    case 4:
        return Point(leftX, middleY);
    case 5:
        return Point(centreX, middleY);
    case 6:
        return Point(rightX, middleY);
    case 7:
        return Point(leftX, bottomY);
    case 8:
        return Point(centreX, bottomY);
    case 9:
        return Point(rightX, bottomY);
    default:
        break;
    }
    if (!alignsToSibling(align))
        return Point(leftX, topY); // 0, 1 (and odd values, reported by the caller)
    // Reached for an unnamed or missing sibling and for the child that breaks a loop. The child's
    // anchor, not its corner, then lands on the origin before margins.
    if (!r)
        return Point::zero;

    // The sibling's edges are read as they stand now, so it must have its final position before
    // this child is worked out.
    const float rl = r->leftInParent();
    const float rr = r->rightInParent();
    const float rb = r->bottomInParent();
    const float rt = r->topInParent();
    const float rw = r->size().width;
    const float rh = r->size().height;
    const float alignedLeft = rl + ax * cw;
    // With rl = 50, rw = 100, cw = 40 and ax = 0 this gives 50 + 50 + 0 - 20 = 80: the child spans
    // 80 to 120 around the sibling's centre at 100.
    const float centredX = rl + rw * 0.5f + ax * cw - cw * 0.5f;
    const float alignedRight = rr - (1.0f - ax) * cw;
    const float beforeX = rl - (1.0f - ax) * cw;
    const float afterX = rr + ax * cw;
    const float aboveY = rt + ay * ch;
    const float topsY = rt - (1.0f - ay) * ch;
    const float centredY = rb + rh * 0.5f + ay * ch - ch * 0.5f;
    const float bottomsY = rb + ay * ch;
    // The child's top edge meets the sibling's bottom edge. With rb = 100, ch = 40 and ay = 0.5
    // the anchor goes to 80 and the top edge to 100.
    const float belowY = rb - (1.0f - ay) * ch;
    switch (align) {
    case 10:
        return Point(alignedLeft, aboveY);
    case 11:
        return Point(centredX, aboveY);
    case 12:
        return Point(alignedRight, aboveY);
    case 13:
        return Point(beforeX, topsY);
    case 14:
        return Point(beforeX, centredY);
    case 15:
        return Point(beforeX, bottomsY);
    case 16:
        return Point(afterX, topsY);
    case 17:
        return Point(afterX, centredY);
    case 18:
        return Point(afterX, bottomsY);
    case 19:
        return Point(alignedLeft, belowY);
    case 20:
        return Point(centredX, belowY);
    default:
        return Point(alignedRight, belowY); // 21
    }
}

// The margin terms for the alignment: the child's own, and the sibling's where the sibling
// does not already stand against the same parent edge.
Point marginOffset(int32_t align, const Margin& m, const RelativeLayoutParameter* r)
{
    const int32_t ra = r ? r->align() : 0;
    const Margin rm = r ? r->margin() : Margin();
    // Margins push the child away from the edge it stands against, so top and right count
    // negative. An axis on which the child is centred takes no margin.
    switch (align) {
    case 2:
        return Point(0.0f, -m.top);
    case 3:
        return Point(-m.right, -m.top);
    case 4:
        return Point(m.left, 0.0f);
    case 5:
        return Point::zero;
    case 6:
        return Point(-m.right, 0.0f);
    case 7:
        return Point(m.left, m.bottom);
    case 8:
        return Point(0.0f, m.bottom);
    case 9:
        return Point(-m.right, m.bottom);
    default:
        break;
    }
    if (!alignsToSibling(align))
        return Point(m.left, -m.top); // 0, 1
    // Above the sibling (10-12). For a child at 10 with left margin 3 and bottom margin 4, and a
    // sibling with top margin 6, the offset is (3, 10) if the sibling is at 7, but (3, 4) if it is
    // at 1, where its top margin already went into its distance from the parent's top.
    if (align <= 12) {
        const float y = m.bottom + (r && !isOneOf(ra, {0, 1, 2, 3}) ? rm.top : 0.0f);
        const float x = align == 10 ? m.left : align == 12 ? -m.right : 0.0f;
        return Point(x, y);
    }
    // Left of the sibling (13-15): the two facing margins add up, and x is negative because the
    // child moves away to the left.
    if (align <= 15) {
        const float x = -m.right - (r && !isOneOf(ra, {0, 1, 4, 7}) ? rm.left : 0.0f);
        const float y = align == 13 ? -m.top : align == 15 ? m.bottom : 0.0f;
        return Point(x, y);
    }
    if (align <= 18) {
        const float x = m.left + (r && !isOneOf(ra, {3, 6, 9}) ? rm.right : 0.0f);
        const float y = align == 16 ? -m.top : align == 18 ? m.bottom : 0.0f;
        return Point(x, y);
    }
    // Below the sibling (19-21). A sibling that is itself aligned to a sibling is in none of these
    // exception lists, so its facing margin counts.
    const float y = -m.top - (r && !isOneOf(ra, {7, 8, 9}) ? rm.bottom : 0.0f);
    const float x = align == 19 ? m.left : align == 21 ? -m.right : 0.0f;
    return Point(x, y);
}

// For log lines only: the widget's name stands in when the parameter has no name of its own.
const char* nameOf(const Widget& widget, const RelativeLayoutParameter& parameter)
{
    return parameter.ownName().empty() ? widget.name().c_str() : parameter.ownName().c_str();
}

// Places the relative children in dependency order with an explicit stack (no recursion:
// a chain may be thousands of siblings long), so every child is placed once, after its
// sibling, whatever the child order.
class RelativePlacer {
public:
    RelativePlacer(const Size& layoutSize, const std::vector<Node*>& widgets, const std::string& layoutName,
                   RelativeLinks& links)
        : layoutSize_(layoutSize), layoutName_(layoutName), s_(links)
    {
        // The children are compared by pointer and order, so adding, removing or reordering them
        // also forces new links. Alignments, margins and sizes are not part of the links; they are
        // read afresh at each placement.
        const uint64_t generation = RelativeLayoutParameter::linkGeneration();
        if (s_.generation != generation || s_.children != widgets) {
            s_.generation = 0; // not valid until worked out in full
            s_.children = widgets;
            s_.parameters.clear();
            for (Node* node : widgets)
                s_.parameters.push_back(relativeParameterOf(static_cast<Widget*>(node)));
            linkSiblings();
            s_.generation = generation;
        }
        // The marks are still set from the previous arrangement; left so, the children would be
        // taken as done and not move.
        for (RelativeLayoutParameter* parameter : s_.parameters) {
            if (parameter)
                parameter->setPlaced(false);
        }
        s_.waiting.assign(widgets.size(), 0);
    }

    void placeAll()
    {
        for (std::size_t i = 0; i < s_.children.size(); ++i)
            placeWithSiblings(i);
    }

private:
    // FNV-1a: names are short, and the library's hash costs more than the rest of a lookup.
    static std::size_t hashOf(std::string_view name)
    {
        uint64_t h = 14695981039346656037ull;
        // Going through unsigned char keeps a byte above 127 from being sign-extended where char
        // is signed.
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        // The upper half is folded in because the slot is taken from the low bits alone, and
        // size_t may have only 32 bits.
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    void linkSiblings()
    {
        buildNameTable();
        const std::size_t n = s_.children.size();
        s_.sibling.assign(n, noSibling);
        for (std::size_t i = 0; i < n; ++i) {
            // A name is linked whatever the alignment, so a child later switched to a sibling
            // alignment finds its link ready. A child that names itself gets its own index, which
            // placement handles as a loop of one.
            if (s_.parameters[i] && !s_.parameters[i]->relativeToName().empty())
                s_.sibling[i] = findByName(s_.parameters[i]->relativeToName());
        }
    }

    // The first child of a name is the one found, as a search in child order finds it.
    void buildNameTable()
    {
        // A power of two lets the mask replace a modulo, and at least twice the number of children
        // leaves half the slots free, so a probe always ends at a free one. 20 children need 40
        // slots and get 64.
        std::size_t capacity = 16;
        while (capacity < 2 * s_.children.size())
            capacity *= 2;
        s_.nameTable.assign(capacity, 0);
        const std::size_t mask = capacity - 1;
        for (std::size_t i = 0; i < s_.children.size(); ++i) {
            if (!s_.parameters[i] || s_.parameters[i]->ownName().empty())
                continue;
            const std::string& name = s_.parameters[i]->ownName();
            for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
                const uint32_t held = s_.nameTable[slot];
                if (held == 0) {
                    // Stored plus one, since 0 marks a free slot.
                    s_.nameTable[slot] = static_cast<uint32_t>(i + 1);
                    break;
                }
                if (s_.parameters[held - 1]->ownName() == name)
                    break;
            }
        }
    }

    // Gives noSibling or the index of a child that has a parameter, as only those enter the table;
    // users of the link rely on this and do not test that parameter for null.
    std::size_t findByName(const std::string& name) const
    {
        const std::size_t mask = s_.nameTable.size() - 1;
        for (std::size_t slot = hashOf(name) & mask;; slot = (slot + 1) & mask) {
            const uint32_t held = s_.nameTable[slot];
            if (held == 0)
                return noSibling;
            if (s_.parameters[held - 1]->ownName() == name)
                return held - 1;
        }
    }

    // Looks at the top of the stack and either finishes it or pushes the sibling it needs, coming
    // back to it once that one is placed. If A aligns to B and B to C, the stack grows to A, B, C
    // and placement runs C, B, A.
    void placeWithSiblings(std::size_t first)
    {
        std::vector<std::size_t>& stack = s_.stack;
        stack.clear();
        stack.push_back(first);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            RelativeLayoutParameter* parameter = s_.parameters[i];
            // A child without a relative parameter leaves here with its position untouched; one
            // already placed as another's sibling is not placed twice.
            if (!parameter || parameter->isPlaced()) {
                finish(i);
                continue;
            }
            const std::size_t r = alignsToSibling(parameter->align()) ? s_.sibling[i] : noSibling;
            if (r != noSibling && !s_.parameters[r]->isPlaced()) {
                // For A and B aligned to each other, A waits and B is pushed; B finds A waiting, A
                // is placed from the origin, then B against it, and A is popped as placed. A child
                // aligned to itself is pushed a second time and meets its own mark.
                if (!s_.waiting[r]) {
                    s_.waiting[i] = 1;
                    stack.push_back(r);
                    continue;
                }
                // r waits, through its siblings, for this child: a loop. r is placed from the
                // origin, then the rest of the loop against it.
                engineLog("Layout: in '%s', the relative children aligned to each other in a loop "
                          "reach '%s' again; it is placed from (0, 0) plus its margins",
                          layoutName_.c_str(),
                          nameOf(*static_cast<Widget*>(s_.children[r]), *s_.parameters[r]));
                place(r, false);
                // Nothing is popped: the next turn finds r placed and puts this child against it.
                continue;
            }
            place(i, true);
            finish(i);
        }
    }

    // Expects i to be the top of the stack, as it pops without looking.
    void finish(std::size_t i)
    {
        s_.waiting[i] = 0;
        s_.stack.pop_back();
    }

    // Without withSibling the sibling is left out of both position and margins. A child at 19 with
    // left margin 5 and top margin 8 then goes to (5, -8).
    void place(std::size_t i, bool withSibling)
    {
        Widget& child = *static_cast<Widget*>(s_.children[i]);
        RelativeLayoutParameter& parameter = *s_.parameters[i];
        int32_t align = parameter.align();
        if (align < 0 || align > lastAlign) {
            engineLog("Layout: in '%s', '%s' has alignment %d, not one of 0-21; it is placed at the "
                      "parent's top-left",
                      layoutName_.c_str(), nameOf(child, parameter), align);
            // Only the local copy changes; the parameter keeps its value, so the line is logged
            // again at the next arrangement.
            align = 0;
        }
        const Widget* r = nullptr;
        const RelativeLayoutParameter* rParameter = nullptr;
        if (alignsToSibling(align) && withSibling) {
            if (s_.sibling[i] != noSibling) {
                r = static_cast<const Widget*>(s_.children[s_.sibling[i]]);
                rParameter = s_.parameters[s_.sibling[i]];
            } else if (parameter.relativeToName().empty()) {
                engineLog("Layout: in '%s', '%s' is aligned to a sibling (alignment %d) but names none; it "
                          "is placed from (0, 0) plus its margins",
                          layoutName_.c_str(), nameOf(child, parameter), align);
            } else {
                engineLog("Layout: in '%s', '%s' is aligned to a sibling named '%s' that does not exist; "
                          "it is placed from (0, 0) plus its margins",
                          layoutName_.c_str(), nameOf(child, parameter), parameter.relativeToName().c_str());
            }
        }
        const Point at = alignedPosition(align, layoutSize_, child, r);
        const Point offset = marginOffset(align, parameter.margin(), rParameter);
        child.setPosition(Point(at.x + offset.x, at.y + offset.y));
        // Set after the position, since the mark tells the children aligned to this one that its
        // edges can be read.
        parameter.setPlaced(true);
    }

    // A copy, so the size stays the same for the whole run; the name and the links are borrowed
    // and must outlive the placer.
    Size layoutSize_;
    const std::string& layoutName_;
    RelativeLinks& s_;
};

} // namespace

void column(const Size& layoutSize, const std::vector<Node*>& widgets)
{
    const float W = layoutSize.width;
    float top = layoutSize.height;
    // Nothing stops at the layout's bottom: children that do not fit go on below 0.
    for (Node* node : widgets) {
        auto* child = static_cast<Widget*>(node);
        const LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter)
            continue;
        const int32_t g = parameter->gravity();
        const Margin& m = parameter->margin();
        const float cw = child->size().width;
        const float ch = child->size().height;
        const Point& a = child->anchor();
        // Gravities other than right and horizontal centre leave the child at the left edge.
        float x = a.x * cw;
        if (g == Gravity::gravityRight)
            x = W - (1.0f - a.x) * cw;
        else if (g == Gravity::gravityCentreHorizontal)
            x = W * 0.5f - (0.5f - a.x) * cw;
        // With top = 200, ch = 40, a.y = 0.5, top margin 10 and bottom margin 5, y is 180, the
        // child is set at 170, its bottom edge lies at 150 and the next child starts from 145.
        const float y = top - (1.0f - a.y) * ch;
        child->setPosition(Point(x + m.left, y - m.top));
        top = child->bottomInParent() - m.bottom;
    }
}

void row(const Size& layoutSize, const std::vector<Node*>& widgets)
{
    const float H = layoutSize.height;
    float left = 0.0f;
    for (Node* node : widgets) {
        auto* child = static_cast<Widget*>(node);
        const LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter)
            continue;
        const int32_t g = parameter->gravity();
        const Margin& m = parameter->margin();
        const float cw = child->size().width;
        const float ch = child->size().height;
        const Point& a = child->anchor();
        // Gravities other than bottom and vertical centre leave the child at the top edge.
        float y = H - (1.0f - a.y) * ch;
        if (g == Gravity::gravityBottom)
            y = a.y * ch;
        else if (g == Gravity::gravityCentreVertical)
            y = H * 0.5f - (0.5f - a.y) * ch;
        const float x = left + a.x * cw;
        child->setPosition(Point(x + m.left, y - m.top));
        // Must follow setPosition, as it reads the child's new right edge. From left = 0, a child
        // 100 wide with left margin 10 and right margin 5 ends at 110, and the next starts from
        // 115.
        left = child->rightInParent() + m.right;
    }
}

void relative(const Size& layoutSize, const std::vector<Node*>& widgets, const std::string& layoutName,
              RelativeLinks& links)
{
    // A child's setPosition that arranges this layout again must not reuse the links in use.
    RelativeLinks local;
    RelativeLinks& inUse = links.inUse ? local : links;
    inUse.inUse = true;
    RelativePlacer placer(layoutSize, widgets, layoutName, inUse);
    placer.placeAll();
    // Clears the flag of the links this call took: a nested call clears its local ones and leaves
    // the outer call's links marked as in use.
    inUse.inUse = false;
}

} // namespace vn::gui::arrangement
