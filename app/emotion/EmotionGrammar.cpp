/*
 * Cuts the lines of emotion files into sections, entries and fields and converts the number texts
 * in them. A caller finds a keyword line, takes data lines by their distance from it, splits those
 * at separators and hands the pieces to toInt or toFloat. Nothing is kept between calls except one
 * C locale object, created at the first conversion and reused.
 */
#include "app/emotion/EmotionGrammar.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace emotiongrammar {

namespace {

// The numbers of emotion files use '.' whatever LC_NUMERIC the application runs under.
locale_t cLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// A double narrowed to float without leaving the float range by undefined conversion.
float narrow(double value)
{
    constexpr double roundsToInfinity = 3.4028235677973366e38; // FLT_MAX + half an ulp
    // Finite values past FLT_MAX go where round-to-nearest would put them: below the halfway point
    // to FLT_MAX, from there on to infinity, so -1e39 gives minus infinity.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        float magnitude = std::fabs(value) < roundsToInfinity ? FLT_MAX : HUGE_VALF;
        return value < 0 ? -magnitude : magnitude;
    }
    return static_cast<float>(value);
}

} // namespace

std::size_t findSection(const EmotionLines& lines, const std::string& keyword)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == keyword)
            return i;
    }
    return noSection;
}

const std::string& dataLine(const EmotionLines& lines, std::size_t keywordLine, std::size_t n)
{
    return lines.at(keywordLine + 1 + n);
}

std::vector<std::string> splitEntries(const std::string& line)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    // "a;b;c" gives "a" and "b", while ";;" gives two empty entries, so an empty entry still takes
    // up an index.
    for (std::size_t end = line.find(';'); end != std::string::npos; end = line.find(';', start)) {
        entries.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<std::string> splitAll(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string::npos;
         end = text.find(separator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string before(const std::string& text, char c)
{
    return text.substr(0, text.find(c));
}

int32_t toInt(const std::string& text)
{
    // strtol saturates at the limits of long, so the clamps below also hold for longer digit runs:
    // "3000000000" gives 2147483647.
    long value = strtol_l(text.c_str(), nullptr, 10, cLocale());
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

float toFloat(const std::string& text)
{
    return narrow(strtod_l(text.c_str(), nullptr, cLocale()));
}

} // namespace emotiongrammar
