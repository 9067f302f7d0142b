// FrameCapture on the real test window: a known scene (four coloured quarters, so that a
// flipped or mirrored picture shows) captured and read back from its PNG file, every K-th
// frame only, each file under its frame's name only once whole, and what it does with a
// directory it cannot use or a file it cannot write.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/inotify.h>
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
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using vntest::TempDir;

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

    // One colour over the whole frame: the smallest PNG file a frame makes.
    void showPlain()
    {
        vn::Scene* scene = vn::Scene::create();
        scene->addChild(vn::LayerColor::create(vn::ColorRGBA(40, 80, 120, 255),
                                               vntest::GLTestContext::frameWidth,
                                               vntest::GLTestContext::frameHeight));
        director()->replaceScene(scene);
    }

    // Small squares of many colours: a PNG file many times larger than showPlain's.
    void showMosaic()
    {
        vn::Scene* scene = vn::Scene::create();
        constexpr int side = 20;
        for (int y = 0; y * side < vntest::GLTestContext::frameHeight; ++y)
            for (int x = 0; x * side < vntest::GLTestContext::frameWidth; ++x) {
                const auto c = static_cast<uint8_t>((x * 37 + y * 101) % 256);
                vn::LayerColor* square = vn::LayerColor::create(
                    vn::ColorRGBA(c, static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c * 7), 255), side,
                    side);
                square->setPosition(vn::Point(static_cast<float>(x * side), static_cast<float>(y * side)));
                scene->addChild(square);
            }
        director()->replaceScene(scene);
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

TEST_F(FrameCaptureTest, AFrameShowsUnderItsNameOnlyWhole)
{
    // A reader of the directory (or a kill midway) must never find half a picture under a
    // frame's name: such a name may appear by a rename only, not be created and filled.
    const TempDir dir;
    showQuarters();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
    {
        vn::FrameCapture capture(dir.path(), 1, report());
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, 3);
    } // the writer is done here, and so are its events
    std::vector<std::string> filled, arrived;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            if (name.rfind("frame-", 0) == 0)
                (event->mask & IN_MOVED_TO ? arrived : filled).push_back(name);
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    EXPECT_EQ(filled, std::vector<std::string>{}) << "made and written under a frame's name";
    EXPECT_EQ(arrived,
              (std::vector<std::string>{"frame-000001.png", "frame-000002.png", "frame-000003.png"}));
    EXPECT_EQ(filesIn(dir.path()), arrived) << "nothing else left behind";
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

TEST_F(FrameCaptureTest, ManyFramesWithSeveralWritersAreAllWrittenWholeAndNamedInOrder)
{
    // Writers finish out of order; a frame must still show whole, under its own name, and the
    // directory must never skip a frame.
    const TempDir dir;
    showQuarters();
    constexpr int frames = 60;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MOVED_TO), 0);
    {
        vn::FrameCapture capture(dir.path(), 1, report(), 3);
        ASSERT_EQ(capture.writers(), 3u);
        ASSERT_TRUE(capture.start());
        runFrames(capture, 1, frames);
    }
    std::vector<std::string> arrived;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            arrived.emplace_back(event->len ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    std::vector<std::string> expected;
    for (int i = 1; i <= frames; ++i)
        expected.push_back(vn::FrameCapture::fileName(static_cast<uint64_t>(i)));
    EXPECT_EQ(arrived, expected) << "the names taken one by one, in frame order";
    EXPECT_EQ(filesIn(dir.path()), expected) << "none dropped, nothing hidden left";
    const Png first = readPng(dir.path() + "/" + expected.front());
    ASSERT_EQ(first.width, static_cast<int>(vntest::GLTestContext::frameWidth));
    for (const std::string& name : expected) {
        const Png png = readPng(dir.path() + "/" + name);
        EXPECT_EQ(png.rgb, first.rgb) << name << " is not the whole picture";
    }
    EXPECT_TRUE(problems.empty());
}

TEST_F(FrameCaptureTest, AProblemWithSeveralWritersIsToldOnceAndLeavesTheFramesBeforeIt)
{
    // The frames before the first one that fails are written, the rest are not, though they
    // would fit and other writers may have them whole already; one report only, and no
    // hidden file left.
    const TempDir dir;
    showQuarters();
    // The sizes of a plain and of a mosaic frame, so that a file size limit lets the former
    // through and stops the latter.
    {
        vn::FrameCapture probe(dir.path() + "/sizes", 1, report(), 1);
        ASSERT_TRUE(probe.start());
        showPlain();
        runFrames(probe, 1, 1);
        showMosaic();
        runFrames(probe, 2, 2);
    }
    const std::uintmax_t plainSize = fs::file_size(dir.path() + "/sizes/frame-000001.png");
    const std::uintmax_t mosaicSize = fs::file_size(dir.path() + "/sizes/frame-000002.png");
    ASSERT_GT(mosaicSize, plainSize * 4);
    ASSERT_TRUE(problems.empty());

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const std::string shots = dir.path() + "/shots";
    {
        vn::FrameCapture capture(shots, 1, report(), 3);
        ASSERT_TRUE(capture.start());
        rlimit limit = before;
        limit.rlim_cur = plainSize * 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        showPlain();
        runFrames(capture, 1, 10);
        showMosaic(); // over the limit
        runFrames(capture, 11, 11);
        showPlain(); // would fit again: the capture must have ended all the same
        runFrames(capture, 12, 40);
    } // every writer is done here
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("frame-000011.png cannot be written (File too large)"), std::string::npos)
        << problems[0];
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back(vn::FrameCapture::fileName(static_cast<uint64_t>(i)));
    EXPECT_EQ(filesIn(shots), expected) << "the frames before the problem, no half file, no later frame";
}

} // namespace
