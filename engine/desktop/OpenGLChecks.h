// The OpenGL start-up checks of the GL view, kept apart from the window code: the version
// test and the framebuffer-object entry points. They need a current context (after
// glewInit for the framebuffer check). Main thread only.
#pragma once

namespace vn {

// True when the leading number of the version text (as atof reads it) is at least minimum.
// A missing text counts as version 0.
bool openGLVersionAtLeast(const char* versionText, double minimum);

// Makes sure the framebuffer and renderbuffer entry points are loaded: GLEW's core ones,
// else those of ARB_framebuffer_object, else the EXT_framebuffer_object ones under the
// core names. Logs what it found; false when no framebuffer support exists.
bool ensureFramebufferSupport();

}  // namespace vn
