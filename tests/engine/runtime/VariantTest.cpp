/*
 * Pins down how a Variant converts to integers, bytes and strings, how its containers copy, and
 * when the configuration store falls back to the caller's default. Numbers outside the int range
 * are tried both as values built in code and as numbers parsed from a property list, and both
 * routes must end in the same clamped results. The configuration test changes a shared instance,
 * so it destroys that instance before it ends.
 */
#include "engine/runtime/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "engine/runtime/Configuration.h"
#include "engine/runtime/PropertyListReader.h"

using namespace vn;

TEST(VariantConversions, FollowTheTableOfKinds)
{
    EXPECT_EQ(Variant(3.9f).asInt(), 3);
    // Truncation goes toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(Variant(-2.7).asInt(), -2);
    EXPECT_EQ(Variant(true).asInt(), 1);
    EXPECT_EQ(Variant("42abc").asInt(), 42);
    EXPECT_EQ(Variant().asInt(), 0);
    EXPECT_EQ(Variant(true).asString(), "true");
    EXPECT_EQ(Variant(0.1234567).asString(), "0.123457");
    EXPECT_EQ(Variant(12).asString(), "12");
    EXPECT_EQ(Variant().asString(), "");
}

// Numbers beyond the int range (a property list may state any) are clamped to it;
// converting them as they are would be undefined behaviour.
struct RangeCase {
    const char* name;
    Variant value;
    int asInt;
};

// The rows near the limits sit on both sides of the edge: 2147483647.9 still truncates to INT_MAX,
// while 2147483648.0 has to be clamped to it. NaN compares false with either bound, so a range
// check alone does not settle it; it must give 0.
const RangeCase rangeCases[] = {
    {"a huge double", Variant(1e300), INT_MAX},
    {"a huge negative double", Variant(-1e300), INT_MIN},
    {"just below the top", Variant(2147483647.9), INT_MAX},
    {"the first double above it", Variant(2147483648.0), INT_MAX},
    {"just inside the bottom", Variant(-2147483648.9), INT_MIN},
    {"a huge float", Variant(3e38f), INT_MAX},
    {"infinity", Variant(HUGE_VAL), INT_MAX},
    {"not a number", Variant(std::nan("")), 0},
    {"a long digit string", Variant("99999999999"), INT_MAX},
    {"a long negative digit string", Variant(" -99999999999x"), INT_MIN},
};

TEST(VariantConversions, NumbersOutsideTheIntRangeAreClamped)
{
    for (const RangeCase& c : rangeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        // A byte is the low eight bits of the clamped int: 255 for INT_MAX and 0 for INT_MIN.
        EXPECT_EQ(c.value.asByte(), static_cast<uint8_t>(c.asInt));
    }
}

TEST(VariantConversions, PropertyListNumbersOutsideTheIntRangeAreClamped)
{
    const std::string plist = "<plist><dict><key>format</key><real>1e300</real>"
                              "<key>version</key><integer>99999999999</integer>"
                              "<key>low</key><integer>-99999999999</integer></dict></plist>";
    const VariantMap map =
        DictMaker().dictionaryFromData(reinterpret_cast<const uint8_t*>(plist.data()), plist.size());
    // Stops here if a key was lost, because at() throws for a missing one.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("format").asInt(), INT_MAX);
    EXPECT_EQ(map.at("version").asInt(), INT_MAX);
    EXPECT_EQ(map.at("low").asInt(), INT_MIN);
}

TEST(VariantContainers, CanBeFilledInPlaceAndCopiedDeeply)
{
    Variant root{VariantMap{}};
    // The new map entry starts as an empty Variant, and asList() turns it into a list in place.
    root.asMap()["frames"].asList().push_back(Variant("a.png"));
    // Copied between the two push_backs, so a list shared with root would show two entries in the
    // copy instead of one.
    Variant copy = root;
    root.asMap()["frames"].asList().push_back(Variant("b.png"));
    EXPECT_EQ(copy.asMap().at("frames").asList().size(), 1u);
    EXPECT_EQ(root.asMap().at("frames").asList().size(), 2u);
    EXPECT_NE(copy, root);
}

TEST(ConfigurationStore, AnswersStoredValuesOrTheDefault)
{
    Configuration* c = Configuration::instance();
    EXPECT_EQ(c->valueForKey("vn.version").asString(), "1.0");
    EXPECT_EQ(c->valueForKey("vn.build_type").asString(), "RELEASE");
    EXPECT_EQ(c->valueForKey("vn.fps", 60).asInt(), 60);
    c->setValue("vn.fps", 30);
    EXPECT_EQ(c->valueForKey("vn.fps", 60).asInt(), 30);
    EXPECT_FALSE(c->supportsShareableVAO());
    // Drops the stored 30; the next instance() starts afresh, so the default of 60 is answered
    // again.
    Configuration::destroyInstance();
    EXPECT_EQ(Configuration::instance()->valueForKey("vn.fps", 60).asInt(), 60);
    Configuration::destroyInstance();
}
