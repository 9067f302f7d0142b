// The texture memory limit without a GL context: the byte cap read from the configuration
// store, the format a texture would be uploaded in, and what is admitted by side and by bytes.
#include "engine/render/TextureMemoryLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/Texture2D.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Variant.h"

namespace {

using vn::PixelFormat;
using vn::TextureMemoryLimit;
using vn::Variant;

// One MiB held in 64 bits; 256 * mib is 268435456, the number the first refusal in the upload
// cases has to print.
constexpr uint64_t mib = uint64_t{1} << 20;

TEST(TextureMemoryLimit, TheByteCapIsAPositiveNumberOrTheDefault)
{
    struct Case {
        const char* name;
        Variant value;
        uint64_t bytes;
        bool valid;
    };
    // A missing value counts as valid and yields the default, while a value that is present but
    // unusable yields the same default with the flag false, so a caller can tell the two apart.
    const Case cases[] = {
        {"no value", Variant(), 256 * mib, true},
        {"an integer", Variant(1000000), 1000000, true},
        {"a real beyond 32 bits", Variant(6.0e9), 6000000000, true},
        {"a numeric string", Variant("4096"), 4096, true},
        {"one byte", Variant(1), 1, true},
        {"zero", Variant(0), 256 * mib, false},
        {"negative", Variant(-5), 256 * mib, false},
        {"not a number", Variant(std::numeric_limits<double>::quiet_NaN()), 256 * mib, false},
        {"infinite", Variant(std::numeric_limits<double>::infinity()), 256 * mib, false},
        {"text", Variant("lots"), 256 * mib, false},
        {"a number followed by text", Variant("64MB"), 256 * mib, false},
        {"a numeric string with spaces", Variant(" 4096 "), 4096, true},
        {"a boolean", Variant(true), 256 * mib, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of what is expected, so a maxBytesFrom that forgot to
        // write it would fail the check below.
        bool valid = !c.valid;
        EXPECT_EQ(TextureMemoryLimit::maxBytesFrom(c.value, &valid), c.bytes) << c.name;
        EXPECT_EQ(valid, c.valid) << c.name;
    }
}

TEST(TextureMemoryLimit, TexturesAreMeasuredInTheFormatTheyAreUploadedIn)
{
    struct Case {
        const char* name;
        TextureMemoryLimit limit;
        int wide, high;
        PixelFormat image, requested, uploaded;
        bool admitted;
        const char* logged;
    };
    // The arguments are the largest side, the byte cap and the default format. With this default,
    // an image that asks for AUTO is measured as RGBA8888.
    const TextureMemoryLimit rgba(16384, 256 * mib, PixelFormat::RGBA8888);
    const TextureMemoryLimit automatic(16384, 256 * mib, PixelFormat::AUTO);
    const TextureMemoryLimit small(2048, 1024, PixelFormat::RGBA8888);
    // A largest side of 0 stands for not known, so no side is refused and just the bytes decide:
    // 100000 x 1 in A8 is 100000 bytes against a cap of 1024.
    const TextureMemoryLimit noContext(0, 1024, PixelFormat::AUTO);
    // The cap is inclusive: 16384 x 16384 at one byte is exactly 268435456 and passes, and 16 x 16
    // x 4 = 1024 passes where 17 x 16 x 4 = 1088 does not. DXT1 has 4 bits per pixel, so 32 x 32
    // takes 512 bytes. The 2049 x 1 image would also break the byte cap with 8196 bytes, yet the
    // one line expected is about the side, so the side is checked first.
    const Case cases[] = {
        {"1-bit PNG of 16384 x 16384 as RGBA8888", rgba, 16384, 16384, PixelFormat::I8, PixelFormat::AUTO,
         PixelFormat::RGBA8888, false,
         "would take 1073741824 bytes as a RGBA8888 texture, over the limit of 268435456"},
        {"the same kept as I8 fills the cap exactly", automatic, 16384, 16384, PixelFormat::I8,
         PixelFormat::AUTO, PixelFormat::I8, true, nullptr},
        {"the format asked for wins over the default", rgba, 16384, 16384, PixelFormat::RGB888,
         PixelFormat::RGB565, PixelFormat::RGB565, false, "as a RGB565 texture"},
        {"pairs that do not convert stay", small, 32, 32, PixelFormat::RGB888, PixelFormat::A8,
         PixelFormat::RGB888, false, "would take 3072 bytes"},
        {"compressed pixels stay compressed", small, 32, 32, PixelFormat::S3TC_DXT1, PixelFormat::AUTO,
         PixelFormat::S3TC_DXT1, true, nullptr},
        {"16 x 16 RGBA fills 1024 bytes", small, 16, 16, PixelFormat::RGBA8888, PixelFormat::AUTO,
         PixelFormat::RGBA8888, true, nullptr},
        {"17 x 16 RGBA is over", small, 17, 16, PixelFormat::RGBA8888, PixelFormat::AUTO,
         PixelFormat::RGBA8888, false, "image of 17 x 16 pixels would take 1088 bytes"},
        {"wider than the maximum side", small, 2049, 1, PixelFormat::I8, PixelFormat::AUTO,
         PixelFormat::RGBA8888, false,
         "image of 2049 x 1 pixels is larger than the maximum texture size 2048 x 2048"},
        {"without a context sides are not known", noContext, 100000, 1, PixelFormat::A8, PixelFormat::AUTO,
         PixelFormat::A8, false, "would take 100000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format is settled first because admits measures whatever format it is handed.
        const PixelFormat uploaded = c.limit.uploadFormat(c.image, c.requested);
        EXPECT_EQ(uploaded, c.uploaded);
        // A new capture for each case keeps the line count below to this case alone.
        vn::ScopedLogCapture log;
        EXPECT_EQ(c.limit.admits(c.wide, c.high, uploaded, "Test", "image"), c.admitted);
        if (c.logged) {
            // This has to be an ASSERT, as the messages below call front(), which needs at least
            // one line.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains(std::string("Test: ") + "image of")) << log.lines().front();
            EXPECT_TRUE(log.contains(c.logged)) << log.lines().front();
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST(TextureMemoryLimit, MipmapLevelsCountTogether)
{
    struct Case {
        const char* name;
        uint64_t cap;
        int wide, high, levels;
        PixelFormat format;
        bool admitted;
    };
    // 16 x 16 RGBA8888 down to 1 x 1: 1024 + 256 + 64 + 16 + 4 = 1364 bytes.
    const Case cases[] = {
        {"one level fills the cap", 1024, 16, 16, 1, PixelFormat::RGBA8888, true},
        {"a second level is over it", 1024, 16, 16, 2, PixelFormat::RGBA8888, false},
        {"the whole chain fills its sum", 1364, 16, 16, 5, PixelFormat::RGBA8888, true},
        {"levels past 1 x 1 stay 1 x 1", 1364, 16, 16, 6, PixelFormat::RGBA8888, false},
        {"a narrow chain halves only its height", 124, 16, 1, 5, PixelFormat::RGBA8888, true},
        {"compressed levels round up to whole bytes", 43, 8, 8, 4, PixelFormat::S3TC_DXT1, true},
        {"and are counted too", 42, 8, 8, 4, PixelFormat::S3TC_DXT1, false},
    };
    // The sums behind the caps: a sixth level of 1 x 1 adds 4 more bytes, 1368 against 1364. The
    // 16 x 1 chain is 16 + 8 + 4 + 2 + 1 = 31 pixels, 124 bytes. The DXT1 chain at 4 bits per
    // pixel is 32 + 8 + 2 + 1 = 43 bytes, the last level being half a byte rounded up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureMemoryLimit limit(16384, c.cap, PixelFormat::AUTO);
        vn::ScopedLogCapture log;
        EXPECT_EQ(limit.admits(c.wide, c.high, c.format, "Test", "image", c.levels), c.admitted);
        // The level count is looked for in the message just where there is more than one level.
        if (!c.admitted && c.levels > 1) {
            EXPECT_TRUE(log.contains(" in " + std::to_string(c.levels) + " mipmap levels, over the limit"))
                << (log.lines().empty() ? std::string("no log line") : log.lines().front());
        }
    }
}

TEST(TextureMemoryLimit, CurrentReadsTheConfigurationAndTheDefaultFormat)
{
    // Both the configuration and the default format are shared by the whole process, which is why
    // the test puts them back at its end.
    vn::Configuration::instance()->setValue(TextureMemoryLimit::maxBytesKey, Variant(5000));
    vn::Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    const TextureMemoryLimit limit = TextureMemoryLimit::current();
    EXPECT_EQ(limit.maxBytes(), 5000u);
    EXPECT_EQ(limit.maxSide(), 0) << "no GL facts in this process";
    // NONE asks for the default format just as AUTO does, and RGB888 has a conversion to RGBA4444.
    EXPECT_EQ(limit.uploadFormat(PixelFormat::RGB888, PixelFormat::NONE), PixelFormat::RGBA4444);

    vn::Configuration::instance()->setValue(TextureMemoryLimit::maxBytesKey, Variant(-1));
    // The limit is fetched anew, and the stored -1, not being positive, gives way to the default.
    EXPECT_EQ(TextureMemoryLimit::current().maxBytes(), TextureMemoryLimit::defaultMaxBytes);
    vn::Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
    vn::Configuration::destroyInstance();
}

} // namespace
