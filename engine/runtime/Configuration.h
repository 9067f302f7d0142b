// vn::Configuration: the engine's store of settings and of facts about the OpenGL
// implementation. One instance, created on first use, destroyed by the director's purge.
// gatherGPUInfo() needs a current OpenGL context; everything else works without one.
#pragma once

#include <string>

#include "engine/runtime/Object.h"
#include "engine/runtime/Variant.h"

namespace vn {

class Configuration : public Object {
public:
    static Configuration* instance();
    // Destroys the single instance; a later instance() makes a fresh one.
    static void destroyInstance();

    // The stored value, or defaultValue when the key is absent.
    Variant valueForKey(const std::string& key, const Variant& defaultValue = Variant()) const;
    void setValue(const std::string& key, const Variant& value);

    // Reads the facts of the current OpenGL context into the table and the fields below.
    void gatherGPUInfo();
    // Derives the extension flags (and their "gl.supports_*" entries) from an extension
    // string; gatherGPUInfo passes GL_EXTENSIONS. Null leaves every flag false except NPOT,
    // which every OpenGL 2.0 implementation has.
    void storeExtensionFacts(const char* extensions);

    int maxTextureSize() const { return maxTextureSize_; }
    int maxTextureUnits() const { return maxTextureUnits_; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    bool supportsETC1() const { return supportsETC1_; }
    bool supportsS3TC() const { return supportsS3TC_; }
    bool supportsATITC() const { return supportsATITC_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    // Always false: no drawing code uses vertex-array objects.
    bool supportsShareableVAO() const { return false; }
    const std::string& glExtensions() const { return glExtensions_; }

private:
    Configuration();
    bool hasExtension(const char* name) const;

    int maxTextureSize_ = 0;
    int maxTextureUnits_ = 0;
    bool supportsPVRTC_ = false;
    bool supportsETC1_ = false;
    bool supportsS3TC_ = false;
    bool supportsATITC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    bool supportsVertexArrayObject_ = false; // gathered and stored, but see supportsShareableVAO
    bool extensionsKnown_ = false;           // false while the extension string was null
    std::string glExtensions_;
    VariantMap valueDict_;
};

} // namespace vn
