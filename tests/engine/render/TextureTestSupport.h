// Files for the texture and texture-cache tests: small PNG files written with libpng, into
// a temporary directory (TempDir.h) that removes itself. Test code only; main thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ImageTestEncoders.h"
#include "tests/support/TempDir.h"

namespace vntest {

inline bool writeBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// An 8-bit PNG of one colour type (PNG_COLOR_TYPE_RGBA, _RGB, _GRAY, _GRAY_ALPHA) from
// rows packed without padding.
inline bool writePng(const std::string& path, int width, int height, int colorType, const Bytes& pixels)
{
    return writeBytes(path, encodePng(pngPicture(width, height, colorType, 8, pixels)));
}

// A width x height RGBA PNG of one colour.
inline bool writeSolidPng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
                          uint8_t a = 255)
{
    Bytes pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return writePng(path, width, height, PNG_COLOR_TYPE_RGBA, pixels);
}

} // namespace vntest
