// FontFaceCache: the FreeType library and every font face the text rasteriser has opened, and
// fontconfig's answers for face names and for characters a face cannot show. A face is opened
// once per file and face index and stays open until the cache goes; every answer is
// remembered, so rendering the same font again costs no look-up and no file access.
// Owned by BitmapDC, which lives until the process exits. Main thread only.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vn {

// Where a face lives: a font file and the face's index inside it (collections hold several).
struct FontFileRef {
    std::string path;
    int index = 0;

    bool operator<(const FontFileRef& o) const { return path != o.path ? path < o.path : index < o.index; }
};

class FontFaceCache {
public:
    FontFaceCache();
    ~FontFaceCache();
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    // False when FreeType could not start (logged once); every look-up then fails.
    bool isReady() const { return library_ != nullptr; }
    FT_Library library() const { return library_; }

    // The file of the face fontconfig chooses for a face name. "Arial" and "Helvetica" find a
    // metric-compatible face such as Liberation Sans; generic names ("sans-serif") count as
    // known. False when nothing but fontconfig's last-resort fallback would match the name.
    bool findFace(const std::string& faceName, FontFileRef& found);

    // The open face for a file, opened on first use. Null when FreeType cannot read it; the
    // failure is remembered too, so a missing file is not tried on every rendering.
    FT_Face openFace(const FontFileRef& file);

    // A face that has a glyph for the character, for text the chosen face cannot show; null
    // when no installed font has one.
    FT_Face fallbackFace(char32_t character);

    int facesOpened() const { return facesOpened_; } // FT_New_Face calls that succeeded
    int fontLookups() const { return fontLookups_; } // fontconfig matches run

private:
    // Substitutes fontconfig's configuration into a pattern naming the family and matches it.
    // Answers the families of the substituted pattern (normalised, in order) and the match.
    bool matchFamily(const std::string& family, std::vector<std::string>& familiesTried,
                     std::set<std::string>& matchedFamilies, FontFileRef& matched);
    // The first family fontconfig falls back to for any name (found once, by probing).
    const std::string& fallbackHead();

    FT_Library library_ = nullptr;
    bool fontconfigReady_ = false;
    std::map<FontFileRef, FT_Face> faces_; // null for files FreeType could not read
    std::unordered_map<std::string, std::optional<FontFileRef>> names_;
    std::unordered_map<char32_t, FT_Face> fallbacks_;
    std::optional<std::string> fallbackHead_;
    int facesOpened_ = 0;
    int fontLookups_ = 0;
};

} // namespace vn
