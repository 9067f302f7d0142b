/*
 * Reads a bitmap font description, text or binary, into glyph and kerning tables and a page image
 * path, then answers lookups from them. Requests go through a process-wide cache; on a miss the
 * file is read and its first three bytes pick the parser. Parsing fills a scratch object, whose
 * contents are moved over only when it succeeded and a page image was named. Both parsers fill the
 * same tables, so lookups do not depend on the form. Failed reads are not cached, so the next
 * request tries again.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// Every configuration read so far, by the file name exactly as the caller gave it.
std::unordered_map<std::string, RefPtr<BMFontConfiguration>>& configurationCache()
{
    static auto* cache = new std::unordered_map<std::string, RefPtr<BMFontConfiguration>>();
    return *cache; // never destroyed: a label released at exit may still reach it
}

constexpr std::size_t binaryBlockHeader = 5; // type byte + 32-bit length
// The stride from one character record to the next; the parser reads the first 18 bytes and steps
// over the other two.
constexpr std::size_t binaryCharSize = 20;
constexpr std::size_t binaryKerningSize = 10;
constexpr std::size_t binaryPaddingEnd = 11; // padding in bytes 7..10 of the info block

// Low byte first, put together byte by byte, so neither the alignment of p nor the host's byte
// order matters: 0x34 0x12 gives 0x1234.
uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t readS16(const uint8_t* p)
{
    return static_cast<int16_t>(readU16(p));
}
uint32_t readU32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a signed int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value of key=value in a line: from after "=" up to the next space (a quoted value up
// to its closing quote, without the quotes). The key must start the line or follow a space.
bool valueOf(const std::string& line, const char* key, std::string& value)
{
    // With "=" in the pattern, the key "x" cannot match "xoffset=".
    const std::string pattern = std::string(key) + "=";
    std::size_t at = 0;
    while ((at = line.find(pattern, at)) != std::string::npos) {
        // In "max=3 x=5" the first "x=" follows an "a" and is passed over, so the key "x" gives 5.
        if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')
            break;
        at += pattern.size();
    }
    if (at == std::string::npos)
        return false;
    std::size_t begin = at + pattern.size();
    std::size_t end = 0;
    if (begin < line.size() && line[begin] == '"') {
        ++begin;
        // Spaces inside quotes belong to the value: file="my font.png" gives my font.png. Without
        // a closing quote the value runs to the end of the line.
        end = line.find('"', begin);
        if (end == std::string::npos)
            end = line.size();
    } else {
        end = line.find_first_of(" \t", begin);
        if (end == std::string::npos)
            end = line.size();
    }
    value = line.substr(begin, end - begin);
    return true;
}

// The ranges the binary form holds; the text form is held to the same.
constexpr long long maxLineHeight = 65535; // 16 bits
constexpr long long minInt16 = -32768;
constexpr long long maxInt16 = 32767;
constexpr float maxGlyphCoordinate = 65535.0f; // rectangles are 16-bit in the binary form

// The integer of key=value as strtol reads it (its number prefix; 0 without the key),
// saturated instead of wrapped when it is beyond 64 bits.
long long intValueOf(const std::string& line, const char* key)
{
    // A missing key and a written 0 look the same to the caller. The wide return type lets callers
    // check the range before they narrow the value.
    std::string value;
    return valueOf(line, key, value) ? std::strtoll(value.c_str(), nullptr, 10) : 0;
}

uint32_t unsignedValueOf(const std::string& line, const char* key)
{
    std::string value;
    // strtoul accepts a sign, so "-1" becomes 4294967295, the same id as four 0xFF bytes in the
    // binary form.
    return valueOf(line, key, value) ? static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)) : 0;
}

float floatValueOf(const std::string& line, const char* key)
{
    // Text such as "nan" passes through strtof as NaN, so callers need a range test that NaN
    // fails.
    std::string value;
    return valueOf(line, key, value) ? std::strtof(value.c_str(), nullptr) : 0.0f;
}

bool inRange(long long value, long long low, long long high)
{
    return value >= low && value <= high;
}

std::string pagePath(const std::string& pageFile, const std::string& fntFullPath)
{
    FileUtils* files = FileUtils::instance();
    // Page images are named relative to the font description, hence the need for its full path;
    // without file utilities the name is used as it stands.
    return files ? files->fullPathFromRelative(pageFile, fntFullPath) : pageFile;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The cache

BMFontConfiguration* BMFontConfiguration::configForFile(const std::string& fntFile)
{
    auto& cache = configurationCache();
    auto found = cache.find(fntFile);
    // The returned pointer is borrowed from the cache, which holds the reference.
    if (found != cache.end())
        return found->second.get();
    BMFontConfiguration* config = create(fntFile);
    if (!config)
        return nullptr;
    // create() returns an autoreleased object, and this reference keeps it alive afterwards. Two
    // spellings of one path make two entries.
    cache.emplace(fntFile, RefPtr<BMFontConfiguration>(config));
    return config;
}

void BMFontConfiguration::purgeBMFontConfigurations()
{
    // Drops only the cache's references: a configuration retained elsewhere lives on, and the next
    // request for its file reads it again.
    configurationCache().clear();
}

std::size_t BMFontConfiguration::cachedConfigurationCount()
{
    return configurationCache().size();
}

uint32_t BMFontConfiguration::kerningKey(uint32_t first, uint32_t second)
{
    // The first character takes the high half and the second the low half: 65 and 86 give 65 *
    // 65536 + 86 = 4259926. Pairs stay distinct while both ids are below 65536, and their order
    // matters.
    return (first << 16) | (second & 0xFFFFu);
}

// ---------------------------------------------------------------------------------------
// Reading

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    return createAutoreleased<BMFontConfiguration>(
        [&](BMFontConfiguration* c) { return c->initFromFile(fntFile); });
}

BMFontConfiguration::BMFontConfiguration() = default;
BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initFromFile(const std::string& fntFile)
{
    FileUtils* files = FileUtils::instance();
    if (!files) {
        engineLog("BMFontConfiguration: no file utilities to read '%s'", fntFile.c_str());
        return false;
    }
    // The resolved path is kept for the parsers, which locate the page image from it.
    const std::string fullPath = files->fullPathFor(fntFile);
    const ByteBuffer bytes = files->readData(fullPath);
    if (bytes.size() == 0) {
        engineLog("BMFontConfiguration: cannot read the font description '%s'", fntFile.c_str());
        return false;
    }
    return initFromData(bytes.bytes(), bytes.size(), fullPath);
}

bool BMFontConfiguration::initFromData(const uint8_t* data, std::size_t length,
                                       const std::string& fntFullPath)
{
    if (!data || length == 0) {
        engineLog("BMFontConfiguration: the font description '%s' is empty", fntFullPath.c_str());
        return false;
    }
    // Parse into a fresh object so that a failure leaves this one as it was.
    BMFontConfiguration parsed;
    // The length is tested first so that memcmp does not read beyond very short input. Anything
    // without the signature is treated as text.
    const bool binary = length >= 3 && std::memcmp(data, "BMF", 3) == 0;
    const bool ok = binary ? parsed.parseBinary(data, length, fntFullPath)
                           : parsed.parseText(reinterpret_cast<const char*>(data), length, fntFullPath);
    if (!ok)
        return false;
    // One test for both parsers, which do not themselves fail over an absent page name.
    if (parsed.atlasName_.empty()) {
        engineLog("BMFontConfiguration: the font description '%s' names no page image", fntFullPath.c_str());
        return false;
    }
    // Nothing below can refuse the data any more. The tables are replaced whole, so no glyph or
    // kerning pair from an earlier read remains.
    glyphTable_ = std::move(parsed.glyphTable_);
    commonHeight_ = parsed.commonHeight_;
    padding_ = parsed.padding_;
    atlasName_ = std::move(parsed.atlasName_);
    kerningTable_ = std::move(parsed.kerningTable_);
    characterSet_ = std::move(parsed.characterSet_);
    return true;
}

void BMFontConfiguration::addGlyph(const GlyphDef& glyph)
{
    // The table and the set are updated together to hold the same ids. A repeated id replaces the
    // earlier glyph.
    glyphTable_[glyph.charID] = glyph;
    characterSet_.insert(glyph.charID);
}

bool BMFontConfiguration::parseText(const char* text, std::size_t length, const std::string& fntFullPath)
{
    std::size_t pos = 0;
    while (pos < length) {
        std::size_t end = pos;
        // The scan is bounded by length, so the text needs no terminator.
        while (end < length && text[end] != '\n' && text[end] != '\0')
            ++end;
        std::string line(text + pos, end - pos);
        // Files with CR LF line ends would otherwise carry the CR into an unquoted last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Steps over the line end. On a last line without one, pos lands one beyond length and the
        // loop stops.
        pos = end + 1;
        if (end < length && text[end] == '\0')
            break; // the text ends at its first zero byte

        // The order of these tests matters: "chars count=95" also starts with "char", so the
        // "chars c" branch has to come before the character branch. Lines that match no prefix are
        // skipped.
        if (startsWith(line, "info face")) {
            std::string value;
            if (valueOf(line, "padding", value)) {
                // top, right, bottom, left; the padding is not used in layout, so a short
                // list leaves it as it is.
                long long sides[4] = {0, 0, 0, 0};
                const char* at = value.c_str();
                int read = 0;
                for (; read < 4; ++read) {
                    char* end = nullptr;
                    sides[read] = std::strtoll(at, &end, 10);
                    // No digits were found, so the list ends early with read below 4 and the
                    // padding is left alone.
                    if (end == at)
                        break;
                    if (!inRange(sides[read], INT32_MIN, INT32_MAX)) {
                        engineLog("BMFontConfiguration: '%s': padding value %lld is outside the 32-bit range",
                                  fntFullPath.c_str(), sides[read]);
                        return false;
                    }
                    at = end;
                    // A comma is required after the first three values. For "1,2" the character
                    // after 2 is the terminator, so the loop ends with read at 1.
                    if (read < 3 && *at++ != ',')
                        break;
                }
                // read reaches 4 only when all four values were parsed, so padding is never half
                // updated.
                if (read == 4) {
                    padding_.top = static_cast<int32_t>(sides[0]);
                    padding_.right = static_cast<int32_t>(sides[1]);
                    padding_.bottom = static_cast<int32_t>(sides[2]);
                    padding_.left = static_cast<int32_t>(sides[3]);
                }
            }
        } else if (startsWith(line, "common lineHeight")) {
            const long long height = intValueOf(line, "lineHeight");
            // Checked while still 64 bits wide; after the cast an oversized height could pass for
            // a valid one.
            if (!inRange(height, 0, maxLineHeight)) {
                engineLog("BMFontConfiguration: '%s': line height %lld is outside 0 to %lld",
                          fntFullPath.c_str(), height, maxLineHeight);
                return false;
            }
            commonHeight_ = static_cast<int32_t>(height);
        } else if (startsWith(line, "page id")) {
            std::string file;
            // An empty name is ignored, and if no other line supplies one, initFromData refuses
            // the font.
            if (valueOf(line, "file", file) && !file.empty())
                atlasName_ = pagePath(file, fntFullPath);
        } else if (startsWith(line, "chars c")) {
            // The count is not needed: the table grows as characters arrive.
        } else if (startsWith(line, "char")) {
            GlyphDef glyph;
            glyph.charID = unsignedValueOf(line, "id");
            const float rect[4] = {floatValueOf(line, "x"), floatValueOf(line, "y"),
                                   floatValueOf(line, "width"), floatValueOf(line, "height")};
            static const char* const rectKeys[4] = {"x", "y", "width", "height"};
            for (int k = 0; k < 4; ++k) {
                // Also false for NaN.
                if (!(rect[k] >= 0.0f && rect[k] <= maxGlyphCoordinate)) {
                    engineLog("BMFontConfiguration: '%s': char %u has %s %g, outside 0 to %g",
                              fntFullPath.c_str(), glyph.charID, rectKeys[k], static_cast<double>(rect[k]),
                              static_cast<double>(maxGlyphCoordinate));
                    // One bad character rejects the whole file; the glyphs gathered so far are
                    // discarded with the scratch object.
                    return false;
                }
            }
            glyph.rect = Rect(rect[0], rect[1], rect[2], rect[3]);
            static const char* const shortKeys[3] = {"xoffset", "yoffset", "xadvance"};
            // Entries match shortKeys by position, so the two arrays must be changed together.
            int16_t* const shorts[3] = {&glyph.xOffset, &glyph.yOffset, &glyph.xAdvance};
            for (int k = 0; k < 3; ++k) {
                const long long value = intValueOf(line, shortKeys[k]);
                // Without this test an offset of 40000 would be narrowed to -25536.
                if (!inRange(value, minInt16, maxInt16)) {
                    engineLog("BMFontConfiguration: '%s': char %u has %s %lld, outside %lld to %lld",
                              fntFullPath.c_str(), glyph.charID, shortKeys[k], value, minInt16, maxInt16);
                    return false;
                }
                *shorts[k] = static_cast<int16_t>(value);
            }
            addGlyph(glyph);
        } else if (startsWith(line, "kerning first")) {
            const auto first = static_cast<uint32_t>(intValueOf(line, "first"));
            const auto second = static_cast<uint32_t>(intValueOf(line, "second"));
            const long long amount = intValueOf(line, "amount");
            // Amounts are stored in 32 bits but limited to 16, as in the binary form.
            if (!inRange(amount, minInt16, maxInt16)) {
                engineLog("BMFontConfiguration: '%s': kerning amount %lld is outside %lld to %lld",
                          fntFullPath.c_str(), amount, minInt16, maxInt16);
                return false;
            }
            // A pair listed twice keeps its last amount.
            kerningTable_[kerningKey(first, second)] = static_cast<int32_t>(amount);
        }
    }
    return true;
}

bool BMFontConfiguration::parseBinary(const uint8_t* data, std::size_t length, const std::string& fntFullPath)
{
    // Input of just "BMF" starts beyond its end, skips the loop and is then refused for having no
    // page image.
    std::size_t pos = 4; // "BMF" and the version byte
    while (pos < length) {
        if (length - pos < binaryBlockHeader) {
            engineLog("BMFontConfiguration: '%s' ends inside a block header", fntFullPath.c_str());
            return false;
        }
        const uint8_t type = data[pos];
        // This length covers the data after the five header bytes, which is why pos moves past the
        // header before the check.
        const std::size_t blockLength = readU32(data + pos + 1);
        pos += binaryBlockHeader;
        // Compared with the bytes left, since pos + blockLength could wrap where size_t is 32
        // bits.
        if (blockLength > length - pos) {
            engineLog("BMFontConfiguration: block %u of '%s' runs past the end of the file", type,
                      fntFullPath.c_str());
            return false;
        }
        const uint8_t* block = data + pos;
        switch (type) {
        case 1:
            // A shorter block leaves the padding as it was instead of failing the font.
            if (blockLength >= binaryPaddingEnd) {
                padding_.top = block[7];
                padding_.right = block[8];
                padding_.bottom = block[9];
                padding_.left = block[10];
            }
            break;
        case 2:
            if (blockLength >= 2)
                commonHeight_ = readU16(block);
            break;
        case 3: {
            // Zero-terminated page names; the first is the font's only page.
            std::size_t nameLength = 0;
            // Bounded by the block, so a name without its zero byte takes the whole block and no
            // more.
            while (nameLength < blockLength && block[nameLength] != 0)
                ++nameLength;
            if (nameLength > 0)
                atlasName_ =
                    pagePath(std::string(reinterpret_cast<const char*>(block), nameLength), fntFullPath);
            break;
        }
        case 4:
            // Only whole records are read: a block of 50 bytes gives two glyphs and its last 10
            // bytes are ignored.
            for (std::size_t at = 0; at + binaryCharSize <= blockLength; at += binaryCharSize) {
                const uint8_t* c = block + at;
                GlyphDef glyph;
                glyph.charID = readU32(c);
                // These fields are unsigned 16-bit values, so they cannot leave the range that the
                // text parser has to check.
                glyph.rect = Rect(readU16(c + 4), readU16(c + 6), readU16(c + 8), readU16(c + 10));
                // The offsets and the advance are signed: the bytes 0xFE 0xFF mean -2.
                glyph.xOffset = readS16(c + 12);
                glyph.yOffset = readS16(c + 14);
                glyph.xAdvance = readS16(c + 16);
                addGlyph(glyph);
            }
            break;
        case 5:
            for (std::size_t at = 0; at + binaryKerningSize <= blockLength; at += binaryKerningSize) {
                const uint8_t* k = block + at;
                // A record holds the first id at byte 0, the second at 4 and the signed amount at
                // 8.
                kerningTable_[kerningKey(readU32(k), readU32(k + 4))] = readS16(k + 8);
            }
            break;
        default:
            break; // blocks of later versions are skipped
        }
        // Moves by the declared length, not by what was read, so skipped types and leftover bytes
        // do not throw off the next header.
        pos += blockLength;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Queries

std::string BMFontConfiguration::describe() const
{
    // The sizes are cast because %d takes an int, while size_t may be wider.
    return formatString("<BMFontConfiguration | Glyphs = %d, Kernings = %d, Image = %s>",
                        static_cast<int>(glyphTable_.size()), static_cast<int>(kerningTable_.size()),
                        atlasName_.c_str());
}

const GlyphDef* BMFontConfiguration::glyph(uint32_t charID) const
{
    auto found = glyphTable_.find(charID);
    // The pointer leads into the table, so it must not be kept beyond this object or a later
    // initFromData on it.
    return found == glyphTable_.end() ? nullptr : &found->second;
}

int32_t BMFontConfiguration::kerningAmount(uint32_t first, uint32_t second) const
{
    auto found = kerningTable_.find(kerningKey(first, second));
    // An unlisted pair needs no adjustment, so it reads as 0; a listed pair says nothing about its
    // reverse.
    return found == kerningTable_.end() ? 0 : found->second;
}

} // namespace vn
