/*
 * Names the counted OpenGL calls for printing and drains OpenGL's error queue into the log, the
 * two parts of the counting layer that are not inline.
 */
#include "engine/render/GLCalls.h"

#include "engine/runtime/Log.h"

namespace vn::gl {

const char* callName(Call c)
{
    // Indexed by the value of Call, so the order must follow the enum; a name left out would shift
    // those after it and leave a null at the end.
    static const char* const names[callKinds] = {
        "glUseProgram",
        "glActiveTexture",
        "glBindTexture",
        "glDeleteTextures",
        "glDeleteProgram",
        "glEnable",
        "glDisable",
        "glBlendFunc",
        "glEnableVertexAttribArray",
        "glDisableVertexAttribArray",
        "glVertexAttribPointer",
        "glGenBuffers",
        "glDeleteBuffers",
        "glBindBuffer",
        "glBufferData",
        "glBufferSubData",
        "glDrawElements",
        "glDrawArrays",
        "glUniform1i",
        "glUniform1f",
        "glUniform2f",
        "glUniform4fv",
        "glUniformMatrix4fv",
        "glCreateProgram",
        "glCreateShader",
        "glShaderSource",
        "glCompileShader",
        "glAttachShader",
        "glDeleteShader",
        "glBindAttribLocation",
        "glLinkProgram",
        "glGetUniformLocation",
    };
    const auto index = static_cast<std::size_t>(c);
    // Call::count itself converts to callKinds, so it gets "unknown" rather than a read past the
    // table.
    return index < callKinds ? names[index] : "unknown";
}

void checkError(const char* file, int line)
{
    // Several errors may be queued; report each once.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        engineLog("OpenGL error 0x%04X in %s:%d", static_cast<unsigned>(error), file, line);
}

} // namespace vn::gl
