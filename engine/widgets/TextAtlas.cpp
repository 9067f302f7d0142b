/*
 * Shows a text with glyphs cut from an image of equal cells. setProperty sets up the label with
 * map, cell size and first character, after which setStringValue changes only the text; both end
 * in fit on success. The five values are kept beside the label so that a copy can be made by one
 * setProperty call.
 */
#include "engine/widgets/TextAtlas.h"

#include "engine/runtime/Log.h"
#include "engine/widgets/UICCLabelAtlas.h"

namespace vn::gui {

namespace {

constexpr int32_t labelZ = -1;
constexpr int32_t rendererTag = -1;

} // namespace

TextAtlas::TextAtlas() = default;
TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create()
{
    return createAutoreleased<TextAtlas>([](TextAtlas* t) { return t->init(); });
}

void TextAtlas::createRenderers()
{
    renderer_ = UICCLabelAtlas::create();
    addRendererNode(renderer_.get(), labelZ, rendererTag);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int32_t itemWidth,
                            int32_t itemHeight, const std::string& startCharMap)
{
    // Stored before the checks, so after a refusal the getters return the new values while the
    // label still shows the old ones.
    stringValue_ = stringValue;
    charMapFile_ = charMapFile;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startCharMap_ = startCharMap;
    if (startCharMap.empty()) {
        engineLog("TextAtlas: no first character for the map '%s' ('%s')", charMapFile.c_str(),
                  name_.c_str());
        return;
    }
    // Only the first byte counts: "0" gives 48. Going through unsigned char keeps bytes above 127
    // positive, so 0xE9 gives 233 and not -23 where char is signed.
    const auto first = static_cast<int32_t>(static_cast<unsigned char>(startCharMap[0]));
    if (!renderer_->initFromString(stringValue, charMapFile, itemWidth, itemHeight, first)) {
        engineLog("TextAtlas: the map '%s' with cells of %d x %d cannot show text ('%s')",
                  charMapFile.c_str(), itemWidth, itemHeight, name_.c_str());
        return;
    }
    // Gives the label the widget's anchor again, whatever its new setup left there.
    setAnchor(anchor());
    fit();
}

void TextAtlas::setStringValue(const std::string& value)
{
    stringValue_ = value;
    if (!renderer_->textureAtlas())
        return; // no map yet: setProperty shows it
    renderer_->setString(value);
    fit();
}

void TextAtlas::fit()
{
    fitRenderer(renderer_.get(), renderer_->contentSize(), true);
}

void TextAtlas::sizeChanged()
{
    Widget::sizeChanged();
    fit();
}

void TextAtlas::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    renderer_->setAnchor(anchor);
}

const Size& TextAtlas::contentSize() const
{
    return renderer_->contentSize();
}

Node* TextAtlas::renderNode()
{
    return renderer_.get();
}

void TextAtlas::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const TextAtlas*>(model);
    if (!other) {
        engineLog("TextAtlas: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // A model that was never given a map has an empty startCharMap_, so this logs a line and
    // leaves the copy's label alone.
    setProperty(other->stringValue_, other->charMapFile_, other->itemWidth_, other->itemHeight_,
                other->startCharMap_);
}

} // namespace vn::gui
