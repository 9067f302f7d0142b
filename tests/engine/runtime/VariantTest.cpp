#include "engine/runtime/Variant.h"

#include <gtest/gtest.h>

#include "engine/runtime/Configuration.h"

using namespace vn;

TEST(VariantConversions, FollowTheTableOfKinds)
{
    EXPECT_EQ(Variant(3.9f).asInt(), 3);
    EXPECT_EQ(Variant(-2.7).asInt(), -2);
    EXPECT_EQ(Variant(true).asInt(), 1);
    EXPECT_EQ(Variant("42abc").asInt(), 42);
    EXPECT_EQ(Variant().asInt(), 0);
    EXPECT_EQ(Variant(true).asString(), "true");
    EXPECT_EQ(Variant(0.1234567).asString(), "0.123457");
    EXPECT_EQ(Variant(12).asString(), "12");
    EXPECT_EQ(Variant().asString(), "");
}

TEST(VariantContainers, CanBeFilledInPlaceAndCopiedDeeply)
{
    Variant root{VariantMap{}};
    root.asMap()["frames"].asList().push_back(Variant("a.png"));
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
    Configuration::destroyInstance();
    EXPECT_EQ(Configuration::instance()->valueForKey("vn.fps", 60).asInt(), 60);
    Configuration::destroyInstance();
}
