/*
 * Looks up keys in parsed JSON so that callers need no checks of their own. The typed functions go
 * through member(), which folds a non-object, an absent key and a null value into one silent
 * "nothing"; a value of the wrong type is logged by logMistyped() before the default is returned.
 * jsonObject() and jsonArray() answer with shared static values when they have nothing, so lookups
 * can be chained and loops run over the result directly. The file name in the log lines is shared
 * state that JsonFileScope swaps in and out.
 */
#include "engine/uifiles/JsonAccess.h"

#include <cmath>
#include <limits>

#include "engine/runtime/Log.h"

namespace uieditor {

namespace {

// A local static is constructed on first use, so the name exists however early a scope is opened.
std::string& currentFile()
{
    static std::string name;
    return name;
}

const char* kindName(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        return "a boolean";
    case rapidjson::kObjectType:
        return "an object";
    case rapidjson::kArrayType:
        return "an array";
    case rapidjson::kStringType:
        return "a string";
    case rapidjson::kNumberType:
        // Numbers such as 1.5 and 3000000000 both get the second wording, which explains why
        // jsonInt() refused them.
        return value.IsInt() ? "an integer" : "a number that is not a 32-bit integer";
    case rapidjson::kNullType:
        break;
    }
    return "null";
}

// The member's value when the object has the key with a value other than null.
const rapidjson::Value* member(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

// "GUIReader: 'menu.json': " while a file is read, else "GUIReader: ".
std::string prefix()
{
    return currentFile().empty() ? std::string("GUIReader: ") : "GUIReader: '" + currentFile() + "': ";
}

void logMistyped(const char* key, const rapidjson::Value& value, const char* wanted)
{
    vn::engineLog("%s\"%s\" holds %s where %s is expected; the default is used", prefix().c_str(), key,
                  kindName(value), wanted);
}

} // namespace

// The outer name is saved before it is replaced, so a file read while another is being read gives
// the name back afterwards. Scopes must therefore end in the reverse order of their start, as
// stack objects do.
JsonFileScope::JsonFileScope(const std::string& fileName) : previous_(currentFile())
{
    currentFile() = fileName;
}

JsonFileScope::~JsonFileScope()
{
    currentFile() = previous_;
}

const rapidjson::Value& jsonNull()
{
    // Static, because callers keep the reference; reading any key from it gives that key's
    // default.
    static const rapidjson::Value null;
    return null;
}

bool jsonHas(const rapidjson::Value& object, const char* key)
{
    // Unlike member(), this counts a key holding null as present.
    return object.IsObject() && object.FindMember(key) != object.MemberEnd();
}

int32_t jsonInt(const rapidjson::Value& object, const char* key, int32_t fallback)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return fallback;
    // The check is on how the number is stored: 5 passes, but 5.0 is a double and gives the
    // fallback, as does 3000000000.
    if (!value->IsInt()) {
        logMistyped(key, *value, "a 32-bit integer");
        return fallback;
    }
    return value->GetInt();
}

float jsonFloat(const rapidjson::Value& object, const char* key, float fallback)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return fallback;
    // Integers are numbers too, so 12 reads as 12.0f.
    if (!value->IsNumber()) {
        logMistyped(key, *value, "a number");
        return fallback;
    }
    // Compared as a double, before the narrowing: 1e39 is still finite here but too large for a
    // float. The negated form also refuses NaN, for which every comparison is false.
    const double number = value->GetDouble();
    // An infinite size or position would reach integer conversions in drawing.
    if (!(std::fabs(number) <= double(std::numeric_limits<float>::max()))) {
        vn::engineLog("%s\"%s\" holds %g, beyond the range of a float; the default is used", prefix().c_str(),
                      key, number);
        return fallback;
    }
    return static_cast<float>(number);
}

bool jsonBool(const rapidjson::Value& object, const char* key, bool fallback)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return fallback;
    // Only true and false count; 0 and 1 are logged and give the fallback.
    if (!value->IsBool()) {
        logMistyped(key, *value, "true or false");
        return fallback;
    }
    return value->GetBool();
}

// The pointer belongs to the document and is valid only as long as it. Read as a C string it ends
// at an embedded NUL, where jsonText() keeps the whole length.
const char* jsonString(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return nullptr;
    if (!value->IsString()) {
        logMistyped(key, *value, "a string");
        return nullptr;
    }
    return value->GetString();
}

std::string jsonText(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return {};
    if (!value->IsString()) {
        logMistyped(key, *value, "a string");
        return {};
    }
    // The length, not the terminator: JSON strings may hold "\u0000".
    return std::string(value->GetString(), value->GetStringLength());
}

const rapidjson::Value& jsonObject(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return jsonNull();
    if (!value->IsObject()) {
        logMistyped(key, *value, "an object");
        return jsonNull();
    }
    return *value;
}

const rapidjson::Value& jsonArray(const rapidjson::Value& object, const char* key)
{
    // GetArray() requires an array, so the default must be an empty one rather than jsonNull().
    static const rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Value* value = member(object, key);
    if (!value)
        return empty;
    if (!value->IsArray()) {
        logMistyped(key, *value, "an array");
        return empty;
    }
    return *value;
}

} // namespace uieditor
