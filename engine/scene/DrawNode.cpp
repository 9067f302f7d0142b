/*
 * Collects polygons as plain triangles in a CPU array and draws the whole array with one GL call.
 * drawPolygon and clear change only the array and mark it dirty; draw stores the matrix and queues
 * the command, and the renderer later runs onDraw, which uploads a dirty array and draws it. The
 * program and the vertex buffer are made in init when a GL context is current, otherwise in
 * onDraw. The queued command points into the node, so the node must outlive the renderer's pass
 * over its queue.
 */
#include "engine/scene/DrawNode.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr GLsizei vertexStride = sizeof(Vertex2DColorTex);
constexpr float fringeHalfWidth = 0.5f; // the antialiased edge of a polygon without a border
// Below this, u . w + 1 means the outline turns back on itself (a two-point polygon, a
// spike): the miter would divide by zero, so such a point is not extruded.
constexpr float foldedMiterLimit = 1e-6f;

// The shader programs and buffers need a context; a node made before one exists gets
// them at its first draw.
bool hasCurrentContext()
{
    return glfwGetCurrentContext() != nullptr;
}

// A quarter turn counterclockwise: (1, 0) becomes (0, 1). Which side of an edge this points to
// therefore depends on the order of the polygon's points.
Point perpendicular(const Point& v)
{
    return Point(-v.y, v.x);
}

// A zero vector (two equal neighbouring points) stays zero instead of becoming NaN.
Point normalised(const Point& v)
{
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : Point::zero;
}

float dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y;
}

// The fraction is cut off, not rounded: 0.5 gives 127.
uint8_t colorByte(float component)
{
    // Out-of-range components are clamped: converting them to a byte directly is undefined.
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

ColorRGBA toBytes(const ColorRGBAF& c)
{
    return ColorRGBA(colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a));
}

Vertex2DColorTex vertex(const Point& position, const ColorRGBA& color, const Point& texCoord)
{
    return Vertex2DColorTex{position, color, Tex2F{texCoord.x, texCoord.y}};
}

} // namespace

DrawNode* DrawNode::create()
{
    return createAutoreleased<DrawNode>([](DrawNode* node) { return node->init(); });
}

DrawNode::~DrawNode()
{
    // Deleting needs a current context, so without one the GL call is left out.
    if (vbo_ && hasCurrentContext())
        gl::deleteBuffers(1, &vbo_);
}

bool DrawNode::init()
{
    blendFactors_ = BlendFactors::alphaPremultiplied;
    if (hasCurrentContext())
        setShaderProgram(ShaderCache::instance()->programForKey(GLProgram::shaderPositionLengthTextureColor));
    // Comes before the vertex buffer, whose first upload takes its size from buffer_: 512 vertices
    // of 20 bytes, 10240 bytes.
    ensureCapacity(initialCapacity);
    if (hasCurrentContext())
        createVertexBuffer();
    // Set once: the command always draws this node with the matrix of its last draw.
    customCommand_.func = [this] { onDraw(drawTransform_); };
    dirty_ = true;
    return true;
}

bool DrawNode::createVertexBuffer()
{
    gl::genBuffers(1, &vbo_);
    // vbo_ stays 0 here, so onDraw tries again at its next run.
    if (!vbo_) {
        engineLog("DrawNode: no vertex buffer could be made (tag %d); nothing is drawn", tag());
        return false;
    }
    gl::bindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex2DColorTex) * buffer_.size()),
                   buffer_.data(), GL_STREAM_DRAW);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void DrawNode::ensureCapacity(int needed)
{
    if (bufferCapacity_ >= bufferCount_ + needed)
        return;
    // At least doubles, which keeps repeated small polygons cheap: 512 full vertices and 30 more
    // lead to 1024. One step is enough because bufferCount_ never exceeds the capacity. The resize
    // may move the array, so pointers from vertices() do not survive it.
    bufferCapacity_ += std::max(bufferCapacity_, needed);
    buffer_.resize(static_cast<std::size_t>(bufferCapacity_));
}

void DrawNode::drawPolygon(const Point* points, int count, const ColorRGBAF& fillColor, float borderWidth,
                           const ColorRGBAF& borderColor)
{
    if (!points || count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);

    // Each point's miter (extrusion) and the normal of the edge that leaves it.
    std::vector<Point> extrusion(n);
    std::vector<Point> edgeNormal(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n first keeps the unsigned index from wrapping below zero; point 0 gets the last
        // point as its neighbour.
        const Point& a = points[(i + n - 1) % n];
        const Point& b = points[i];
        const Point& c = points[(i + 1) % n];
        const Point u = normalised(perpendicular(b - a));
        const Point w = normalised(perpendicular(c - b));
        // Scaling u + w by this puts the miter's tip one unit from both edges. At a right angle
        // with u = (0, 1) and w = (-1, 0) it is 1 and the miter is (-1, 1); on a straight run it
        // is 2 and the miter is u itself.
        const float denominator = dot(u, w) + 1.0f;
        extrusion[i] = denominator > foldedMiterLimit ? (u + w) * (1.0f / denominator) : Point::zero;
        edgeNormal[i] = w;
    }

    const bool outlined = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Without a border the fill is moved by the same half unit as one side of the fringe, so the
    // two share their vertices. With a border the fill runs to the outline itself and the border,
    // later in the array, is drawn over it.
    const float inset = outlined ? 0.0f : fringeHalfWidth;
    // 3 x (3n - 2) for n >= 2; a single point has no fill but still its edge.
    const int fillVertices = count >= 3 ? 3 * (count - 2) : 0;
    // A square takes 6 fill and 24 edge vertices, 30 in all.
    const int needed = fillVertices + 6 * count;
    ensureCapacity(needed);

    const ColorRGBA fill = toBytes(fillColor);
    const ColorRGBA border = toBytes(borderColor);
    // Taken only after ensureCapacity, which may have moved the array.
    Vertex2DColorTex* out = buffer_.data() + bufferCount_;

    // A fan around point 0: a square gives the triangles 0-1-2 and 0-2-3. It fits convex outlines.
    // Writing i + 2 < n, not i < n - 2, keeps the unsigned bound right for one point.
    for (std::size_t i = 0; i + 2 < n; ++i) {
        *out++ = vertex(points[0] - extrusion[0] * inset, fill, Point::zero);
        *out++ = vertex(points[i + 1] - extrusion[i + 1] * inset, fill, Point::zero);
        *out++ = vertex(points[i + 2] - extrusion[i + 2] * inset, fill, Point::zero);
    }

    const float d = outlined ? borderWidth : fringeHalfWidth;
    const ColorRGBA edgeColor = outlined ? border : fill;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Point m = edgeNormal[i];
        // Across a border the coordinate runs from -m through zero to m; across a fringe it starts
        // at zero, the value of the fill vertices, and ends at m.
        const Point innerTex = outlined ? -m : Point::zero;
        const Vertex2DColorTex inner0 = vertex(points[i] - extrusion[i] * d, edgeColor, innerTex);
        const Vertex2DColorTex inner1 = vertex(points[j] - extrusion[j] * d, edgeColor, innerTex);
        const Vertex2DColorTex outer0 = vertex(points[i] + extrusion[i] * d, edgeColor, m);
        const Vertex2DColorTex outer1 = vertex(points[j] + extrusion[j] * d, edgeColor, m);
        *out++ = inner0;
        *out++ = inner1;
        *out++ = outer1;
        *out++ = inner0;
        *out++ = outer0;
        *out++ = outer1;
    }

    bufferCount_ += needed;
    dirty_ = true;
}

void DrawNode::clear()
{
    // The capacity and the array stay, so refilling allocates nothing until they are outgrown.
    bufferCount_ = 0;
    dirty_ = true;
}

void DrawNode::draw(Renderer* renderer, const Matrix4& transform, bool)
{
    if (!renderer)
        return;
    // Copied because the command runs later and reads this member then, not the argument.
    drawTransform_ = transform;
    customCommand_.init(0, static_cast<int32_t>(vertexZ()));
    renderer->addCommand(&customCommand_);
}

void DrawNode::onDraw(const Matrix4& transform)
{
    if (!shaderProgram())
        setShaderProgram(ShaderCache::instance()->programForKey(GLProgram::shaderPositionLengthTextureColor));
    GLProgram* program = shaderProgram();
    // On an early return dirty_ stays set, so the vertices are still uploaded once drawing becomes
    // possible.
    if (!program || (!vbo_ && !createVertexBuffer()))
        return;

    // Uniforms go to the program in use, so this has to come before they are set.
    program->use();
    program->setBuiltinUniforms(transform);
    GLStateCache::setBlendFactors(blendFactors_);

    gl::bindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (dirty_) {
        // Sends the full capacity, unused vertices included; the draw call below limits itself to
        // bufferCount_. The store is allocated anew each time, so a grown array needs no other
        // step.
        gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex2DColorTex) * buffer_.size()),
                       buffer_.data(), GL_STREAM_DRAW);
        dirty_ = false;
    }
    GLStateCache::enableVertexAttributes(ATTRIB_POS_COLOR_TEX);
    // Each pointer call records the buffer bound at that moment, so the three must come before the
    // unbinding below.
    gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 2, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(Vertex2DColorTex, vertices)));
    // GL_TRUE maps the colour bytes 0..255 to 0..1 for the shader.
    gl::vertexAttribPointer(GLProgram::vertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(Vertex2DColorTex, colors)));
    gl::vertexAttribPointer(GLProgram::vertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(Vertex2DColorTex, texCoords)));
    // After clear the count is 0 and nothing is drawn, though the call is still counted.
    gl::drawArrays(GL_TRIANGLES, 0, bufferCount_);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    ++drawCallCounter;
    VN_CHECK_GL_ERROR();
}

} // namespace vn
