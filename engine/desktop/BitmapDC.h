// BitmapDC: the engine's text rasteriser behind TTF labels, on FreeType and fontconfig. It
// keeps a current font (face and pixel height) and a current bitmap, lays UTF-8 text out in
// lines (word-wrapped in a box, or at explicit line breaks only), aligns it and draws it in
// white with antialiasing into a coverage bitmap, which renderText hands out as RGBA8888.
// One instance, made by the first instance() call and kept until the process exits (or
// destroyInstance); font and bitmap persist between renderings, so consecutive texts in the
// same font skip the font look-up. Main thread only; not locked.
//
//     BitmapDC* dc = BitmapDC::instance();
//     dc->setPathResolver([](const std::string& name) { return FileUtils::instance()->fullPathFor(name); });
//     TextBitmap out;
//     if (dc->renderText("Vennora", 0, 0, BitmapDC::alignTop | BitmapDC::alignCenter, "Arial", 24, out))
//         ...  // out.pixels: out.width x out.height RGBA8888, premultiplied, for vn::Image
#pragma once

#include "engine/runtime/ByteBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_; // FreeType's face record, kept out of this header

namespace vn {

class FontFaceCache;
struct TextLayout;

// A rendered text: width x height pixels, 4 bytes each (R, G, B, A), rows from the top.
// Every byte holds the antialiasing coverage: white text with premultiplied alpha, so a
// partly covered pixel blends with what lies below it.
struct TextBitmap {
    ByteBuffer pixels;
    int width = 0;
    int height = 0;
};

// Width and height in pixels of a laid-out text.
struct TextExtent {
    int width = 0;
    int height = 0;
};

class BitmapDC {
public:
    // alignmentCode: low nibble horizontal, high nibble vertical; other values mean left/top.
    static constexpr uint8_t alignLeft = 0x01;
    static constexpr uint8_t alignRight = 0x02;
    static constexpr uint8_t alignCenter = 0x03;
    static constexpr uint8_t alignTop = 0x10;
    static constexpr uint8_t alignBottom = 0x20;
    static constexpr uint8_t alignMiddle = 0x30;

    // The default face and its height, used when no font is named or none is found.
    static constexpr const char* stockFaceName = "sans-serif";
    static constexpr int stockPixelHeight = 11;
    // Largest bitmap drawn: a side of 16384 pixels, 32 Mi pixels in all (128 MiB as RGBA).
    static constexpr int maxBitmapSide = 16384;
    static constexpr int64_t maxBitmapPixels = int64_t(1) << 25;

    // Maps a font file name (one containing ".ttf" or ".TTF") to its full path. The default
    // answers the name itself; the engine sets it to the file utilities' full-path look-up.
    using PathResolver = std::function<std::string(const std::string& fileName)>;

    static BitmapDC* instance();
    // Closes every font and frees the bitmap; the next instance() starts afresh.
    static void destroyInstance();

    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
    ~BitmapDC();

    // An empty resolver restores the default.
    void setPathResolver(PathResolver resolver);

    // Makes a font current: fontName is a face name resolved through fontconfig ("Arial"
    // finds a metric-compatible face) or a TrueType file (contains ".ttf"/".TTF", resolved
    // through the path resolver; its face name is the file name without folder and
    // extension); empty means the stock face. size is the em height in pixels (0: the stock
    // height; negative: the height of the whole character cell, ascent plus descent).
    // Nothing changes when that font is current already. False when the font cannot be
    // found or opened: the stock face at the asked size is current then.
    [[nodiscard]] bool selectFont(const std::string& fontName, int size);

    // Size of the text laid out in the current font: word-wrapped in a box of `width` pixels
    // when width > 0, else at its explicit line breaks only. (0, 0) for no or empty text.
    TextExtent measureText(const char* text, int width);

    // Draws the text in the current font into a new bitmap. width and height give the box
    // (0 or less: as large as the text) and receive the bitmap's size. Horizontal alignment
    // applies to each line and to the text's block in a wider box; vertical alignment places
    // the block in a taller box; a shorter box clips the text at its bottom. Answers the
    // height of the text, or 0 when nothing could be drawn (null or empty text, no usable
    // font, bitmap too large). Replaces the previous bitmap (a null text changes nothing).
    int drawText(const char* text, int& width, int& height, uint8_t alignmentCode);

    // The current bitmap: one coverage byte per pixel, rows from the top; empty after a
    // failed drawText.
    int bitmapWidth() const { return bitmapWidth_; }
    int bitmapHeight() const { return bitmapHeight_; }
    const std::vector<uint8_t>& coverage() const { return coverage_; }

    // All of it, as the image loader needs it: selects the font (when it cannot be found,
    // logs "Can't found font(<name>), use system default" and draws with the stock face),
    // draws the text into a width x height box (0: the text's size) with the alignment code,
    // and fills `out` with the RGBA8888 pixels. False for a null or empty text and when
    // nothing can be drawn; `out` is untouched then.
    [[nodiscard]] bool renderText(const char* text, int width, int height, uint8_t alignmentCode,
                                  const std::string& fontName, int fontSize, TextBitmap& out);

    // The current font: face name as selected ("Arial", or "Lato" for "fonts/Lato.ttf"; the
    // stock name when none was found), its size (0 given means the stock height), the file the face
    // came from, and the full path of the font file named by the last selection (empty for
    // face names).
    const std::string& faceName() const { return faceName_; }
    int fontSize() const { return fontSize_; }
    const std::string& fontFile() const { return fontFile_; }
    const std::string& registeredFontFile() const { return registeredFontFile_; }
    int lineHeight() const { return ascent_ + descent_; }
    int ascent() const { return ascent_; }

    // Font faces opened and fontconfig look-ups run so far: a re-render in a font used
    // before adds to neither.
    int facesOpened() const;
    int fontLookups() const;

private:
    BitmapDC();
    // Makes the stock face current at the size; false when there is no font at all.
    bool useStockFont(int size);
    // Makes the face current at the size; false (nothing changed) when FreeType refuses it.
    bool useFace(FT_FaceRec_* face, int size);
    bool layoutCurrent(const char* text, int width, TextLayout& layout);

    std::unique_ptr<FontFaceCache> faces_;
    PathResolver resolver_;

    FT_FaceRec_* face_ = nullptr; // the current font's face; null until a font is current
    std::string fontKey_;         // what selectFont compares: face name or full file path
    std::string faceName_;
    std::string fontFile_;
    std::string registeredFontFile_;
    int fontSize_ = 0;
    int emPixels_ = 0;
    int ascent_ = 0;
    int descent_ = 0;

    std::vector<uint8_t> coverage_;
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
};

} // namespace vn
