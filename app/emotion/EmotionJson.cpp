/*
 * Builds one JSON object in memory and hands it over as a single line of text. The constructor
 * opens the object, the chained calls append to it in call order, and finish() closes it;
 * writeLine() calls finish() itself, so a caller uses one or the other. Each value must follow a
 * key() call, since the writer's root is an object. Text from emotion files is repaired to valid
 * UTF-8 on the way in, and floats go through formatFloat so that they stay short and exact.
 */
#include "app/emotion/EmotionJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/emotion/Datapool.h"

// Tries one significant digit, then two and so on, until the text reads back as the same float.
// 0.1f stops at once with "0.1", while one third needs eight digits, "0.33333334". A NaN equals
// nothing, so it would run through all nine rounds; number() filters it out beforehand.
std::string formatFloat(float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text; // nine significant digits always read back as the same float
}

namespace {

// Names are bytes from the file; JSON text must be UTF-8, so each byte that does not start a
// valid UTF-8 sequence becomes U+FFFD.
std::string validUtf8(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the sequence length: 0xC3 shifted right by 5 is 6,
        // so two bytes. A continuation byte such as 0xA9 matches no pattern and gets 0, which is
        // invalid as a start.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // The length test comes first, so a sequence cut off by the end of the text is rejected
        // before its missing bytes would be read.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            // Reject overlong forms, surrogates and code points past U+10FFFF.
            uint32_t code = c & (0xFF >> (length + 1));
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            // Indexed by sequence length. C0 80 decodes to 0, which is below the 0x80 that a
            // two-byte form must reach, so it is refused as overlong.
            const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (valid) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a broken start byte is
            // still kept.
            ++i;
        }
    }
    return out;
}

} // namespace

EmotionJson::EmotionJson() : writer_(buffer_)
{
    writer_.StartObject();
}

EmotionJson& EmotionJson::key(const char* name)
{
    writer_.Key(name);
    return *this;
}

EmotionJson& EmotionJson::integer(int64_t value)
{
    writer_.Int64(value);
    return *this;
}

EmotionJson& EmotionJson::boolean(bool value)
{
    writer_.Bool(value);
    return *this;
}

EmotionJson& EmotionJson::string(const std::string& value)
{
    const std::string text = validUtf8(value);
    writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return *this;
}

EmotionJson& EmotionJson::null()
{
    writer_.Null();
    return *this;
}

EmotionJson& EmotionJson::number(float value)
{
    if (!std::isfinite(value))
        return null();
    std::string text = formatFloat(value);
    // Written raw to keep the digits formatFloat chose; widened to double, 0.1f would show as
    // 0.10000000149011612.
    writer_.RawValue(text.data(), text.size(), rapidjson::kNumberType);
    return *this;
}

EmotionJson& EmotionJson::decimal(double value, int places)
{
    if (!std::isfinite(value))
        return null();
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.*f", places, value);
    writer_.RawValue(text, static_cast<std::size_t>(length), rapidjson::kNumberType);
    return *this;
}

EmotionJson& EmotionJson::booleans(const std::vector<bool>& values)
{
    writer_.StartArray();
    for (bool value : values)
        writer_.Bool(value);
    writer_.EndArray();
    return *this;
}

EmotionJson& EmotionJson::intensities(const FeelingList& feelings)
{
    writer_.StartArray();
    // Going through number() turns an infinite or NaN intensity into null instead of dropping it,
    // so positions in the array still match the feeling list.
    for (const FeelingRef& ref : feelings)
        number(ref.intensity);
    writer_.EndArray();
    return *this;
}

EmotionJson& EmotionJson::color(const std::optional<EmotionColor>& value)
{
    if (!value)
        return null();
    writer_.StartArray();
    writer_.Uint(value->r);
    writer_.Uint(value->g);
    writer_.Uint(value->b);
    writer_.EndArray();
    return *this;
}

EmotionJson& EmotionJson::resultFields(const AppraisalResult* result, bool withNeeds)
{
    key("mood");
    if (result && result->mood)
        intensities(*result->mood);
    else
        null();

    key("feelings");
    const Datapool* pool = Datapool::instance();
    if (result && result->mood && pool) {
        writer_.StartArray();
        // Runs over the same list as "mood", so the n-th name belongs to the n-th intensity. An
        // index outside the name table writes null to keep the two arrays aligned.
        for (const FeelingRef& ref : *result->mood) {
            const std::vector<std::string>& names = pool->feelings.names;
            if (ref.feeling >= 0 && static_cast<std::size_t>(ref.feeling) < names.size())
                string(names[static_cast<std::size_t>(ref.feeling)]);
            else
                null();
        }
        writer_.EndArray();
    } else {
        null();
    }

    key("reaction");
    if (result && result->chosen_reaction)
        string(result->chosen_reaction->name);
    else
        null();

    key("attitudes");
    if (result && result->attitudes) {
        writer_.StartArray();
        for (const AttitudeEntry& attitude : *result->attitudes)
            intensities(attitude.feelings);
        writer_.EndArray();
    } else {
        null();
    }

    key("standards");
    if (result && result->standards) {
        writer_.StartArray();
        for (const StandardEntry& standard : *result->standards)
            intensities(standard.feelings);
        writer_.EndArray();
    } else {
        null();
    }

    if (withNeeds) {
        key("needs");
        if (result && result->needs) {
            writer_.StartArray();
            for (const NeedEntry* need : *result->needs)
                string(need->name);
            writer_.EndArray();
        } else {
            null();
        }
    }

    key("color");
    // The null check must stay: moodTargetColor takes a reference, so a null result is answered
    // here with an empty optional, which color() writes as null.
    color(result ? moodTargetColor(*result) : std::nullopt);
    return *this;
}

std::string EmotionJson::finish()
{
    writer_.EndObject();
    return std::string(buffer_.GetString(), buffer_.GetSize());
}

void EmotionJson::writeLine()
{
    const std::string line = finish();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so a program reading the output through a pipe gets each object as soon as
    // it is complete.
    std::fflush(stdout);
}
