/*
 * Answers font questions in two stages: fontconfig turns a face name or a character into a file
 * and face index, and FreeType opens that file. A name goes through findFace, which has
 * matchFamily run the match and then judges whether the result really stands for the name; the
 * caller passes the file on to openFace. A character goes through fallbackFace, which matches by
 * coverage and calls openFace itself. Each stage writes its answer to a map, failures included, so
 * a font installed later is not noticed for a name or character already asked about.
 */
#include "engine/desktop/FontFaceCache.h"

#include "engine/runtime/Log.h"

#include <fontconfig/fontconfig.h>

#include <cctype>

namespace vn {

namespace {

// fontconfig compares family names ignoring case and blanks; so do we.
std::string normalisedFamily(const char* name)
{
    // Drops blanks and lowers the case, so "Liberation Sans" becomes "liberationsans". The cast to
    // unsigned char matters: std::tolower is undefined for negative values, which bytes of a UTF-8
    // name can be where char is signed.
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

// A name no font carries: the families fontconfig adds to it are the fallback every name gets.
constexpr const char* unknownFamilyProbe = "vn-no-such-face-8d1c4e";

// Owns one FcPattern.
struct PatternHolder {
    // May be null, since creating or matching a pattern can fail. Strings and character sets read
    // from the pattern belong to it and die with the holder.
    FcPattern* pattern;
    ~PatternHolder()
    {
        if (pattern)
            FcPatternDestroy(pattern);
    }
};

} // namespace

FontFaceCache::FontFaceCache()
{
    FT_Error error = FT_Init_FreeType(&library_);
    if (error) {
        engineLog("FontFaceCache: FreeType cannot start (error %d); text cannot be drawn", error);
        library_ = nullptr;
    }
    fontconfigReady_ = FcInit() == FcTrue;
    if (!fontconfigReady_)
        engineLog("FontFaceCache: fontconfig cannot start; fonts are found by file only");
}

FontFaceCache::~FontFaceCache()
{
    // Faces go before the library, because FT_Done_FreeType destroys the faces still open in it
    // and closing one afterwards would free it twice. The pointers in fallbacks_ are borrowed from
    // faces_ and must not be closed again.
    for (auto& entry : faces_)
        if (entry.second)
            FT_Done_Face(entry.second);
    if (library_)
        FT_Done_FreeType(library_);
}

bool FontFaceCache::matchFamily(const std::string& family, std::vector<std::string>& familiesTried,
                                std::set<std::string>& matchedFamilies, FontFileRef& matched)
{
    if (!fontconfigReady_)
        return false;
    // The probe made by fallbackHead() is counted here too.
    ++fontLookups_;
    PatternHolder request{FcPatternCreate()};
    if (!request.pattern)
        return false;
    FcPatternAddString(request.pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(request.pattern, FC_SCALABLE, FcTrue);
    // The configured rules must be applied before the defaults, and both before FcFontMatch.
    // Substitution also adds the aliases and fallback families to the pattern, so the families are
    // read after it, in order of preference.
    FcConfigSubstitute(nullptr, request.pattern, FcMatchPattern);
    FcDefaultSubstitute(request.pattern);

    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(request.pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        familiesTried.push_back(normalisedFamily(reinterpret_cast<const char*>(name)));

    FcResult result = FcResultNoMatch;
    // fontconfig gives the nearest font it has rather than refusing an unknown name, so a match
    // alone proves nothing about the name; findFace decides that from the two family lists.
    PatternHolder match{FcFontMatch(nullptr, request.pattern, &result)};
    FcChar8* file = nullptr;
    if (!match.pattern || FcPatternGetString(match.pattern, FC_FILE, 0, &file) != FcResultMatch)
        return false;
    int index = 0;
    if (FcPatternGetInteger(match.pattern, FC_INDEX, 0, &index) != FcResultMatch)
        index = 0;
    // One font can carry several family names, for instance in different languages, so all of them
    // are collected.
    for (int i = 0; FcPatternGetString(match.pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        matchedFamilies.insert(normalisedFamily(reinterpret_cast<const char*>(name)));
    // Copied into a string here, because file points into the match pattern, which is destroyed on
    // return.
    matched.path = reinterpret_cast<const char*>(file);
    matched.index = index;
    return true;
}

const std::string& FontFaceCache::fallbackHead()
{
    if (!fallbackHead_) {
        std::vector<std::string> tried;
        std::set<std::string> matchedFamilies;
        FontFileRef ignored;
        matchFamily(unknownFamilyProbe, tried, matchedFamilies, ignored);
        // tried[0] is the probe name itself, so tried[1] is the first family that fontconfig
        // added.
        fallbackHead_ = tried.size() > 1 ? tried[1] : std::string();
    }
    return *fallbackHead_;
}

bool FontFaceCache::findFace(const std::string& faceName, FontFileRef& found)
{
    auto cached = names_.find(faceName);
    if (cached != names_.end()) {
        // An empty optional records a name already found unknown; found is left untouched then.
        if (!cached->second)
            return false;
        found = *cached->second;
        return true;
    }

    std::vector<std::string> tried;
    std::set<std::string> matchedFamilies;
    FontFileRef matched;
    bool known = false;
    if (!faceName.empty() && matchFamily(faceName, tried, matchedFamilies, matched)) {
        const std::string wanted = normalisedFamily(faceName.c_str());
        if (matchedFamilies.count(wanted)) {
            known = true; // the face itself is installed
        } else if (tried.empty() || tried.front() != wanted) {
            // fontconfig put other families in front of the name: a generic family such as
            // "sans-serif" or an alias configured on this machine.
            known = true;
        } else {
            // A substitute that fontconfig's aliases name for this face (Liberation Sans for
            // Arial, Nimbus Sans for Helvetica) counts. Every name ends in the same fallback
            // list, which an unknown name reaches at once; a match found only there does not.
            const std::string& fallback = fallbackHead();
            // Starts at 1 because tried[0] is the wanted name. Say the fallback head is
            // "dejavusans". "Arial" might give arial, liberationsans, dejavusans with Liberation
            // Sans matched: i = 1 is found before the fallback, so the name is known. "Foo" gives
            // foo, dejavusans: the loop stops at i = 1 and the name stays unknown, although a font
            // was matched.
            for (std::size_t i = 1; i < tried.size() && tried[i] != fallback; ++i) {
                if (matchedFamilies.count(tried[i])) {
                    known = true;
                    break;
                }
            }
        }
    }
    names_[faceName] = known ? std::optional<FontFileRef>(matched) : std::nullopt;
    if (known)
        found = matched;
    return known;
}

FT_Face FontFaceCache::openFace(const FontFileRef& file)
{
    auto cached = faces_.find(file);
    if (cached != faces_.end())
        return cached->second;
    FT_Face face = nullptr;
    if (!library_ || file.path.empty() || FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0)
        face = nullptr;
    else
        ++facesOpened_;
    // The map owns the face from here on; callers and fallbacks_ share the pointer and must not
    // close it. Two names that lead to the same path and index get the same FT_Face, so a size set
    // on it for one applies to the other.
    faces_[file] = face;
    return face;
}

FT_Face FontFaceCache::fallbackFace(char32_t character)
{
    auto cached = fallbacks_.find(character);
    if (cached != fallbacks_.end())
        return cached->second;

    FT_Face face = nullptr;
    if (fontconfigReady_) {
        ++fontLookups_;
        PatternHolder request{FcPatternCreate()};
        FcCharSet* wanted = FcCharSetCreate();
        if (request.pattern && wanted) {
            FcCharSetAddChar(wanted, character);
            FcPatternAddString(request.pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
            FcPatternAddCharSet(request.pattern, FC_CHARSET, wanted);
            FcPatternAddBool(request.pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(nullptr, request.pattern, FcMatchPattern);
            FcDefaultSubstitute(request.pattern);
            FcResult result = FcResultNoMatch;
            PatternHolder match{FcFontMatch(nullptr, request.pattern, &result)};
            FcChar8* file = nullptr;
            FcCharSet* has = nullptr;
            int index = 0;
            // The character set is only a preference in the match, so the chosen font may still
            // lack the character and its own set has to be checked.
            if (match.pattern && FcPatternGetString(match.pattern, FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetCharSet(match.pattern, FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar(has, character)) {
                if (FcPatternGetInteger(match.pattern, FC_INDEX, 0, &index) != FcResultMatch)
                    index = 0;
                face = openFace({reinterpret_cast<const char*>(file), index});
                // Glyph index 0 means the face's selected character map has no entry, whatever
                // fontconfig says about coverage. The face stays open in faces_ even when it is
                // turned down here.
                if (face && FT_Get_Char_Index(face, character) == 0)
                    face = nullptr;
            }
        }
        // The pattern holds its own reference to the set, so this releases only ours.
        if (wanted)
            FcCharSetDestroy(wanted);
    }
    fallbacks_[character] = face;
    return face;
}

} // namespace vn
