/*
 * Turns a text into textured quads, one per byte, cut from a grid of equal cells in a character
 * map. The create forms that take a text set the content scale flag and then run an init form; the
 * one given a file name loads the texture and passes it on to the one given a texture. That one
 * prepares the atlas node, checks the grid, stores the first character code and calls setString.
 * setString makes room, stores the text and has updateAtlasValues write the quads, so cell size,
 * cells per row and first character must be in place before it runs.
 */
#include "engine/scene/LabelAtlas.h"

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/TextureAtlas.h"

namespace vn {

namespace {

float contentScale()
{
    return Director::exists() ? Director::instance()->contentScaleFactor() : 1.0f;
}

} // namespace

LabelAtlas* LabelAtlas::create()
{
    return createAutoreleased<LabelAtlas>([](LabelAtlas* label) { return label->init(); });
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                               int32_t itemHeight, int32_t startCharMap)
{
    return createAutoreleased<LabelAtlas>([&](LabelAtlas* label) {
        // Set before the init, because initFromString already builds the quads and
        // updateAtlasValues reads this flag while doing so.
        label->setIgnoreContentScale(false);
        return label->initFromString(text, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& text, Texture2D* texture, int32_t itemWidth,
                               int32_t itemHeight, int32_t startCharMap)
{
    return createAutoreleased<LabelAtlas>([&](LabelAtlas* label) {
        label->setIgnoreContentScale(false);
        return label->initFromString(text, texture, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::createIgnoringContentScale(const std::string& text, Texture2D* texture,
                                                   int32_t itemWidth, int32_t itemHeight,
                                                   int32_t startCharMap)
{
    return createAutoreleased<LabelAtlas>([&](LabelAtlas* label) {
        label->setIgnoreContentScale(true);
        return label->initFromString(text, texture, itemWidth, itemHeight, startCharMap);
    });
}

bool LabelAtlas::initFromString(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                                int32_t itemHeight, int32_t startCharMap)
{
    TextureCache* cache = Director::instance()->textureCache();
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    if (!texture) {
        engineLog("LabelAtlas: cannot load the character map '%s'", charMapFile.c_str());
        return false;
    }
    return initFromString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initFromString(const std::string& text, Texture2D* texture, int32_t itemWidth,
                                int32_t itemHeight, int32_t startCharMap)
{
    if (!initFromTexture(texture, itemWidth, itemHeight, static_cast<int32_t>(text.size())))
        return false;
    // itemsPerRow_ is the divisor in updateAtlasValues, so a value of 0 must not get past this
    // point.
    if (itemsPerRow_ <= 0) {
        engineLog("LabelAtlas: the character map is narrower than one %d x %d cell", itemWidth, itemHeight);
        return false;
    }
    mapStartChar_ = startCharMap;
    // setString leaves string_ alone when it finds no room; clearing it here keeps the text of an
    // earlier init from living on with the new map.
    string_.clear();
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text)
{
    const auto length = static_cast<int32_t>(text.size());
    // The atlas is only ever grown here; a shorter text keeps the larger capacity. The early
    // return comes before the string, the content size and the quad count are touched.
    if (textureAtlas_ && textureAtlas_->capacity() < length && !textureAtlas_->resizeCapacity(length)) {
        engineLog("LabelAtlas: no room for %d characters; the text stays '%s'", length, string_.c_str());
        return;
    }
    string_ = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * itemWidth_), static_cast<float>(itemHeight_)));
    // Only the quads of the current text are rewritten, so after a change from 5 characters to 3,
    // quads 3 and 4 still hold old data; this count leaves them out.
    quadsToDraw_ = length;
}

void LabelAtlas::updateAtlasValues()
{
    Texture2D* tex = texture();
    if (!tex || itemsPerRow_ <= 0)
        return;
    const auto textureWide = static_cast<float>(tex->pixelsWide());
    const auto textureHigh = static_cast<float>(tex->pixelsHigh());
    // Cell sizes are in points but the texture is measured in pixels. With a factor of 2, a 12 x
    // 32 cell covers 24 x 64 pixels of the map while its quad stays 12 x 32.
    const float scale = ignoreContentScale_ ? 1.0f : contentScale();
    const float cellWide = static_cast<float>(itemWidth_) * scale;
    const float cellHigh = static_cast<float>(itemHeight_) * scale;

    const ColorRGB& shown = displayedColor();
    // Colour and opacity are copied into every vertex, so the quads keep them until this method
    // runs again.
    const ColorRGBA vertexColor{shown.r, shown.g, shown.b, displayedOpacity()};
    const auto itemW = static_cast<float>(itemWidth_);
    const auto itemH = static_cast<float>(itemHeight_);
    for (std::size_t i = 0; i < string_.size(); ++i) {
        // Characters before the map's first one wrap round to the top cells.
        const uint32_t k = static_cast<uint8_t>(static_cast<unsigned char>(string_[i]) - mapStartChar_);
        // row runs across the map and column runs down it. With a map starting at '.' (46) and 8
        // cells per row, '9' (57) gives k = 11, so row 3 and column 1; '-' (45) wraps to k = 255.
        const auto row = static_cast<float>(k % static_cast<uint32_t>(itemsPerRow_));
        const auto column = static_cast<float>(k / static_cast<uint32_t>(itemsPerRow_));
        const float left = row * cellWide / textureWide;
        const float right = left + cellWide / textureWide;
        const float top = column * cellHigh / textureHigh;
        const float bottom = top + cellHigh / textureHigh;

        const float x = static_cast<float>(i) * itemW;
        TexturedQuad quad;
        quad.tl = {{x, itemH, 0.0f}, vertexColor, {left, top}};
        quad.bl = {{x, 0.0f, 0.0f}, vertexColor, {left, bottom}};
        quad.tr = {{x + itemW, itemH, 0.0f}, vertexColor, {right, top}};
        quad.br = {{x + itemW, 0.0f, 0.0f}, vertexColor, {right, bottom}};
        textureAtlas_->updateQuad(quad, static_cast<int32_t>(i));
    }
}

std::string LabelAtlas::describe() const
{
    return formatString("<LabelAtlas | Tag = %d, Label = '%s'>", tag(), string_.c_str());
}

} // namespace vn
