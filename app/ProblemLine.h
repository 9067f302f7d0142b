// ProblemLine: the red text through which the scenes tell the user what cannot be used (the
// title menu's form, the emotion files). Wrapped short of the statistics in the lower left
// corner, so that it never runs under them. Makes autoreleased labels for the caller to add;
// main thread only.
//
//     if (vn::LabelTTF* line = ProblemLine::createAboveCloseButton(problem, closeHeight))
//         layer->addChild(line, problemZ, problemTag);
#pragma once

#include <string>

#include "engine/runtime/Types.h"

namespace vn {
class LabelTTF;
}

class ProblemLine {
public:
    static constexpr float fontSize = 16.0f;
    static constexpr float margin = 8.0f;            // points from the window's edges and the close button
    static constexpr float statisticsWidth = 160.0f; // points the statistics take in the lower left

    // Red, wrapped to the visible width less the margins and the statistics, centred on the
    // visible area. Null (logged) when the label cannot be made.
    static vn::LabelTTF* createCentred(const std::string& text);
    // Red, wrapped the same way and right-aligned, its lower right corner margin points in
    // from the right edge and above the close button of that height.
    static vn::LabelTTF* createAboveCloseButton(const std::string& text, float closeButtonHeight);
};
