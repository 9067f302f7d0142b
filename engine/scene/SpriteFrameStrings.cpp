#include "engine/scene/SpriteFrameStrings.h"

#include <cstdlib>

namespace vn {

namespace {

// The two numbers of "{a,b}" (text may have more after the closing brace); false when the
// text is not of that form.
bool splitPair(const std::string& text, float* a, float* b)
{
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.find('{') != std::string::npos)
        return false;
    const std::size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
        return false;
    const std::string first = inner.substr(0, comma);
    const std::string second = inner.substr(comma + 1);
    if (first.empty() || second.empty())
        return false;
    *a = static_cast<float>(std::atof(first.c_str()));
    *b = static_cast<float>(std::atof(second.c_str()));
    return true;
}

}  // namespace

Point pointFromString(const std::string& text)
{
    float x = 0.0f, y = 0.0f;
    if (!splitPair(text, &x, &y))
        return Point::zero;
    return Point(x, y);
}

Size sizeFromString(const std::string& text)
{
    float w = 0.0f, h = 0.0f;
    if (!splitPair(text, &w, &h))
        return Size::zero;
    return Size(w, h);
}

Rect rectFromString(const std::string& text)
{
    // "{{x,y},{w,h}}": the outer pair, then the point form up to its closing brace, a
    // comma, and the size form.
    const std::size_t outerOpen = text.find('{');
    const std::size_t outerClose = text.rfind('}');
    if (outerOpen == std::string::npos || outerClose == std::string::npos || outerClose <= outerOpen)
        return Rect::zero;
    const std::string inner = text.substr(outerOpen + 1, outerClose - outerOpen - 1);
    const std::size_t pointOpen = inner.find('{');
    const std::size_t pointClose = inner.find('}');
    if (pointOpen == std::string::npos || pointClose == std::string::npos || pointClose < pointOpen)
        return Rect::zero;
    if (inner.find_first_not_of(" \t", 0) != pointOpen)
        return Rect::zero;
    const std::size_t comma = inner.find(',', pointClose + 1);
    if (comma == std::string::npos || inner.find_first_not_of(" \t", pointClose + 1) != comma)
        return Rect::zero;
    const std::string pointText = inner.substr(pointOpen, pointClose - pointOpen + 1);
    const std::string sizeText = inner.substr(comma + 1);
    const std::size_t sizeOpen = sizeText.find('{');
    const std::size_t sizeClose = sizeText.find('}');
    if (sizeOpen == std::string::npos || sizeClose == std::string::npos ||
        sizeText.find_first_not_of(" \t", 0) != sizeOpen ||
        sizeText.find_first_not_of(" \t", sizeClose + 1) != std::string::npos)
        return Rect::zero;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    if (!splitPair(pointText, &x, &y) || !splitPair(sizeText, &w, &h))
        return Rect::zero;
    return Rect(x, y, w, h);
}

}  // namespace vn
