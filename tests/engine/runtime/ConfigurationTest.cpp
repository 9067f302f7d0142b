// The configuration store without a context: its start values, defaults for absent keys and
// the extension flags derived from an extension string.
#include <gtest/gtest.h>

#include "engine/runtime/Configuration.h"

namespace {

using vn::Configuration;
using vn::Variant;

// The store is a singleton, so it is destroyed on both sides of a test: before, against values
// left by other suites, and after, so that vn.fps set here does not reach them.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, StartsWithTheBuildValues)
{
    Configuration* c = Configuration::instance();
    EXPECT_EQ(c->valueForKey("vn.version"), Variant("1.0"));
    EXPECT_EQ(c->valueForKey("vn.compiled_with_profiler"), Variant(false));
    EXPECT_EQ(c->valueForKey("vn.compiled_with_gl_state_cache"), Variant(true));
    EXPECT_EQ(c->valueForKey("vn.build_type"), Variant("RELEASE"));
    // The same pointer again: asking a second time does not rebuild the store.
    EXPECT_EQ(Configuration::instance(), c);
}

TEST_F(ConfigurationTest, AnAbsentKeyAnswersTheDefault)
{
    Configuration* c = Configuration::instance();
    EXPECT_EQ(c->valueForKey("vn.fps", 60), Variant(60));
    EXPECT_EQ(c->valueForKey("vn.gl.projection", "3d"), Variant("3d"));
    // Without a default of its own, the lookup falls back to a null value.
    EXPECT_TRUE(c->valueForKey("no.such.key").isNull());
    c->setValue("vn.fps", 30);
    // A stored value wins over the default given with the call, so 30 comes back and not 60.
    EXPECT_EQ(c->valueForKey("vn.fps", 60), Variant(30));
}

TEST_F(ConfigurationTest, ExtensionFlagsComeFromPlainSubstringsOfTheExtensionString)
{
    struct Case {
        const char* name;
        const char* extensions;
        bool etc1, s3tc, atitc, pvrtc, bgra, discard, vao;
    };
    // The order matters, because all cases run against one store. The case with every flag on
    // comes before one that expects most of them off, so a flag that was only ever switched on,
    // and not written anew each time, would fail there.
    const Case cases[] = {
        {"no extension string", nullptr, false, false, false, false, false, false, false},
        {"empty string", "", false, false, false, false, false, false, false},
        {"every one",
         "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_texture_compression_s3tc "
         "GL_AMD_compressed_ATC_texture GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888 "
         "GL_EXT_discard_framebuffer GL_ARB_vertex_array_object",
         true, true, true, true, true, true, true},
        {"a substring inside a longer name counts",
         "GL_EXT_texture_compression_s3tc_srgb GL_APPLE_vertex_array_object", false, true, false, false,
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the same store in each round, as nothing destroys it inside the loop.
        Configuration* config = Configuration::instance();
        config->storeExtensionFacts(c.extensions);
        EXPECT_EQ(config->supportsETC1(), c.etc1);
        EXPECT_EQ(config->supportsS3TC(), c.s3tc);
        EXPECT_EQ(config->supportsATITC(), c.atitc);
        EXPECT_EQ(config->supportsPVRTC(), c.pvrtc);
        EXPECT_EQ(config->supportsBGRA8888(), c.bgra);
        EXPECT_EQ(config->supportsDiscardFramebuffer(), c.discard);
        EXPECT_TRUE(config->supportsNPOT());
        // The vao column is compared with the stored value further down, not with this getter,
        // which stays false even where vao is true.
        EXPECT_FALSE(config->supportsShareableVAO()); // whatever was gathered
        EXPECT_EQ(config->valueForKey("gl.supports_ETC1"), Variant(c.etc1));
        EXPECT_EQ(config->valueForKey("gl.supports_S3TC"), Variant(c.s3tc));
        EXPECT_EQ(config->valueForKey("gl.supports_ATITC"), Variant(c.atitc));
        EXPECT_EQ(config->valueForKey("gl.supports_PVRTC"), Variant(c.pvrtc));
        EXPECT_EQ(config->valueForKey("gl.supports_BGRA8888"), Variant(c.bgra));
        EXPECT_EQ(config->valueForKey("gl.supports_discard_framebuffer"), Variant(c.discard));
        EXPECT_EQ(config->valueForKey("gl.supports_vertex_array_object"), Variant(c.vao));
        EXPECT_EQ(config->valueForKey("gl.supports_NPOT"), Variant(true));
        // A null extension string reads back as an empty one.
        EXPECT_EQ(config->glExtensions(), c.extensions ? c.extensions : "");
    }
}

} // namespace
