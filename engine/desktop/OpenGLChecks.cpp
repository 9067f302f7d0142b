/*
 * Checks what the OpenGL context offers and fills in what can be filled in: the version,
 * framebuffer objects and the stencil depth of the window. Apart from the version and stencil
 * comparisons, the functions need a current context, and GLEW must have been initialised before,
 * since its function pointers are tested and overwritten here. Shortcomings are logged and
 * returned as an answer; nothing here ends the program.
 */
#include "engine/desktop/OpenGLChecks.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/runtime/Log.h"

namespace vn {

namespace {
// Loads one entry point by its core name plus the suffix into GLEW's core pointer, so the
// rest of the engine calls glGenFramebuffers whatever the driver calls it.
template <class Pointer> void loadEntryPoint(Pointer& target, const char* coreName, const char* suffix)
{
    // With the suffix "EXT", glGenFramebuffers is looked up as glGenFramebuffersEXT; with an empty
    // suffix the core name is used.
    const std::string name = std::string(coreName) + suffix;
    target = reinterpret_cast<Pointer>(glfwGetProcAddress(name.c_str()));
}

// Overwrites GLEW's global pointers, so each later gl call in the program goes through what is
// loaded here. The suffix has to be the same for the whole set, because the functions of one
// extension work together.
void loadFramebufferEntryPoints(const char* suffix)
{
    loadEntryPoint(__glewIsRenderbuffer, "glIsRenderbuffer", suffix);
    loadEntryPoint(__glewBindRenderbuffer, "glBindRenderbuffer", suffix);
    loadEntryPoint(__glewDeleteRenderbuffers, "glDeleteRenderbuffers", suffix);
    loadEntryPoint(__glewGenRenderbuffers, "glGenRenderbuffers", suffix);
    loadEntryPoint(__glewRenderbufferStorage, "glRenderbufferStorage", suffix);
    loadEntryPoint(__glewGetRenderbufferParameteriv, "glGetRenderbufferParameteriv", suffix);
    loadEntryPoint(__glewIsFramebuffer, "glIsFramebuffer", suffix);
    loadEntryPoint(__glewBindFramebuffer, "glBindFramebuffer", suffix);
    loadEntryPoint(__glewDeleteFramebuffers, "glDeleteFramebuffers", suffix);
    loadEntryPoint(__glewGenFramebuffers, "glGenFramebuffers", suffix);
    loadEntryPoint(__glewCheckFramebufferStatus, "glCheckFramebufferStatus", suffix);
    loadEntryPoint(__glewFramebufferTexture1D, "glFramebufferTexture1D", suffix);
    loadEntryPoint(__glewFramebufferTexture2D, "glFramebufferTexture2D", suffix);
    loadEntryPoint(__glewFramebufferTexture3D, "glFramebufferTexture3D", suffix);
    loadEntryPoint(__glewFramebufferRenderbuffer, "glFramebufferRenderbuffer", suffix);
    loadEntryPoint(__glewGetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv",
                   suffix);
    loadEntryPoint(__glewGenerateMipmap, "glGenerateMipmap", suffix);
}
// An extension named in the string whose functions cannot be found would crash at the
// first framebuffer call, so it counts as no support.
bool entryPointsLoaded()
{
    if (glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus)
        return true;
    engineLog("OpenGL: the framebuffer entry points could not be loaded");
    return false;
}
} // namespace

bool openGLVersionAtLeast(const char* versionText, double minimum)
{
    // atof reads the leading number and stops at the first character that does not fit: "2.1.0
    // build" gives 2.1, which passes a minimum of 2.1. Null or text that does not start with a
    // number counts as 0.
    return std::atof(versionText ? versionText : "") >= minimum;
}

bool ensureFramebufferSupport()
{
    if (glGenFramebuffers)
        return true;

    engineLog("OpenGL: glGenFramebuffers is NULL, try to detect an extension");
    // A core-profile context gives null here and raises a GL error, because the single extension
    // string was removed from it.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        extensions = "";
    // ARB is tried first because its functions carry the core names and semantics, hence the empty
    // suffix. The first extension found decides the answer.
    if (std::strstr(extensions, "ARB_framebuffer_object")) {
        engineLog("OpenGL: ARB_framebuffer_object is supported");
        loadFramebufferEntryPoints("");
        return entryPointsLoaded();
    }
    if (std::strstr(extensions, "EXT_framebuffer_object")) {
        engineLog("OpenGL: EXT_framebuffer_object is supported");
        loadFramebufferEntryPoints("EXT");
        return entryPointsLoaded();
    }
    engineLog("OpenGL: No framebuffers extension is supported");
    engineLog("OpenGL: Any call to Fbo will crash!");
    return false;
}

int defaultFramebufferStencilBits()
{
    // Clears errors left by earlier calls, so that the check after the query below sees only that
    // query's error.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // A core-profile context no longer knows GL_STENCIL_BITS; ask the default framebuffer.
    if (glGetError() != GL_NO_ERROR && glGetFramebufferAttachmentParameteriv) {
        bits = 0;
        // The query reads whatever framebuffer is bound, so the window's own, number 0, is bound
        // first. It stays bound afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // For the default framebuffer the buffer is named GL_STENCIL; GL_STENCIL_ATTACHMENT is
        // valid only for framebuffer objects.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL,
                                              GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
        if (glGetError() != GL_NO_ERROR)
            bits = 0;
    }
    return bits;
}

bool stencilBitsSuffice(int bits, int requested)
{
    // More bits than requested are fine, and a request for 0 passes even without a stencil buffer.
    // With 4 bits and 8 requested, the shortfall is logged and the answer is false.
    if (bits >= requested)
        return true;
    if (bits <= 0)
        engineLog("EGLView: the window has no stencil buffer (%d bits were asked for); clipping layouts "
                  "cannot clip",
                  requested);
    else
        engineLog(
            "EGLView: the window's stencil buffer has %d bits, not the %d asked for; clipping layouts nest "
            "at most %d deep",
            bits, requested, bits);
    return false;
}

} // namespace vn
