// The line and section grammar that condition and pattern files share: finding a section,
// taking its data lines, splitting entries and fields, converting numbers. Used by the two
// parser modules only. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using EmotionLines = std::vector<std::string>;

namespace emotiongrammar {

constexpr std::size_t noSection = static_cast<std::size_t>(-1);

// Index of the first line that is exactly the keyword (byte for byte), or noSection.
std::size_t findSection(const EmotionLines& lines, const std::string& keyword);

// The n-th data line (from 0) after the keyword line; std::out_of_range past the end.
const std::string& dataLine(const EmotionLines& lines, std::size_t keywordLine, std::size_t n = 0);

// Entries of a list line, each ended by ';' (the ';' not included). Text after the last ';'
// forms no entry; an empty line gives no entries.
std::vector<std::string> splitEntries(const std::string& line);

// Every piece between separators, including the one after the last (so "" gives one piece).
std::vector<std::string> splitAll(const std::string& text, char separator);

// Text up to the first occurrence of c, or the whole text when c does not occur.
std::string before(const std::string& text, char c);

// The standard string-to-integer conversion: leading white space, optional sign, the longest
// digit prefix; no number gives 0. Values beyond 32 bits are clamped.
int32_t toInt(const std::string& text);

// The standard string-to-double conversion narrowed to float; no number gives 0.
// Always uses the C locale's decimal point, whatever locale the process has set.
float toFloat(const std::string& text);

} // namespace emotiongrammar
