// The built-in digits image decoded with the real libpng: layout of the cells as the
// statistics display's atlas labels read them.
#include "engine/scene/StatsDigitsImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr int imageWidth = 256;
constexpr int imageHeight = 32;
constexpr int cellCount = 12;         // '.', '/', '0' to '9'
// Counted from the top of the image: ink may lie in rows 15 to 31 only. With labels 32 rows high
// and 17 apart, anything higher would run into the label above.
constexpr int lowestInkRow = 32 - 17; // labels are stacked 17 rows apart

// Answers tightly packed RGBA rows, top row first. On failure the result is empty and the width
// and height are left as they were.
std::vector<uint8_t> decodeDigits(int& width, int& height)
{
    png_image image{};
    // libpng checks the version before it reads anything, so it has to be set first.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, vn::statsDigitsPng, vn::statsDigitsPngLength))
        return {};
    // Chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: 256 x 32 x
    // 4 = 32768 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(StatsDigitsImage, IsA256By32RgbaPngWithTwelveWhiteGlyphCells)
{
    // IHDR: bit depth 8, colour type 6 (RGBA), as stored.
    ASSERT_GT(vn::statsDigitsPngLength, 33u);
    EXPECT_EQ(vn::statsDigitsPng[24], 8);
    EXPECT_EQ(vn::statsDigitsPng[25], 6);

    int width = 0, height = 0;
    const std::vector<uint8_t> rgba = decodeDigits(width, height);
    ASSERT_FALSE(rgba.empty()) << "libpng refused the image";
    ASSERT_EQ(width, imageWidth);
    ASSERT_EQ(height, imageHeight);
    auto alphaAt = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; };

    std::set<std::vector<uint8_t>> distinct;
    int partial = 0;
    // One extra round covers the columns to the right of the last cell, which must be empty.
    for (int cell = 0; cell < cellCount + 1; ++cell) {
        SCOPED_TRACE(cell < cellCount ? std::string(1, "./0123456789"[cell])
                                      : std::string("after the cells"));
        const int x0 = cell * vn::statsDigitsCellWidth;
        const int x1 = cell < cellCount ? x0 + vn::statsDigitsCellWidth : imageWidth;
        // The bounds start inside out, so the first inked pixel sets all four, and a right edge
        // still at -1 means that no ink was found.
        int left = x1, right = -1, top = height, bottom = -1;
        std::vector<uint8_t> alphas;
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                if (p[3] == 0)
                    continue;
                EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "glyphs are white";
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                partial += p[3] < 255;
            }
        // Collects each pixel of the cell, transparent ones included, in the cell's own order, so
        // two cells with the same glyph would give equal lists.
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < std::min(x1, x0 + vn::statsDigitsCellWidth); ++x)
                alphas.push_back(alphaAt(x, y));
        if (cell == cellCount) {
            EXPECT_EQ(right, -1) << "nothing beyond the twelfth cell";
            continue;
        }
        ASSERT_GE(right, 0) << "every cell has a glyph";
        EXPECT_GT(left, x0) << "a clear column between neighbours";
        EXPECT_LT(right, x1 - 1);
        EXPECT_GE(top, lowestInkRow);
        EXPECT_LT(bottom, height);
        if (cell >= 1)
            EXPECT_GE(bottom - top + 1, 13) << "'/' and the digits are full height";
        else
            EXPECT_LE(bottom - top + 1, 4) << "the dot is small and low";
        distinct.insert(alphas);
    }
    // A set drops duplicates, so twelve entries mean that no two cells show the same shape.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(cellCount));
    EXPECT_GT(partial, 100) << "strokes are antialiased";
}

} // namespace
