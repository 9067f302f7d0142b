// DrawPrimitives: immediate drawing of a filled polygon or rectangle in one colour, with the
// program "ShaderPosition_uColor" and the top of the model-view stack. Unlike nodes these do
// not queue commands: call them where OpenGL may be used (inside a custom command's
// callback). NOTE: when the renderer runs a callback the visit is over, so the top is the
// frame's root matrix; to draw in a node's space, push its modelViewTransform() first and
// pop afterwards. The program and its uniform locations are looked up on first use and kept,
// engine-wide, until the director's purge calls releaseShader(). Main thread only.
//
//     MatrixStack& mv = MatrixStack::get(MatrixMode::modelView);
//     mv.push(node->modelViewTransform());   // inside the node's custom command callback
//     DrawPrimitives::drawSolidRect(Point(0, 0), Point(100, 50), ColorRGBAF::red);
//     mv.pop();
//     const Point triangle[] = {{0, 0}, {50, 0}, {25, 40}};
//     DrawPrimitives::drawSolidPoly(triangle, 3, ColorRGBAF::white);
#pragma once

#include "engine/runtime/Types.h"

namespace vn::DrawPrimitives {

// A triangle fan of the points, filled with the colour; one draw call. Fewer than 3 points,
// or a missing program, draw nothing (logged once for the program).
void drawSolidPoly(const Point* points, unsigned count, const ColorRGBAF& color);
// The rectangle with corners origin and destination (any two opposite corners).
void drawSolidRect(const Point& origin, const Point& destination, const ColorRGBAF& color);

// Lets go of the program and the uniform locations; the next drawing looks them up again.
void releaseShader();
// Whether the program is held (for tests of the purge).
bool isShaderHeld();

} // namespace vn::DrawPrimitives
