/*
 * Keeps settings and OpenGL facts in one table of keys and values, with the facts also held in
 * typed fields for quick access. gatherGPUInfo fills both from the current context and passes the
 * extension string to storeExtensionFacts. Until then the "gl." keys are absent and the fields
 * hold zero or false.
 */
#include "engine/runtime/Configuration.h"

#include <GL/glew.h>

namespace vn {

namespace {
Configuration* configurationInstance = nullptr;

std::string glText(GLenum name)
{
    // glGetString answers null on an error, and a std::string must not be built from a null
    // pointer.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}
} // namespace

Configuration* Configuration::instance()
{
    if (!configurationInstance)
        configurationInstance = new Configuration();
    return configurationInstance;
}

void Configuration::destroyInstance()
{
    if (configurationInstance) {
        // Settings made with setValue go with the instance; the next one starts from the
        // constructor's entries and needs its GPU facts gathered again.
        configurationInstance->release();
        configurationInstance = nullptr;
    }
}

Configuration::Configuration()
{
    valueDict_["vn.version"] = "1.0";
    valueDict_["vn.compiled_with_profiler"] = false;
    valueDict_["vn.compiled_with_gl_state_cache"] = true;
    valueDict_["vn.build_type"] = "RELEASE";
}

Variant Configuration::valueForKey(const std::string& key, const Variant& defaultValue) const
{
    // Uses find because operator[] would insert an entry for a missing key, which a const method
    // cannot do.
    auto it = valueDict_.find(key);
    return it == valueDict_.end() ? defaultValue : it->second;
}

void Configuration::setValue(const std::string& key, const Variant& value)
{
    // Changes the table only: setting "gl.max_texture_size" here leaves maxTextureSize() as it
    // was.
    valueDict_[key] = value;
}

bool Configuration::hasExtension(const char* name) const
{
    // A substring search, so the prefixless "vertex_array_object" matches both
    // GL_ARB_vertex_array_object and GL_APPLE_vertex_array_object.
    return extensionsKnown_ && glExtensions_.find(name) != std::string::npos;
}

void Configuration::gatherGPUInfo()
{
    valueDict_["gl.vendor"] = glText(GL_VENDOR);
    valueDict_["gl.renderer"] = glText(GL_RENDERER);
    valueDict_["gl.version"] = glText(GL_VERSION);

    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    maxTextureSize_ = value;
    valueDict_["gl.max_texture_size"] = maxTextureSize_;
    // A failed glGetIntegerv leaves its output untouched; without this reset the texture size
    // would be stored as the number of units.
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    maxTextureUnits_ = value;
    valueDict_["gl.max_texture_units"] = maxTextureUnits_;

    storeExtensionFacts(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

void Configuration::storeExtensionFacts(const char* extensions)
{
    // Both members must be set before the loop below, since hasExtension reads them. The text is
    // copied, so it does not depend on the context's string.
    extensionsKnown_ = extensions != nullptr;
    glExtensions_ = extensions ? extensions : "";

    // Each fact: its flag, the key it is published under and the extension that grants it.
    const struct {
        bool Configuration::*flag;
        const char* key;
        const char* extension;
    } facts[] = {
        {&Configuration::supportsETC1_, "gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {&Configuration::supportsS3TC_, "gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {&Configuration::supportsATITC_, "gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
        {&Configuration::supportsPVRTC_, "gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
        {&Configuration::supportsBGRA8888_, "gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888"},
        {&Configuration::supportsDiscardFramebuffer_, "gl.supports_discard_framebuffer",
         "GL_EXT_discard_framebuffer"},
        {&Configuration::supportsVertexArrayObject_, "gl.supports_vertex_array_object",
         "vertex_array_object"},
    };
    for (const auto& fact : facts) {
        // Assigned whether found or not, so gathering again for another context also clears flags
        // it does not support.
        this->*fact.flag = hasExtension(fact.extension);
        valueDict_[fact.key] = this->*fact.flag;
    }
    supportsNPOT_ = true;
    valueDict_["gl.supports_NPOT"] = supportsNPOT_;
}

} // namespace vn
