/*
 * Builds the built-in GL programs on first use and answers lookups by key from one shared map.
 * Each program is compiled, given its attribute locations, linked and asked for its uniforms, in
 * that order, before it is registered. programIfGLReady is the entry for callers that may run
 * without a context, because instance() would start building at once.
 */
#include "engine/render/ShaderCache.h"

#include "engine/render/BuiltinShaders.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {
ShaderCache* shaderCacheInstance = nullptr;
} // namespace

ShaderCache* ShaderCache::instance()
{
    if (!shaderCacheInstance) {
        // The pointer is set before loading, so a call to instance() during the load gets this
        // object instead of making a second one.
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
    for (const shaders::BuiltinProgramSource& entry : shaders::builtinPrograms) {
        // Built without the autorelease pool: the cache's reference is the only one.
        RefPtr<GLProgram> program = RefPtr<GLProgram>::adopt(new GLProgram());
        if (!program->initWithSources(entry.vertex, entry.fragment)) {
            engineLog("ShaderCache: program '%s' left out, a stage does not compile", entry.key);
            continue;
        }
        // Locations bound to attributes take effect at the next link, so this has to precede
        // link(). Entries with a null name are skipped.
        for (const shaders::AttributeBinding& attribute : entry.attributes)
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

GLProgram* ShaderCache::programIfGLReady(const std::string& key)
{
    if (!Director::exists() || !Director::instance()->hasGLContext())
        return nullptr;
    return instance()->programForKey(key);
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

} // namespace vn
