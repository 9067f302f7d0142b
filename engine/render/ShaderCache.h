// vn::ShaderCache: the built-in shader programs by key (GLProgram::shaderPositionTextureColor
// and the thirteen others), built once when the cache is first asked for, plus any program
// added under a key of its own. Holds one reference to each program. One instance, created
// on first use (an OpenGL context must be current then) and destroyed by the director's
// purge through destroyInstance(). Main thread only.
//
//     GLProgram* p = ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColorNoMVP);
//     if (p) node->setShaderProgram(p);   // null only when that program failed to build
#pragma once

#include <string>
#include <unordered_map>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/GLProgram.h"
#include "engine/runtime/Object.h"

namespace vn {

class ShaderCache : public Object {
public:
    static constexpr int builtinProgramCount = shaders::builtinProgramCount;

    // Created and loaded with the built-in programs on the first call.
    static ShaderCache* instance();
    // Releases the instance and its programs; a later instance() builds them again.
    static void destroyInstance();

    // The program registered under the key, or null.
    GLProgram* programForKey(const std::string& key) const;
    // The same while the director has an OpenGL context; without one, null, and the cache
    // is not made (its programs would call GL). Nodes made then have no program and draw
    // nothing.
    static GLProgram* programIfGLReady(const std::string& key);
    // Registers (retains) the program under the key, replacing (releasing) any earlier one.
    // A null program removes the key.
    void addProgram(GLProgram* program, const std::string& key);
    std::size_t programCount() const { return programs_.size(); }

private:
    ShaderCache();
    ~ShaderCache() override = default;

    // Builds the fourteen programs in their fixed order; one that fails is logged and left out.
    void loadDefaultPrograms();

    std::unordered_map<std::string, RefPtr<GLProgram>> programs_;
};

} // namespace vn
