// vn::TextureProtocol: a node that draws one texture (sprites, batch nodes, atlas nodes)
// lets others set and read it along with its blend factors. An interface only; the node
// holds (retains) the texture. Main thread only.
#pragma once

#include "engine/scene/BlendProtocol.h"

namespace vn {

class Texture2D;

class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* texture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace vn
