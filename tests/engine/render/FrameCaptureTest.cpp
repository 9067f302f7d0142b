// FrameCapture on the real test window: a known scene (four coloured quarters, so that a
// flipped or mirrored picture shows) captured and read back from its PNG file, every K-th
// frame only, and what it does with a directory it cannot use or a file it cannot write.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/FrameCapture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vn-capture-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows from the top down
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Decodes an 8-bit RGB PNG with libpng's simplified reader; empty when it is not one.
Png readPng(const std::string& path)
{
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
        return Png{};
    return out;
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FrameCaptureTest : public vntest::GLTest {
protected:
    void TearDown() override
    {
        view().setSwapHooks(nullptr, nullptr);
        director()->end();
        director()->frameStep();
    }

    // Red lower left, green lower right, blue upper left, white upper right.
    void showQuarters()
    {
        vn::Scene* scene = vn::Scene::create();
        const float w = vntest::GLTestContext::frameWidth / 2, h = vntest::GLTestContext::frameHeight / 2;
        const vn::ColorRGBA colors[4] = {vn::ColorRGBA::red, vn::ColorRGBA::green, vn::ColorRGBA::blue,
                                         vn::ColorRGBA::white};
        for (int i = 0; i < 4; ++i) {
            vn::LayerColor* quarter = vn::LayerColor::create(colors[i], w, h);
            quarter->setPosition(vn::Point(i % 2 ? w : 0, i / 2 ? h : 0));
            scene->addChild(quarter);
        }
        director()->startWithScene(scene);
    }

    // Runs the frames numbered first..last through the capture, as the program's swap hook
    // does; lastDrawn gets the last one as GL drew it.
    void runFrames(vn::FrameCapture& capture, int first, int last, vntest::FrameImage* lastDrawn = nullptr)
    {
        for (int i = first; i <= last; ++i) {
            view().setSwapHooks(
                [&, i] {
                    capture.captureFrame(static_cast<uint64_t>(i), view().framebufferWidth(),
                                         view().framebufferHeight());
                    if (lastDrawn && i == last)
                        *lastDrawn = context().readBackBuffer();
                },
                nullptr);
            director()->frameStep();
        }
        view().setSwapHooks(nullptr, nullptr);
    }

    std::vector<std::string> problems;
    vn::FrameCapture::ProblemHandler report()
    {
        return [this](const std::string& problem) { problems.push_back(problem); };
    }
};

TEST_F(FrameCaptureTest, AKnownSceneIsWrittenAsItWasDrawnTopRowFirst)
{
    const TempDir dir;
    showQuarters();
    vntest::FrameImage drawn;
    {
        vn::FrameCapture capture(dir.path() + "/shots", 1, report());
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, 2, &drawn);
    } // the writer finishes here
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(filesIn(dir.path() + "/shots"),
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png"}));

    const Png png = readPng(dir.path() + "/shots/frame-000002.png");
    ASSERT_EQ(png.width, drawn.width);
    ASSERT_EQ(png.height, drawn.height);
    // Every pixel as GL drew it, the rows turned over (the file's first row is the top).
    int differing = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const vn::ColorRGBA gl = drawn.pixel(x, png.height - 1 - y);
            const uint8_t* p = png.at(x, y);
            differing += p[0] != gl.r || p[1] != gl.g || p[2] != gl.b;
        }
    EXPECT_EQ(differing, 0);
    struct Expected {
        int x, y; // in the file: from the top left
        uint8_t r, g, b;
    };
    for (const Expected& e : {Expected{100, 100, 0, 0, 255}, Expected{800, 100, 255, 255, 255},
                              Expected{100, 540, 255, 0, 0}, Expected{800, 540, 0, 255, 0}}) {
        const uint8_t* p = png.at(e.x, e.y);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{e.r, e.g, e.b}))
            << "at (" << e.x << ", " << e.y << ")";
    }
}

TEST_F(FrameCaptureTest, OnlyEveryKthFrameIsWritten)
{
    const TempDir dir;
    showQuarters();
    {
        vn::FrameCapture capture(dir.path(), 3, report());
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, 7);
        EXPECT_TRUE(capture.isCapturing());
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"frame-000003.png", "frame-000006.png"}));
    EXPECT_TRUE(problems.empty());
}

TEST_F(FrameCaptureTest, FramesFasterThanTheWriterAreAllWrittenInOrder)
{
    const TempDir dir;
    showQuarters();
    constexpr int frames = 40; // back to back: ten times what may wait for the writer
    {
        vn::FrameCapture capture(dir.path(), 1, report());
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, frames);
    }
    const std::vector<std::string> names = filesIn(dir.path());
    ASSERT_EQ(names.size(), static_cast<std::size_t>(frames)) << "none dropped";
    for (int i = 0; i < frames; ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i)],
                  vn::FrameCapture::fileName(static_cast<uint64_t>(i) + 1));
    EXPECT_EQ(readPng(dir.path() + "/" + names.back()).width,
              static_cast<int>(vntest::GLTestContext::frameWidth));
    EXPECT_TRUE(problems.empty());
}

TEST_F(FrameCaptureTest, ADirectoryThatCannotBeMadeIsReportedOnceAndNothingIsCaptured)
{
    const TempDir dir;
    const std::string file = dir.path() + "/plain-file";
    std::ofstream(file) << "not a directory";
    for (const std::string& target : {file, file + "/shots"}) {
        SCOPED_TRACE(target);
        problems.clear();
        vn::FrameCapture capture(target, 1, report());
        EXPECT_FALSE(capture.start());
        EXPECT_FALSE(capture.isCapturing());
        showQuarters();
        runFrames(capture, 1, 2);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("the capture directory \"" + target + "\" cannot be made"),
                  std::string::npos)
            << problems[0];
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"plain-file"}));
}

TEST_F(FrameCaptureTest, AFileThatCannotBeWrittenEndsTheCaptureWithOneReportAndNoHalfFile)
{
    const TempDir dir;
    showQuarters();
    // A file size limit stands in for a full disk. Its signal would end the test instead of
    // failing the write, as the program ignores it too.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    {
        vn::FrameCapture capture(dir.path(), 1, report());
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capture.framesWritten() < 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(capture.framesWritten(), 1u);
        // The same picture again is as large: half of it is over the limit.
        rlimit limit = before;
        limit.rlim_cur = fs::file_size(dir.path() + "/frame-000001.png") / 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        runFrames(capture, 2, 4);
    } // the writer has tried every queued frame here
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("frame-000002.png cannot be written (File too large)"), std::string::npos)
        << problems[0];
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"frame-000001.png"}))
        << "no half file, no later frame";
}

} // namespace
