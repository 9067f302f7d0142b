#include "engine/desktop/BitmapDC.h"

#include "engine/desktop/FontFaceCache.h"
#include "engine/desktop/TextLayout.h"
#include "engine/runtime/Log.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace vn {

namespace {

std::unique_ptr<BitmapDC>& theInstance()
{
    static std::unique_ptr<BitmapDC> single;
    return single;
}

bool namesFontFile(const std::string& name)
{
    return name.find(".ttf") != std::string::npos || name.find(".TTF") != std::string::npos;
}

// "fonts/Marker Felt.ttf" -> "Marker Felt".
std::string faceNameOfFile(const std::string& name)
{
    const std::size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// The face's ascent and descent in font units. The Windows metrics of the OS/2 table are the
// ones that give text its line height on the platform the fonts were made for, so metric-
// compatible faces lay out alike; fonts without them fall back to the face's own.
void verticalUnits(FT_Face face, long& ascent, long& descent)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = face->ascender;
        descent = -face->descender;
    }
}

// Em height in pixels for a size: positive sizes are the em height itself, negative ones the
// height of the whole cell (ascent plus descent). 0 when the face cannot be scaled.
int emPixelsFor(FT_Face face, int size)
{
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return 0;
    if (size > 0)
        return size;
    long ascent = 0, descent = 0;
    verticalUnits(face, ascent, descent);
    if (ascent + descent <= 0)
        return 0;
    return std::max(
        1, static_cast<int>(std::lround(double(-size) * face->units_per_EM / double(ascent + descent))));
}

struct ClipRect {
    int left, top, right, bottom; // pixels, rows from the top; right and bottom exclusive
};

// Where the bitmap lies in FreeType's raster space (y upwards): pixel (x, row) is raster
// pixel (x + rasterOriginX, rasterOriginY - 1 - row).
// NOTE: at negative coordinates the rasteriser's coverage shifts by a step now and then, so
// the same glyph would come out differently in a bitmap of another height (a clipped text
// would not be the top of the whole one). The origins keep every outline positive; bitmaps
// of up to maxBitmapSide stay within its 16-bit span coordinates.
constexpr int rasterOriginX = 8192;
constexpr int rasterOriginY = 24576;
static_assert(rasterOriginX + BitmapDC::maxBitmapSide < 32767 && rasterOriginY > BitmapDC::maxBitmapSide,
              "raster coordinates must stay within FreeType's span range");

// Where spans land: the coverage bitmap (rows from the top) and the part that may be drawn.
struct SpanTarget {
    uint8_t* pixels;
    int width;
    int height;
    ClipRect clip; // inside the bitmap
};

// FreeType's span callback (raster coordinates, see rasterOriginX). Coverage adds
// up like white drawn over white: overlapping glyphs never lighten each other.
void blendSpans(int y, int count, const FT_Span* spans, void* user)
{
    auto* target = static_cast<SpanTarget*>(user);
    const int row = rasterOriginY - 1 - y;
    if (row < target->clip.top || row >= target->clip.bottom)
        return;
    uint8_t* line = target->pixels + static_cast<std::size_t>(row) * target->width;
    for (int i = 0; i < count; ++i) {
        const int spanLeft = int(spans[i].x) - rasterOriginX;
        const int x0 = std::max(target->clip.left, spanLeft);
        const int x1 = std::min(target->clip.right, spanLeft + int(spans[i].len));
        const unsigned alpha = spans[i].coverage;
        for (int x = x0; x < x1; ++x) {
            const unsigned c = line[x];
            line[x] = static_cast<uint8_t>(c + ((255 - c) * alpha + 127) / 255);
        }
    }
}

void drawGlyph(FT_Library library, const PlacedGlyph& glyph, int emPixels, int penX, int baseline,
               SpanTarget& target)
{
    if (!setFacePixelHeight(glyph.face, emPixels) ||
        FT_Load_Glyph(glyph.face, glyph.index, textGlyphLoadFlags) != 0)
        return;
    FT_GlyphSlot slot = glyph.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    FT_Outline_Translate(&slot->outline, FT_Pos(penX + rasterOriginX) * 64,
                         FT_Pos(rasterOriginY - baseline) * 64);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    if (box.xMax <= FT_Pos(target.clip.left + rasterOriginX) * 64 ||
        box.xMin >= FT_Pos(target.clip.right + rasterOriginX) * 64 ||
        box.yMax <= FT_Pos(rasterOriginY - target.clip.bottom) * 64 ||
        box.yMin >= FT_Pos(rasterOriginY - target.clip.top) * 64)
        return; // wholly outside
    // The rasteriser clips too (a huge glyph in a small box costs only what shows); the span
    // callback's own clip is the exact one.
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.clip_box.xMin = target.clip.left + rasterOriginX;
    params.clip_box.xMax = target.clip.right + rasterOriginX;
    params.clip_box.yMin = rasterOriginY - target.clip.bottom;
    params.clip_box.yMax = rasterOriginY - target.clip.top;
    params.gray_spans = blendSpans;
    params.user = &target;
    FT_Outline_Render(library, &slot->outline, &params);
}

} // namespace

BitmapDC* BitmapDC::instance()
{
    std::unique_ptr<BitmapDC>& single = theInstance();
    if (!single)
        single.reset(new BitmapDC());
    return single.get();
}

void BitmapDC::destroyInstance()
{
    theInstance().reset();
}

BitmapDC::BitmapDC() : faces_(std::make_unique<FontFaceCache>()) {}

BitmapDC::~BitmapDC() = default;

void BitmapDC::setPathResolver(PathResolver resolver)
{
    resolver_ = std::move(resolver);
}

int BitmapDC::facesOpened() const
{
    return faces_->facesOpened();
}
int BitmapDC::fontLookups() const
{
    return faces_->fontLookups();
}

bool BitmapDC::useFace(FT_FaceRec_* face, int size)
{
    const int em = emPixelsFor(face, size);
    if (em <= 0 || em > maxBitmapSide || !setFacePixelHeight(face, em))
        return false;
    long ascentUnits = 0, descentUnits = 0;
    verticalUnits(face, ascentUnits, descentUnits);
    const double scale = double(em) / face->units_per_EM;
    face_ = face;
    emPixels_ = em;
    ascent_ = static_cast<int>(std::lround(ascentUnits * scale));
    descent_ = static_cast<int>(std::lround(descentUnits * scale));
    return true;
}

bool BitmapDC::useStockFont(int size)
{
    FontFileRef file;
    FT_Face face = nullptr;
    if (faces_->findFace(stockFaceName, file))
        face = faces_->openFace(file);
    if (!face || !useFace(face, size))
        return false;
    fontKey_ = std::string("face:") + stockFaceName;
    faceName_ = stockFaceName;
    fontFile_ = file.path;
    registeredFontFile_.clear();
    fontSize_ = size;
    return true;
}

bool BitmapDC::selectFont(const std::string& fontName, int size)
{
    const int wantedSize = size != 0 ? size : stockPixelHeight;
    const bool byFile = namesFontFile(fontName);
    std::string faceName = fontName.empty() ? std::string(stockFaceName) : fontName;
    std::string path;
    if (byFile) {
        path = resolver_ ? resolver_(fontName) : fontName;
        faceName = faceNameOfFile(fontName);
    }
    const std::string key = byFile ? "file:" + path : "face:" + faceName;
    if (face_ && key == fontKey_ && wantedSize == fontSize_)
        return true;

    FontFileRef file;
    FT_Face face = nullptr;
    if (byFile) {
        file.path = path;
        face = path.empty() ? nullptr : faces_->openFace(file);
    } else if (faces_->findFace(faceName, file)) {
        face = faces_->openFace(file);
    }
    if (face && useFace(face, wantedSize)) {
        fontKey_ = key;
        faceName_ = faceName;
        fontFile_ = file.path;
        registeredFontFile_ = path;
        fontSize_ = wantedSize;
        return true;
    }
    // Not found: the stock face stands in, at the size asked for.
    if (!useStockFont(wantedSize)) {
        face_ = nullptr;
        fontKey_.clear();
    }
    return false;
}

bool BitmapDC::layoutCurrent(const char* text, int width, TextLayout& layout)
{
    if (!face_ && !useStockFont(stockPixelHeight))
        return false;
    LayoutFont font;
    font.face = face_;
    font.emPixels = emPixels_;
    font.lineHeight = lineHeight();
    font.fallbacks = faces_.get();
    layout = layoutText(decodeUtf8(text), font, width);
    return true;
}

TextExtent BitmapDC::measureText(const char* text, int width)
{
    TextLayout layout;
    if (!text || !*text || !layoutCurrent(text, width, layout))
        return {};
    return {layout.width, layout.height};
}

int BitmapDC::drawText(const char* text, int& width, int& height, uint8_t alignmentCode)
{
    if (!text)
        return 0;
    coverage_.clear();
    bitmapWidth_ = bitmapHeight_ = 0;
    TextLayout layout;
    if (!layoutCurrent(text, width, layout)) {
        engineLog("BitmapDC: no font is available to draw text with");
        return 0;
    }
    const int horizontal = alignmentCode & 0x0F;
    const int vertical = (alignmentCode >> 4) & 0x0F;
    const int textWidth = layout.width;
    const int textHeight = layout.height;

    // The text's rectangle in the box, and whether drawing is clipped to it.
    int boxWidth = width;
    int boxHeight = height;
    ClipRect rect{0, 0, textWidth, textHeight};
    bool clipped = false;
    if (boxWidth > 0) {
        int dx = 0;
        if (textWidth < boxWidth && horizontal == (alignRight & 0x0F))
            dx = boxWidth - textWidth;
        else if (textWidth < boxWidth && horizontal == (alignCenter & 0x0F))
            dx = (boxWidth - textWidth) / 2;
        int dy = 0;
        if (boxHeight > 0) {
            if (boxHeight < textHeight) {
                rect.bottom = boxHeight; // cut at the bottom of the box
                clipped = true;
            } else if (vertical == (alignBottom >> 4)) {
                dy = boxHeight - textHeight;
            } else if (vertical == (alignMiddle >> 4)) {
                dy = (boxHeight - textHeight) / 2;
            }
        } else {
            boxHeight = textHeight;
        }
        rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    } else {
        boxWidth = textWidth;
        boxHeight = textHeight;
    }
    width = boxWidth;
    height = boxHeight;
    if (boxWidth <= 0 || boxHeight <= 0 || textHeight <= 0)
        return 0;
    if (boxWidth > maxBitmapSide || boxHeight > maxBitmapSide ||
        int64_t(boxWidth) * boxHeight > maxBitmapPixels) {
        engineLog("BitmapDC: a text bitmap of %d x %d pixels is too large to draw", boxWidth, boxHeight);
        return 0;
    }

    coverage_.assign(static_cast<std::size_t>(boxWidth) * boxHeight, 0);
    bitmapWidth_ = boxWidth;
    bitmapHeight_ = boxHeight;
    ClipRect clip{0, 0, boxWidth, boxHeight};
    if (clipped)
        clip = {std::max(0, rect.left), std::max(0, rect.top), std::min(boxWidth, rect.right),
                std::min(boxHeight, rect.bottom)};
    SpanTarget target{coverage_.data(), boxWidth, boxHeight, clip};
    const int lineHeight = this->lineHeight();
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLine& line = layout.lines[i];
        const int top = rect.top + static_cast<int>(i) * lineHeight;
        // Ink may reach a little past its line; a whole line beyond that margin is skipped.
        if (top - lineHeight >= clip.bottom || top + 2 * lineHeight <= clip.top)
            continue;
        int left = rect.left;
        if (horizontal == (alignRight & 0x0F))
            left += textWidth - line.width;
        else if (horizontal == (alignCenter & 0x0F))
            left += (textWidth - line.width) / 2;
        for (const PlacedGlyph& glyph : line.glyphs)
            drawGlyph(faces_->library(), glyph, emPixels_, left + glyph.x, top + ascent_, target);
    }
    return textHeight;
}

bool BitmapDC::renderText(const char* text, int width, int height, uint8_t alignmentCode,
                          const std::string& fontName, int fontSize, TextBitmap& out)
{
    if (!text)
        return false;
    if (!selectFont(fontName, fontSize))
        engineLog("Can't found font(%s), use system default", fontName.c_str());
    int bitmapWidth = width;
    int bitmapHeight = height;
    if (drawText(text, bitmapWidth, bitmapHeight, alignmentCode) == 0)
        return false;

    ByteBuffer pixels(coverage_.size() * 4);
    uint8_t* rgba = pixels.bytes();
    for (uint8_t c : coverage_) {
        // White text premultiplied by its coverage: edges blend into what lies below
        // instead of covering it with grey.
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = c;
        rgba += 4;
    }
    out.pixels = std::move(pixels);
    out.width = bitmapWidth;
    out.height = bitmapHeight;
    return true;
}

} // namespace vn
