// vn::DrawNode: a node that accumulates filled polygons (with an optional border) as
// coloured triangles in its own vertex buffer and draws all of them with one custom command
// per frame, through the program "ShaderPositionLengthTextureColor". Made by create()
// (autoreleased); it deletes its vertex buffer when destroyed, so the GL context must still
// exist then. Main thread only.
//
//     DrawNode* shape = DrawNode::create();
//     const Point square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
//     shape->drawPolygon(square, 4, ColorRGBAF::red, 2.0f, ColorRGBAF::white);
//     layer->addChild(shape);   // queued every frame; the buffer is uploaded only when changed
//     shape->clear();           // nothing drawn from the next frame on
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/CustomCommand.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"

namespace vn {

// The draw node's vertex: 20 bytes, as the attribute pointers read it.
struct Vertex2DColorTex {
    Point vertices;   // byte 0
    ColorRGBA colors; // byte 8
    Tex2F texCoords;  // byte 12
};
static_assert(sizeof(Vertex2DColorTex) == 20, "Vertex2DColorTex must be 20 bytes");
static_assert(offsetof(Vertex2DColorTex, colors) == 8, "Vertex2DColorTex colour at byte 8");
static_assert(offsetof(Vertex2DColorTex, texCoords) == 12, "Vertex2DColorTex coordinates at byte 12");

class DrawNode : public Node {
public:
    static constexpr int initialCapacity = 512; // vertices reserved by init

    static DrawNode* create(); // autoreleased; null when init fails

    ~DrawNode() override;

    // Blend (GL_ONE, GL_ONE_MINUS_SRC_ALPHA), the draw node program, room for 512 vertices,
    // the vertex buffer (made at the first draw when no GL context is current yet).
    bool init() override;

    // Appends the polygon's fill triangles and its edge triangles: a border of the given
    // width and colour when both are visible, else a half-unit fringe in the fill colour.
    // Adds 3 x (3n - 2) vertices for n >= 2 points; fewer than 3 points add edge triangles
    // only, and an empty or null list adds nothing.
    void drawPolygon(const Point* points, int count, const ColorRGBAF& fillColor, float borderWidth,
                     const ColorRGBAF& borderColor);
    // Forgets every polygon; the next frame still queues the (empty) command.
    void clear();

    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;
    // Run by the renderer: uploads the vertices when they changed and draws them in one call.
    void onDraw(const Matrix4& transform);

    const BlendFactors& blendFactors() const { return blendFactors_; }
    void setBlendFactors(const BlendFactors& blend) { blendFactors_ = blend; }

    int bufferCount() const { return bufferCount_; }
    int bufferCapacity() const { return bufferCapacity_; }
    const Vertex2DColorTex* vertices() const { return buffer_.data(); }
    bool isDirty() const { return dirty_; }
    GLuint vertexBuffer() const { return vbo_; }

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    DrawNode() = default;

private:
    void ensureCapacity(int needed);
    bool createVertexBuffer();

    GLuint vbo_ = 0;
    int bufferCapacity_ = 0;
    int bufferCount_ = 0;
    std::vector<Vertex2DColorTex> buffer_; // bufferCapacity_ vertices
    BlendFactors blendFactors_ = BlendFactors::alphaPremultiplied;
    CustomCommand customCommand_;
    Matrix4 drawTransform_; // the model-view matrix of the last draw, for onDraw
    bool dirty_ = false;
};

} // namespace vn
