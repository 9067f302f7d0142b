/*
 * Fills the layer's rectangle with a four-corner strip. Size changes write the corners in the
 * node's own space and colour changes write the vertex colours; draw() then transforms the corners
 * and queues a command, and the renderer later runs drawQuad(), which sends both arrays to GL. The
 * command is a member queued by its address and its function captures this, so the layer must
 * still be alive when the renderer gets to it.
 */
#include "engine/scene/LayerColor.h"

#include <GL/glew.h>

#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

namespace vn {

LayerColor* LayerColor::create()
{
    return createAutoreleased<LayerColor>([](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const ColorRGBA& color)
{
    return createAutoreleased<LayerColor>([&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const ColorRGBA& color, float width, float height)
{
    return createAutoreleased<LayerColor>(
        [&](LayerColor* layer) { return layer->initWithColorAndSize(color, width, height); });
}

LayerColor::LayerColor()
{
    // drawQuad() is virtual, so a subclass's version runs without touching the command.
    command_.func = [this] { drawQuad(); };
}

LayerColor::~LayerColor() = default;

bool LayerColor::init()
{
    return initWithColor(ColorRGBA(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const ColorRGBA& color)
{
    if (!Director::exists()) {
        engineLog("LayerColor: init needs a director");
        return false;
    }
    const Size size = Director::instance()->winSize();
    return initWithColorAndSize(color, size.width, size.height);
}

bool LayerColor::initWithColorAndSize(const ColorRGBA& color, float width, float height)
{
    if (!Layer::init())
        return false;
    // The colour is not multiplied by its alpha, so blending has to do it: red 255 with alpha 128
    // adds about half its red. The member's default expects premultiplied colours and would add
    // all of it.
    blend_ = BlendFactors::alphaNonPremultiplied;
    setColor(ColorRGB{color.r, color.g, color.b});
    setOpacity(color.a);
    // setContentSize() writes only the coordinates that depend on the size; the others, such as
    // the whole first corner, rely on this zero.
    for (Point& corner : squareVertices_)
        corner = Point::zero;
    refreshVertexColors();
    // Replaces the window size that Layer::init() has just set.
    setContentSize(Size(width, height));
    setShaderProgram(ShaderCache::programIfGLReady(GLProgram::shaderPositionColorNoMVP));
    return true;
}

std::string LayerColor::describe() const
{
    return formatString("<LayerColor | Tag = %d>", tag());
}

// For 100 x 50 the corners become (0,0), (100,0), (0,50) and (100,50), the order the triangle
// strip needs.
void LayerColor::setContentSize(const Size& size)
{
    squareVertices_[1].x = size.width;
    squareVertices_[2].y = size.height;
    squareVertices_[3] = Point(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::refreshVertexColors()
{
    const ColorRGB& c = displayedColor();
    const ColorRGBAF color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, displayedOpacity() / 255.0f);
    for (ColorRGBAF& vertex : squareColors_)
        vertex = color;
}

void LayerColor::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    (void)transformUpdated;
    if (!renderer)
        return;
    // The command gets vertexZ cut to a whole number, 0.7 as 0, while the corners below keep the
    // fraction.
    command_.init(0, static_cast<int32_t>(vertexZ()));
    renderer->addCommand(&command_);
    // The projection is read from the stack now and worked into the corners, because the shader
    // program applies no matrix of its own.
    const Matrix4 mvp = MatrixStack::get(MatrixMode::projection).top() * transform;
    const float z = vertexZ();
    for (int i = 0; i < 4; ++i)
        transformedVertices_[i] = mvp.transformPoint(Vec3{squareVertices_[i].x, squareVertices_[i].y, z});
}

void LayerColor::drawQuad()
{
    GLProgram* program = shaderProgram();
    if (!program)
        return;
    program->use();
    program->setBuiltinUniforms(modelViewTransform());
    GLStateCache::enableVertexAttributes(ATTRIB_POSITION | ATTRIB_COLOR);
    // Client-side arrays: no vertex buffer may be bound.
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    // With a buffer bound, GL would take these addresses as offsets into it. A stride of 0 means
    // that the Vec3 and ColorRGBAF arrays must be tightly packed floats.
    gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, transformedVertices_);
    gl::vertexAttribPointer(GLProgram::vertexAttribColor, 4, GL_FLOAT, GL_FALSE, 0, squareColors_);
    GLStateCache::setBlendFactors(blend_);
    gl::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++drawCallCounter;
    VN_CHECK_GL_ERROR();
}

} // namespace vn
