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

// Stencil bits of the current context's default framebuffer; 0 when it has none.
int defaultFramebufferStencilBits();

// True when the framebuffer has at least the requested stencil bits; otherwise one log line
// says what the window got, and that layouts cannot clip (or nest clipping only that deep).
bool stencilBitsSuffice(int bits, int requested);

} // namespace vn
