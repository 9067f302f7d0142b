/*
 * Shows a text through a TTF label and can enlarge it while pressed. Setters that may change the
 * label's size hand the value on and then call fit, so the label is matched to the widget again.
 * The press effect keeps the scales to return to in normalScaleX_ and normalScaleY_, and grown_
 * tells whether the offset is applied. createRenderers has to run before the setters, which use
 * the label unguarded.
 */
#include "engine/widgets/Text.h"

#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"

namespace vn::gui {

namespace {

constexpr int32_t labelZ = -1;
constexpr int32_t rendererTag = -1;

} // namespace

Text::Text() = default;
Text::~Text() = default;

Text* Text::create()
{
    return createAutoreleased<Text>([](Text* t) { return t->init(); });
}

void Text::createRenderers()
{
    renderer_ = LabelTTF::create();
    addRendererNode(renderer_.get(), labelZ, rendererTag);
}

void Text::setText(const std::string& text)
{
    renderer_->setString(text);
    fit();
}

const std::string& Text::text() const
{
    return renderer_->string();
}

void Text::setFontSize(int32_t size)
{
    fontSize_ = size;
    renderer_->setFontSize(static_cast<float>(size));
    fit();
}

void Text::setFontName(const std::string& name)
{
    fontName_ = name;
    renderer_->setFontName(name);
    fit();
}

void Text::setTextAreaSize(const Size& size)
{
    renderer_->setDimensions(size);
    fit();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    renderer_->setHorizontalAlignment(alignment);
    fit();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    renderer_->setVerticalAlignment(alignment);
    fit();
}

void Text::setTouchScaleEnabled(bool enabled)
{
    touchScaleEnabled_ = enabled;
    normalScaleX_ = scaleX();
    normalScaleY_ = scaleY();
}

void Text::setScaleX(float s)
{
    Widget::setScaleX(s);
}
void Text::setScaleY(float s)
{
    Widget::setScaleY(s);
}

void Text::setScale(float s)
{
    Widget::setScale(s);
    // Recorded here as well, so a scale set during a press survives the release.
    normalScaleX_ = s;
    normalScaleY_ = s;
}

void Text::showNormalState()
{
    if (!touchScaleEnabled_)
        return;
    Widget::setScaleX(normalScaleX_);
    Widget::setScaleY(normalScaleY_);
    grown_ = false;
}

void Text::showPressedState()
{
    if (!touchScaleEnabled_)
        return;
    // Read afresh at each press, so scales set through setScaleX or setScaleY since the last one
    // are returned to. The offset is added, not multiplied: 1 becomes 1.5 and 2 becomes 2.5.
    normalScaleX_ = scaleX();
    normalScaleY_ = scaleY();
    Widget::setScaleX(normalScaleX_ + pressedScaleOffset_);
    Widget::setScaleY(normalScaleY_ + pressedScaleOffset_);
    grown_ = true;
}

void Text::showDisabledState()
{
    // Dimmed during a press: no release will bring the scales back, so the growth goes now.
    if (!grown_)
        return;
    Widget::setScaleX(normalScaleX_);
    Widget::setScaleY(normalScaleY_);
    grown_ = false;
}

void Text::fit()
{
    // The content size is read at each call, because a new text, font or box can change it.
    fitRenderer(renderer_.get(), renderer_->contentSize(), true);
}

void Text::sizeChanged()
{
    Widget::sizeChanged();
    fit();
}

void Text::setAnchor(const Point& anchor)
{
    Widget::setAnchor(anchor);
    renderer_->setAnchor(anchor);
}

const Size& Text::contentSize() const
{
    return renderer_->contentSize();
}

void Text::setFlipX(bool flipped)
{
    renderer_->setFlippedX(flipped);
}
bool Text::isFlipX() const
{
    return renderer_->isFlippedX();
}
void Text::setFlipY(bool flipped)
{
    renderer_->setFlippedY(flipped);
}
bool Text::isFlipY() const
{
    return renderer_->isFlippedY();
}

Node* Text::renderNode()
{
    return renderer_.get();
}

void Text::copyOwnProperties(const Widget* model)
{
    const auto* other = dynamic_cast<const Text*>(model);
    if (!other) {
        engineLog("Text: cannot copy the properties of a %s",
                  model ? model->describe().c_str() : "null widget");
        return;
    }
    setFontName(other->fontName_);
    // Taken from the label and cut to a whole number, so a model whose size was never set passes
    // on the one its label uses.
    setFontSize(static_cast<int32_t>(other->renderer_->fontSize()));
    if (!other->text().empty())
        setText(other->text());
    // Records the copy's own scales at this moment as the ones to return to, not the model's.
    setTouchScaleEnabled(other->touchScaleEnabled_);
    setTextAreaSize(other->renderer_->dimensions());
    setTextHorizontalAlignment(other->renderer_->horizontalAlignment());
    setTextVerticalAlignment(other->renderer_->verticalAlignment());
}

} // namespace vn::gui
