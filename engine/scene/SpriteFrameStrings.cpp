/*
 * Parses the brace forms of points, sizes and rectangles and the decimal numbers inside them.
 * splitPair() handles "{a,b}" and passes each half to parseDecimalNumber(); parseRect() first cuts
 * its text into a point form and a size form and gives both to splitPair(). The parse functions
 * return nothing for malformed text, which the FromString functions turn into zero, so a caller
 * that must tell a bad text from a real zero needs the former.
 */
#include "engine/scene/SpriteFrameStrings.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vn {

namespace {

// Sheets write '.' whatever LC_NUMERIC the application runs under.
locale_t cLocale()
{
    // The language runs this initialization once even when several threads arrive together; the
    // locale is then shared and not freed.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Line breaks do not count, so a number followed by one is refused.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
// Independent of the locale and, unlike std::isdigit, defined for negative char values.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The two numbers of "{a,b}" (text may have more after the closing brace); false when the
// text is not of that form.
bool splitPair(const std::string& text, float* a, float* b)
{
    // Both searches take the first brace of their kind: "{1,2},{3,4}" yields only 1 and 2, and
    // "}{1,2" fails because the closing brace comes first.
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string inner = text.substr(open + 1, close - open - 1);
    // Refuses nesting such as "{{1,2}".
    if (inner.find('{') != std::string::npos)
        return false;
    const std::size_t comma = inner.find(',');
    // Exactly one comma: "{1}" and "{1,2,3}" are both refused.
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos)
        return false;
    const std::optional<float> first = parseDecimalNumber(inner.substr(0, comma));
    const std::optional<float> second = parseDecimalNumber(inner.substr(comma + 1));
    // The outputs are written only when both halves are good, so a failure leaves the caller's
    // values untouched.
    if (!first || !second)
        return false;
    *a = *first;
    *b = *second;
    return true;
}

} // namespace

// Checks the whole text against the accepted form before converting, because strtod alone would
// take more forms and stop quietly at trailing text.
std::optional<float> parseDecimalNumber(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    const std::size_t begin = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < n && isDigit(text[i]); ++i)
        ++digits;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" do not.
    if (i < n && text[i] == '.') {
        for (++i; i < n && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        for (; i < n && isDigit(text[i]); ++i)
            ++exponentDigits;
        // "1e" and "1e+" are refused; strtod would read them as 1.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    const std::size_t end = i;
    while (i < n && isBlank(text[i]))
        ++i;
    // Anything left after the blanks is an error, as in "12px" or "1 2".
    if (i != n)
        return std::nullopt;
    const double value = strtod_l(text.substr(begin, end - begin).c_str(), nullptr, cLocale());
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return std::nullopt; // beyond the float range (a double overflow reads as infinity)
    // A value too small for a float is not an error; "1e-60" comes out as zero.
    return static_cast<float>(value);
}

std::optional<Point> parsePoint(const std::string& text)
{
    float x = 0.0f, y = 0.0f;
    if (!splitPair(text, &x, &y))
        return std::nullopt;
    return Point(x, y);
}

// Signs are not judged: "{-1,2}" is a valid result, and callers that need sides of at least zero
// test them.
std::optional<Size> parseSize(const std::string& text)
{
    float w = 0.0f, h = 0.0f;
    if (!splitPair(text, &w, &h))
        return std::nullopt;
    return Size(w, h);
}

Point pointFromString(const std::string& text)
{
    return parsePoint(text).value_or(Point::zero);
}

Size sizeFromString(const std::string& text)
{
    return parseSize(text).value_or(Size::zero);
}

Rect rectFromString(const std::string& text)
{
    return parseRect(text).value_or(Rect::zero);
}

std::optional<Rect> parseRect(const std::string& text)
{
    // "{{x,y},{w,h}}": the outer pair, then the point form up to its closing brace, a
    // comma, and the size form.
    const std::size_t outerOpen = text.find('{');
    // Searching from the end pairs the outermost braces; text outside them is ignored.
    const std::size_t outerClose = text.rfind('}');
    if (outerOpen == std::string::npos || outerClose == std::string::npos || outerClose <= outerOpen)
        return std::nullopt;
    // For "{{2,4},{30,20}}" this is "{2,4},{30,20}": the point form ends at index 4, the comma is
    // at 5, and "{30,20}" remains for the size.
    const std::string inner = text.substr(outerOpen + 1, outerClose - outerOpen - 1);
    const std::size_t pointOpen = inner.find('{');
    const std::size_t pointClose = inner.find('}');
    if (pointOpen == std::string::npos || pointClose == std::string::npos || pointClose < pointOpen)
        return std::nullopt;
    if (inner.find_first_not_of(" \t", 0) != pointOpen)
        return std::nullopt;
    const std::size_t comma = inner.find(',', pointClose + 1);
    // Only blanks may stand between the point form and the comma, so "{1,2}x,{3,4}" is refused.
    if (comma == std::string::npos || inner.find_first_not_of(" \t", pointClose + 1) != comma)
        return std::nullopt;
    const std::string pointText = inner.substr(pointOpen, pointClose - pointOpen + 1);
    const std::string sizeText = inner.substr(comma + 1);
    const std::size_t sizeOpen = sizeText.find('{');
    const std::size_t sizeClose = sizeText.find('}');
    // Only blanks may surround the size form. A third pair, as in "{{1,2},{3,4},{5,6}}", fails
    // here because text remains after the first closing brace.
    if (sizeOpen == std::string::npos || sizeClose == std::string::npos ||
        sizeText.find_first_not_of(" \t", 0) != sizeOpen ||
        sizeText.find_first_not_of(" \t", sizeClose + 1) != std::string::npos)
        return std::nullopt;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    if (!splitPair(pointText, &x, &y) || !splitPair(sizeText, &w, &h))
        return std::nullopt;
    return Rect(x, y, w, h);
}

} // namespace vn
