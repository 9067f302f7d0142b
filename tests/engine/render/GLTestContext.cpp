/*
 * Makes one hidden window with an OpenGL context on the first request and keeps it for the rest of
 * the process, with helpers beside it to make textures, read pixels back and compare colours.
 * ensureGLContext remembers the outcome of that single attempt, so a failure is reported again
 * with the same text and not retried. GLTest::SetUp gets the context, puts OpenGL into a plain
 * state and then resets the state cache to match. The helpers call OpenGL directly, outside the
 * cache, and need the context to be current.
 */
#include "tests/engine/render/GLTestContext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>

#include "engine/render/GLStateCache.h"

namespace vntest {

namespace {
GLFWwindow* window = nullptr;
std::string failure;  // why the context could not be made; empty while none was tried

void destroyContext()
{
    if (window)
        glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
}

bool createContext()
{
    if (!glfwInit()) {
        failure = "glfwInit failed (is DISPLAY set to a running X server?)";
        return false;
    }
    // Hints affect only windows created later, and glfwInit resets them to defaults, so they
    // belong between the two calls.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    // readPixels reads the back buffer, which only a double-buffered window has.
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    window = glfwCreateWindow(glTestWidth, glTestHeight, "render tests", nullptr, nullptr);
    if (!window) {
        failure = "glfwCreateWindow failed: no OpenGL 2.0 context";
        glfwTerminate();
        return false;
    }
    // GLEW looks up its functions through the current context, so this has to come before
    // glewInit.
    glfwMakeContextCurrent(window);
    const GLenum status = glewInit();
    if (status != GLEW_OK || !GLEW_VERSION_2_0) {
        failure = std::string("glewInit failed or OpenGL 2.0 is missing: ") +
                  reinterpret_cast<const char*>(glewGetErrorString(status));
        destroyContext();
        return false;
    }
    // NOTE: kept to the end of the process on purpose. Terminating GLFW unloads the Mesa
    // driver, and LeakSanitizer could then no longer tell the driver's own leftovers (which
    // tools/lsan-system.supp lists) from ours.
    return true;
}
}  // namespace

bool ensureGLContext(std::string* error)
{
    // A function-local static is initialised once, so the window is made at most once, however
    // many tests ask.
    static const bool ready = createContext();
    if (!ready && error)
        *error = failure;
    if (ready)
        glfwMakeContextCurrent(window);
    return ready;
}

std::vector<vn::ColorRGBA> readPixels(int x, int y, int width, int height)
{
    std::vector<vn::ColorRGBA> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glFinish();
    // Keeps rows tightly packed as the vector expects. An alignment of 8 would pad a row of one
    // pixel from 4 to 8 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

vn::ColorRGBA readPixel(int x, int y) { return readPixels(x, y, 1, 1)[0]; }

GLuint makeTexture(int width, int height, const std::vector<vn::ColorRGBA>& texels)
{
    // Leaves the binding as it found it, so the state cache stays right.
    GLint previous = 0;
    glActiveTexture(GL_TEXTURE0);
    // The query answers for the active unit, so unit 0 must be selected first.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The default minifying filter needs mipmaps; with only level 0 uploaded, the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return name;
}

::testing::AssertionResult colorNear(const vn::ColorRGBA& actual, const vn::ColorRGBA& expected, int tolerance,
                                     bool checkAlpha)
{
    // The bound is inclusive: with a tolerance of 2, 100 matches 102 but not 103.
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        (!checkAlpha || near(actual.a, expected.a)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << ", " << int(actual.a) << ") is not within "
                                         << tolerance << " of (" << int(expected.r) << ", " << int(expected.g)
                                         << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

void GLTest::SetUp()
{
    std::string error;
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // without a context.
    ASSERT_TRUE(ensureGLContext(&error)) << error;
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    // The reset at the end sets the cache's attribute mask to 0 without calling OpenGL, so the
    // arrays have to be switched off here.
    for (GLuint i = 0; i < 3; ++i)
        glDisableVertexAttribArray(i);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, glTestWidth, glTestHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Also resets the matrix stacks; the real state now matches what the cache assumes.
    vn::GLStateCache::invalidateState();
}

}  // namespace vntest
