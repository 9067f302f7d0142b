// The real vennora under the X display shows the statistics from its first frames: a
// picture of its window, read back from the X server as a user would see it, holds the
// three labels' digits in the lower left corner once they show measured values.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/Image.h"
#include "engine/scene/StatsDigitsImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/X11Windows.h"

namespace {

constexpr double startSeconds = 30.0;   // generous: the sanitizer build starts slowly
constexpr double pictureSeconds = 20.0; // until the digits are on screen
constexpr int scale = 2;                // 640-point design / 320
constexpr int cell = 12 * scale;        // one character on screen
constexpr int band = 17 * scale;        // the labels stand this far apart

std::string workingDirectory()
{
    const std::string resources = VN_SOURCE_DIR "/resources";
    struct stat info {};
    if (stat(resources.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return resources;
    return VN_SOURCE_DIR;
}

// Share of the digit's solid ink (its opaque texels in the map) that shows bright in the
// cell whose bottom-left corner is at (left, bottom) on screen. The labels draw over the
// scene, so solid ink is bright whatever lies beneath; magnified twice and filtered, a
// texel keeps at least half its brightness next to transparent ones.
double solidInkShown(const X11Windows::Picture& picture, const vn::Image& digits, char character, int left,
                     int bottom)
{
    const int mapCell = character - vn::statsDigitsFirstCharacter;
    int solid = 0, shown = 0;
    for (int y = 0; y < 32 * scale; ++y) {
        for (int x = 0; x < cell; ++x) {
            const int mapX = mapCell * 12 + x / scale;
            const int mapRow = 31 - y / scale;
            if (digits.data()[(mapRow * 256 + mapX) * 4 + 3] < 250)
                continue;
            ++solid;
            if (picture.brightnessFromBottom(left + x, bottom + y) >= 120)
                ++shown;
        }
    }
    return solid == 0 ? 0.0 : double(shown) / solid;
}

// Whether any digit's solid ink shows in that cell.
bool digitShown(const X11Windows::Picture& picture, const vn::Image& digits, int left, int bottom)
{
    for (char digit = '0'; digit <= '9'; ++digit)
        if (solidInkShown(picture, digits, digit, left, bottom) > 0.9)
            return true;
    return false;
}

// Keeps a picture that failed the checks beside the test, to be looked at.
std::string savePicture(const X11Windows::Picture& picture, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "(not saved: " + path + " cannot be written)";
    std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height);
    const bool written = std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
    return std::fclose(file) == 0 && written ? path : "(not saved: writing " + path + " failed)";
}

TEST(VennoraStatistics, TheThreeLabelsShowInTheLowerLeftCorner)
{
    X11Windows x11;
    ASSERT_TRUE(x11.connected()) << "no X display: this test runs under Xvfb (DISPLAY)";
    vn::Image digits;
    ASSERT_TRUE(digits.loadData(vn::statsDigitsPng, static_cast<std::ptrdiff_t>(vn::statsDigitsPngLength)));

    ChildProcess::EnvChanges env;
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    // Under the sanitizers the picture is what counts here, not the program's leaks (its
    // own tests look at those): the slow unwinder that would attribute Mesa's one-time
    // allocation deadlocks in libgcc while the software renderer registers new shader code.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    ChildProcess vennora(VN_BINARY_DIR "/app/vennora", workingDirectory(), env);
    ASSERT_TRUE(vennora.started());
    const auto window = x11.waitForWindow("Vennora", vennora.pid(), startSeconds);
    ASSERT_TRUE(window) << "no window titled Vennora; stderr: " << vennora.standardError();

    // Until the first refresh, a tenth of a second into the frames, the labels hold their
    // placeholders "00.0", "0.000" and "000". The refreshed draw calls ("%4lu") are the
    // only text with a digit in the fourth cell of the top row, so the picture is taken
    // until that digit shows. The seconds per frame always begin "0." (a frame takes less
    // than a second), on the middle row; the frame rate changes, so only its ink is looked for.
    X11Windows::Picture picture;
    bool drawCallsShown = false;
    double zero = 0.0, point = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(pictureSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<X11Windows::Picture> taken = x11.picture(window->id);
        ASSERT_TRUE(taken) << "the window's picture cannot be read from the X server";
        picture = std::move(*taken);
        drawCallsShown = digitShown(picture, digits, 3 * cell, 2 * band);
        zero = solidInkShown(picture, digits, '0', 0, band);
        point = solidInkShown(picture, digits, '.', cell, band);
        if (drawCallsShown && zero > 0.9 && point > 0.9)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(drawCallsShown) << "the draw calls' last digit on top";
    EXPECT_GT(zero, 0.9) << "the '0' of the seconds per frame";
    EXPECT_GT(point, 0.9) << "the '.' of the seconds per frame";

    auto whiteIn = [&picture](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += picture.brightnessFromBottom(x, y) >= 200;
        return count;
    };
    EXPECT_GT(whiteIn(0, 0, 4 * cell, band), 100) << "the frame rate at the bottom";
    if (HasFailure())
        ADD_FAILURE() << "the picture checked: "
                      << savePicture(picture, VN_BINARY_DIR "/vennora-stats-failure.ppm");

    EXPECT_TRUE(x11.sendDeleteWindow(window->id));
    EXPECT_EQ(vennora.waitForExit(30.0), 1) << vennora.standardError();
}

} // namespace
