#include "engine/widgets/Utf8Text.h"

namespace vn::utf8 {

namespace {

// Length of the well-formed sequence starting at text[0], or 0 when it is malformed there
// (the ranges of RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t sequenceLength(const unsigned char* text, std::size_t available)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0; // below is an overlong form
        else if (lead == 0xED)
            secondHigh = 0x9F; // above are the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F; // above is past U+10FFFF
    } else {
        return 0;
    }
    if (available < length || text[1] < secondLow || text[1] > secondHigh)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!isContinuation(text[i]))
            return 0;
    return length;
}

} // namespace

int32_t leadByteCount(const char* text, std::size_t length)
{
    int32_t count = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (!isContinuation(static_cast<unsigned char>(text[i])))
            ++count;
    return count;
}

std::size_t prefixOfCharacters(const char* text, std::size_t length, std::size_t maxCharacters)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i])))
            continue;
        if (characters == maxCharacters)
            return i;
        ++characters;
    }
    return length;
}

std::size_t wholeCharacterPrefix(const std::string& text, std::size_t maxBytes)
{
    if (maxBytes >= text.size())
        return text.size();
    // text[maxBytes] is the first byte left out: a continuation byte there means the cut
    // falls inside a character, so step back to that character's lead byte.
    std::size_t cut = maxBytes;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return cut;
}

std::size_t lastCharacterLength(const std::string& text)
{
    if (text.empty())
        return 0;
    std::size_t lead = text.size() - 1;
    while (lead > 0 && isContinuation(static_cast<unsigned char>(text[lead])))
        --lead;
    return text.size() - lead;
}

std::string wellFormedPart(const char* text, std::size_t length, std::size_t* dropped)
{
    std::string kept;
    kept.reserve(length);
    std::size_t left = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = sequenceLength(bytes + i, length - i);
        if (n == 0) {
            ++left; // one byte at a time, so the next lead byte starts a fresh sequence
            ++i;
            continue;
        }
        kept.append(text + i, n);
        i += n;
    }
    if (dropped)
        *dropped = left;
    return kept;
}

} // namespace vn::utf8
