/*
 * Checks how XML property lists become Variant containers and how such containers are written
 * back. A test wraps a body in the standard document frame and parses it with DictMaker, as a
 * dictionary or as a list; input that must be refused shows as an empty result. The writer is
 * checked by searching its text, by reading that text back, and by a round trip through a file
 * with FileUtils. Comparisons of whole trees go through Variant equality.
 */
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/PropertyListReader.h"
#include "engine/runtime/PropertyListWriter.h"

using namespace vn;

namespace {

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// A new DictMaker parses each text, so no state of one case reaches the next. Failure comes back
// as an empty map, not as an error.
VariantMap readDict(const std::string& text)
{
    return DictMaker().dictionaryFromData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

VariantList readList(const std::string& text)
{
    return DictMaker().listFromData(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

TEST(PropertyListReader, ReadsEachValueForm)
{
    struct Case {
        const char* name;
        std::string body;
        VariantMap expected;
    };
    // A value belongs to the last key seen. In the case with a date, k waits for a value, the date
    // brings none, and the next key n takes its place, so 3 lands under n and k never appears.
    // Integers take the leading number and drop the rest: 42xyz gives 42.
    const Case cases[] = {
        {"string", "<dict><key>s</key><string>hello</string></dict>", {{"s", "hello"}}},
        {"integer by atoi", "<dict><key>i</key><integer>42xyz</integer></dict>", {{"i", 42}}},
        {"negative integer", "<dict><key>i</key><integer>-7</integer></dict>", {{"i", -7}}},
        {"real as double", "<dict><key>r</key><real>0.25</real></dict>", {{"r", 0.25}}},
        {"booleans", "<dict><key>t</key><true/><key>f</key><false/></dict>", {{"t", true}, {"f", false}}},
        {"entities decoded", "<dict><key>a&amp;b</key><string>&lt;x&gt;</string></dict>", {{"a&b", "<x>"}}},
        {"white space kept",
         "<dict><key>s</key><string>  two  words </string></dict>",
         {{"s", "  two  words "}}},
        {"empty string", "<dict><key>s</key><string/></dict>", {{"s", ""}}},
        {"later key wins",
         "<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>",
         {{"k", 2}}},
        {"unknown elements ignored",
         "<dict><key>k</key><date>2020</date><key>n</key><integer>3</integer></dict>",
         {{"n", 3}}},
        {"nested dict and array",
         "<dict><key>frames</key><dict><key>a.png</key><dict><key>rotated</key><false/></dict></dict>"
         "<key>list</key><array><integer>1</integer><string>two</string><dict><key>x</key><real>1.5</real></"
         "dict>"
         "<array><integer>9</integer></array></array></dict>",
         {{"frames", VariantMap{{"a.png", VariantMap{{"rotated", false}}}}},
          {"list", VariantList{1, "two", VariantMap{{"x", 1.5}}, VariantList{9}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Variant(readDict(plist(c.body))), Variant(c.expected));
    }
}

TEST(PropertyListReader, ReadsAListAtTheTop)
{
    const VariantList list = readList(plist("<array><string>a</string><array><integer>1</integer></array>"
                                            "<dict><key>k</key><true/></dict></array>"));
    EXPECT_EQ(Variant(list), Variant(VariantList{"a", VariantList{1}, VariantMap{{"k", true}}}));
}

TEST(PropertyListReader, MismatchedOrBrokenInputGivesAnEmptyResult)
{
    struct Case {
        const char* name;
        std::string text;
        bool asList;
    };
    // Values met on the way must not leak out: an array read as a dictionary may not hand back its
    // inner dictionary with k, and a dictionary read as a list may not hand back the array under
    // k.
    const Case cases[] = {
        {"array read as dictionary",
         plist("<array><dict><key>k</key><string>v</string></dict><integer>1</integer></array>"), false},
        {"dictionary read as list", plist("<dict><key>k</key><array><string>v</string></array></dict>"),
         true},
        {"not well-formed", plist("<dict><key>k</key><string>v</dict>"), false},
        {"not XML at all", "\x89PNG\r\n\x1a\n garbage", false},
        {"empty", "", false},
        {"values outside any container", plist("<string>v</string><integer>3</integer><true/>"), false},
        {"too deep",
         plist(std::string(2000, ' ') +
               [] {
                   // Opens 300 arrays and closes all 300, so the text is well-formed and its top
                   // is a list, as asList asks for. Depth is then the one reason left for an empty
                   // result.
                   std::string s;
                   for (int i = 0; i < 300; ++i)
                       s += "<array>";
                   for (int i = 0; i < 300; ++i)
                       s += "</array>";
                   return s;
               }()),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asList)
            EXPECT_TRUE(readList(c.text).empty());
        else
            EXPECT_TRUE(readDict(c.text).empty());
    }
}

TEST(PropertyListWriter, WritesTheDocumentFrameAndLeavesOutKindsItCannotWrite)
{
    // Of the four entries only n has a kind the writer can express. The others must vanish
    // together with their keys, since a key without its value would upset the pairing.
    const std::string text =
        propertyListText({{"n", 5}, {"flag", true}, {"none", Variant()}, {"b", Variant(uint8_t{3})}});
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
              std::string::npos);
    EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(text.find("<key>n</key>"), std::string::npos);
    EXPECT_NE(text.find("<integer>5</integer>"), std::string::npos);
    EXPECT_EQ(text.find("flag"), std::string::npos) << "booleans are left out with their key";
    EXPECT_EQ(text.find("none"), std::string::npos);
    EXPECT_EQ(text.find("<key>b</key>"), std::string::npos);
    EXPECT_EQ(Variant(readDict(text)), Variant(VariantMap{{"n", 5}}));
}

TEST(PropertyListWriter, RoundTripsThroughAFile)
{
    const VariantMap original{
        {"name", "  spaced & <escaped>  "},
        {"count", -12},
        {"scale", 0.5},
        {"ratio", 1.25f},
        {"frames", VariantMap{{"a.png", VariantMap{{"x", 3}, {"offset", "{1,2}"}}}, {"empty", VariantMap{}}}},
        {"list", VariantList{1, "two", 3.5, VariantList{}, VariantList{VariantMap{{"deep", "yes"}}}}},
    };
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/vn-plist-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string path = dir + "/out.plist";

    // Starting from a new instance keeps state that earlier tests left in the shared object out of
    // this one. The pointer taken next is valid only until the instance is destroyed again below.
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::instance();
    ASSERT_TRUE(files->writeDictionary(original, path));
    const VariantMap back = files->readDictionary(path);

    // Floats come back as doubles; compare by value through the same kinds.
    VariantMap expected = original;
    // 1.25 has an exact binary form, so widening the float gives this very double; 0.1f would not
    // equal 0.1.
    expected["ratio"] = 1.25;
    EXPECT_EQ(Variant(back), Variant(expected));

    EXPECT_FALSE(files->writeDictionary(original, dir + "/no/such/dir/out.plist"));
    EXPECT_TRUE(files->readList(path).empty()) << "a dictionary file read as a list";
    FileUtils::destroyInstance();
    std::filesystem::remove_all(dir);
}

TEST(PropertyListReader, IntegersOutsideThe32BitRangeAreClamped)
{
    struct Case {
        const char* text;
        int expected;
    };
    // The limits themselves pass unchanged, and one step beyond gives the limit again: 2147483648
    // becomes 2147483647. The long rows of nines do not fit 64 bits either, so a wider integer
    // alone would not be enough.
    const Case cases[] = {
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967296", INT_MAX}, // atoi wraps this one to 0
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"  12abc", 12}, // the number prefix, as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VariantMap map =
            readDict(plist(std::string("<dict><key>i</key><integer>") + c.text + "</integer></dict>"));
        EXPECT_EQ(map["i"].kind(), Variant::Kind::integer);
        EXPECT_EQ(map["i"].asInt(), c.expected);
    }
}

TEST(PropertyListReader, ElementsWithHugeAttributeCountsAreRefusedBeforeParsing)
{
    // Each attribute gets its own name, as in a0='1' a1='1', because a repeated name is not
    // well-formed XML and would empty the result for another reason than the count.
    auto attributes = [](int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += " a" + std::to_string(i) + "='1'";
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    // The limit lies somewhere between the 3 attributes that pass and the 200 that are refused.
    // The last two cases carry 300 or more signs that only look like attributes, so counting them
    // by mistake would show as a refusal.
    const Case cases[] = {
        {"thousands of attributes on one element",
         plist("<dict" + attributes(5000) + "><key>k</key><string>v</string></dict>"), true},
        {"on a value element deep inside",
         plist("<dict><key>k</key><array><string" + attributes(200) + ">v</string></array></dict>"), true},
        {"a few attributes are harmless",
         plist("<dict" + attributes(3) + "><key>k</key><string>v</string></dict>"), false},
        {"quoted '=' and '>' are no attributes",
         plist("<dict note=\"" + std::string(400, '=') + ">\"><key>k</key><string>v</string></dict>"), false},
        {"comments, CDATA and text are not tags",
         plist("<!-- <x" + attributes(300) + "> --><dict><key>k</key><string><![CDATA[<y" + attributes(300) +
               ">]]>" + std::string(300, '=') + "</string></dict>"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        const VariantMap map = readDict(c.text);
        EXPECT_EQ(map.empty(), c.refused);
        // An empty map alone could also mean a failed parse; the message shows that the refusal
        // was the cause.
        EXPECT_EQ(log.contains("DictMaker: refused a property list"), c.refused);
        EXPECT_EQ(readList(c.text).empty(), true); // a dictionary is never a list
    }
}

TEST(PropertyListWriter, LeavesOutRealsThatCannotBeReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values that are not finite are dropped one by one: the list 1.5, nan, 2, inf stays in the
    // map and shrinks to 1.5, 2. 1e300 is large but finite, so it must survive.
    const VariantMap original{
        {"inf", inf},
        {"-inf", -inf},
        {"nan", nan},
        {"float inf", std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"list", VariantList{1.5, nan, 2, inf}},
        {"huge", 1e300},
        {"ok", 0.25},
    };
    const std::string text = propertyListText(original);
    // Each key naming inf or nan goes with its value, so neither word ends any element's text.
    for (const char* word : {"inf<", "nan<", "INF<", "NAN<"})
        EXPECT_EQ(text.find(word), std::string::npos) << text;
    EXPECT_EQ(Variant(readDict(text)),
              Variant(VariantMap{{"list", VariantList{1.5, 2}}, {"huge", 1e300}, {"ok", 0.25}}));
}
