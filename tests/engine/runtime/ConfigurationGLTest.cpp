// gatherGPUInfo on the test context: what it stores is what OpenGL answers.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/Configuration.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::Configuration;
using vn::Variant;

// Needs a current context, since glGetString returns null on an error and a string cannot be built
// from null. Asking for GL_EXTENSIONS as one text also rules out a core profile context.
std::string glText(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}

class ConfigurationGLTest : public vntest::PlainGLTest {
protected:
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationGLTest, GatherGPUInfoStoresTheContextsAnswers)
{
    // Drops a store that earlier tests may have filled, so the values below can only come from
    // this gathering.
    Configuration::destroyInstance();
    Configuration* c = Configuration::instance();
    c->gatherGPUInfo();

    EXPECT_EQ(c->valueForKey("gl.vendor").asString(), glText(GL_VENDOR));
    EXPECT_EQ(c->valueForKey("gl.renderer").asString(), glText(GL_RENDERER));
    EXPECT_EQ(c->valueForKey("gl.version").asString(), glText(GL_VERSION));
    EXPECT_FALSE(c->valueForKey("gl.vendor").asString().empty());

    GLint maxSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxSize, 0);
    EXPECT_EQ(c->maxTextureSize(), maxSize);
    EXPECT_EQ(c->valueForKey("gl.max_texture_size"), Variant(maxSize));
    EXPECT_EQ(c->maxTextureUnits(), maxUnits);
    EXPECT_EQ(c->valueForKey("gl.max_texture_units"), Variant(maxUnits));

    const std::string extensions = glText(GL_EXTENSIONS);
    EXPECT_EQ(c->glExtensions(), extensions);
    EXPECT_EQ(c->supportsS3TC(), extensions.find("GL_EXT_texture_compression_s3tc") != std::string::npos);
    // Matches the bare name without a vendor prefix, so the ARB, APPLE and OES forms count alike.
    EXPECT_EQ(c->valueForKey("gl.supports_vertex_array_object"),
              Variant(extensions.find("vertex_array_object") != std::string::npos));
    EXPECT_TRUE(c->supportsNPOT());
    // Stays false even when the flag above is true: having vertex array objects does not make them
    // shareable here.
    EXPECT_FALSE(c->supportsShareableVAO());
}

} // namespace
