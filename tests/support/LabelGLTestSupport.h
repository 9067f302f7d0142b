// The fixture of the label suites that draw (a running scene on the real GL view with a
// two-dimensional projection, see RunningSceneTest.h) and ink measurements of a drawn frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/runtime/Types.h"
#include "tests/support/RunningSceneTest.h"

namespace vn::testing {

// The bounding box of the pixels brighter than a threshold; bottom-left origin as in GL,
// edges inclusive. Empty when there is no such pixel.
struct InkBox {
    int left = 0, bottom = 0, right = -1, top = -1;
    bool empty() const { return right < left; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : top - bottom + 1; }
};

inline int brightness(const ColorRGBA& c)
{
    return std::max({c.r, c.g, c.b});
}

// Searches the rectangle [x0, x1) x [y0, y1) of the frame.
inline InkBox inkBox(const vntest::FrameImage& frame, int x0, int y0, int x1, int y1, int threshold = 0)
{
    InkBox box;
    box.left = x1;
    box.bottom = y1;
    box.right = x0 - 1;
    box.top = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (brightness(frame.pixel(x, y)) > threshold) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
    }
    if (box.right < box.left)
        return InkBox();
    return box;
}

// RunningSceneTest under the name the label suites use.
class LabelSceneTest : public RunningSceneTest {};

} // namespace vn::testing
