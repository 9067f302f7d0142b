// The GL state cache on a real context: redundant changes never reach OpenGL (counted at the
// engine's GL call layer), and the changes that do reach it leave OpenGL in the state asked for.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/MatrixStack.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::BlendFactors;
using vn::GLProgram;
using vn::ShaderCache;
using vn::gl::Call;
using vn::gl::CallDelta;
namespace GLStateCache = vn::GLStateCache;

// Asks OpenGL directly, so a test can compare the real state with what the cache claims.
GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads the switch of one attribute from OpenGL, as a check on the cache's own bit mask.
bool attributeEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

// Walks the call kinds by number, which relies on the Call values running from 0 to callKinds - 1
// without gaps. A sum of 0 then shows that no counted call of any kind was made.
std::uint64_t totalCalls(const CallDelta& delta)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < vn::gl::callKinds; ++i)
        sum += delta(static_cast<Call>(i));
    return sum;
}

class GLStateCacheTest : public vntest::PlainGLTest {};

TEST_F(GLStateCacheTest, UseProgramCallsOpenGLOnlyWhenTheProgramChanges)
{
    const GLuint a =
        ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColorNoMVP)->program();
    const GLuint b = ShaderCache::instance()->programForKey(GLProgram::shaderPositionColorNoMVP)->program();
    // The program names are fetched first, because building the shader cache may itself change the
    // current program. With nothing known after this line, the first useProgram has to be a real
    // call.
    GLStateCache::invalidateState();

    CallDelta calls;
    GLStateCache::useProgram(a);
    GLStateCache::useProgram(a);
    EXPECT_EQ(calls(Call::useProgram), 1u);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(a));

    // Only the latest program is remembered, so going to b and back to a costs two more calls, 1 +
    // 2 = 3.
    GLStateCache::useProgram(b);
    GLStateCache::useProgram(a);
    EXPECT_EQ(calls(Call::useProgram), 3u);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(a));
}

TEST_F(GLStateCacheTest, BlendFactorsSwitchBlendingAndSkipTheSamePair)
{
    struct Step {
        const char* name;
        BlendFactors blend;
        std::uint64_t enables, disables, blendFuncs; // calls this step makes
        bool blendingOn;
    };
    // The rows form a chain, each starting from the state the one before left behind, so their
    // order is part of the test. The first disable is a real call because no pair is known yet. A
    // change from one blending pair to another counts an enable again, although blending is
    // already on.
    const Step steps[] = {
        {"(ONE, ZERO) disables blending", BlendFactors::disabled, 0, 1, 0, false},
        {"the same pair again makes no call", BlendFactors::disabled, 0, 0, 0, false},
        {"premultiplied alpha enables it again", BlendFactors::alphaPremultiplied, 1, 0, 1, true},
        {"the same pair again makes no call", BlendFactors::alphaPremultiplied, 0, 0, 0, true},
        {"another pair enables and sets factors", BlendFactors::additive, 1, 0, 1, true},
        {"straight alpha", BlendFactors::alphaNonPremultiplied, 1, 0, 1, true},
        {"back to disabled", BlendFactors::disabled, 0, 1, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A new counter for each row makes the expected numbers the calls of that step alone, not
        // running totals.
        CallDelta calls;
        GLStateCache::setBlendFactors(step.blend);
        EXPECT_EQ(calls(Call::enable), step.enables);
        EXPECT_EQ(calls(Call::disable), step.disables);
        EXPECT_EQ(calls(Call::blendFunc), step.blendFuncs);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, step.blendingOn);
        // Switching blending off sets no factors, so OpenGL still holds the previous pair then,
        // and comparing it with (ONE, ZERO) would fail.
        if (step.blendingOn) {
            EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), static_cast<GLint>(step.blend.src));
            EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), static_cast<GLint>(step.blend.dst));
        }
        BlendFactors known;
        ASSERT_TRUE(GLStateCache::knownBlendFactors(&known));
        EXPECT_EQ(known, step.blend);
    }
}

TEST_F(GLStateCacheTest, BindTextureSelectsUnitZeroOnlyOnChange)
{
    const GLuint t1 = vntest::makeTexture(1, 1, {vn::ColorRGBA::red});
    const GLuint t2 = vntest::makeTexture(1, 1, {vn::ColorRGBA::blue});
    // Called directly, so the cache hears nothing of the change to unit 3.
    glActiveTexture(GL_TEXTURE3); // the cache must select unit 0 itself

    CallDelta calls;
    GLStateCache::bindTexture(t1);
    GLStateCache::bindTexture(t1);
    EXPECT_EQ(calls(Call::bindTexture), 1u);
    // One call for two binds: the repeated bind is skipped as a whole, including the choice of the
    // unit.
    EXPECT_EQ(calls(Call::activeTexture), 1u);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(t1));

    GLStateCache::bindTexture(t2);
    EXPECT_EQ(calls(Call::bindTexture), 2u);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(t2));

    // Deleting through the cache also clears its memory of the bound name, so a later texture that
    // gets the same name is not mistaken for this one.
    GLStateCache::deleteTexture(t1);
    GLStateCache::deleteTexture(t2);
}

TEST_F(GLStateCacheTest, DeletingTheBoundTextureMakesTheNextBindOfItsNameReachOpenGL)
{
    const GLuint bound = vntest::makeTexture(1, 1, {vn::ColorRGBA::red});
    const GLuint other = vntest::makeTexture(1, 1, {vn::ColorRGBA::blue});
    GLStateCache::bindTexture(bound);

    CallDelta calls;
    GLStateCache::deleteTexture(other); // not bound: the cache keeps its memory
    GLStateCache::bindTexture(bound);
    EXPECT_EQ(calls(Call::bindTexture), 0u);

    GLStateCache::deleteTexture(bound);
    // The total includes the deletion of the other texture above, hence 2.
    EXPECT_EQ(calls(Call::deleteTextures), 2u);
    EXPECT_EQ(glIsTexture(bound), GL_FALSE);
    const GLuint fresh = vntest::makeTexture(1, 1, {vn::ColorRGBA::green}); // may reuse the name
    // OpenGL falls back to binding 0 when the bound texture is deleted. If the cache still
    // remembered the old name and the new texture had reused it, this bind would be skipped and
    // nothing would be bound.
    GLStateCache::bindTexture(fresh);
    // The binds inside makeTexture go straight to OpenGL and are not counted, so the 1 is the
    // cache's own call.
    EXPECT_EQ(calls(Call::bindTexture), 1u);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(fresh));
    GLStateCache::deleteTexture(fresh);
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt)
{
    const GLuint keep =
        ShaderCache::instance()->programForKey(GLProgram::shaderPositionColorNoMVP)->program();
    GLStateCache::useProgram(keep);

    CallDelta calls;
    GLStateCache::deleteProgram(glCreateProgram()); // not the current one: it stays known
    GLStateCache::useProgram(keep);
    EXPECT_EQ(calls(Call::deleteProgram), 1u);
    EXPECT_EQ(calls(Call::useProgram), 0u);

    // A program dies through the cache: once it was current, the next program change is real.
    vn::RefPtr<GLProgram> doomed(GLProgram::create());
    // Drops the pool's reference, so that the reset() below releases the last one and destroys the
    // program at that point.
    vn::AutoreleasePoolStack::instance().pop();
    ASSERT_TRUE(doomed->initWithSources(vn::shaders::positionColorVert, vn::shaders::positionColorFrag));
    ASSERT_TRUE(doomed->link());
    const GLuint doomedName = doomed->program();
    doomed->use();
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(doomedName));
    // Destroying the program deletes its OpenGL object through the cache, which makes the second
    // deleteProgram call and clears the known program.
    doomed.reset();
    EXPECT_EQ(calls(Call::deleteProgram), 2u);
    // The null argument asks only whether a program is known, without fetching its name.
    EXPECT_FALSE(GLStateCache::knownProgram(nullptr));
    GLStateCache::useProgram(keep);
    // One call made doomed current and one brought keep back. Had the cache still remembered keep
    // from the start of the test, the second would have been missing.
    EXPECT_EQ(calls(Call::useProgram), 2u);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(keep));
}

TEST_F(GLStateCacheTest, VertexAttributesFollowTheirFlagBits)
{
    struct Step {
        const char* name;
        uint32_t flags;
        std::uint64_t enables, disables;
    };
    // Each row starts from the flags of the row before, and only the bits that differ cost a call.
    // Going from position and coordinates to colour alone changes all three bits: one enable and
    // two disables.
    const Step steps[] = {
        {"all three from none", vn::ATTRIB_POS_COLOR_TEX, 3, 0},
        {"the same flags make no call", vn::ATTRIB_POS_COLOR_TEX, 0, 0},
        {"position only disables colour and coordinates", vn::ATTRIB_POSITION, 0, 2},
        {"position and coordinates enable one", vn::ATTRIB_POSITION | vn::ATTRIB_TEX_COORDS, 1, 0},
        {"colour only swaps all three", vn::ATTRIB_COLOR, 1, 2},
        {"none", vn::ATTRIB_NONE, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        CallDelta calls;
        GLStateCache::enableVertexAttributes(step.flags);
        EXPECT_EQ(calls(Call::enableVertexAttribArray), step.enables);
        EXPECT_EQ(calls(Call::disableVertexAttribArray), step.disables);
        // Bit i of the flags stands for attribute index i, so the mask can be checked against
        // OpenGL one index at a time.
        for (GLuint i = 0; i < 3; ++i)
            EXPECT_EQ(attributeEnabled(i), (step.flags & (1u << i)) != 0) << "attribute " << i;
        EXPECT_EQ(GLStateCache::enabledVertexAttributes(), step.flags);
    }
}

TEST_F(GLStateCacheTest, InvalidateStateForgetsEverythingWithoutCallingOpenGL)
{
    const GLuint program =
        ShaderCache::instance()->programForKey(GLProgram::shaderPositionColorNoMVP)->program();
    const GLuint texture = vntest::makeTexture(1, 1, {vn::ColorRGBA::red});
    // These calls give the cache something to remember in each area, so that the checks after the
    // invalidation cannot pass merely because nothing was ever set.
    GLStateCache::useProgram(program);
    GLStateCache::bindTexture(texture);
    GLStateCache::setBlendFactors(BlendFactors::alphaPremultiplied);
    GLStateCache::enableVertexAttributes(vn::ATTRIB_POSITION);
    vn::MatrixStack& projection = vn::MatrixStack::get(vn::MatrixMode::projection);
    // An extra level with a changed top lets both effects of the reset show: the depth returns to
    // 1 and the top to the identity.
    projection.push();
    projection.load(vn::Matrix4::translation(1, 2, 3));

    CallDelta calls;
    GLStateCache::invalidateState();
    // This has to be checked before the calls further down, which do reach OpenGL and would raise
    // the sum.
    EXPECT_EQ(totalCalls(calls), 0u);
    EXPECT_FALSE(GLStateCache::knownProgram(nullptr));
    EXPECT_FALSE(GLStateCache::knownTexture(nullptr));
    EXPECT_FALSE(GLStateCache::knownBlendFactors(nullptr));
    EXPECT_EQ(GLStateCache::enabledVertexAttributes(), 0u);
    EXPECT_EQ(projection.depth(), 1u);
    EXPECT_EQ(projection.top(), vn::Matrix4::identity());

    // The same values as before now reach OpenGL again.
    GLStateCache::useProgram(program);
    GLStateCache::bindTexture(texture);
    GLStateCache::setBlendFactors(BlendFactors::alphaPremultiplied);
    // The counter has been running since before the invalidation, which added nothing, so each 1
    // belongs to the repeated call above.
    EXPECT_EQ(calls(Call::useProgram), 1u);
    EXPECT_EQ(calls(Call::bindTexture), 1u);
    EXPECT_EQ(calls(Call::blendFunc), 1u);
    GLStateCache::deleteTexture(texture);
}

} // namespace
