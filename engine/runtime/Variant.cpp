/*
 * Copying, conversion and comparison for a tagged value. The kind decides which storage counts: a
 * number in the union, the string, or a heap-allocated list or map. Readers switch on the kind and
 * give zero, false or an empty result for kinds they cannot convert. Const reads leave the value
 * alone, while the non-const asList and asMap first turn another kind into an empty container. The
 * containers sit behind unique_ptr, so copying is written by hand and is deep.
 */
#include "engine/runtime/Variant.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vn {

namespace {

// Truncated towards zero; beyond the int range clamped to it, not a number 0. A plain cast
// of such a value is undefined behaviour.
int clampedInt(double value)
{
    // NaN fails both comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return INT_MAX;
    // Truncation brings -2147483648.5 to INT_MIN, so clamping starts a whole unit lower.
    if (value <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

int Variant::intFromText(const char* text)
{
    if (!text)
        return 0;
    // strtol saturates where atoi would be undefined; long has room for every int.
    const long value = std::strtol(text, nullptr, 10);
    // Matters where long is 64 bits wide: "3000000000" gives INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

Variant::Variant(VariantList v) : kind_(Kind::list), list_(std::make_unique<VariantList>(std::move(v))) {}

Variant::Variant(VariantMap v) : kind_(Kind::map), map_(std::make_unique<VariantMap>(std::move(v))) {}

Variant::Variant(const Variant& o) : kind_(o.kind_), number_(o.number_), string_(o.string_)
{
    // Copying the list runs this constructor for its elements, so nested containers are duplicated
    // too.
    if (o.list_)
        list_ = std::make_unique<VariantList>(*o.list_);
    if (o.map_)
        map_ = std::make_unique<VariantMap>(*o.map_);
}

Variant& Variant::operator=(const Variant& o)
{
    // The copy is complete before the old contents go, so a value may be assigned from an element
    // of its own list, and a throw while copying leaves it unchanged.
    if (this != &o) {
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant::~Variant() = default;

int Variant::asInt() const
{
    switch (kind_) {
    case Kind::byte:
        return number_.byteValue;
    case Kind::integer:
        return number_.intValue;
    case Kind::floating:
        return clampedInt(number_.floatValue);
    case Kind::doubleFloat:
        return clampedInt(number_.doubleValue);
    case Kind::boolean:
        return number_.boolValue ? 1 : 0;
    case Kind::string:
        return intFromText(string_.c_str());
    default:
        return 0;
    }
}

float Variant::asFloat() const
{
    return static_cast<float>(asDouble());
}

double Variant::asDouble() const
{
    switch (kind_) {
    case Kind::byte:
        return number_.byteValue;
    case Kind::integer:
        return number_.intValue;
    case Kind::floating:
        return number_.floatValue;
    case Kind::doubleFloat:
        return number_.doubleValue;
    case Kind::boolean:
        return number_.boolValue ? 1.0 : 0.0;
    case Kind::string:
        return std::atof(string_.c_str());
    default:
        return 0.0;
    }
}

bool Variant::asBool() const
{
    switch (kind_) {
    case Kind::boolean:
        return number_.boolValue;
    case Kind::string:
        // Case matters: "True" has no number prefix and gives false, while "0.5" gives true.
        return string_ == "true" || string_ == "yes" || std::atof(string_.c_str()) != 0.0;
    case Kind::byte:
    case Kind::integer:
    case Kind::floating:
    case Kind::doubleFloat:
        return asDouble() != 0.0;
    default:
        return false;
    }
}

std::string Variant::asString() const
{
    std::ostringstream out;
    switch (kind_) {
    case Kind::string:
        return string_;
    case Kind::boolean:
        return number_.boolValue ? "true" : "false";
    case Kind::byte:
        // uint8_t is a character type to a stream; without the cast 65 would print as "A".
        out << static_cast<int>(number_.byteValue);
        break;
    case Kind::integer:
        out << number_.intValue;
        break;
    case Kind::floating:
        out << number_.floatValue;
        break;
    case Kind::doubleFloat:
        out << number_.doubleValue;
        break;
    default:
        return {};
    }
    return out.str();
}

VariantList& Variant::asList()
{
    // Any earlier content is discarded. The pointer test covers a moved-from value, which keeps
    // its list kind but has lost its list.
    if (kind_ != Kind::list || !list_) {
        *this = Variant(VariantList{});
    }
    return *list_;
}

const VariantList& Variant::asList() const
{
    static const VariantList empty;
    return (kind_ == Kind::list && list_) ? *list_ : empty;
}

VariantMap& Variant::asMap()
{
    if (kind_ != Kind::map || !map_) {
        *this = Variant(VariantMap{});
    }
    return *map_;
}

const VariantMap& Variant::asMap() const
{
    static const VariantMap empty;
    return (kind_ == Kind::map && map_) ? *map_ : empty;
}

bool Variant::operator==(const Variant& o) const
{
    // No conversion takes place: integer 1 and double 1.0 are unequal.
    if (kind_ != o.kind_)
        return false;
    switch (kind_) {
    case Kind::none:
        return true;
    case Kind::byte:
        return number_.byteValue == o.number_.byteValue;
    case Kind::integer:
        return number_.intValue == o.number_.intValue;
    case Kind::floating:
        return number_.floatValue == o.number_.floatValue;
    case Kind::doubleFloat:
        return number_.doubleValue == o.number_.doubleValue;
    case Kind::boolean:
        return number_.boolValue == o.number_.boolValue;
    case Kind::string:
        return string_ == o.string_;
    case Kind::list:
        // Elements are compared through this same operator, so nesting is followed to any depth.
        return asList() == o.asList();
    case Kind::map:
        return asMap() == o.asMap();
    }
    return false;
}

} // namespace vn
