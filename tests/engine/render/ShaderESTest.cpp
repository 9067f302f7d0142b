// The built-in programs also build as OpenGL ES 2.0 programs: compiled and linked on an ES
// context of Mesa, with the same header, sources and attribute bindings as on the desktop.
// Its own process: GLEW serves desktop contexts only, so the entry points come from GLFW.
#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/GLProgram.h"

namespace {

struct ES2 {
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog;
    PFNGLGETATTRIBLOCATIONPROC getAttribLocation;
};

template <class F> void load(F& f, const char* name)
{
    f = reinterpret_cast<F>(glfwGetProcAddress(name));
}

// Compiles one stage from the strings a GLProgram would give it; the compiler's message on failure.
std::string compile(const ES2& gl, GLuint shader, GLenum type, const char* source)
{
    const char* sources[3];
    const int count = vn::GLProgram::stageSources(type, source, sources);
    gl.shaderSource(shader, count, sources, nullptr);
    gl.compileShader(shader);
    GLint ok = GL_FALSE;
    gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return "";
    char log[4096] = {};
    gl.getShaderInfoLog(shader, sizeof log, nullptr, log);
    return log[0] ? log : "failed without a message";
}

TEST(BuiltinShadersOnOpenGLES, EveryBuiltinProgramCompilesAndLinksOnAnES2Context)
{
    ASSERT_TRUE(glfwInit()) << "no X display";
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    GLFWwindow* window = glfwCreateWindow(16, 16, "es2 shaders", nullptr, nullptr);
    if (!window)
        GTEST_SKIP() << "the OpenGL driver offers no ES 2.0 context";
    glfwMakeContextCurrent(window);

    ES2 gl{};
    load(gl.createShader, "glCreateShader");
    load(gl.shaderSource, "glShaderSource");
    load(gl.compileShader, "glCompileShader");
    load(gl.getShaderiv, "glGetShaderiv");
    load(gl.getShaderInfoLog, "glGetShaderInfoLog");
    load(gl.createProgram, "glCreateProgram");
    load(gl.attachShader, "glAttachShader");
    load(gl.bindAttribLocation, "glBindAttribLocation");
    load(gl.linkProgram, "glLinkProgram");
    load(gl.getProgramiv, "glGetProgramiv");
    load(gl.getProgramInfoLog, "glGetProgramInfoLog");
    load(gl.getAttribLocation, "glGetAttribLocation");
    ASSERT_NE(gl.getAttribLocation, nullptr);

    for (const vn::shaders::BuiltinProgramSource& entry : vn::shaders::builtinPrograms) {
        SCOPED_TRACE(entry.key);
        const GLuint vertex = gl.createShader(GL_VERTEX_SHADER);
        const GLuint fragment = gl.createShader(GL_FRAGMENT_SHADER);
        EXPECT_EQ(compile(gl, vertex, GL_VERTEX_SHADER, entry.vertex), "");
        EXPECT_EQ(compile(gl, fragment, GL_FRAGMENT_SHADER, entry.fragment), "");
        const GLuint program = gl.createProgram();
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        for (const vn::shaders::AttributeBinding& a : entry.attributes)
            if (a.name)
                gl.bindAttribLocation(program, a.location, a.name);
        gl.linkProgram(program);
        GLint linked = GL_FALSE;
        gl.getProgramiv(program, GL_LINK_STATUS, &linked);
        char log[4096] = {};
        gl.getProgramInfoLog(program, sizeof log, nullptr, log);
        EXPECT_EQ(linked, GL_TRUE) << log;
        EXPECT_EQ(gl.getAttribLocation(program, "a_position"), 0);
    }
    // The window and context stay until the process ends (see GLTestContext.cpp on why).
}

} // namespace
