#include "engine/scene/DrawPrimitives.h"

#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/Log.h"

namespace vn::DrawPrimitives {

namespace {

static_assert(sizeof(Point) == 2 * sizeof(float), "points are fed to OpenGL as packed float pairs");

struct PrimitiveShader {
    RefPtr<GLProgram> program; // held while initialised
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    bool initialised = false;
    bool missingReported = false; // the missing program is logged once, not every frame
};

// Never destroyed: the program may only be let go while its GL context is current
// (releaseShader), not by a destructor running after the context is gone.
PrimitiveShader& shader()
{
    static PrimitiveShader* s = new PrimitiveShader();
    return *s;
}

// Looks the program up on first use; false (logged once) while there is none.
bool lazyInit()
{
    PrimitiveShader& s = shader();
    if (s.initialised)
        return true;
    GLProgram* program = ShaderCache::programIfGLReady(GLProgram::shaderPositionUColor);
    if (!program) {
        if (!s.missingReported)
            engineLog("DrawPrimitives: no program '%s'; solid shapes are not drawn",
                      GLProgram::shaderPositionUColor);
        s.missingReported = true;
        return false;
    }
    s.program = program;
    s.colorLocation = program->uniformLocation("u_color");
    s.pointSizeLocation = program->uniformLocation("u_pointSize");
    s.initialised = true;
    return true;
}

} // namespace

void drawSolidPoly(const Point* points, unsigned count, const ColorRGBAF& color)
{
    if (!points || count < 3 || !lazyInit())
        return;
    PrimitiveShader& s = shader();
    s.program->use();
    s.program->setBuiltinUniforms();
    const GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
    s.program->setUniformLocationWith4fv(s.colorLocation, rgba, 1);

    GLStateCache::enableVertexAttributes(ATTRIB_POSITION);
    // The points are read from client memory, so no vertex buffer may be bound.
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points);
    gl::drawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count));
    ++drawCallCounter;
    VN_CHECK_GL_ERROR();
}

void drawSolidRect(const Point& origin, const Point& destination, const ColorRGBAF& color)
{
    const Point corners[4] = {origin, Point(destination.x, origin.y), destination,
                              Point(origin.x, destination.y)};
    drawSolidPoly(corners, 4, color);
}

void releaseShader()
{
    shader() = PrimitiveShader();
}

bool isShaderHeld()
{
    return shader().program != nullptr;
}

} // namespace vn::DrawPrimitives
