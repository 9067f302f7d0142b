// Sources of the built-in shader stages and the table of the fourteen programs the shader
// cache builds from them (key, stages, attribute bindings).
// GLSL that compiles as desktop GLSL 1.10 (OpenGL 2.0) and as GLSL ES 1.00: precision
// qualifiers appear only under "#ifdef GL_ES". Each source is compiled after
// GLProgram::builtinHeader, which declares the VN_ matrices, time and random uniforms
// (GLProgram::stageSources gives the exact strings of a stage).
#pragma once

namespace vn::shaders {

// Vertex stages
extern const char* const positionTextureColorVert;       // position x VN_MVPMatrix; colour, coordinates
extern const char* const positionTextureColorNoMVPVert;  // position as given (already in clip space)
extern const char* const positionColorVert;              // position x VN_MVPMatrix; colour
extern const char* const positionTextureVert;            // position x VN_MVPMatrix; coordinates
extern const char* const positionUColorVert;             // position x VN_MVPMatrix; u_color, u_pointSize
extern const char* const positionLengthTextureColorVert; // premultiplied colour, a_texcoord

// Fragment stages
extern const char* const positionTextureColorFrag; // colour x texture
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionColorFrag;              // colour (also the u_color programs)
extern const char* const positionTextureFrag;            // texture
extern const char* const positionTextureUColorFrag;      // texture x u_color
extern const char* const positionTextureA8ColorFrag;     // colour rgb, colour alpha x texture alpha
extern const char* const positionLengthTextureColorFrag; // colour inside the unit circle only
extern const char* const labelNormalFrag;                // distance-field text
extern const char* const labelGlowFrag;
extern const char* const labelOutlineFrag;
extern const char* const labelShadowFrag;

struct AttributeBinding {
    const char* name; // null: slot unused
    unsigned location;
};

struct BuiltinProgramSource {
    const char* key;
    const char* vertex;
    const char* fragment;
    AttributeBinding attributes[3];
};

constexpr int builtinProgramCount = 14;
// In the order the shader cache builds them.
extern const BuiltinProgramSource builtinPrograms[builtinProgramCount];

} // namespace vn::shaders
