// The text forms of points, sizes and rectangles in sprite sheets: "{x,y}", "{w,h}" and
// "{{x,y},{w,h}}". Numbers are plain decimal numbers within the float range (no hex, no
// "inf" or "nan", no trailing text); white space may surround them. A malformed text gives
// the zero value, or nothing from the parse functions. Plain functions, any thread.
//
//     rectFromString("{{2,4},{30,20}}");   // Rect(2, 4, 30, 20)
//     pointFromString("{1.5, -2}");        // Point(1.5, -2)
#pragma once

#include <optional>
#include <string>

#include "engine/runtime/Types.h"

namespace vn {

// The text between the first "{" and the first "}" must hold no further brace and split at
// its comma into exactly two numbers.
std::optional<Point> parsePoint(const std::string& text);
std::optional<Size> parseSize(const std::string& text);
// A brace pair around a point form and a size form separated by a comma.
std::optional<Rect> parseRect(const std::string& text);

Point pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

// A whole decimal number (optional sign, digits with an optional point, an optional
// exponent; surrounding white space allowed) that a float holds; nothing otherwise.
std::optional<float> parseDecimalNumber(const std::string& text);

} // namespace vn
