#include "engine/scene/LabelBMFont.h"

#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Sprite.h"

namespace vn {

namespace {

constexpr char16_t lineFeed = u'\n';
constexpr char16_t space = u' ';
constexpr uint32_t noPreviousCharacter = 0xFFFF;

float contentScale() { return Director::exists() ? Director::instance()->contentScaleFactor() : 1.0f; }

// UTF-8 to UTF-16; a malformed or truncated sequence becomes U+FFFD, characters beyond the
// basic plane become surrogate pairs.
std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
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
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool valid = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;  // resynchronise on the next byte
            continue;
        }
        if (code >= 0x10000) {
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

// Half the width of a character sprite, in the label's own units.
float halfWidth(const Sprite* sprite) { return sprite->contentSize().width / 2.0f; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

LabelBMFont* LabelBMFont::create()
{
    auto* label = new LabelBMFont();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Point& imageOffset)
{
    auto* label = new LabelBMFont();
    if (!label->initFromString(text, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelBMFont::LabelBMFont() = default;

LabelBMFont::~LabelBMFont()
{
    if (reusedChar_)
        reusedChar_->release();
    if (fontConfig_)
        fontConfig_->release();
}

bool LabelBMFont::init() { return initFromString("", "", automaticWidth, TextHAlignment::LEFT, Point::zero); }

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
            engineLog("LabelBMFont: cannot load the page image '%s' of the font '%s'", config->atlasName().c_str(),
                      fntFile.c_str());
            return false;
        }
    } else {
        texture = Texture2D::create();
    }

    const std::u16string text16 = utf8ToUtf16(text);
    if (!SpriteBatchNode::initFromTexture(texture, static_cast<int32_t>(text16.size())))
        return false;

    if (config)
        config->retain();
    if (fontConfig_)
        fontConfig_->release();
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

    if (reusedChar_)
        reusedChar_->release();
    reusedChar_ = Sprite::create(texture, Rect::zero, false);
    if (reusedChar_) {
        reusedChar_->retain();
        reusedChar_->setBatchNode(this);
    }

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
    if (needUpdateLabel)
        utf8String_ = text;
    setString(utf8ToUtf16(text), needUpdateLabel);
}

void LabelBMFont::setString(const std::u16string& text, bool needUpdateLabel)
{
    if (needUpdateLabel) {
        initialString_ = text;
        updateLabel();  // lays the original out, then wraps and aligns it
        return;
    }
    string_ = text;
    for (Node* child : children())
        child->setVisible(false);
    createFontChars();
}

void LabelBMFont::setCString(const char* text) { setString(std::string(text ? text : ""), true); }

Sprite* LabelBMFont::characterSprite(int32_t index)
{
    return dynamic_cast<Sprite*>(childByTag(index));
}

void LabelBMFont::createFontChars()
{
    if (!fontConfig_ || string_.empty()) {
        setContentSize(Size::zero);  // nothing shown
        return;
    }
    const float scale = contentScale();
    const int32_t lineHeight = fontConfig_->commonHeight();
    const std::size_t length = string_.size();

    int32_t lines = 1;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (string_[i] == lineFeed)
            ++lines;
    }
    const int32_t totalHeight = lineHeight * lines;
    int32_t nextX = 0;
    int32_t nextY = lineHeight * (lines - 1);
    uint32_t previous = noPreviousCharacter;
    int32_t longestLine = 0;
    const GlyphDef* lastGlyph = nullptr;

    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = string_[i];
        if (c == lineFeed) {
            nextX = 0;
            nextY -= lineHeight;
            continue;
        }
        if (fontConfig_->characterSet().count(c) == 0)
            continue;
        const GlyphDef* glyph = fontConfig_->glyph(c);
        if (!glyph)
            continue;
        const int32_t kerning = fontConfig_->kerningAmount(previous, c);

        Rect rect(glyph->rect.origin.x / scale + imageOffset_.x, glyph->rect.origin.y / scale + imageOffset_.y,
                  glyph->rect.size.width / scale, glyph->rect.size.height / scale);
        const auto tag = static_cast<int32_t>(i);
        Sprite* sprite = characterSprite(tag);
        if (sprite) {
            sprite->setVisible(true);
            sprite->setTextureRect(rect, false, rect.size);
        } else {
            sprite = Sprite::create(texture(), rect, false);
            if (!sprite)
                continue;
            addChild(sprite, tag, tag);
            sprite->setOpacityModifiesRGB(opacityModifiesRGB_);
            sprite->updateDisplayedColor(displayedColor());
            sprite->updateDisplayedOpacity(displayedOpacity());
        }
        const float x = static_cast<float>(nextX + glyph->xOffset) + glyph->rect.size.width / 2.0f +
                        static_cast<float>(kerning);
        const float y = static_cast<float>(nextY + (lineHeight - glyph->yOffset)) - glyph->rect.size.height / 2.0f;
        sprite->setPosition(Point(x / scale, y / scale));

        nextX += glyph->xAdvance + kerning;
        previous = c;
        lastGlyph = glyph;
        if (longestLine < nextX)
            longestLine = nextX;
    }

    float width = static_cast<float>(longestLine);
    if (lastGlyph && lastGlyph->xAdvance < lastGlyph->rect.size.width)
        width += lastGlyph->rect.size.width - static_cast<float>(lastGlyph->xAdvance);
    setContentSize(Size(width / scale, static_cast<float>(totalHeight) / scale));
}

// ---------------------------------------------------------------------------------------
// Wrapping and alignment

std::u16string LabelBMFont::wrappedText()
{
    // Extents are compared in the parent's units, so a scaled label wraps at the width it
    // takes on screen.
    const float scale = std::fabs(scaleX());
    std::u16string result;
    std::u16string word;
    bool lineStarted = false;  // the current line's first visible character is known
    float lineStart = 0.0f;
    float wordStart = 0.0f;
    bool wordStarted = false;
    bool lineHasText = false;  // something precedes the current word on this line

    auto trimTrailingSpaces = [](std::u16string& s) {
        while (!s.empty() && s.back() == space)
            s.pop_back();
    };

    for (std::size_t i = 0; i < string_.size(); ++i) {
        const char16_t c = string_[i];
        if (c == lineFeed) {
            trimTrailingSpaces(word);
            result += word;
            result += lineFeed;
            word.clear();
            lineStarted = wordStarted = lineHasText = false;
            continue;
        }
        Sprite* sprite = characterSprite(static_cast<int32_t>(i));
        if (!sprite || !sprite->isVisible()) {
            word += c;  // a character the font lacks takes no room
            continue;
        }
        const float left = (sprite->positionX() - halfWidth(sprite)) * scale;
        const float right = (sprite->positionX() + halfWidth(sprite)) * scale;
        if (!lineStarted) {
            lineStart = left;
            lineStarted = true;
        }
        const bool overflows = right - lineStart > width_;

        if (lineBreakWithoutSpace_) {
            if (overflows && (lineHasText || !word.empty())) {
                result += word;
                word.clear();
                result += lineFeed;
                lineStart = left;
                lineHasText = false;
            }
            result += c;
            lineHasText = true;
            continue;
        }

        if (c != space && !wordStarted) {
            wordStart = left;
            wordStarted = true;
        }
        if (overflows && lineHasText && c != space) {
            // The word moves to the next line whole; the line ends before it.
            trimTrailingSpaces(result);
            result += lineFeed;
            lineStart = wordStarted ? wordStart : left;
            lineHasText = false;
        }
        word += c;
        if (c == space) {
            result += word;
            word.clear();
            wordStarted = false;
            lineHasText = true;
        }
    }
    result += word;
    return result;
}

void LabelBMFont::alignLines()
{
    const float contentWidth = contentSize().width;
    std::size_t lineBegin = 0;
    while (lineBegin <= string_.size()) {
        std::size_t lineEnd = string_.find(lineFeed, lineBegin);
        if (lineEnd == std::u16string::npos)
            lineEnd = string_.size();
        // The line's width: its last shown character's right edge.
        Sprite* last = nullptr;
        for (std::size_t i = lineEnd; i > lineBegin && !last; --i) {
            Sprite* sprite = characterSprite(static_cast<int32_t>(i - 1));
            if (sprite && sprite->isVisible())
                last = sprite;
        }
        if (last) {
            const float lineWidth = last->positionX() + halfWidth(last);
            float shift = contentWidth - lineWidth;
            if (alignment_ == TextHAlignment::CENTER)
                shift /= 2.0f;
            for (std::size_t i = lineBegin; i < lineEnd; ++i) {
                Sprite* sprite = characterSprite(static_cast<int32_t>(i));
                if (sprite && sprite->isVisible())
                    sprite->setPosition(Point(sprite->positionX() + shift, sprite->positionY()));
            }
        }
        lineBegin = lineEnd + 1;
    }
}

void LabelBMFont::updateLabel()
{
    setString(initialString_, false);
    if (width_ > 0.0f && !string_.empty()) {
        const std::u16string wrapped = wrappedText();
        if (wrapped != string_)
            setString(wrapped, false);
    }
    if (alignment_ != TextHAlignment::LEFT)
        alignLines();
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
    SpriteBatchNode::setScaleXY(sx, sy);  // setScale ends here too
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
    opacityModifiesRGB_ = modifies;
    for (Node* child : children())
        child->setOpacityModifiesRGB(modifies);
}

}  // namespace vn
