/*
 * Holds the GLSL sources of the built-in programs and the table that pairs them up. Each table row
 * names a program, picks one vertex and one fragment stage and gives the attribute locations to
 * bind; several rows share a stage. The stages of a row meet through their varyings, so renaming
 * one means changing every stage it is paired with. VN_MVPMatrix is used without being declared in
 * these texts, so its declaration has to be put in front of them before compiling.
 */
#include "engine/render/BuiltinShaders.h"

#include "engine/render/GLProgram.h"

namespace vn::shaders {

// ---- vertex stages ----

const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = VN_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Passes positions through untransformed, so the vertices must already be in clip space: with w =
// 1, x and y from -1 to 1 span the viewport.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = VN_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Carries no colour: its fragment stages take the texel as it is or tint it with a uniform.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = VN_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// One colour for the whole draw call, handed on as v_fragmentColor so that positionColorFrag can
// serve here too. gl_PointSize matters only when points are drawn; lines and triangles ignore it.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = VN_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Multiplies the colour by its alpha, so (1, 0.5, 0, 0.5) leaves as (0.5, 0.25, 0, 0.5), and
// blending should use a source factor of one. The fragment stage scales all four components by 0
// or 1: coordinates (0.6, 0.8) have length 1 and keep the colour, while (1, 1) gives transparent
// black.
const char* const positionLengthTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = VN_MVPMatrix * a_position;
}
)";

// ---- fragment stages ----
// ES has no default float precision in fragment stages; mediump keeps texture coordinates exact
// enough for large textures.

const char* const positionTextureColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(VN_Texture0, v_texCoord);
}
)";

// Tests the texture's own alpha before the vertex colour is applied, so fading a sprite through
// its colour does not change which pixels are dropped. The comparison includes equality: a limit
// of 0 drops fully transparent texels. Discarded fragments write neither colour, depth nor
// stencil, which lets the shape of an image act as a mask.
const char* const positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;
uniform float VN_alpha_value;

void main()
{
    vec4 texColor = texture2D(VN_Texture0, v_texCoord);
    if (texColor.a <= VN_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Needs only v_fragmentColor, so it can follow any vertex stage here that writes that varying,
// whether the colour came from an attribute or a uniform.
const char* const positionColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const char* const positionTextureFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;

void main()
{
    gl_FragColor = texture2D(VN_Texture0, v_texCoord);
}
)";

// The uniform scales all four components, alpha included, so one value can both tint and fade a
// draw call without touching its vertices.
const char* const positionTextureUColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;

void main()
{
    gl_FragColor = texture2D(VN_Texture0, v_texCoord) * u_color;
}
)";

// For alpha-only textures: GL samples their rgb as 0, so multiplying the whole texel as the
// ordinary stage does would turn everything black. The texture therefore scales just the alpha,
// and the colour leaves without being multiplied by it.
const char* const positionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(VN_Texture0, v_texCoord).a);
}
)";

// Round dots and antialiased segments: coordinates inside the unit circle keep the colour.
const char* const positionLengthTextureColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Distance-field text: the texture's alpha is the distance to the glyph edge, 0.5 on it.
const char* const labelNormalFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;

void main()
{
    float dist = texture2D(VN_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    gl_FragColor = vec4(v_fragmentColor.rgb, alpha);
}
)";

// Lays the text over a wider, softer ramp of the same distance. At distance 0.3 the text alpha is
// 0 and the ramp gives 0.5; with an effect alpha of 0.8 the glow is 0.4 and the result is the pure
// effect colour at alpha 0.4. Dividing by outAlpha turns the weighted sum back into a colour not
// multiplied by alpha, and max() avoids a division by zero where both are absent. v_effectColor is
// a uniform despite its prefix.
const char* const labelGlowFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;
uniform vec4 v_effectColor;

void main()
{
    float dist = texture2D(VN_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glowAlpha = smoothstep(0.1, 0.5, dist) * v_effectColor.a;
    float outAlpha = alpha + glowAlpha * (1.0 - alpha);
    vec3 rgb = (v_fragmentColor.rgb * alpha + v_effectColor.rgb * glowAlpha * (1.0 - alpha)) / max(outAlpha, 0.0001);
    gl_FragColor = vec4(rgb, outAlpha);
}
)";

// The text colour inside the outline edge (0.545), the outline colour out to the glyph edge.
const char* const labelOutlineFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;
uniform vec4 v_effectColor;

void main()
{
    float dist = texture2D(VN_Texture0, v_texCoord).a;
    float face = smoothstep(0.545 - 0.02, 0.545 + 0.02, dist);
    float alpha = smoothstep(0.46, 0.54, dist);
    vec3 rgb = mix(v_effectColor.rgb, v_fragmentColor.rgb, face);
    gl_FragColor = vec4(rgb, alpha * mix(v_effectColor.a, 1.0, face));
}
)";

// Samples the glyph a second time, shifted back by the offset, so the shadow appears moved forward
// by it. The offset is in texture coordinates: 0.01 is a hundredth of the texture's width or
// height, whatever the size on screen. The text is composited over the shadow, so where its alpha
// is 1 the shadow vanishes. The shadow can show only where the glyph's own geometry produces
// fragments, which limits how far it can reach.
const char* const labelShadowFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D VN_Texture0;
uniform vec4 v_effectColor;
uniform vec2 v_shadowOffset;

void main()
{
    float dist = texture2D(VN_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float shadowDist = texture2D(VN_Texture0, v_texCoord - v_shadowOffset).a;
    float shadowAlpha = smoothstep(0.46, 0.54, shadowDist) * v_effectColor.a;
    float outAlpha = alpha + shadowAlpha * (1.0 - alpha);
    vec3 rgb = (v_fragmentColor.rgb * alpha + v_effectColor.rgb * shadowAlpha * (1.0 - alpha)) / max(outAlpha, 0.0001);
    gl_FragColor = vec4(rgb, outAlpha);
}
)";

// ---- the built-in programs ----

namespace {
constexpr AttributeBinding positionAttr{GLProgram::attributeNamePosition, GLProgram::vertexAttribPosition};
constexpr AttributeBinding colorAttr{GLProgram::attributeNameColor, GLProgram::vertexAttribColor};
constexpr AttributeBinding texCoordAttr{GLProgram::attributeNameTexCoord, GLProgram::vertexAttribTexCoords};
// The draw node's program names its coordinates in lower case but is fed at the same location.
constexpr AttributeBinding lowerTexCoordAttr{"a_texcoord", GLProgram::vertexAttribTexCoords};
// Fills the unused binding slots of programs with fewer than three attributes; the null name marks
// the slot as empty.
constexpr AttributeBinding noAttr{nullptr, 0};
} // namespace

// The order of bindings within a row is free, since each carries its own location. A fragment
// stage may read only varyings that its vertex stage declares, while a vertex stage may write more
// than is read. The alpha-test row uses the untransformed vertex stage, so its vertices must
// arrive in clip space although its name does not say so. The array's size is fixed by
// builtinProgramCount, and a row beyond that count does not compile, so the two change together.
const BuiltinProgramSource builtinPrograms[builtinProgramCount] = {
    {GLProgram::shaderPositionTextureColor,
     positionTextureColorVert,
     positionTextureColorFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionTextureColorNoMVP,
     positionTextureColorNoMVPVert,
     positionTextureColorFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionTextureColorAlphaTest,
     positionTextureColorNoMVPVert,
     positionTextureColorAlphaTestFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionColor, positionColorVert, positionColorFrag, {positionAttr, colorAttr, noAttr}},
    {GLProgram::shaderPositionColorNoMVP,
     positionTextureColorNoMVPVert,
     positionColorFrag,
     {positionAttr, colorAttr, noAttr}},
    {GLProgram::shaderPositionTexture,
     positionTextureVert,
     positionTextureFrag,
     {positionAttr, texCoordAttr, noAttr}},
    {GLProgram::shaderPositionTextureUColor,
     positionTextureVert,
     positionTextureUColorFrag,
     {positionAttr, texCoordAttr, noAttr}},
    {GLProgram::shaderPositionTextureA8Color,
     positionTextureColorVert,
     positionTextureA8ColorFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionUColor, positionUColorVert, positionColorFrag, {positionAttr, noAttr, noAttr}},
    {GLProgram::shaderPositionLengthTextureColor,
     positionLengthTextureColorVert,
     positionLengthTextureColorFrag,
     {positionAttr, lowerTexCoordAttr, colorAttr}},
    {GLProgram::shaderLabelNormal,
     positionTextureColorVert,
     labelNormalFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelGlow,
     positionTextureColorVert,
     labelGlowFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelOutline,
     positionTextureColorVert,
     labelOutlineFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelShadow,
     positionTextureColorVert,
     labelShadowFrag,
     {positionAttr, colorAttr, texCoordAttr}},
};

} // namespace vn::shaders
