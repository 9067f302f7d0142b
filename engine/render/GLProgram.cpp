/*
 * Builds a shader program from source, links it, and feeds it uniforms while skipping values it
 * already holds. The order is initWithSources, bindAttribute, link, updateUniforms, and then use
 * and setBuiltinUniforms for drawing. updateUniforms records which built-in uniforms the linked
 * program really reads, and setBuiltinUniforms computes and sends only those. The uniform setters
 * pass through setUniformIfChanged, which compares against the bytes last recorded for the
 * location. A failed compile or link ends in deleteObjects, which returns the three object names
 * to 0.
 */
#include "engine/render/GLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

namespace vn {

// Same order as the BuiltinUniform enum: updateUniforms uses one index for both the name and the
// slot its location goes to.
const char* const GLProgram::builtinUniformNames[builtinUniformCount] = {
    "VN_PMatrix", "VN_MVMatrix", "VN_MVPMatrix", "VN_Time",
    "VN_SinTime", "VN_CosTime",  "VN_Random01",  "VN_Texture0",
};

// Declaring all of these costs a shader nothing: one it does not read is not active after linking,
// its location is -1, and updateUniforms leaves its flag clear. The last line is a GLSL comment,
// so its newline must stay or the first line of the stage's source would join it.
const char* const GLProgram::builtinHeader = "uniform mat4 VN_PMatrix;\n"
                                             "uniform mat4 VN_MVMatrix;\n"
                                             "uniform mat4 VN_MVPMatrix;\n"
                                             "uniform vec4 VN_Time;\n"
                                             "uniform vec4 VN_SinTime;\n"
                                             "uniform vec4 VN_CosTime;\n"
                                             "uniform vec4 VN_Random01;\n"
                                             "//VN INCLUDES END\n\n";

const char* const GLProgram::fragmentPrecisionPrelude = "#ifdef GL_ES\nprecision mediump float;\n#endif\n";

// Fills strings with pointers, not copies, so source must live until OpenGL has taken the text. A
// vertex stage gets header and source (2); a fragment stage gets precision, header and source (3),
// with the precision first because the header already declares float uniforms.
int GLProgram::stageSources(GLenum type, const char* source, const char* strings[3])
{
    int count = 0;
    if (type == GL_FRAGMENT_SHADER)
        strings[count++] = fragmentPrecisionPrelude;
    strings[count++] = builtinHeader;
    strings[count++] = source;
    return count;
}

namespace {
// One source shared by all programs, built on first use and empty until setElapsedTimeSource is
// called.
GLProgram::ElapsedTimeSource& elapsedTimeSource()
{
    static GLProgram::ElapsedTimeSource source;
    return source;
}

const char* stageName(GLenum type)
{
    return type == GL_VERTEX_SHADER ? "vertex" : "fragment";
}

std::string shaderInfoLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length OpenGL reports includes the terminating zero, so 1 means an empty log just as 0
    // does.
    if (length <= 1)
        return "(no message)";
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    // Cuts the string at the terminator, which would otherwise stay inside it as a character.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string programInfoLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return "(no message)";
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Drivers end their messages with a newline; the log adds its own.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}
} // namespace

void GLProgram::setElapsedTimeSource(ElapsedTimeSource source)
{
    elapsedTimeSource() = std::move(source);
}

GLProgram* GLProgram::create()
{
    return createAutoreleased<GLProgram>([](GLProgram*) { return true; });
}

GLProgram::~GLProgram()
{
    deleteObjects();
}

void GLProgram::deleteObjects()
{
    // Only names that exist reach OpenGL, so a program that never got its objects can die
    // without a context.
    if (vertexShader_)
        gl::deleteShader(vertexShader_);
    if (fragmentShader_)
        gl::deleteShader(fragmentShader_);
    // Goes through GLStateCache, as use() does, instead of calling gl::deleteProgram directly.
    if (program_)
        GLStateCache::deleteProgram(program_);
    // Zero marks a name as gone, so a second call, such as the destructor's after a failed link,
    // deletes nothing.
    vertexShader_ = fragmentShader_ = program_ = 0;
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource)
{
    // A second call would overwrite the name of the existing program and leak it. After a failed
    // attempt program_ is 0 again, so another try is allowed.
    if (program_) {
        engineLog("GLProgram: initWithSources refused, program %u already exists", program_);
        return false;
    }
    program_ = gl::createProgram();
    if (!program_) {
        engineLog("GLProgram: cannot create a program object (is an OpenGL context current?)");
        return false;
    }
    if (vertexSource && *vertexSource) {
        if (!compileShader(&vertexShader_, GL_VERTEX_SHADER, vertexSource)) {
            // compileShader has already reset its own shader to 0, so this removes the program
            // and, when the fragment stage failed, the vertex shader compiled before it.
            deleteObjects();
            return false;
        }
        gl::attachShader(program_, vertexShader_);
    }
    if (fragmentSource && *fragmentSource) {
        if (!compileShader(&fragmentShader_, GL_FRAGMENT_SHADER, fragmentSource)) {
            deleteObjects();
            return false;
        }
        gl::attachShader(program_, fragmentShader_);
    }
    VN_CHECK_GL_ERROR();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source)
{
    *shader = gl::createShader(type);
    if (!*shader) {
        engineLog("GLProgram: cannot create a %s shader object", stageName(type));
        return false;
    }
    const GLchar* sources[3];
    const int count = stageSources(type, source, sources);
    // Null lengths tell OpenGL that each string ends at its zero. It copies the text during the
    // call, so the local array may go away afterwards.
    gl::shaderSource(*shader, count, sources, nullptr);
    gl::compileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        engineLog("GLProgram: the %s shader does not compile: %s", stageName(type),
                  trimmed(shaderInfoLog(*shader)).c_str());
        // The log has to be read before this, since it belongs to the shader object.
        gl::deleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

void GLProgram::bindAttribute(const char* name, GLuint location)
{
    if (!program_) {
        engineLog("GLProgram: bindAttribute('%s') skipped, no program object", name ? name : "");
        return;
    }
    // OpenGL applies the binding at the next link; a program already linked keeps its locations.
    gl::bindAttribLocation(program_, location, name);
}

bool GLProgram::link()
{
    if (!program_) {
        engineLog("GLProgram: link skipped, no program object (did initWithSources fail?)");
        return false;
    }
    gl::linkProgram(program_);
    // The linked program no longer needs the shader objects. They are still attached, so OpenGL
    // only marks them now and frees them along with the program. Clearing the names keeps
    // deleteObjects from deleting them again.
    if (vertexShader_)
        gl::deleteShader(vertexShader_);
    if (fragmentShader_)
        gl::deleteShader(fragmentShader_);
    vertexShader_ = fragmentShader_ = 0;

    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        engineLog("GLProgram: program %u does not link: %s", program_,
                  trimmed(programInfoLog(program_)).c_str());
        deleteObjects();
        return false;
    }
    VN_CHECK_GL_ERROR();
    return true;
}

// Needs a linked program, since locations exist only after linking. The flags are rebuilt from
// zero on each call.
void GLProgram::updateUniforms()
{
    if (!program_) {
        engineLog("GLProgram: updateUniforms skipped, no program object");
        return;
    }
    for (int i = 0; i < builtinUniformCount; ++i)
        builtinUniforms_[i] = gl::getUniformLocation(program_, builtinUniformNames[i]);

    builtinUniformFlags_ = 0;
    // The three time vectors share one flag; those the program lacks have location -1, and their
    // upload is dropped in setUniformIfChanged.
    if (builtinUniforms_[uniformTime] != -1 || builtinUniforms_[uniformSinTime] != -1 ||
        builtinUniforms_[uniformCosTime] != -1)
        builtinUniformFlags_ |= flagTime;
    if (builtinUniforms_[uniformMVPMatrix] != -1)
        builtinUniformFlags_ |= flagMVP;
    if (builtinUniforms_[uniformMVMatrix] != -1)
        builtinUniformFlags_ |= flagMV;
    if (builtinUniforms_[uniformPMatrix] != -1)
        builtinUniformFlags_ |= flagP;
    if (builtinUniforms_[uniformRandom01] != -1)
        builtinUniformFlags_ |= flagRandom;

    // glUniform calls act on the current program, so this one must be current before the sampler
    // is set. The sampler has no flag because its value is set here and not in setBuiltinUniforms.
    use();
    setUniformLocationWith1i(builtinUniforms_[uniformSampler], 0);
}

void GLProgram::use()
{
    GLStateCache::useProgram(program_);
}

void GLProgram::setBuiltinUniforms()
{
    setBuiltinUniforms(MatrixStack::get(MatrixMode::modelView).top());
}

// The program must be current. The projection comes from its stack even when the caller supplies
// the model-view matrix.
void GLProgram::setBuiltinUniforms(const Matrix4& modelView)
{
    if (builtinUniformFlags_ == 0)
        return;
    const Matrix4& projection = MatrixStack::get(MatrixMode::projection).top();
    if (builtinUniformFlags_ & flagP)
        setUniformLocationWithMatrix4fv(builtinUniforms_[uniformPMatrix], projection.m, 1);
    if (builtinUniformFlags_ & flagMV)
        setUniformLocationWithMatrix4fv(builtinUniforms_[uniformMVMatrix], modelView.m, 1);
    if (builtinUniformFlags_ & flagMVP) {
        // The model-view matrix stands on the right, so it applies to a vertex first and the
        // projection second.
        const Matrix4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(builtinUniforms_[uniformMVPMatrix], mvp.m, 1);
    }
    if (builtinUniformFlags_ & flagTime) {
        const ElapsedTimeSource& source = elapsedTimeSource();
        const float t = static_cast<float>(source ? source() : 0.0);
        // At t = 2 seconds this sends (0.2, 2, 4, 8). While the time stands still the bytes repeat
        // and nothing is uploaded.
        setUniformLocationWith4f(builtinUniforms_[uniformTime], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationWith4f(builtinUniforms_[uniformSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(builtinUniforms_[uniformCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    if (builtinUniformFlags_ & flagRandom) {
        // Drawn one by one so the components take the generator's values in order.
        GLfloat r[4];
        // Each component lies in 0 to 1, both ends included. A program without the flag draws
        // nothing from std::rand, whose sequence is shared with the rest of the process.
        for (GLfloat& v : r)
            v = static_cast<GLfloat>(std::rand()) / static_cast<GLfloat>(RAND_MAX);
        setUniformLocationWith4fv(builtinUniforms_[uniformRandom01], r, 1);
    }
}

GLint GLProgram::uniformLocation(const char* name) const
{
    // The -1 can go straight to the setters, which ignore negative locations.
    if (!program_ || !name)
        return -1;
    return gl::getUniformLocation(program_, name);
}

GLint GLProgram::attributeLocation(const char* name) const
{
    if (!program_ || !name)
        return -1;
    return glGetAttribLocation(program_, name);
}

// The new bytes are recorded before anything is sent, so a caller that gets true must upload them;
// otherwise the next call with the same value is skipped although OpenGL never received it.
bool GLProgram::setUniformIfChanged(GLint location, const void* bytes, std::size_t length)
{
    if (location < 0)
        return false;
    const auto* data = static_cast<const uint8_t*>(bytes);
    auto it = uniformCache_.find(location);
    if (it == uniformCache_.end()) {
        uniformCache_.emplace(location, std::vector<uint8_t>(data, data + length));
        return true;
    }
    std::vector<uint8_t>& cached = it->second;
    // Compares bytes, not numbers: 0.0 and -0.0 count as different and are sent. A changed length
    // also counts as a change, for example 16 bytes for one vec4 against 32 for two.
    if (cached.size() == length && std::memcmp(cached.data(), data, length) == 0)
        return false;
    cached.assign(data, data + length);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint value)
{
    if (setUniformIfChanged(location, &value, sizeof value))
        gl::uniform1i(location, value);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat value)
{
    if (setUniformIfChanged(location, &value, sizeof value))
        gl::uniform1f(location, value);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat a, GLfloat b)
{
    const GLfloat values[2] = {a, b};
    if (setUniformIfChanged(location, values, sizeof values))
        gl::uniform2f(location, a, b);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
{
    const GLfloat values[4] = {a, b, c, d};
    // Shares the 16-byte record of the array form, so a vec4 sent by either one is not repeated by
    // the other.
    setUniformLocationWith4fv(location, values, 1);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* values, unsigned count)
{
    if (setUniformIfChanged(location, values, sizeof(GLfloat) * 4 * count))
        gl::uniform4fv(location, static_cast<GLsizei>(count), values);
}

// values must hold 16 floats for each matrix, so count = 1 compares and stores 64 bytes.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* values, unsigned count)
{
    if (setUniformIfChanged(location, values, sizeof(GLfloat) * 16 * count))
        gl::uniformMatrix4fv(location, static_cast<GLsizei>(count), values);
}

// After link has run, both shader names print as 0, because the shader objects are given up there.
std::string GLProgram::description() const
{
    return formatString("<GLProgram = %08lX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)),
                        static_cast<int>(program_), static_cast<int>(vertexShader_),
                        static_cast<int>(fragmentShader_));
}

} // namespace vn
