#include "engine/render/ShaderCache.h"

#include "engine/render/BuiltinShaders.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {
ShaderCache* shaderCacheInstance = nullptr;

struct AttributeBinding {
    const char* name;
    GLuint location;
};

constexpr AttributeBinding positionAttr{GLProgram::attributeNamePosition, GLProgram::vertexAttribPosition};
constexpr AttributeBinding colorAttr{GLProgram::attributeNameColor, GLProgram::vertexAttribColor};
constexpr AttributeBinding texCoordAttr{GLProgram::attributeNameTexCoord, GLProgram::vertexAttribTexCoords};
// The draw node's program names its coordinates in lower case but is fed at the same location.
constexpr AttributeBinding lowerTexCoordAttr{"a_texcoord", GLProgram::vertexAttribTexCoords};
constexpr AttributeBinding noAttr{nullptr, 0};

struct BuiltinProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
    AttributeBinding attributes[3];
};

// In the order they are built.
const BuiltinProgram builtinPrograms[] = {
    {GLProgram::shaderPositionTextureColor, shaders::positionTextureColorVert, shaders::positionTextureColorFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionTextureColorNoMVP, shaders::positionTextureColorNoMVPVert,
     shaders::positionTextureColorFrag, {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionTextureColorAlphaTest, shaders::positionTextureColorNoMVPVert,
     shaders::positionTextureColorAlphaTestFrag, {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionColor, shaders::positionColorVert, shaders::positionColorFrag,
     {positionAttr, colorAttr, noAttr}},
    {GLProgram::shaderPositionColorNoMVP, shaders::positionTextureColorNoMVPVert, shaders::positionColorFrag,
     {positionAttr, colorAttr, noAttr}},
    {GLProgram::shaderPositionTexture, shaders::positionTextureVert, shaders::positionTextureFrag,
     {positionAttr, texCoordAttr, noAttr}},
    {GLProgram::shaderPositionTextureUColor, shaders::positionTextureVert, shaders::positionTextureUColorFrag,
     {positionAttr, texCoordAttr, noAttr}},
    {GLProgram::shaderPositionTextureA8Color, shaders::positionTextureColorVert, shaders::positionTextureA8ColorFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderPositionUColor, shaders::positionUColorVert, shaders::positionColorFrag,
     {positionAttr, noAttr, noAttr}},
    {GLProgram::shaderPositionLengthTextureColor, shaders::positionLengthTextureColorVert,
     shaders::positionLengthTextureColorFrag, {positionAttr, lowerTexCoordAttr, colorAttr}},
    {GLProgram::shaderLabelNormal, shaders::positionTextureColorVert, shaders::labelNormalFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelGlow, shaders::positionTextureColorVert, shaders::labelGlowFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelOutline, shaders::positionTextureColorVert, shaders::labelOutlineFrag,
     {positionAttr, colorAttr, texCoordAttr}},
    {GLProgram::shaderLabelShadow, shaders::positionTextureColorVert, shaders::labelShadowFrag,
     {positionAttr, colorAttr, texCoordAttr}},
};
static_assert(sizeof builtinPrograms / sizeof builtinPrograms[0] == ShaderCache::builtinProgramCount);
}  // namespace

ShaderCache* ShaderCache::instance()
{
    if (!shaderCacheInstance) {
        shaderCacheInstance = new ShaderCache();
        shaderCacheInstance->loadDefaultPrograms();
    }
    return shaderCacheInstance;
}

void ShaderCache::destroyInstance()
{
    if (shaderCacheInstance) {
        shaderCacheInstance->release();
        shaderCacheInstance = nullptr;
    }
}

ShaderCache::ShaderCache() = default;

void ShaderCache::loadDefaultPrograms()
{
    for (const BuiltinProgram& entry : builtinPrograms) {
        // Built without the autorelease pool: the cache's reference is the only one.
        RefPtr<GLProgram> program = RefPtr<GLProgram>::adopt(new GLProgram());
        if (!program->initWithSources(entry.vertex, entry.fragment)) {
            engineLog("ShaderCache: program '%s' left out, a stage does not compile", entry.key);
            continue;
        }
        for (const AttributeBinding& attribute : entry.attributes)
            if (attribute.name)
                program->bindAttribute(attribute.name, attribute.location);
        if (!program->link()) {
            engineLog("ShaderCache: program '%s' left out, it does not link", entry.key);
            continue;
        }
        program->updateUniforms();
        programs_[entry.key] = program;
    }
}

GLProgram* ShaderCache::programForKey(const std::string& key) const
{
    auto it = programs_.find(key);
    return it == programs_.end() ? nullptr : it->second.get();
}

void ShaderCache::addProgram(GLProgram* program, const std::string& key)
{
    if (!program) {
        programs_.erase(key);
        return;
    }
    programs_[key] = program;
}

}  // namespace vn
