// Byte-level UTF-8 helpers of the text fields: counting characters by their lead bytes,
// cutting texts only between whole characters, and keeping only the well-formed part of
// bytes from outside. Plain functions on borrowed bytes; they keep no state and may be
// called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vn::utf8 {

// Continuation bytes (0x80 to 0xBF) carry no character of their own.
inline bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Characters counted by their lead bytes: every byte outside 0x80 to 0xBF.
int32_t leadByteCount(const char* text, std::size_t length);
inline int32_t leadByteCount(const std::string& text)
{
    return leadByteCount(text.data(), text.size());
}

// Bytes taken by the first maxCharacters characters (all of them when there are fewer).
std::size_t prefixOfCharacters(const char* text, std::size_t length, std::size_t maxCharacters);

// The longest prefix of at most maxBytes bytes that does not end inside a character.
std::size_t wholeCharacterPrefix(const std::string& text, std::size_t maxBytes);

// Bytes of the text's last character (stepping back over continuation bytes to the lead
// byte); 0 for an empty text.
std::size_t lastCharacterLength(const std::string& text);

// The text with every malformed or cut sequence (stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF) left out; *dropped, when given, counts the bytes left out.
std::string wellFormedPart(const char* text, std::size_t length, std::size_t* dropped = nullptr);

} // namespace vn::utf8
