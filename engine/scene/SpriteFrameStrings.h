// The text forms of points, sizes and rectangles in sprite sheets: "{x,y}", "{w,h}" and
// "{{x,y},{w,h}}". A malformed text gives the zero value. Plain functions, any thread.
//
//     rectFromString("{{2,4},{30,20}}");   // Rect(2, 4, 30, 20)
//     pointFromString("{1.5, -2}");        // Point(1.5, -2)
#pragma once

#include <string>

#include "engine/runtime/Types.h"

namespace vn {

// The text between the first "{" and the first "}" must hold no further brace and split at
// its comma into exactly two non-empty numbers.
Point pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
// A brace pair around a point form and a size form separated by a comma.
Rect rectFromString(const std::string& text);

}  // namespace vn
