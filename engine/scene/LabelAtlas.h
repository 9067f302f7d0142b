// vn::LabelAtlas: a text drawn from a character map image cut into equal cells, one quad per
// character in the atlas node's texture atlas; character c shows cell (c - mapStartChar)
// mod 256, counted along rows. Characters outside the map give cells beyond it (texture
// coordinates past 0..1), nothing is refused. The director's statistics use three.
// Made by create() (autoreleased). Main thread only.
//
//     LabelAtlas* fps = LabelAtlas::create("00.0", digits, 12, 32, '.');
//     fps->setString("59.9");            // rebuilds the quads; content size 48 x 32
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/AtlasNode.h"
#include "engine/scene/LabelProtocol.h"

namespace vn {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // Empty text, no map; initialise with one of the init forms.
    static LabelAtlas* create();
    // The map from the texture cache; null when it cannot be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                              int32_t itemHeight, int32_t startCharMap);
    static LabelAtlas* create(const std::string& text, Texture2D* texture, int32_t itemWidth,
                              int32_t itemHeight, int32_t startCharMap);
    // As above, with the cell and texture sizes taken in pixels (the statistics labels).
    static LabelAtlas* createIgnoringContentScale(const std::string& text, Texture2D* texture,
                                                  int32_t itemWidth, int32_t itemHeight,
                                                  int32_t startCharMap);

    [[nodiscard]] bool initFromString(const std::string& text, const std::string& charMapFile,
                                      int32_t itemWidth, int32_t itemHeight, int32_t startCharMap);
    [[nodiscard]] bool initFromString(const std::string& text, Texture2D* texture, int32_t itemWidth,
                                      int32_t itemHeight, int32_t startCharMap);

    // 8-bit characters. Grows the atlas when needed; content size (length x item width,
    // item height).
    void setString(const std::string& text) override;
    const std::string& string() const override { return string_; }

    void updateAtlasValues() override;

    int32_t mapStartChar() const { return mapStartChar_; }

    // "<LabelAtlas | Tag = %d, Label = '%s'>".
    std::string describe() const override;

private:
    std::string string_;
    int32_t mapStartChar_ = 0;
};

} // namespace vn
