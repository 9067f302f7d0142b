/*
 * Turns a configured byte cap and a maximum side length into a yes-or-no answer for one texture.
 * The cap is parsed from a loosely typed configuration value, with a built-in default when that
 * value is absent or unusable. A caller first resolves the format the pixels will be uploaded in,
 * then asks for admission with that format, since the byte count depends on its bits per pixel.
 * After construction nothing here changes the object.
 */
#include "engine/render/TextureMemoryLimit.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/render/PixelFormatInfo.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Variant.h"

namespace vn {

TextureMemoryLimit TextureMemoryLimit::current()
{
    const Configuration* configuration = Configuration::instance();
    // The validity result is not asked for here, so an unusable setting quietly gives the default
    // cap.
    return TextureMemoryLimit(configuration->maxTextureSize(),
                              maxBytesFrom(configuration->valueForKey(maxBytesKey)),
                              Texture2D::defaultPixelFormat());
}

uint64_t TextureMemoryLimit::maxBytesFrom(const Variant& value, bool* valid)
{
    bool ok = true;
    // Stays the result unless a usable number replaces it below, so a rejected value and an absent
    // one both return the default; only the valid flag tells them apart.
    uint64_t bytes = defaultMaxBytes;
    switch (value.kind()) {
    case Variant::Kind::none:
        break;
    case Variant::Kind::byte:
    case Variant::Kind::integer:
    case Variant::Kind::floating:
    case Variant::Kind::doubleFloat:
    case Variant::Kind::string: {
        double number = value.asDouble();
        if (value.kind() == Variant::Kind::string) {
            // The whole text must be the number: "64MB" is not 64 bytes.
            const std::string text = value.asString();
            char* end = nullptr;
            number = std::strtod(text.c_str(), &end);
            // Trailing white space is stepped over, so "4096 " passes while "4096 x" stops at the
            // x and becomes 0, which the range check then rejects.
            while (end && std::isspace(static_cast<unsigned char>(*end)))
                ++end;
            if (end == text.c_str() || (end && *end != 0))
                number = 0.0;
        }
        constexpr double largest = 4.0e18; // far beyond any memory, still exact in 64 bits
        // Infinity and NaN must be ruled out before the cast, which is undefined for them.
        // Fractions are cut: 1.5 gives 1, but 0.5 is rejected.
        ok = std::isfinite(number) && number >= 1.0;
        if (ok)
            bytes = number < largest ? static_cast<uint64_t>(number) : static_cast<uint64_t>(largest);
        break;
    }
    default:
        ok = false;
        break;
    }
    if (valid)
        *valid = ok;
    return bytes;
}

TextureMemoryLimit::TextureMemoryLimit(int maxSide, uint64_t maxBytes, PixelFormat defaultFormat)
    : maxSide_(maxSide), maxBytes_(maxBytes), defaultFormat_(defaultFormat)
{
}

PixelFormat TextureMemoryLimit::uploadFormat(PixelFormat imageFormat, PixelFormat requested) const
{
    // Compressed blocks are not converted, so the requested format is ignored for them.
    if (isCompressedPixelFormat(imageFormat))
        return imageFormat;
    const PixelFormat wanted =
        (requested == PixelFormat::AUTO || requested == PixelFormat::NONE) ? defaultFormat_ : requested;
    return convertedFormat(imageFormat, wanted);
}

bool TextureMemoryLimit::admits(int wide, int high, PixelFormat uploadFormat, const char* who,
                                const std::string& what, int levels) const
{
    if (wide <= 0 || high <= 0)
        return true; // nothing to allocate; the upload refuses it with its own reason
    // A side equal to the maximum still passes.
    if (maxSide_ > 0 && (wide > maxSide_ || high > maxSide_)) {
        engineLog("%s: %s of %d x %d pixels is larger than the maximum texture size %d x %d", who,
                  what.c_str(), wide, high, maxSide_, maxSide_);
        return false;
    }
    // The levels below the first add up to a third more; the GL holds them all.
    const int count = levels > 1 ? levels : 1;
    const auto bitsPerPixel = static_cast<uint64_t>(bitsPerPixelOf(uploadFormat));
    uint64_t bytes = 0;
    uint64_t w = static_cast<uint64_t>(wide), h = static_cast<uint64_t>(high);
    for (int i = 0; i < count; ++i) {
        // Rounds each level up to whole bytes: 5 x 3 pixels at 4 bits are 60 bits, so 8 bytes.
        bytes += (w * h * bitsPerPixel + 7) / 8;
        // A side stops at 1 while the other keeps halving: 4 x 1 is followed by 2 x 1, then 1 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (bytes > maxBytes_) {
        const std::string inLevels = count > 1 ? " in " + std::to_string(count) + " mipmap levels" : "";
        engineLog("%s: %s of %d x %d pixels would take %llu bytes as a %s texture%s, over the limit of %llu "
                  "bytes (%s)",
                  who, what.c_str(), wide, high, static_cast<unsigned long long>(bytes),
                  pixelFormatName(uploadFormat), inLevels.c_str(), static_cast<unsigned long long>(maxBytes_),
                  maxBytesKey);
        return false;
    }
    return true;
}

} // namespace vn
