// The OpenGL context of the render tests: one hidden 256 x 256 GLFW window with a GLEW
// initialised OpenGL 2.x context per test process, made on first use and kept until the
// process ends, plus read-back helpers. Needs an X display (Xvfb in CI); tests using it carry
// the CTest label "display". Pixel coordinates start at the bottom left, as in OpenGL.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Types.h"

namespace vntest {

constexpr int glTestWidth = 256;
constexpr int glTestHeight = 256;

// Makes the context current, creating it on the first call. False (with the reason in
// *error) when no window or context can be had.
bool ensureGLContext(std::string* error = nullptr);

// Waits for drawing to finish, then reads the back buffer.
vn::ColorRGBA readPixel(int x, int y);
std::vector<vn::ColorRGBA> readPixels(int x, int y, int width, int height);

// A w x h RGBA8 texture of the given texels (row 0 at the bottom), nearest filtering,
// clamped. Made with plain OpenGL calls; the unit-0 binding is left as it was.
GLuint makeTexture(int width, int height, const std::vector<vn::ColorRGBA>& texels);

// Channels within tolerance of each other; alpha is compared only when checkAlpha is set
// (the window's framebuffer may have no alpha channel).
::testing::AssertionResult colorNear(const vn::ColorRGBA& actual, const vn::ColorRGBA& expected, int tolerance = 2,
                                     bool checkAlpha = false);

// Base of GL test suites: fails the test when there is no context, otherwise starts each
// test from a known OpenGL state (no program, texture, blending or vertex arrays; viewport
// of the whole window; black framebuffer; identity matrix stacks), matched by the state cache.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace vntest
