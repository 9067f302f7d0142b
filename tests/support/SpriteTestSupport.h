// Helpers of the sprite, batch-node, colour-layer and menu suites: a running scene on the
// real GL view with a two-dimensional projection (one scene unit is one framebuffer pixel,
// origin bottom left), a fresh director for every test (purged at its end, which empties
// the texture and frame caches), and image files written into a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/runtime/Types.h"
#include "tests/support/ImageTestEncoders.h"
#include "tests/support/RunningSceneTest.h"

namespace vn::testing {

// An RGBA picture built row by row from the top, as image files store it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<ColorRGBA> pixels; // row 0 is the top row

    Picture(int w, int h, ColorRGBA fill = ColorRGBA::white)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill)
    {
    }
    ColorRGBA& at(int x, int yFromTop) { return pixels[static_cast<std::size_t>(yFromTop * width + x)]; }
    // Fills [x0, x1) x [y0, y1), rows counted from the top.
    void fill(int x0, int y0, int x1, int y1, ColorRGBA c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                at(x, y) = c;
    }
};

inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline bool writePng(const std::string& path, const Picture& picture)
{
    vntest::Bytes rows;
    rows.reserve(picture.pixels.size() * 4);
    for (const ColorRGBA& c : picture.pixels) {
        rows.push_back(c.r);
        rows.push_back(c.g);
        rows.push_back(c.b);
        rows.push_back(c.a);
    }
    return writeFile(path, vntest::encodePng(vntest::pngPicture(picture.width, picture.height,
                                                                PNG_COLOR_TYPE_RGBA, 8, std::move(rows))));
}

inline bool near(const ColorRGBA& a, const ColorRGBA& b, int tolerance = 2)
{
    auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

inline std::string show(const ColorRGBA& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// RunningSceneTest with a scratch directory for the test's files.
class SpriteSceneTest : public RunningSceneTest {
protected:
    void SetUp() override
    {
        RunningSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/vn_sprite_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        RunningSceneTest::TearDown();
        for (const std::string& file : files_)
            std::remove(file.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
    }

    // A file in the scratch directory (removed after the test); answers its full path.
    std::string path(const std::string& name)
    {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string png(const std::string& name, const Picture& picture)
    {
        const std::string full = path(name);
        EXPECT_TRUE(writePng(full, picture)) << full;
        return full;
    }
    std::string text(const std::string& name, const std::string& contents)
    {
        const std::string full = path(name);
        EXPECT_TRUE(writeFile(full, std::vector<uint8_t>(contents.begin(), contents.end()))) << full;
        return full;
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

} // namespace vn::testing
