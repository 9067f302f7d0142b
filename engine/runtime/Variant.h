// Variant: a tagged value (none, byte, integer, float, double, boolean, string, list, map)
// built by the property-list reader and held by the configuration store. VariantMap and
// VariantList are the map and array forms; a Variant holding one can be filled in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vn {

class Variant;
using VariantList = std::vector<Variant>;
using VariantMap = std::unordered_map<std::string, Variant>;

class Variant {
public:
    enum class Kind : int {
        none = 0,
        byte = 1,
        integer = 2,
        floating = 3,
        doubleFloat = 4,
        boolean = 5,
        string = 6,
        list = 7,
        map = 8
    };

    Variant() = default;
    explicit Variant(uint8_t v) : kind_(Kind::byte) { number_.byteValue = v; }
    Variant(int v) : kind_(Kind::integer) { number_.intValue = v; }           // NOLINT: implicit by design
    Variant(float v) : kind_(Kind::floating) { number_.floatValue = v; }      // NOLINT
    Variant(double v) : kind_(Kind::doubleFloat) { number_.doubleValue = v; } // NOLINT
    Variant(bool v) : kind_(Kind::boolean) { number_.boolValue = v; }         // NOLINT
    Variant(const char* v) : kind_(Kind::string), string_(v ? v : "") {}      // NOLINT
    Variant(std::string v) : kind_(Kind::string), string_(std::move(v)) {}    // NOLINT
    Variant(VariantList v);                                                   // NOLINT
    Variant(VariantMap v);                                                    // NOLINT

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept = default;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept = default;
    ~Variant();

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::none; }

    // Numbers truncated, boolean 0/1, string read as atoi does, anything else 0. Values
    // beyond the int range are clamped to it; not a number gives 0.
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // Numbers non-zero, strings "true"/"yes"/non-zero number, anything else false.
    bool asBool() const;
    uint8_t asByte() const { return static_cast<uint8_t>(asInt()); }
    // A string as is; boolean "true"/"false"; numbers with six significant digits; none "".
    std::string asString() const;

    // The held container (an empty one, made in place, when this is not a list or map).
    VariantList& asList();
    const VariantList& asList() const;
    VariantMap& asMap();
    const VariantMap& asMap() const;

    // Leading blanks, a sign and digits, as atoi reads them, clamped to the int range.
    static int intFromText(const char* text);

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    Kind kind_ = Kind::none;
    union {
        uint8_t byteValue;
        int intValue;
        float floatValue;
        double doubleValue;
        bool boolValue;
    } number_{};
    std::string string_;
    std::unique_ptr<VariantList> list_;
    std::unique_ptr<VariantMap> map_;
};

} // namespace vn
