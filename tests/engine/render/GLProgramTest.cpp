// Shader programs and the shader cache on a real context: the fourteen built-in programs
// build on Mesa, failures are logged and answered false, and uniforms reach OpenGL only
// when their value changes.
#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::GLProgram;
using vn::Matrix4;
using vn::RefPtr;
using vn::ShaderCache;
using vn::gl::Call;
using vn::gl::CallDelta;

// A program that only its holder references (the autorelease pool lets go at once).
RefPtr<GLProgram> newProgram()
{
    // The RefPtr has to take its reference before the pop. In the reverse order the pool would
    // drop the only reference and the returned pointer would dangle.
    RefPtr<GLProgram> program(GLProgram::create());
    vn::AutoreleasePoolStack::instance().pop();
    return program;
}

// Reads the uniform back from the program object, so it checks what OpenGL holds, not what the
// engine remembers having sent. The ASSERT on a location of -1 returns from this helper only; the
// calling test goes on.
void expectFloats(GLuint program, GLint location, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    ASSERT_GE(location, 0);
    // Sixteen floats hold a 4x4 matrix, the largest uniform read here. glGetUniformfv writes as
    // many values as the uniform's type has, however few are expected, so the array must not be
    // sized by the expected vector.
    float values[16] = {};
    glGetUniformfv(program, location, values);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], tolerance) << "component " << i;
}

class GLProgramTest : public vntest::PlainGLTest {
protected:
    // The time source is static and would outlive the test that sets it; without this reset, later
    // tests would still see its fixed time.
    void TearDown() override { GLProgram::setElapsedTimeSource(nullptr); }
};

// One row of the table below. A -1 for color or texCoord makes the test skip that lookup; it does
// not make it expect -1 as the answer.
struct BuiltinCase {
    const char* key;
    GLint position, color, texCoord; // expected attribute locations, -1 when the program has none
    // GLSL names are case-sensitive and one row spells this attribute "a_texcoord", so each row
    // carries the exact name to ask for.
    const char* texCoordName;
    uint32_t flags; // built-in uniforms the program reads
    bool sampler;
};

// The flags are compared for equality, so a 0 states that the program reads none of the flagged
// uniforms. That holds for the AlphaTest row too, although its key has no _noMVP suffix.
const BuiltinCase builtinCases[] = {
    {"ShaderPositionTextureColor", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderPositionTextureColor_noMVP", 0, 1, 2, "a_texCoord", 0, true},
    {"ShaderPositionTextureColorAlphaTest", 0, 1, 2, "a_texCoord", 0, true},
    {"ShaderPositionColor", 0, 1, -1, "a_texCoord", GLProgram::flagMVP, false},
    {"ShaderPositionColor_noMVP", 0, 1, -1, "a_texCoord", 0, false},
    {"ShaderPositionTexture", 0, -1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderPositionTexture_uColor", 0, -1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderPositionTextureA8Color", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderPosition_uColor", 0, -1, -1, "a_texCoord", GLProgram::flagMVP, false},
    {"ShaderPositionLengthTextureColor", 0, 1, 2, "a_texcoord", GLProgram::flagMVP, false},
    {"ShaderLabelNormol", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderLabelGlow", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderLabelOutline", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
    {"ShaderLabelShadow", 0, 1, 2, "a_texCoord", GLProgram::flagMVP, true},
};

TEST_F(GLProgramTest, AllFourteenBuiltinProgramsCompileAndLinkWithFixedAttributeLocations)
{
    // An earlier test may already have built the shared cache. Destroying it first makes the
    // instance() call below build the programs while the log capture is listening, so that a
    // compile or link message would be seen.
    ShaderCache::destroyInstance();
    vn::ScopedLogCapture log;
    ShaderCache* cache = ShaderCache::instance();
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
    // The count guards the table as well: a program added to the cache without a row in
    // builtinCases fails here instead of going unchecked.
    EXPECT_EQ(cache->programCount(), 14u);

    for (const BuiltinCase& c : builtinCases) {
        SCOPED_TRACE(c.key);
        GLProgram* program = cache->programForKey(c.key);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->program(), 0u);
        EXPECT_EQ(program->vertexShader(), 0u); // shader objects go with the link
        EXPECT_EQ(program->fragmentShader(), 0u);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->program(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Linking is settled once, but validation asks whether the program could run in the OpenGL
        // state of this moment, so it has to be requested right before its status is read.
        glValidateProgram(program->program());
        GLint valid = GL_FALSE;
        glGetProgramiv(program->program(), GL_VALIDATE_STATUS, &valid);
        EXPECT_EQ(valid, GL_TRUE);

        EXPECT_EQ(program->attributeLocation("a_position"), c.position);
        if (c.color >= 0) {
            EXPECT_EQ(program->attributeLocation("a_color"), c.color);
        }
        if (c.texCoord >= 0) {
            EXPECT_EQ(program->attributeLocation(c.texCoordName), c.texCoord);
        }
        EXPECT_EQ(program->builtinUniformFlags(), c.flags);
        // OpenGL answers -1 for a uniform that is not active in the linked program, so a location
        // of 0 or more means that the sampler is present.
        EXPECT_EQ(program->builtinUniformLocation(GLProgram::uniformSampler) >= 0, c.sampler);
    }
    EXPECT_EQ(cache->programForKey("ShaderLabelNormal"), nullptr); // the key is spelled "Normol"
}

TEST_F(GLProgramTest, ProgramsAddedUnderAKeyReplaceTheEarlierOne)
{
    ShaderCache* cache = ShaderCache::instance();
    RefPtr<GLProgram> mine = newProgram();
    // The cache takes a reference of its own: one held by mine and one by the cache make the 2
    // expected below. The count is exact because newProgram has already emptied the pool.
    cache->addProgram(mine.get(), "mine");
    EXPECT_EQ(cache->programForKey("mine"), mine.get());
    EXPECT_EQ(mine->referenceCount(), 2u);
    RefPtr<GLProgram> other = newProgram();
    // Replacing the entry releases the cache's reference to the old program, which brings its
    // count from 2 back to 1. It stays alive only through mine.
    cache->addProgram(other.get(), "mine");
    EXPECT_EQ(cache->programForKey("mine"), other.get());
    EXPECT_EQ(mine->referenceCount(), 1u);
    // Adding null under a key takes the entry's program away, and a later lookup answers null as
    // it does for an unknown key.
    cache->addProgram(nullptr, "mine");
    EXPECT_EQ(cache->programForKey("mine"), nullptr);
}

TEST_F(GLProgramTest, AStageThatDoesNotCompileIsLoggedWithTheCompilerMessage)
{
    const char* broken = "void main() { gl_FragColor = vec4(undeclaredThing); }";
    struct Case {
        const char* stage;
        const char* vertex;
        const char* fragment;
    };
    // Each case breaks one stage and pairs it with a built-in source for the other, so the single
    // log line has to name the stage that failed.
    const Case cases[] = {
        {"vertex", "void main() { gl_Position = undeclaredThing; }", vn::shaders::positionColorFrag},
        {"fragment", vn::shaders::positionColorVert, broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        RefPtr<GLProgram> program = newProgram();
        vn::ScopedLogCapture log;
        EXPECT_FALSE(program->initWithSources(c.vertex, c.fragment));
        // This must be an ASSERT, since the next checks index the first line and would read past
        // the end of an empty log.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_THAT(log.lines()[0], ::testing::StartsWith(std::string("GLProgram: the ") + c.stage +
                                                          " shader does not compile: "));
        EXPECT_THAT(log.lines()[0], ::testing::HasSubstr("undeclaredThing")); // the compiler's own words
        EXPECT_EQ(program->program(), 0u);
        EXPECT_EQ(program->vertexShader(), 0u);
        EXPECT_EQ(program->fragmentShader(), 0u);
        // After the failed initialisation no program or shader object is left, so link() has
        // nothing to work on and must answer false.
        EXPECT_FALSE(program->link());
    }
}

TEST_F(GLProgramTest, AProgramThatDoesNotLinkIsLoggedAndLeftWithoutProgramObject)
{
    RefPtr<GLProgram> program = newProgram();
    // The fragment stage reads a varying that no vertex stage writes.
    ASSERT_TRUE(
        program->initWithSources("void main() { gl_Position = vec4(0.0); }",
                                 "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    // Each stage compiles on its own, because a varying without a writer shows up only when the
    // stages are joined. Capturing from here on means that the one expected line comes from
    // link().
    vn::ScopedLogCapture log;
    EXPECT_FALSE(program->link());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], ::testing::HasSubstr("does not link"));
    EXPECT_EQ(program->program(), 0u);
    EXPECT_EQ(program->vertexShader(), 0u);
}

TEST_F(GLProgramTest, UpdateUniformsMakesTheProgramCurrentWithTheSamplerOnUnitZero)
{
    RefPtr<GLProgram> program = newProgram();
    ASSERT_TRUE(program->initWithSources(vn::shaders::positionTextureColorVert,
                                         vn::shaders::positionTextureColorFrag));
    ASSERT_TRUE(program->link());
    // Linking assigns the uniform locations, so this call has to come after link().
    program->updateUniforms();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(program->program()));
    const GLint sampler = program->builtinUniformLocation(GLProgram::uniformSampler);
    ASSERT_GE(sampler, 0);
    // Starting at -1 keeps a failed query from looking like unit 0, since OpenGL leaves the
    // variable untouched on an error.
    GLint unit = -1;
    glGetUniformiv(program->program(), sampler, &unit);
    EXPECT_EQ(unit, 0);
    // The pattern must match the whole text. [1-9][0-9]* demands a non-zero program name, while
    // both shaders read 0 because linking released them.
    EXPECT_THAT(program->description(),
                ::testing::MatchesRegex("<GLProgram = [0-9A-F]+ \\| Program = [1-9][0-9]*, VertexShader = 0, "
                                        "FragmentShader = 0>"));
}

TEST_F(GLProgramTest, UniformsReachOpenGLOnlyWhenTheirValueChanges)
{
    GLProgram* program = ShaderCache::instance()->programForKey(GLProgram::shaderPositionUColor);
    ASSERT_NE(program, nullptr);
    // The glUniform calls write to whichever program is current, so the program must be in use
    // before a value is set.
    program->use();
    const GLint color = program->uniformLocation("u_color");
    const GLint mvp = program->builtinUniformLocation(GLProgram::uniformMVPMatrix);
    const GLint pointSize = program->uniformLocation("u_pointSize");

    // Counts run from this object's construction and are never reset, so the expectations below
    // are running totals: 1 after two equal colours, 2 after the changed one.
    CallDelta calls;
    program->setUniformLocationWith4f(color, 0.25f, 0.5f, 0.75f, 1.0f);
    program->setUniformLocationWith4f(color, 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(calls(Call::uniform4fv), 1u);
    // Only the first component differs, yet the whole vec4 is sent again, because the value is
    // compared and uploaded as one block.
    program->setUniformLocationWith4f(color, 1.0f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(calls(Call::uniform4fv), 2u);
    expectFloats(program->program(), color, {1.0f, 0.5f, 0.75f, 1.0f});

    const Matrix4 m = Matrix4::translation(3, 4, 5);
    program->setUniformLocationWithMatrix4fv(mvp, m.m, 1);
    program->setUniformLocationWithMatrix4fv(mvp, m.m, 1);
    EXPECT_EQ(calls(Call::uniformMatrix4fv), 1u);
    expectFloats(program->program(), mvp, std::vector<float>(m.m, m.m + 16));

    program->setUniformLocationWith1f(pointSize, 3.0f);
    program->setUniformLocationWith1f(pointSize, 3.0f);
    EXPECT_EQ(calls(Call::uniform1f), 1u);

    // A uniform the program does not use is skipped.
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    EXPECT_EQ(calls(Call::uniform4fv), 2u);
    const float bytes[1] = {1.0f};
    // The answer is false for location -1 even though no value was stored for it before, so
    // callers can use the result alone to decide whether to upload.
    EXPECT_FALSE(program->setUniformIfChanged(-1, bytes, sizeof bytes));
}

TEST_F(GLProgramTest, BuiltinMatricesComeFromTheStacksAndAreSentOnlyWhenChanged)
{
    GLProgram* program = ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColor);
    ASSERT_NE(program, nullptr);
    program->use();
    const Matrix4 projection = Matrix4::orthographic(0, 256, 0, 256, -1024, 1024);
    vn::MatrixStack::get(vn::MatrixMode::projection).load(projection);
    const Matrix4 modelView = Matrix4::translation(10, 20, 0);
    const GLint mvp = program->builtinUniformLocation(GLProgram::uniformMVPMatrix);

    CallDelta calls;
    program->setBuiltinUniforms(modelView);
    // The second call arrives at the same product of projection and model-view, so nothing is sent
    // and the count stays at 1.
    program->setBuiltinUniforms(modelView);
    EXPECT_EQ(calls(Call::uniformMatrix4fv), 1u);
    // The order of the factors matters: the model-view moves the point first and the projection
    // scales it after. The origin moves to x = 10 and lands at 10 * 2/256 - 1 = -0.921875.
    const Matrix4 expected = projection * modelView;
    expectFloats(program->program(), mvp, std::vector<float>(expected.m, expected.m + 16));

    // Without an argument the top of the model-view stack is the model-view matrix.
    vn::MatrixStack::get(vn::MatrixMode::modelView).load(Matrix4::translation(1, 2, 0));
    program->setBuiltinUniforms();
    EXPECT_EQ(calls(Call::uniformMatrix4fv), 2u);
    const Matrix4 fromStack = projection * Matrix4::translation(1, 2, 0);
    expectFloats(program->program(), mvp, std::vector<float>(fromStack.m, fromStack.m + 16));
}

TEST_F(GLProgramTest, TimeAndRandomUniformsFollowTheElapsedTimeAndTheGenerator)
{
    // Every built-in uniform feeds the output, so none is optimised away.
    const char* vertex = R"(
attribute vec4 a_position;
varying vec4 v_value;
void main()
{
    gl_Position = VN_PMatrix * VN_MVMatrix * a_position + VN_MVPMatrix * a_position;
    v_value = VN_Time + VN_SinTime + VN_CosTime + VN_Random01;
}
)";
    const char* fragment = "varying vec4 v_value; void main() { gl_FragColor = v_value; }";
    RefPtr<GLProgram> program = newProgram();
    ASSERT_TRUE(program->initWithSources(vertex, fragment));
    // OpenGL applies attribute bindings at the next link, so this has to come before link().
    program->bindAttribute(GLProgram::attributeNamePosition, GLProgram::vertexAttribPosition);
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    // VN_Time, VN_SinTime and VN_CosTime share the one flagTime, so the eight built-in uniforms of
    // this shader give five flags.
    EXPECT_EQ(program->builtinUniformFlags(), GLProgram::flagTime | GLProgram::flagMVP | GLProgram::flagMV |
                                                  GLProgram::flagP | GLProgram::flagRandom);

    GLProgram::setElapsedTimeSource([] { return 120.0 * (1.0 / 60.0); }); // 120 frames at 60 fps
    // Seeding twice with the same number replays the sequence: the four values drawn here are the
    // ones setBuiltinUniforms draws after the second srand. Any other rand() call in between would
    // shift them and break the comparison.
    std::srand(7);
    float expectedRandom[4];
    for (float& r : expectedRandom)
        r = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    std::srand(7);
    program->setBuiltinUniforms(Matrix4::identity());

    const float t = 2.0f;
    const GLuint p = program->program();
    // With t = 2 the time vector is {0.2, 2, 4, 8}.
    expectFloats(p, program->builtinUniformLocation(GLProgram::uniformTime), {t / 10, t, 2 * t, 4 * t});
    // Only the last component is a sine, sin(2) or about 0.909; the first three are plain
    // fractions of the time, 0.25, 0.5 and 1. The cosine vector is built the same way and ends in
    // cos(2), about -0.416.
    expectFloats(p, program->builtinUniformLocation(GLProgram::uniformSinTime),
                 {t / 8, t / 4, t / 2, std::sin(t)});
    expectFloats(p, program->builtinUniformLocation(GLProgram::uniformCosTime),
                 {t / 8, t / 4, t / 2, std::cos(t)});
    expectFloats(p, program->builtinUniformLocation(GLProgram::uniformRandom01),
                 {expectedRandom[0], expectedRandom[1], expectedRandom[2], expectedRandom[3]});
    // Both ends are allowed because rand() can return 0 as well as RAND_MAX, which divide to
    // exactly 0 and 1.
    for (float r : expectedRandom) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
}

} // namespace
