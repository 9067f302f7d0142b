// vn::AtlasNode: a node that draws a grid-cut texture through its own vn::TextureAtlas, one
// quad per item, with one quad command for all of them. Subclasses fill the quads in
// updateAtlasValues (the base does nothing); the atlas label is the one in the engine.
// Owns its atlas; made by create() (autoreleased). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/QuadCommand.h"
#include "engine/runtime/Types.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureAtlas.h"
#include "engine/scene/TextureProtocol.h"

namespace vn {

class AtlasNode : public Node, public TextureProtocol {
public:
    // The tile image from the texture cache; null when it cannot be loaded.
    static AtlasNode* create(const std::string& tileFile, int32_t itemWidth, int32_t itemHeight,
                             int32_t itemsToRender);

    AtlasNode();
    ~AtlasNode() override;

    [[nodiscard]] bool initFromTileFile(const std::string& tileFile, int32_t itemWidth, int32_t itemHeight,
                                        int32_t itemsToRender);
    // Cell size in points (pixels when ignoreContentScale); an atlas of itemsToRender quads.
    // False for no texture, a cell side of 0 or less, or an atlas that cannot be made.
    [[nodiscard]] bool initFromTexture(Texture2D* texture, int32_t itemWidth, int32_t itemHeight,
                                       int32_t itemsToRender);

    virtual void updateAtlasValues() {}

    // One quad command with every quad of the atlas.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;

    // TextureProtocol: the atlas texture; blend factors and opacity-modifies-RGB follow its
    // premultiplied flag.
    Texture2D* texture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFactors& blend) override { blend_ = blend; }
    const BlendFactors& blendFunc() const override { return blend_; }

    // The colour is kept in plainColor; with opacity modifying RGB the node colour is it
    // times the displayed opacity / 255.
    void setColor(const ColorRGB& color) override;
    const ColorRGB& color() const override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifiesRGB(bool modifies) override;
    bool opacityModifiesRGB() const override { return opacityModifiesRGB_; }

    TextureAtlas* textureAtlas() const { return textureAtlas_.get(); }
    void setTextureAtlas(TextureAtlas* atlas);
    int32_t quadsToDraw() const { return quadsToDraw_; }
    void setQuadsToDraw(int32_t quads) { quadsToDraw_ = quads; }
    // Set before initialisation: cell sizes and the texture size are then taken in pixels.
    void setIgnoreContentScale(bool ignore) { ignoreContentScale_ = ignore; }
    bool isIgnoreContentScale() const { return ignoreContentScale_; }

    int32_t itemsPerRow() const { return itemsPerRow_; }
    int32_t itemsPerColumn() const { return itemsPerColumn_; }
    int32_t itemWidth() const { return itemWidth_; }
    int32_t itemHeight() const { return itemHeight_; }
    int32_t colorUniformLocation() const { return colorUniform_; }

protected:
    void calculateMaxItems();
    void updateBlendFactors();
    void updateOpacityModifiesRGB();

    int32_t itemsPerRow_ = 0;
    int32_t itemsPerColumn_ = 0;
    int32_t itemWidth_ = 0;
    int32_t itemHeight_ = 0;
    ColorRGB plainColor_ = ColorRGB::white;
    RefPtr<TextureAtlas> textureAtlas_;
    bool opacityModifiesRGB_ = false;
    BlendFactors blend_ = BlendFactors::alphaPremultiplied;
    int32_t quadsToDraw_ = 0;
    int32_t colorUniform_ = -1;
    bool ignoreContentScale_ = false;
    QuadCommand command_;
};

} // namespace vn
