// vn::GLProgram: one OpenGL shader program. Each stage is compiled with the built-in uniform
// header in front, the engine's vertex attributes are bound to fixed locations, and the
// built-in uniforms (matrices, time, random) are set each time a node draws. Every uniform
// upload goes through a per-program cache, so a value already sent is not sent again.
// Owned by reference: the shader cache holds one reference to each built-in program, nodes
// retain theirs. Main thread only, and only while the OpenGL context exists.
//
//     GLProgram* p = GLProgram::create();
//     if (p->initWithSources(vertexSource, fragmentSource)) {
//         p->bindAttribute(GLProgram::attributeNamePosition, GLProgram::vertexAttribPosition);
//         if (p->link()) p->updateUniforms();   // then p->use(); p->setBuiltinUniforms();
//     }
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Object.h"

namespace vn {

class GLProgram : public Object {
public:
    // Fixed locations of the engine's vertex attributes, the same in every program.
    static constexpr GLuint vertexAttribPosition = 0;
    static constexpr GLuint vertexAttribColor = 1;
    static constexpr GLuint vertexAttribTexCoords = 2;

    static constexpr const char* attributeNamePosition = "a_position";
    static constexpr const char* attributeNameColor = "a_color";
    static constexpr const char* attributeNameTexCoord = "a_texCoord";

    // Keys of the built-in programs in the shader cache.
    static constexpr const char* shaderPositionTextureColor = "ShaderPositionTextureColor";
    static constexpr const char* shaderPositionTextureColorNoMVP = "ShaderPositionTextureColor_noMVP";
    static constexpr const char* shaderPositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* shaderPositionColor = "ShaderPositionColor";
    static constexpr const char* shaderPositionColorNoMVP = "ShaderPositionColor_noMVP";
    static constexpr const char* shaderPositionTexture = "ShaderPositionTexture";
    static constexpr const char* shaderPositionTextureUColor = "ShaderPositionTexture_uColor";
    static constexpr const char* shaderPositionTextureA8Color = "ShaderPositionTextureA8Color";
    static constexpr const char* shaderPositionUColor = "ShaderPosition_uColor";
    static constexpr const char* shaderPositionLengthTextureColor = "ShaderPositionLengthTextureColor";
    static constexpr const char* shaderLabelNormal = "ShaderLabelNormol"; // spelled so
    static constexpr const char* shaderLabelGlow = "ShaderLabelGlow";
    static constexpr const char* shaderLabelOutline = "ShaderLabelOutline";
    static constexpr const char* shaderLabelShadow = "ShaderLabelShadow";

    // Built-in uniforms, in the order of their slots.
    enum BuiltinUniform : int {
        uniformPMatrix,
        uniformMVMatrix,
        uniformMVPMatrix,
        uniformTime,
        uniformSinTime,
        uniformCosTime,
        uniformRandom01,
        uniformSampler,
        builtinUniformCount
    };
    static const char* const builtinUniformNames[builtinUniformCount];

    // Bits of builtinUniformFlags(): which built-in values the program reads.
    enum BuiltinUniformFlag : uint32_t {
        flagTime = 1u << 0, // any of VN_Time, VN_SinTime, VN_CosTime
        flagMVP = 1u << 1,
        flagMV = 1u << 2,
        flagP = 1u << 3,
        flagRandom = 1u << 4,
    };

    // Put in front of every stage's source as a separate source string.
    static const char* const builtinHeader;
    // Put in front of the header in fragment stages only: GLSL ES has no default float
    // precision there, so without it the header's uniforms do not build on OpenGL ES.
    // Desktop GLSL skips it (GL_ES is not defined there).
    static const char* const fragmentPrecisionPrelude;
    // The source strings a stage is compiled from, in order; answers how many (2 or 3).
    static int stageSources(GLenum type, const char* source, const char* strings[3]);

    // Answers the engine's elapsed drawing time in seconds (frames drawn x frame interval)
    // for the time uniforms. The director installs it; without one the time is 0.
    using ElapsedTimeSource = std::function<double()>;
    static void setElapsedTimeSource(ElapsedTimeSource source);

    // An empty program, autoreleased; initWithSources gives it its OpenGL objects.
    static GLProgram* create();

    // Creates the program object and compiles and attaches each stage given (a null or
    // empty source skips the stage). On a compile failure it logs the compiler's message,
    // deletes what it made and answers false; the object stays without a program.
    [[nodiscard]] bool initWithSources(const char* vertexSource, const char* fragmentSource);
    // Binds before linking.
    void bindAttribute(const char* name, GLuint location);
    // Links and deletes both shader objects. On a link failure it logs the linker's message,
    // deletes the program object and answers false.
    [[nodiscard]] bool link();
    // Finds the built-in uniforms, makes the program current and points VN_Texture0 at unit 0.
    void updateUniforms();
    void use();

    // Sets the built-in uniforms the program uses from the projection stack's top and the
    // given model-view matrix (the top of the model-view stack without an argument).
    void setBuiltinUniforms(const Matrix4& modelView);
    void setBuiltinUniforms();

    // -1 when the program does not use the name (or has no program object).
    GLint uniformLocation(const char* name) const;
    GLint attributeLocation(const char* name) const;

    // Each sends the value only when it differs from the last one sent for the location;
    // the program must be current.
    void setUniformLocationWith1i(GLint location, GLint value);
    void setUniformLocationWith1f(GLint location, GLfloat value);
    void setUniformLocationWith2f(GLint location, GLfloat a, GLfloat b);
    void setUniformLocationWith4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d);
    void setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* values, unsigned count);

    // False for a negative location or when the bytes equal those last recorded for it;
    // otherwise records a copy of them and answers true.
    bool setUniformIfChanged(GLint location, const void* bytes, std::size_t length);

    GLuint program() const { return program_; }
    GLuint vertexShader() const { return vertexShader_; }
    GLuint fragmentShader() const { return fragmentShader_; }
    GLint builtinUniformLocation(BuiltinUniform u) const { return builtinUniforms_[u]; }
    uint32_t builtinUniformFlags() const { return builtinUniformFlags_; }

    virtual std::string description() const;

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    GLProgram() = default;
    ~GLProgram() override;

private:
    friend class ShaderCache;

    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void deleteObjects();

    GLuint program_ = 0;
    GLuint vertexShader_ = 0;
    GLuint fragmentShader_ = 0;
    GLint builtinUniforms_[builtinUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<GLint, std::vector<uint8_t>> uniformCache_;
    uint32_t builtinUniformFlags_ = 0;
};

} // namespace vn
