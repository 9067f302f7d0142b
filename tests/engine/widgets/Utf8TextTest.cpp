// The text fields' UTF-8 helpers: cuts fall only between whole characters, and malformed
// bytes from outside are left out while well-formed text passes unchanged.
#include "engine/widgets/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace vn;

namespace {

// Checks UTF-8 filtering, counting and cutting on strings whose byte lengths are known. Each
// FormCase gives an input, the part that must survive and the number of bytes, not characters,
// left out. The second test uses one string of three characters with different lengths, so that a
// cut in the middle of a character shows up.
struct FormCase {
    const char* name;
    std::string given;
    std::string kept;
    std::size_t dropped;
};

TEST(Utf8Text, WellFormedTextPassesAndEveryMalformedByteIsLeftOut)
{
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x80" followed directly by 2 would be read as one escape.
    const FormCase cases[] = {
        {"ASCII, two, three and four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
        {"a stray continuation byte",
         "4\x80"
         "2",
         "42", 1},
        {"a sequence cut at the end", "7\xE2\x82", "7", 2},
        {"a lead byte followed by ASCII",
         "\xC3"
         "a",
         "a", 1},
        {"an overlong slash", "\xC0\xAF/", "/", 2},
        {"an overlong three-byte form", "\xE0\x80\xAF", "", 3},
        {"a surrogate", "\xED\xA0\x80x", "x", 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "", 4},
        {"bytes that never occur", "\xFE\xFF", "", 2},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a count of 0 must really have been written.
        std::size_t dropped = 99;
        EXPECT_EQ(utf8::wellFormedPart(c.given.data(), c.given.size(), &dropped), c.kept);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(Utf8Text, CutsAndCountsGoByWholeCharacters)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC"; // a, e acute, euro: 1 + 2 + 3 bytes
    EXPECT_EQ(utf8::leadByteCount(text), 3);
    EXPECT_EQ(utf8::prefixOfCharacters(text.data(), text.size(), 0), 0u);
    // Two characters are 1 + 2 = 3 bytes; asking for more than the text has gives all of it.
    EXPECT_EQ(utf8::prefixOfCharacters(text.data(), text.size(), 2), 3u);
    EXPECT_EQ(utf8::prefixOfCharacters(text.data(), text.size(), 9), text.size());

    const std::size_t byteLimits[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Limits 4 and 5 fall inside the euro, which takes bytes 3 to 5, so the cut goes back to 3.
    const std::size_t wholeCuts[] = {0, 1, 1, 3, 3, 3, 6, 6};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(utf8::wholeCharacterPrefix(text, byteLimits[i]), wholeCuts[i])
            << "at most " << byteLimits[i];

    EXPECT_EQ(utf8::lastCharacterLength(text), 3u);
    EXPECT_EQ(utf8::lastCharacterLength("a\xC3\xA9"), 2u);
    EXPECT_EQ(utf8::lastCharacterLength(""), 0u);
}

} // namespace
