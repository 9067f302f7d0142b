// Files for the texture and texture-cache tests: a temporary directory that removes itself,
// and small PNG files written into it with libpng. Test code only; main thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ImageTestEncoders.h"

namespace vntest {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vn_texture_test_XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path_ = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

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

}  // namespace vntest
