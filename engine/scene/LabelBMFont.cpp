/*
 * Shows a text as glyph sprites of a batch node. UTF-8 input is converted to UTF-16 and kept as
 * the unwrapped original; updateLabel copies it to the shown text, has a BMFontLayout place, wrap
 * and align it, and hands the result to applyLayout, which reuses or adds sprites and hides the
 * rest. Changes of width, alignment, line breaking, anchor or scale end in updateLabel too, so
 * they start from the original and line breaks never pile up. createFontChars lays out the shown
 * text as it stands, without wrapping or alignment.
 */
#include "engine/scene/LabelBMFont.h"

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/BMFontLayout.h"
#include "engine/scene/Sprite.h"

namespace vn {

namespace {

float contentScale()
{
    return Director::exists() ? Director::instance()->contentScaleFactor() : 1.0f;
}

// UTF-8 to UTF-16; a malformed or truncated sequence becomes U+FFFD, characters beyond the
// basic plane become surrogate pairs.
std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    // Enough for any input: a 4-byte sequence gives two units, and each malformed byte gives one,
    // so the output never has more units than the input has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // extra is the number of continuation bytes, each adding six bits to code. E2 82 AC starts
        // with extra = 2 and code = 2, then becomes 0x82 and finally 0x20AC.
        int extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // Reached by a continuation byte without a lead, or by a lead of 0xF8 and above.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Tested before the loop so that text[i + k] stays inside the text when the last sequence
        // is cut short.
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // The smallest code each length may carry, indexed by extra. The overlong pair C0 80
        // decodes to 0, which is below 0x80, and is refused.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            // Only one byte is skipped, so a good character after a broken lead survives: E2 41
            // gives U+FFFD and then 'A'.
            ++i; // resynchronise on the next byte
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here: its upper bits 0x3D give 0xD83D and its lower ten bits
            // 0x200 give 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

LabelBMFont* LabelBMFont::create()
{
    return createAutoreleased<LabelBMFont>([](LabelBMFont* label) { return label->init(); });
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Point& imageOffset)
{
    return createAutoreleased<LabelBMFont>([&](LabelBMFont* label) {
        return label->initFromString(text, fntFile, width, alignment, imageOffset);
    });
}

LabelBMFont::LabelBMFont() = default;

LabelBMFont::~LabelBMFont() = default;

bool LabelBMFont::init()
{
    return initFromString("", "", automaticWidth, TextHAlignment::LEFT, Point::zero);
}

bool LabelBMFont::initFromString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Point& imageOffset)
{
    BMFontConfiguration* config = nullptr;
    Texture2D* texture = nullptr;
    if (!fntFile.empty()) {
        config = BMFontConfiguration::configForFile(fntFile);
        if (!config) {
            engineLog("LabelBMFont: cannot use the font '%s'", fntFile.c_str());
            return false;
        }
        TextureCache* cache = Director::instance()->textureCache();
        texture = cache ? cache->addImage(config->atlasName()) : nullptr;
        if (!texture) {
            engineLog("LabelBMFont: cannot load the page image '%s' of the font '%s'",
                      config->atlasName().c_str(), fntFile.c_str());
            return false;
        }
    } else {
        // A label without a font still needs a texture object, since hasPremultipliedAlpha is
        // called on it below.
        texture = Texture2D::create();
    }

    const std::u16string text16 = utf8ToUtf16(text);
    if (!SpriteBatchNode::initFromTexture(texture, static_cast<int32_t>(text16.size())))
        return false;

    // Assigned only after the font, the page image and the batch node have all succeeded, so a
    // failed init leaves these members as they were.
    fontConfig_ = config;
    fntFile_ = fntFile;
    width_ = width;
    alignment_ = alignment;

    Node::setOpacity(255);
    Node::setColor(ColorRGB::white);
    setColorCascaded(true);
    setOpacityCascaded(true);
    setContentSize(Size::zero);
    opacityModifiesRGB_ = texture->hasPremultipliedAlpha();
    // Stored directly: updateLabel would run on a label that is not finished yet.
    Node::setAnchor(Point(0.5f, 0.5f));
    imageOffset_ = imageOffset;

    reusedChar_ = Sprite::create(texture, Rect::zero, false);
    if (reusedChar_)
        reusedChar_->setBatchNode(this);

    // Comes last because it lays the text out at once, using the font, width, alignment and image
    // offset stored above.
    setString(text, true);
    return true;
}

std::string LabelBMFont::describe() const
{
    return formatString("<LabelBMFont | Tag = %d, Label = '%s'>", tag(), utf8String_.c_str());
}

// ---------------------------------------------------------------------------------------
// Text

void LabelBMFont::setString(const std::string& text, bool needUpdateLabel)
{
    // string() returns this copy, so it follows the original only; a text that is merely shown
    // does not change it.
    if (needUpdateLabel)
        utf8String_ = text;
    setString(utf8ToUtf16(text), needUpdateLabel);
}

void LabelBMFont::setString(const std::u16string& text, bool needUpdateLabel)
{
    if (needUpdateLabel) {
        initialString_ = text;
        updateLabel(); // lays the original out, then wraps and aligns it
        return;
    }
    string_ = text;
    createFontChars();
}

void LabelBMFont::setCString(const char* text)
{
    setString(std::string(text ? text : ""), true);
}

void LabelBMFont::createFontChars()
{
    BMFontLayout layout;
    // Without a font the layout stays empty, and applying it hides all the sprites.
    if (fontConfig_)
        layout.layOut(*fontConfig_, string_, imageOffset_, contentScale());
    applyLayout(layout);
}

Sprite* LabelBMFont::glyphSprite(std::size_t index, const Rect& textureRect, bool* added)
{
    const auto tag = static_cast<int32_t>(index);
    if (index < glyphSprites_.size()) {
        Sprite* known = glyphSprites_[index].get();
        // The vector retains its sprites, so an entry can outlast its removal from the label. One
        // that was removed or given another tag is replaced by a new sprite instead of being
        // moved.
        if (known && known->parent() == this && known->tag() == tag) {
            known->setTextureRect(textureRect, false, textureRect.size);
            return known;
        }
    }
    Sprite* sprite = Sprite::create(texture(), textureRect, false);
    if (!sprite)
        return nullptr;
    addChild(sprite, tag, tag);
    sprite->setOpacityModifiesRGB(opacityModifiesRGB_);
    // applyLayout holds the cascade back during adds, so the new sprite is given the label's
    // displayed colour and opacity directly.
    sprite->updateDisplayedColor(displayedColor());
    sprite->updateDisplayedOpacity(displayedOpacity());
    // Characters that are not shown never get here, so gaps are filled with null: with one entry
    // present, index 2 grows the vector to three and leaves slot 1 empty.
    if (glyphSprites_.size() <= index)
        glyphSprites_.resize(index + 1);
    glyphSprites_[index] = sprite;
    *added = true;
    return sprite;
}

void LabelBMFont::applyLayout(const BMFontLayout& layout)
{
    // Hiding every child first means the loop below only has to turn the needed glyphs on;
    // leftovers of a longer text stay hidden, ready for reuse.
    for (Node* child : children())
        child->setVisible(false);
    const std::vector<BMFontGlyphPlacement>& glyphs = layout.glyphs();
    bool added = false;
    cascadeHeld_ = true;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!glyphs[i].shown)
            continue;
        if (Sprite* sprite = glyphSprite(i, glyphs[i].textureRect, &added)) {
            sprite->setVisible(true);
            sprite->setPosition(glyphs[i].position);
        }
    }
    // Must be cleared before the two calls below, as both overrides do nothing while it is set.
    cascadeHeld_ = false;
    if (added) {
        // What every add would have done: the label's colour and opacity reach all glyphs.
        if (isColorCascaded())
            updateCascadeColor();
        if (isOpacityCascaded())
            updateCascadeOpacity();
    }
    setContentSize(layout.contentSize());
}

void LabelBMFont::updateCascadeColor()
{
    // A cascade asked for while glyphs are being added is dropped here; applyLayout makes up for
    // it once, after its loop.
    if (!cascadeHeld_)
        SpriteBatchNode::updateCascadeColor();
}

void LabelBMFont::updateCascadeOpacity()
{
    if (!cascadeHeld_)
        SpriteBatchNode::updateCascadeOpacity();
}

// ---------------------------------------------------------------------------------------
// Wrapping and alignment

void LabelBMFont::updateLabel()
{
    // string_ may still hold the line breaks of an earlier wrap, which would be wrong for a new
    // width.
    string_ = initialString_;
    BMFontLayout layout;
    if (fontConfig_ && !string_.empty()) {
        const float scale = contentScale();
        layout.layOut(*fontConfig_, string_, imageOffset_, scale);
        // automaticWidth is -1, so it skips wrapping, as does a width of 0.
        if (width_ > 0.0f) {
            // Wrapping works from the first layout, so that has to exist already. Once the breaks
            // have changed the text, those placements no longer fit it and it is laid out again.
            std::u16string wrapped = layout.wrap(string_, width_, lineBreakWithoutSpace_);
            if (wrapped != string_) {
                string_ = std::move(wrapped);
                layout.layOut(*fontConfig_, string_, imageOffset_, scale);
            }
        }
        // Follows the wrapping, which decides the characters that share a line.
        layout.alignLines(string_, alignment_);
    }
    applyLayout(layout);
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    alignment_ = alignment;
    updateLabel();
}

void LabelBMFont::setWidth(float width)
{
    width_ = width;
    updateLabel();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    lineBreakWithoutSpace_ = breakWithoutSpace;
    updateLabel();
}

// ---------------------------------------------------------------------------------------
// Node changes that move the characters

void LabelBMFont::setAnchor(const Point& anchor)
{
    if (anchor == this->anchor())
        return;
    SpriteBatchNode::setAnchor(anchor);
    updateLabel();
}

void LabelBMFont::setScaleXY(float sx, float sy)
{
    SpriteBatchNode::setScaleXY(sx, sy); // setScale ends here too
    updateLabel();
}

void LabelBMFont::setScaleX(float scale)
{
    SpriteBatchNode::setScaleX(scale);
    updateLabel();
}

void LabelBMFont::setScaleY(float scale)
{
    SpriteBatchNode::setScaleY(scale);
    updateLabel();
}

void LabelBMFont::setOpacityModifiesRGB(bool modifies)
{
    // Kept as well as passed on, because glyphSprite reads it for sprites made later.
    opacityModifiesRGB_ = modifies;
    for (Node* child : children())
        child->setOpacityModifiesRGB(modifies);
}

} // namespace vn
