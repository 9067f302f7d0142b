// The value access every reader of UI files uses on the parsed JSON: a key that is absent or
// null, or an object that is not an object at all, gives the default; a key of the wrong
// type gives the default too, with one log line naming the key and the file being read.
// Free functions over RapidJSON values; the values stay owned by their document. Main
// thread only (the file name for log lines is process-wide while a file is read).
#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

namespace uieditor {

// Names the file being read in the access functions' log lines while it lives.
class JsonFileScope {
public:
    explicit JsonFileScope(const std::string& fileName);
    ~JsonFileScope();
    JsonFileScope(const JsonFileScope&) = delete;
    JsonFileScope& operator=(const JsonFileScope&) = delete;

private:
    std::string previous_;
};

// A shared null value: what an absent object or array element reads as.
const rapidjson::Value& jsonNull();

// The object has the key, whatever its value (a key read "if present" is read only then,
// and a null or mistyped value then gives its default).
bool jsonHas(const rapidjson::Value& object, const char* key);
// A JSON integer that fits 32 bits.
int32_t jsonInt(const rapidjson::Value& object, const char* key, int32_t fallback = 0);
// Any JSON number, as a 32-bit float; one beyond the float range is refused like a wrong type.
float jsonFloat(const rapidjson::Value& object, const char* key, float fallback = 0.0f);
bool jsonBool(const rapidjson::Value& object, const char* key, bool fallback = false);
// The string, or null when there is none (absent strings count as empty where that matters).
const char* jsonString(const rapidjson::Value& object, const char* key);
// The string, or "" when there is none.
std::string jsonText(const rapidjson::Value& object, const char* key);
// The object under the key, or the null value.
const rapidjson::Value& jsonObject(const rapidjson::Value& object, const char* key);
// The array under the key, or a shared empty array.
const rapidjson::Value& jsonArray(const rapidjson::Value& object, const char* key);

} // namespace uieditor
