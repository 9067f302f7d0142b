// vn::gui::TextAtlas: a widget showing a text from a character-map image cut into equal
// cells (an atlas label). Owns its label; made by create() (autoreleased); main thread only.
//
//     TextAtlas* score = TextAtlas::create();
//     score->setProperty("120", "digits.png", 16, 24, "0");   // cells of 16 x 24 from '0'
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/Widget.h"

namespace vn::gui {

class UICCLabelAtlas;

class TextAtlas : public Widget {
public:
    static TextAtlas* create();

    TextAtlas();
    ~TextAtlas() override; // out of line: the label type is only declared here

    std::string describe() const override { return "TextAtlas"; }

    // Stores the five values and shows the text from the map; the first character of
    // startCharMap is the map's first cell. A map that cannot be loaded, cells without area
    // or an empty startCharMap are refused with a log line and the label shows what it did.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int32_t itemWidth,
                     int32_t itemHeight, const std::string& startCharMap);
    void setStringValue(const std::string& value);
    const std::string& stringValue() const { return stringValue_; }
    const std::string& charMapFile() const { return charMapFile_; }

    UICCLabelAtlas* labelRenderer() const { return renderer_.get(); }

    // --- overrides
    void setAnchor(const Point& anchor) override;
    const Size& contentSize() const override;
    Node* renderNode() override;
    void sizeChanged() override;
    void createRenderers() override;
    Widget* newBlankCopy() const override { return TextAtlas::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    void fit();

    RefPtr<UICCLabelAtlas> renderer_;
    std::string stringValue_;
    std::string charMapFile_;
    int32_t itemWidth_ = 0;
    int32_t itemHeight_ = 0;
    std::string startCharMap_;
};

} // namespace vn::gui
