/*
 * Turns sprite sheet dictionaries into named frames and answers lookups by name or alias. Both
 * file loaders check the record of loaded sheets, read the dictionary, get a texture and hand over
 * to addFramesFromDictionary(), which settles the format, reads each frame through its own
 * FrameFields and stores the result with addFrame(). A sheet is recorded only after that step, so
 * an unreadable list or a missing texture leaves it open to another try. Lookups try the frame
 * table first and the alias table second. Removing frames also clears the record, which would
 * otherwise block a reload.
 */
#include "engine/scene/SpriteFrameCache.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameStrings.h"

namespace vn {

namespace {

// Owns the reference that destroyInstance() gives up; null before the first use and after
// destruction.
SpriteFrameCache* sharedCache = nullptr;

// The result points into the map and lives only as long as that entry does. Null means the key is
// absent, which a caller can tell apart from a value that is present but empty.
const Variant* findKey(const VariantMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

std::string stringOf(const VariantMap& map, const char* key)
{
    const Variant* v = findKey(map, key);
    return v ? v->asString() : std::string();
}

bool boolOf(const VariantMap& map, const char* key)
{
    const Variant* v = findKey(map, key);
    return v && v->asBool();
}

// The two kinds whose value may be fractional, NaN or too large for the target type; callers test
// the range as a double before they cast.
bool isReal(const Variant& v)
{
    return v.kind() == Variant::Kind::floating || v.kind() == Variant::Kind::doubleFloat;
}

// The sheet's "format" as an integer (a real truncated, a string read like atoi); nothing
// for a real that is not a finite number within the int range.
std::optional<int> formatNumber(const Variant& v)
{
    if (!isReal(v))
        return v.asInt();
    const double d = v.asDouble();
    // The cast truncates toward zero, so the bounds lie one past each end: 2147483647.5 still
    // becomes INT_MAX, while 2147483648.0 is refused. Casting a double outside the int range is
    // undefined behavior, so the test has to come first.
    if (!(d > INT_MIN - 1.0 && d < INT_MAX + 1.0)) // false for NaN too
        return std::nullopt;
    return static_cast<int>(d);
}

// The values of one frame dictionary, checked as they are read: numbers must be finite and
// fit their type, sizes must not be negative, text forms must be well formed. A missing key
// reads as zero, as before; the first problem is kept for the log line that refuses the frame.
class FrameFields {
public:
    // Keeps a reference, not a copy: the map must outlive this object.
    explicit FrameFields(const VariantMap& frame) : frame_(frame) {}

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // A failed read returns 0 and notes the problem, so a caller can read all its fields in a row
    // and ask ok() once at the end.
    float number(const char* key, bool sizeLike = false)
    {
        const Variant* v = findKey(frame_, key);
        if (!v)
            return 0.0f;
        std::optional<float> value;
        if (v->kind() == Variant::Kind::string) {
            value = parseDecimalNumber(v->asString());
        } else if (isReal(*v)) {
            const double d = v->asDouble();
            // A finite double may still be too large for a float, 1e39 for example. Leaving the
            // value empty leads to the refusal below.
            if (std::isfinite(d) && std::fabs(d) <= FLT_MAX)
                value = static_cast<float>(d);
        } else {
            // A float holds 24 significant bits, so integers beyond 16777216 in magnitude may be
            // rounded.
            value = static_cast<float>(v->asInt()); // integers, booleans; containers give 0
        }
        if (!value) {
            fail(key, v->asString(), "is not a finite decimal number");
            return 0.0f;
        }
        if (sizeLike && *value < 0.0f) {
            fail(key, v->asString(), "is a negative size");
            return 0.0f;
        }
        return *value;
    }

    // The absolute value of an integer field (a real truncated, a string read like atoi).
    float absoluteInteger(const char* key)
    {
        const Variant* v = findKey(frame_, key);
        if (!v)
            return 0.0f;
        long long value = 0;
        if (isReal(*v)) {
            const double d = v->asDouble();
            // The limits are symmetric because the sign is dropped later: -2147483647.5 truncates
            // to -2147483647 and passes, while -2147483648.0 is refused. NaN makes the comparison
            // false and is refused too.
            if (!(d > -1.0 - INT_MAX && d < INT_MAX + 1.0)) {
                fail(key, v->asString(), "is not an integer of 32 bits");
                return 0.0f;
            }
            value = static_cast<long long>(d);
        } else if (v->kind() == Variant::Kind::string) {
            // Reading into a long long lets "3000000000" reach the range test below instead of
            // overflowing an int; still longer numbers are clamped by strtoll and fail there as
            // well. Unlike number(), this accepts trailing text: "12px" reads as 12, and text
            // without a leading number as 0.
            value = std::strtoll(v->asString().c_str(), nullptr, 10);
        } else {
            value = v->asInt();
        }
        // INT_MIN is refused although it fits an int, since its absolute value is one above
        // INT_MAX.
        if (value > INT_MAX || value < -static_cast<long long>(INT_MAX)) {
            fail(key, v->asString(), "is not an integer of 32 bits");
            return 0.0f;
        }
        return static_cast<float>(value < 0 ? -value : value);
    }

    // A zero result can mean a missing key, a real zero or a malformed text; only the last makes
    // ok() false.
    Point point(const char* key)
    {
        const std::string text = textOf(key);
        if (text.empty())
            return Point::zero;
        const std::optional<Point> value = parsePoint(text);
        if (!value) {
            fail(key, text, "is not a point \"{x,y}\" of decimal numbers");
            return Point::zero;
        }
        return *value;
    }

    Size size(const char* key)
    {
        const std::string text = textOf(key);
        if (text.empty())
            return Size::zero;
        const std::optional<Size> value = parseSize(text);
        if (!value) {
            fail(key, text, "is not a size \"{w,h}\" of decimal numbers");
            return Size::zero;
        }
        // parseSize() accepts negative numbers, so the sign is tested here; one negative side, as
        // in "{10,-1}", refuses the pair.
        if (value->width < 0.0f || value->height < 0.0f) {
            fail(key, text, "is a negative size");
            return Size::zero;
        }
        return *value;
    }

    // checkSize false: only the origin is used, so a negative size does no harm.
    Rect rect(const char* key, bool checkSize = true)
    {
        const std::string text = textOf(key);
        if (text.empty())
            return Rect::zero;
        const std::optional<Rect> value = parseRect(text);
        if (!value) {
            fail(key, text, "is not a rectangle \"{{x,y},{w,h}}\" of decimal numbers");
            return Rect::zero;
        }
        // Only the sides are tested; a negative origin is accepted.
        if (checkSize && (value->size.width < 0.0f || value->size.height < 0.0f)) {
            fail(key, text, "has a negative size");
            return Rect::zero;
        }
        return *value;
    }

private:
    // Empty when the key is missing (or its text empty): such a form reads as zero.
    std::string textOf(const char* key) const
    {
        const Variant* v = findKey(frame_, key);
        return v ? v->asString() : std::string();
    }

    void fail(const char* key, const std::string& value, const char* reason)
    {
        // An empty problem_ doubles as the state that ok() reports, so the text is set once and
        // not cleared.
        if (problem_.empty())
            problem_ = formatString("\"%s\" = \"%s\" %s", key, value.c_str(), reason);
    }

    const VariantMap& frame_;
    std::string problem_;
};

// The sheet's name with the extension of its last component replaced by ".png".
std::string defaultTextureName(const std::string& sheet)
{
    const std::size_t slash = sheet.find_last_of('/');
    const std::size_t dot = sheet.find_last_of('.');
    // A dot before the last slash belongs to a directory: "ui.v2/buttons" becomes
    // "ui.v2/buttons.png", not "ui.png". With an extension, "ui/buttons.plist" becomes
    // "ui/buttons.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return sheet + ".png";
    return sheet.substr(0, dot) + ".png";
}

// The texture a sheet's frames are cut from, through the director's texture cache; null
// (and a log line) when it cannot be had.
Texture2D* sheetTexture(const std::string& textureFile, const std::string& sheet)
{
    TextureCache* textures = Director::instance()->textureCache();
    // A director without a texture cache and a failed load both end in the log line below.
    Texture2D* texture = textures ? textures->addImage(textureFile) : nullptr;
    if (!texture)
        engineLog("SpriteFrameCache: no texture \"%s\" for the sheet \"%s\"; no frames added",
                  textureFile.c_str(), sheet.c_str());
    return texture;
}

} // namespace

// Creates on demand without a lock, relying on callers to stay on the main thread.
SpriteFrameCache* SpriteFrameCache::instance()
{
    if (!sharedCache)
        sharedCache = new SpriteFrameCache();
    return sharedCache;
}

void SpriteFrameCache::destroyInstance()
{
    SpriteFrameCache* cache = sharedCache;
    // Cleared before release(), so code that runs during the destruction finds exists() false
    // instead of a pointer to an object being destroyed. A second call finds null and does
    // nothing.
    sharedCache = nullptr;
    if (cache)
        cache->release();
}

// Asks without creating the instance, which instance() would do.
bool SpriteFrameCache::exists()
{
    return sharedCache != nullptr;
}

// Defined here, where SpriteFrame is a complete type: destroying the frame table releases the
// frames, and the header only declares the class.
SpriteFrameCache::~SpriteFrameCache() = default;

void SpriteFrameCache::addFramesFromFile(const std::string& sheet)
{
    // Sheets are recorded by the exact string passed in. The same file under another spelling is
    // read again, but names already in the table keep their frames.
    if (isSheetLoaded(sheet))
        return;
    FileUtils* files = FileUtils::instance();
    if (!files) {
        engineLog("SpriteFrameCache: no file utilities to read \"%s\"", sheet.c_str());
        return;
    }
    const VariantMap dictionary = files->readDictionary(sheet);
    // Covers a failed read as well as a list without entries; neither is recorded, so a later call
    // reads the file again.
    if (dictionary.empty()) {
        engineLog("SpriteFrameCache: \"%s\" is not a readable sprite sheet", sheet.c_str());
        return;
    }
    std::string textureFile;
    if (const Variant* metadata = findKey(dictionary, "metadata")) {
        const std::string named = stringOf(metadata->asMap(), "textureFileName");
        // An empty name is treated like missing metadata and falls through to the default name
        // below.
        if (!named.empty())
            textureFile = files->fullPathFromRelative(named, files->fullPathFor(sheet));
    }
    if (textureFile.empty())
        textureFile = defaultTextureName(sheet);

    Texture2D* texture = sheetTexture(textureFile, sheet);
    if (!texture)
        return;
    addFramesFromDictionary(dictionary, texture);
    // Reached whenever the list and the texture were available, even if the format was unknown or
    // some frames were refused; a repeated call then returns at the top.
    loadedSheets_.insert(sheet);
}

// Shares the record with the other overload: a sheet already loaded with its own texture is not
// loaded again with this one.
void SpriteFrameCache::addFramesFromFile(const std::string& sheet, const std::string& textureFile)
{
    if (isSheetLoaded(sheet))
        return;
    FileUtils* files = FileUtils::instance();
    const VariantMap dictionary = files ? files->readDictionary(sheet) : VariantMap();
    if (dictionary.empty()) {
        engineLog("SpriteFrameCache: \"%s\" is not a readable sprite sheet", sheet.c_str());
        return;
    }
    Texture2D* texture = sheetTexture(textureFile, sheet);
    if (!texture)
        return;
    addFramesFromDictionary(dictionary, texture);
    loadedSheets_.insert(sheet);
}

// Can be called repeatedly, since it neither reads nor changes the record of loaded sheets. The
// format decides which keys are read, and a frame reaches the tables only after all its fields
// have passed.
void SpriteFrameCache::addFramesFromDictionary(const VariantMap& dictionary, Texture2D* texture)
{
    if (!texture) {
        engineLog("SpriteFrameCache: frames need a texture");
        return;
    }
    // A sheet without metadata, or without a "format" in it, is read as format 0.
    int format = 0;
    if (const Variant* metadata = findKey(dictionary, "metadata")) {
        if (const Variant* f = findKey(metadata->asMap(), "format")) {
            const std::optional<int> number = formatNumber(*f);
            if (!number) {
                engineLog("SpriteFrameCache: sheet format %s is not known; its frames are skipped",
                          f->asString().c_str());
                return;
            }
            format = *number;
        }
    }
    if (format < 0 || format > 3) {
        engineLog("SpriteFrameCache: sheet format %d is not known; its frames are skipped", format);
        return;
    }
    const Variant* framesValue = findKey(dictionary, "frames");
    if (!framesValue)
        return;
    for (const auto& entry : framesValue->asMap()) {
        const std::string& name = entry.first;
        // Skipped before its aliases are read, so a name already stored keeps both its frame and
        // its aliases. To replace a frame, call addFrame() or remove the old one first.
        if (frameTable_.count(name))
            continue;
        // One reader per frame, so a problem in one does not refuse the next.
        FrameFields fields(entry.second.asMap());
        Rect rect;
        bool rotated = false;
        Point offset;
        Size untrimmed;
        std::vector<std::string> aliases;
        switch (format) {
        case 0:
            // Argument evaluation order is unspecified, so when two of these fields are bad,
            // either may be the one logged.
            rect = Rect(fields.number("x"), fields.number("y"), fields.number("width", true),
                        fields.number("height", true));
            offset = Point(fields.number("offsetX"), fields.number("offsetY"));
            untrimmed =
                Size(fields.absoluteInteger("originalWidth"), fields.absoluteInteger("originalHeight"));
            break;
        // Formats 1 and 2 share their keys; "rotated" counts only in format 2.
        case 1:
        case 2:
            rect = fields.rect("frame");
            rotated = format == 2 && boolOf(entry.second.asMap(), "rotated");
            offset = fields.point("offset");
            untrimmed = fields.size("sourceSize");
            break;
        // The range test above leaves only 3 for this branch. The rectangle is put together from
        // two keys: textureRect "{{2,4},{20,30}}" with spriteSize "{30,20}" gives Rect(2, 4, 30,
        // 20).
        default: { // 3
            const Size spriteSize = fields.size("spriteSize");
            const Rect textureRect = fields.rect("textureRect", false);
            rect = Rect(textureRect.origin, spriteSize);
            rotated = boolOf(entry.second.asMap(), "textureRotated");
            offset = fields.point("spriteOffset");
            untrimmed = fields.size("spriteSourceSize");
            // Only collected for now, because the frame may still be refused.
            if (const Variant* list = findKey(entry.second.asMap(), "aliases")) {
                for (const Variant& alias : list->asList())
                    aliases.push_back(alias.asString());
            }
            break;
        }
        }
        // Tested before either table is changed, so a refused frame leaves no alias behind.
        if (!fields.ok()) {
            engineLog("SpriteFrameCache: the frame \"%s\" is refused (%s)", name.c_str(),
                      fields.problem().c_str());
            continue;
        }
        // A taken alias is logged and then redirected: the latest frame wins, whereas for frame
        // names the first one stays.
        for (const std::string& aliasName : aliases) {
            if (aliasTable_.count(aliasName))
                engineLog("SpriteFrameCache: the alias \"%s\" is already taken", aliasName.c_str());
            aliasTable_[aliasName] = name;
        }
        if (SpriteFrame* made = SpriteFrame::create(texture, rect, rotated, offset, untrimmed))
            addFrame(made, name);
    }
}

void SpriteFrameCache::addFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame)
        return;
    frameTable_[name] = frame;
}

// The pointer is borrowed. A caller that keeps it beyond a removal or replacement of the frame
// must retain it.
SpriteFrame* SpriteFrameCache::frameByName(const std::string& name) const
{
    auto it = frameTable_.find(name);
    if (it != frameTable_.end())
        return it->second.get();
    auto alias = aliasTable_.find(name);
    if (alias == aliasTable_.end())
        return nullptr;
    // An alias can outlast its frame, because removeFrameByName() leaves the alias table alone. It
    // then gives null, and works again once a frame of that name is stored.
    it = frameTable_.find(alias->second);
    return it == frameTable_.end() ? nullptr : it->second.get();
}

// Clears the record for all sheets, since nothing here notes which sheet a frame came from, and
// does so even when the name matches nothing. Reloading a sheet then adds only the names that are
// absent.
void SpriteFrameCache::removeFrameByName(const std::string& name)
{
    std::string key = name;
    auto alias = aliasTable_.find(name);
    // Same precedence as frameByName(): an alias counts only when no frame has that name, so the
    // frame removed is the one a lookup would return.
    if (!frameTable_.count(name) && alias != aliasTable_.end())
        key = alias->second;
    auto it = frameTable_.find(key);
    if (it != frameTable_.end())
        frameTable_.erase(it);
    // The sheet may be loaded again to bring the frame back.
    loadedSheets_.clear();
}

void SpriteFrameCache::removeAllFrames()
{
    // The three go together: a sheet still recorded as loaded could not bring its frames back.
    frameTable_.clear();
    aliasTable_.clear();
    loadedSheets_.clear();
}

} // namespace vn
