// vn::gl: the one thin layer between the engine's drawing code and OpenGL (through GLEW).
// Each function forwards to the real OpenGL call of the same name and counts it, so tests on
// a real context can show what the state cache skipped and how many draws a frame made.
// It does not cache, check or change anything: caching is the GL state cache's job.
// Main thread only (the thread that owns the context); the counters are plain integers.
//
//     gl::CallDelta calls;                      // remembers the counters now
//     renderer.render();
//     calls(gl::Call::drawElements);            // draws made since
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>

namespace vn::gl {

enum class Call : unsigned {
    useProgram,
    activeTexture,
    bindTexture,
    deleteTextures,
    deleteProgram,
    enable,
    disable,
    blendFunc,
    enableVertexAttribArray,
    disableVertexAttribArray,
    vertexAttribPointer,
    genBuffers,
    deleteBuffers,
    bindBuffer,
    bufferData,
    bufferSubData,
    drawElements,
    drawArrays,
    uniform1i,
    uniform1f,
    uniform2f,
    uniform4fv,
    uniformMatrix4fv,
    createProgram,
    createShader,
    shaderSource,
    compileShader,
    attachShader,
    deleteShader,
    bindAttribLocation,
    linkProgram,
    getUniformLocation,
    count // number of kinds, not a call
};

constexpr std::size_t callKinds = static_cast<std::size_t>(Call::count);
using CallCounts = std::array<std::uint64_t, callKinds>;

namespace detail {
inline CallCounts counters{};
inline void count(Call c)
{
    ++counters[static_cast<std::size_t>(c)];
}
} // namespace detail

inline const CallCounts& callCounts()
{
    return detail::counters;
}
inline std::uint64_t callCount(Call c)
{
    return detail::counters[static_cast<std::size_t>(c)];
}
inline void resetCallCounts()
{
    detail::counters.fill(0);
}
const char* callName(Call c);

// The calls made since construction (or the last restart), per kind.
class CallDelta {
public:
    CallDelta() : start_(callCounts()) {}
    void restart() { start_ = callCounts(); }
    std::uint64_t operator()(Call c) const { return callCount(c) - start_[static_cast<std::size_t>(c)]; }

private:
    CallCounts start_;
};

// Logs any pending OpenGL error with the place that asked; does nothing in release builds,
// where glGetError would stall the pipeline for nothing.
void checkError(const char* file, int line);
#ifndef NDEBUG
#define VN_CHECK_GL_ERROR() ::vn::gl::checkError(__FILE__, __LINE__)
#else
#define VN_CHECK_GL_ERROR() ((void)0)
#endif

// ---- state
inline void useProgram(GLuint program)
{
    detail::count(Call::useProgram);
    glUseProgram(program);
}
inline void activeTexture(GLenum unit)
{
    detail::count(Call::activeTexture);
    glActiveTexture(unit);
}
inline void bindTexture(GLenum target, GLuint name)
{
    detail::count(Call::bindTexture);
    glBindTexture(target, name);
}
inline void deleteTextures(GLsizei n, const GLuint* names)
{
    detail::count(Call::deleteTextures);
    glDeleteTextures(n, names);
}
inline void deleteProgram(GLuint program)
{
    detail::count(Call::deleteProgram);
    glDeleteProgram(program);
}
inline void enable(GLenum cap)
{
    detail::count(Call::enable);
    glEnable(cap);
}
inline void disable(GLenum cap)
{
    detail::count(Call::disable);
    glDisable(cap);
}
inline void blendFunc(GLenum src, GLenum dst)
{
    detail::count(Call::blendFunc);
    glBlendFunc(src, dst);
}

// ---- vertex attributes and buffers
inline void enableVertexAttribArray(GLuint index)
{
    detail::count(Call::enableVertexAttribArray);
    glEnableVertexAttribArray(index);
}
inline void disableVertexAttribArray(GLuint index)
{
    detail::count(Call::disableVertexAttribArray);
    glDisableVertexAttribArray(index);
}
inline void vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer)
{
    detail::count(Call::vertexAttribPointer);
    glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}
inline void genBuffers(GLsizei n, GLuint* names)
{
    detail::count(Call::genBuffers);
    glGenBuffers(n, names);
}
inline void deleteBuffers(GLsizei n, const GLuint* names)
{
    detail::count(Call::deleteBuffers);
    glDeleteBuffers(n, names);
}
inline void bindBuffer(GLenum target, GLuint name)
{
    detail::count(Call::bindBuffer);
    glBindBuffer(target, name);
}
inline void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    detail::count(Call::bufferData);
    glBufferData(target, size, data, usage);
}
inline void bufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    detail::count(Call::bufferSubData);
    glBufferSubData(target, offset, size, data);
}

// ---- drawing
inline void drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset)
{
    detail::count(Call::drawElements);
    glDrawElements(mode, count, type, offset);
}
inline void drawArrays(GLenum mode, GLint first, GLsizei count)
{
    detail::count(Call::drawArrays);
    glDrawArrays(mode, first, count);
}

// ---- uniforms
inline void uniform1i(GLint location, GLint v)
{
    detail::count(Call::uniform1i);
    glUniform1i(location, v);
}
inline void uniform1f(GLint location, GLfloat v)
{
    detail::count(Call::uniform1f);
    glUniform1f(location, v);
}
inline void uniform2f(GLint location, GLfloat a, GLfloat b)
{
    detail::count(Call::uniform2f);
    glUniform2f(location, a, b);
}
inline void uniform4fv(GLint location, GLsizei count, const GLfloat* v)
{
    detail::count(Call::uniform4fv);
    glUniform4fv(location, count, v);
}
inline void uniformMatrix4fv(GLint location, GLsizei count, const GLfloat* v)
{
    detail::count(Call::uniformMatrix4fv);
    glUniformMatrix4fv(location, count, GL_FALSE, v);
}

// ---- programs and shaders
inline GLuint createProgram()
{
    detail::count(Call::createProgram);
    return glCreateProgram();
}
inline GLuint createShader(GLenum type)
{
    detail::count(Call::createShader);
    return glCreateShader(type);
}
inline void shaderSource(GLuint shader, GLsizei count, const GLchar* const* sources, const GLint* lengths)
{
    detail::count(Call::shaderSource);
    glShaderSource(shader, count, sources, lengths);
}
inline void compileShader(GLuint shader)
{
    detail::count(Call::compileShader);
    glCompileShader(shader);
}
inline void attachShader(GLuint program, GLuint shader)
{
    detail::count(Call::attachShader);
    glAttachShader(program, shader);
}
inline void deleteShader(GLuint shader)
{
    detail::count(Call::deleteShader);
    glDeleteShader(shader);
}
inline void bindAttribLocation(GLuint program, GLuint index, const GLchar* name)
{
    detail::count(Call::bindAttribLocation);
    glBindAttribLocation(program, index, name);
}
inline void linkProgram(GLuint program)
{
    detail::count(Call::linkProgram);
    glLinkProgram(program);
}
inline GLint getUniformLocation(GLuint program, const GLchar* name)
{
    detail::count(Call::getUniformLocation);
    return glGetUniformLocation(program, name);
}

} // namespace vn::gl
