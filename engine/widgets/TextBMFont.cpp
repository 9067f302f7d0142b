/*
 * Shows a text in a bitmap font and accepts text and font in either order. setText stores the text
 * and passes it to the label only once fontLoaded_ is set; setFontFile sets up the label and then
 * sends the stored text through setText. A refused font leaves fontFile_ and fontLoaded_ as they
 * were.
 */
#include "engine/widgets/TextBMFont.h"

#include "engine/runtime/Log.h"
#include "engine/scene/LabelBMFont.h"

namespace vn::gui {

namespace {

constexpr int32_t labelZ = -1;
constexpr int32_t rendererTag = -1;

} // namespace

TextBMFont::TextBMFont() = default;
TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create()
{
    return createAutoreleased<TextBMFont>([](TextBMFont* t) { return t->init(); });
}

void TextBMFont::createRenderers()
{
    renderer_ = LabelBMFont::create();
    addRendererNode(renderer_.get(), labelZ, rendererTag);
}

void TextBMFont::setFontFile(const std::string& file)
{
    if (file.empty())
        return;
    // Set up with an empty string; the stored text follows through setText at the end, also when
    // one font replaces another.
    if (!renderer_->initFromString("", file, LabelBMFont::automaticWidth, TextHAlignment::LEFT,
                                   Point::zero)) {
        engineLog("TextBMFont: the font '%s' cannot be used; the label keeps '%s' ('%s')", file.c_str(),
                  fontFile_.c_str(), name_.c_str());
        return;
    }
    fontFile_ = file;
    refreshDisplayedColor(); // the label's init reset its own colour and opacity
    setAnchor(anchor());
    fit();
    // Has to be set before setText, which otherwise returns without showing the text.
    fontLoaded_ = true;
    setText(text_);
}

void TextBMFont::setText(const std::string& text)
{
    text_ = text;
    if (!fontLoaded_)
        return;
    renderer_->setString(text);
    fit();
}

void TextBMFont::fit()
{
    fitRenderer(renderer_.get(), renderer_->contentSize(), true);
}

void TextBMFont::sizeChanged()
{
    Widget::sizeChanged();
    fit();
}

void TextBMFont::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    renderer_->setAnchor(anchor);
}

const Size& TextBMFont::contentSize() const
{
    return renderer_->contentSize();
}

Node* TextBMFont::renderNode()
{
    return renderer_.get();
}

void TextBMFont::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const TextBMFont*>(model);
    if (!other) {
        engineLog("TextBMFont: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    // If the model has no font yet, this does nothing and the text below is only stored, to appear
    // once the copy gets a font.
    setFontFile(other->fontFile_);
    setText(other->text_);
}

} // namespace vn::gui
