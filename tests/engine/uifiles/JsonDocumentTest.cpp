// Parsing UI file text and reading values from it, without a display: what parses, the
// reasons given for what does not, the nesting bound, and the value access rules (defaults
// for absent, null and mistyped keys, with a log line only for the mistyped ones).
#include "engine/uifiles/JsonDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Log.h"
#include "engine/uifiles/JsonAccess.h"

namespace vn::testing {
namespace {

using uieditor::JsonDocument;

// Each case parses into a fresh document, so no case sees values or an error left by another. A
// case with an empty error must parse; the rest must fail with exactly that message and leave a
// null root.
TEST(JsonDocument, ParsesWellFormedTextsAndSaysWhyOthersFail)
{
    struct Case {
        const char* name;
        std::string text;
        std::string error; // empty: parses
    };
    // Opens maxDepth arrays and closes them again with nothing inside, so the nesting is exactly
    // the bound and must still parse.
    const std::string deepest =
        std::string(JsonDocument::maxDepth, '[') + std::string(JsonDocument::maxDepth, ']');
    const std::string tooDeep = "[" + deepest + "]";
    const std::string farTooDeep = std::string(200000, '[') + std::string(200000, ']');
    // Byte offsets count from 0: {"a": [1, 2 is 11 bytes long, so the missing bracket is reported
    // at 11, the end of the text. The NUL case needs its explicit length of 10, since a plain
    // literal would end at the NUL and lose the brace behind it.
    const Case cases[] = {
        {"an object", R"({"a": [1, 2.5, "x", true, null, {"b": {}}]})", ""},
        {"a bare value", "42", ""},
        {"as deep as allowed", deepest, ""},
        {"one level deeper", tooDeep, "nested deeper than 512 levels"},
        {"200,000 levels", farTooDeep, "nested deeper than 512 levels"},
        {"empty", "", "The document is empty. (at byte 0)"},
        {"cut short", R"({"a": [1, 2)", "Missing a comma or ']' after an array element. (at byte 11)"},
        {"two roots", "{} {}", "The document root must not be followed by other values. (at byte 3)"},
        {"a bad escape", R"(["\q"])", "Invalid escape character in string. (at byte 2)"},
        {"text after a NUL byte is not read", std::string("{\"a\": 1}\0{", 10), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument document;
        std::string error;
        EXPECT_EQ(document.parse(c.text, &error), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (!c.error.empty()) {
            EXPECT_TRUE(document.root().IsNull());
        }
    }
}

TEST(JsonDocument, KeepsItsValuesAndTheirTextUntilParsedAgain)
{
    JsonDocument document;
    std::string source =
        R"({"name": "caf\u00e9 \"A\"", "n": 4294967296, "list": [{"k": 1}, {"k": 2}], "dup": 1, "dup": 2})";
    ASSERT_TRUE(document.parse(source, nullptr));
    source.assign(source.size(), 'x'); // the document has its own copy
    const rapidjson::Value& root = document.root();
    ASSERT_TRUE(root.IsObject());
    EXPECT_EQ(uieditor::jsonText(root, "name"), "caf\xc3\xa9 \"A\"");
    EXPECT_TRUE(root["n"].IsUint64());
    ASSERT_EQ(uieditor::jsonArray(root, "list").Size(), 2u);
    EXPECT_EQ(uieditor::jsonInt(uieditor::jsonArray(root, "list")[1], "k"), 2);
    EXPECT_EQ(uieditor::jsonInt(root, "dup"), 1); // the first of a repeated key

    // A failed parse drops the earlier values instead of keeping them, and the same document can
    // then parse again.
    ASSERT_FALSE(document.parse("{", nullptr));
    EXPECT_TRUE(document.root().IsNull());
    ASSERT_TRUE(document.parse("[true]", nullptr));
    EXPECT_TRUE(document.root()[0].GetBool());
}

TEST(JsonAccess, AbsentNullAndMistypedKeysGiveTheDefault)
{
    JsonDocument document;
    // The numbers sit at the edges of the types: -2147483648 is the smallest 32-bit integer,
    // 2147483648 is one past the largest, -3.4e38 just fits a float and 1e39 does not.
    ASSERT_TRUE(document.parse(R"({"int": 7, "negative": -2147483648, "big": 2147483648, "fraction": 2.0,
        "float": 1.5, "huge": 1e39, "tiny": -3.4e38, "yes": true, "text": "a\u0000b", "object": {"k": 1},
        "array": [1, 2], "null": null, "string": "12"})",
                               nullptr));
    const rapidjson::Value& o = document.root();
    using namespace uieditor;
    ScopedLogCapture log;

    EXPECT_EQ(jsonInt(o, "int"), 7);
    EXPECT_EQ(jsonInt(o, "negative"), INT32_MIN);
    // 2.0 is refused although its value is whole, because a number written with a fraction is held
    // as a double. -9 occurs nowhere in the document, so it can only be the default.
    for (const char* key : {"big", "fraction", "float", "string", "yes", "null", "absent", "object"})
        EXPECT_EQ(jsonInt(o, key, -9), -9) << key;

    EXPECT_EQ(jsonFloat(o, "int"), 7.0f);
    EXPECT_EQ(jsonFloat(o, "float"), 1.5f);
    EXPECT_EQ(jsonFloat(o, "tiny"), -3.4e38f);
    EXPECT_EQ(jsonFloat(o, "big"), 2147483648.0f);
    for (const char* key : {"huge", "string", "yes", "null", "absent"})
        EXPECT_EQ(jsonFloat(o, key, 0.5f), 0.5f) << key;

    EXPECT_TRUE(jsonBool(o, "yes"));
    for (const char* key : {"int", "string", "null", "absent"})
        EXPECT_TRUE(jsonBool(o, key, true)) << key;

    EXPECT_EQ(jsonText(o, "text"), std::string("a\0b", 3));
    EXPECT_STREQ(jsonString(o, "string"), "12");
    // For the same keys jsonText gives an empty string and jsonString a null pointer, so only the
    // second tells a missing text from an empty one.
    for (const char* key : {"int", "null", "absent", "array"}) {
        EXPECT_EQ(jsonText(o, key), "") << key;
        EXPECT_EQ(jsonString(o, key), nullptr) << key;
    }

    EXPECT_EQ(jsonInt(jsonObject(o, "object"), "k"), 1);
    EXPECT_TRUE(jsonObject(o, "array").IsNull());
    EXPECT_EQ(jsonArray(o, "array").Size(), 2u);
    EXPECT_EQ(jsonArray(o, "object").Size(), 0u);
    EXPECT_EQ(jsonArray(o, "absent").Size(), 0u);

    // Present means there, whatever the value; a value that is not an object has no keys.
    EXPECT_TRUE(jsonHas(o, "null"));
    EXPECT_FALSE(jsonHas(o, "absent"));
    EXPECT_FALSE(jsonHas(o["array"], "0"));
    EXPECT_EQ(jsonInt(o["int"], "int", 3), 3);

    // Only wrong types are reported, each with its key.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("\"null\""), std::string::npos) << line;
    EXPECT_FALSE(log.contains("\"absent\""));
    EXPECT_TRUE(log.contains(
        R"(GUIReader: "big" holds a number that is not a 32-bit integer where a 32-bit integer is expected; the default is used)"));
    EXPECT_TRUE(
        log.contains(R"(GUIReader: "huge" holds 1e+39, beyond the range of a float; the default is used)"));
    {
        // The call is made for its log line alone: a message written while the scope lives names
        // the scope's file.
        uieditor::JsonFileScope scope("menu.json");
        jsonBool(o, "int");
    }
    EXPECT_TRUE(
        log.contains(R"(GUIReader: 'menu.json': "int" holds an integer where true or false is expected)"));
}

} // namespace
} // namespace vn::testing
