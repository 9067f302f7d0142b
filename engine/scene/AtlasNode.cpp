/*
 * Draws a run of textured quads from one atlas with a single command. Initialisation obtains a
 * texture, builds the atlas, derives blending and colour handling from the texture's alpha and
 * counts the cells that fit. draw() then submits the smaller of the atlas's quad count and the
 * requested count. For premultiplied textures the node colour is scaled by opacity, so the
 * unscaled colour is kept apart and scaled afresh on each change.
 */
#include "engine/scene/AtlasNode.h"

#include <algorithm>
#include <utility>

#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/TextureAtlas.h"

namespace vn {

AtlasNode* AtlasNode::create(const std::string& tileFile, int32_t itemWidth, int32_t itemHeight,
                             int32_t itemsToRender)
{
    return createAutoreleased<AtlasNode>(
        [&](AtlasNode* n) { return n->initFromTileFile(tileFile, itemWidth, itemHeight, itemsToRender); });
}

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() = default;

bool AtlasNode::initFromTileFile(const std::string& tileFile, int32_t itemWidth, int32_t itemHeight,
                                 int32_t itemsToRender)
{
    TextureCache* cache = Director::instance()->textureCache();
    Texture2D* texture = cache ? cache->addImage(tileFile) : nullptr;
    if (!texture) {
        engineLog("AtlasNode: cannot load the tile image '%s'", tileFile.c_str());
        return false;
    }
    return initFromTexture(texture, itemWidth, itemHeight, itemsToRender);
}

bool AtlasNode::initFromTexture(Texture2D* texture, int32_t itemWidth, int32_t itemHeight,
                                int32_t itemsToRender)
{
    if (!texture) {
        engineLog("AtlasNode: initialisation needs a texture");
        return false;
    }
    if (itemWidth <= 0 || itemHeight <= 0) {
        engineLog("AtlasNode: cells of %d x %d are refused; both sides must be positive", itemWidth,
                  itemHeight);
        return false;
    }
    // Held locally until the last step that can fail has passed, so a refused initialisation
    // leaves the current atlas in place.
    RefPtr<TextureAtlas> atlas(TextureAtlas::create(texture, itemsToRender));
    if (!atlas) {
        engineLog("AtlasNode: no texture atlas of %d quads could be made", itemsToRender);
        return false;
    }
    if (!Node::init())
        return false;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    plainColor_ = ColorRGB::white;
    opacityModifiesRGB_ = true;
    blend_ = BlendFactors::alphaPremultiplied;
    textureAtlas_ = std::move(atlas);
    // These three calls read the texture through textureAtlas_, so the atlas must be stored first;
    // calculateMaxItems also divides by the cell sides set above. The blend and opacity values
    // assigned before are replaced here to suit the texture.
    updateBlendFactors();
    updateOpacityModifiesRGB();
    calculateMaxItems();
    quadsToDraw_ = itemsToRender;

    // A null program does not fail initialisation: the uniform location is then -1, and draw()
    // looks up its own program.
    GLProgram* program = ShaderCache::programIfGLReady(GLProgram::shaderPositionTextureUColor);
    setShaderProgram(program);
    colorUniform_ = program ? program->uniformLocation("u_color") : -1;
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* tex = texture();
    if (!tex)
        return;
    // The texture in pixels when the cells are pixels, else in points.
    const Size size = ignoreContentScale_
                          ? Size(static_cast<float>(tex->pixelsWide()), static_cast<float>(tex->pixelsHigh()))
                          : tex->contentSize();
    // Only whole cells count: a width of 100 with cells of 32 gives 3 per row.
    itemsPerRow_ = static_cast<int32_t>(size.width / static_cast<float>(itemWidth_));
    itemsPerColumn_ = static_cast<int32_t>(size.height / static_cast<float>(itemHeight_));
}

void AtlasNode::updateBlendFactors()
{
    Texture2D* tex = texture();
    // Straight-alpha blending is chosen only when a texture reports it; having no texture counts
    // as premultiplied here.
    blend_ = tex && !tex->hasPremultipliedAlpha() ? BlendFactors::alphaNonPremultiplied
                                                  : BlendFactors::alphaPremultiplied;
}

void AtlasNode::updateOpacityModifiesRGB()
{
    Texture2D* tex = texture();
    // Premultiplied blending adds the source colour without multiplying it by alpha, so RGB must
    // be scaled along with the opacity or a fading node would stay too bright.
    opacityModifiesRGB_ = tex && tex->hasPremultipliedAlpha();
}

// ---------------------------------------------------------------------------------------
// Drawing

void AtlasNode::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    (void)transformUpdated;
    if (!renderer || !textureAtlas_ || !textureAtlas_->texture())
        return;
    // Only the quads of the current items: a shorter text leaves older quads in the atlas.
    const int32_t quads = std::min(textureAtlas_->totalQuads(), quadsToDraw_);
    if (quads <= 0)
        return;
    GLProgram* program = ShaderCache::programIfGLReady(GLProgram::shaderPositionTextureColorNoMVP);
    if (!program)
        return;
    // The command is a member and the renderer is given its address, so this node provides the
    // storage.
    command_.init(0, static_cast<int32_t>(vertexZ()), textureAtlas_->texture()->name(), program, blend_,
                  textureAtlas_->quads(), quads, transform);
    renderer->addCommand(&command_);
}

// ---------------------------------------------------------------------------------------
// Texture, colour and opacity

Texture2D* AtlasNode::texture() const
{
    return textureAtlas_ ? textureAtlas_->texture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!textureAtlas_) {
        engineLog("AtlasNode: setTexture before initialisation is ignored");
        return;
    }
    textureAtlas_->setTexture(texture);
    // A new texture decides the blend factors again, replacing any set through setBlendFunc.
    updateBlendFactors();
    updateOpacityModifiesRGB();
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas)
{
    textureAtlas_ = atlas;
}

void AtlasNode::setColor(const ColorRGB& color)
{
    plainColor_ = color;
    ColorRGB shown = color;
    if (opacityModifiesRGB_) {
        // Integer arithmetic, truncated: 200 at opacity 128 becomes 25600 / 255 = 100. Starting
        // from the unscaled colour each time keeps that loss from building up.
        const int opacity = displayedOpacity();
        shown.r = static_cast<uint8_t>(color.r * opacity / 255);
        shown.g = static_cast<uint8_t>(color.g * opacity / 255);
        shown.b = static_cast<uint8_t>(color.b * opacity / 255);
    }
    Node::setColor(shown);
}

const ColorRGB& AtlasNode::color() const
{
    // Gives back the colour as requested, not as scaled, so reading it and setting it again does
    // not darken the node.
    return opacityModifiesRGB_ ? plainColor_ : Node::color();
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    // The node's opacity goes first because setColor scales by displayedOpacity().
    Node::setOpacity(opacity);
    if (opacityModifiesRGB_)
        setColor(plainColor_);
}

void AtlasNode::setOpacityModifiesRGB(bool modifies)
{
    // Read before the flag changes, since color() picks its source by that flag. Switching it off
    // thus restores the unscaled colour.
    const ColorRGB current = color();
    opacityModifiesRGB_ = modifies;
    setColor(current);
}

} // namespace vn
