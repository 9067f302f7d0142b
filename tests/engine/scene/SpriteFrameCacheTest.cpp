// Sprite sheets: the text forms of geometry, the four sheet formats, aliases, loading once,
// sheets whose texture is missing, and a rotated frame drawn upright.
#include "engine/scene/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameStrings.h"
#include "tests/support/SpriteTestSupport.h"

namespace vn::testing {
namespace {

// Zero is the answer to malformed text, not an error signal: the well-formed text for a zero point
// gives an equal value. A caller that must tell the two apart needs a check of its own. The
// accepted texts show how far the reader is lenient: blanks around numbers and between braces, a
// leading plus, an exponent and a missing integer part.
TEST(SpriteFrameStrings, ReadsWellFormedTextsAndGivesZeroForOthers)
{
    EXPECT_EQ(pointFromString("{1.5,-2}"), Point(1.5f, -2.0f));
    EXPECT_EQ(pointFromString("{ 3 , 4 }"), Point(3, 4));
    EXPECT_EQ(sizeFromString("{30,20}"), Size(30, 20));
    EXPECT_EQ(rectFromString("{{2,4},{30,20}}"), Rect(2, 4, 30, 20));
    EXPECT_EQ(rectFromString("{ {2,4}, {30,20} }"), Rect(2, 4, 30, 20));
    EXPECT_EQ(pointFromString("{+1e1,.5}"), Point(10, 0.5f));
    // The limit is that of float, not of double: 1e39 fits a double but exceeds the largest float,
    // about 3.4e38, and so gives zero just as -1e999 does. A half-good text such as "{1,}" must
    // give zero for both coordinates and not keep the 1.
    for (const char* bad : {"", "1,2", "{1}", "{1,2,3}", "{,2}", "{1,}", "{{1,2}", "}1,2{",
                            // Only decimal numbers, whole: no hex, no words, no units, no overflow.
                            "{0x10,2}", "{1,0x1p4}", "{nan,2}", "{1,inf}", "{-INFINITY,2}", "{1px,2}",
                            "{1,2 3}", "{1e39,2}", "{1,-1e999}", "{.,2}", "{1e,2}"})
        EXPECT_EQ(pointFromString(bad), Point::zero) << bad;
    // Each text breaks one part of the nesting: nothing at all, no outer braces, no comma between
    // the pairs, a pair with one number, a pair with three, and a missing second pair.
    for (const char* bad :
         {"", "{2,4},{30,20}", "{{2,4}{30,20}}", "{{2,4},{30}}", "{{2,4,5},{30,20}}", "{{2,4}}"})
        EXPECT_EQ(rectFromString(bad), Rect::zero) << bad;
}

// Wraps ready-made frame entries and metadata in a property list. Empty metadata leaves out the
// whole "metadata" key instead of writing an empty dictionary, which is how the sheet without a
// format is made.
std::string plist(const std::string& frames, const std::string& metadata)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n<key>frames</key><dict>\n" +
           frames + "</dict>\n" +
           (metadata.empty() ? "" : "<key>metadata</key><dict>" + metadata + "</dict>\n") +
           "</dict></plist>\n";
}

// The name goes into the XML unescaped, so it must not hold characters such as & or <.
std::string entry(const std::string& name, const std::string& body)
{
    return "<key>" + name + "</key><dict>" + body + "</dict>\n";
}

// The type becomes the element name around the value. Booleans are empty elements in a property
// list, so the tests write <true/> and <false/> by hand instead of calling this.
std::string key(const std::string& k, const std::string& type, const std::string& value)
{
    return "<key>" + k + "</key><" + type + ">" + value + "</" + type + ">";
}

class SpriteFrameCacheTest : public SpriteSceneTest {
protected:
    // Asks for the instance on each call instead of keeping a pointer, because the cache can go
    // away during a test, as PurgedWithTheDirector shows.
    SpriteFrameCache* cache() { return SpriteFrameCache::instance(); }
};

TEST_F(SpriteFrameCacheTest, EachSheetFormatGivesItsFrames)
{
    png("atlas.png", Picture(64, 64));
    struct Case {
        const char* label;
        std::string frameBody;
        int format; // -1: no metadata
        Rect rect;
        bool rotated;
        Point offset;
        Size untrimmed;
    };
    // The inputs differ from the expected values on purpose. Format 0 has an original width of -14
    // that must come out as 14. Format 1 sets "rotated", yet the frame must not be rotated; the
    // same key counts in format 2. Format 3 takes only the origin from textureRect and the size
    // from spriteSize, so {{7,8},{99,99}} with {8,9} gives Rect(7, 8, 8, 9).
    const Case cases[] = {
        {"format 0",
         key("x", "real", "1") + key("y", "real", "2") + key("width", "real", "10") +
             key("height", "real", "12") + key("offsetX", "real", "0.5") + key("offsetY", "real", "-1") +
             key("originalWidth", "integer", "-14") + key("originalHeight", "integer", "16"),
         -1, Rect(1, 2, 10, 12), false, Point(0.5f, -1), Size(14, 16)},
        {"format 1",
         key("frame", "string", "{{3,4},{20,10}}") + key("offset", "string", "{1,2}") +
             key("sourceSize", "string", "{22,14}") + "<key>rotated</key><true/>",
         1, Rect(3, 4, 20, 10), false, Point(1, 2), Size(22, 14)},
        {"format 2",
         key("frame", "string", "{{5,6},{20,10}}") + key("offset", "string", "{0,0}") +
             key("sourceSize", "string", "{20,10}") + "<key>rotated</key><true/>",
         2, Rect(5, 6, 20, 10), true, Point(0, 0), Size(20, 10)},
        {"format 3",
         key("spriteSize", "string", "{8,9}") + key("spriteOffset", "string", "{-1,1}") +
             key("spriteSourceSize", "string", "{10,11}") + key("textureRect", "string", "{{7,8},{99,99}}") +
             "<key>textureRotated</key><true/>",
         3, Rect(7, 8, 8, 9), true, Point(-1, 1), Size(10, 11)},
    };
    // Numbers the sheets and frames. The cache is not emptied between cases, so each needs its own
    // name, or a lookup could find the frame of an earlier case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string meta = c.format < 0 ? ""
                                              : key("format", "integer", std::to_string(c.format)) +
                                                    key("textureFileName", "string", "atlas.png");
        const std::string name = "frame" + std::to_string(n);
        // n moves on here, after the frame name was built from it, so frame0 belongs to
        // sheet0.plist.
        const std::string sheet =
            text("sheet" + std::to_string(n++) + ".plist", plist(entry(name, c.frameBody), meta));
        // The name is fixed, so the case without metadata has to stay first in the table, where n
        // was 0. The picture must be on disk before the sheet is loaded below.
        if (c.format < 0)
            png("sheet0.png", Picture(64, 64)); // without metadata: the sheet's name with ".png"
        cache()->addFramesFromFile(sheet);
        SpriteFrame* frame = cache()->frameByName(name);
        // Stops the test here because the following lines dereference the frame.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->rectInPixels(), c.rect);
        EXPECT_EQ(frame->rect(), c.rect); // content scale factor 1
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->offsetInPixels(), c.offset);
        EXPECT_EQ(frame->untrimmedSizeInPixels(), c.untrimmed);
        ASSERT_NE(frame->texture(), nullptr);
        EXPECT_EQ(frame->texture()->pixelsWide(), 64);
        EXPECT_TRUE(cache()->isSheetLoaded(sheet));
    }
}

TEST_F(SpriteFrameCacheTest, AliasesLoadingOnceAndUnknownNames)
{
    png("a.png", Picture(32, 32));
    // Both entries below share this body, so two frames claim the aliases "hero" and "player".
    const std::string body = key("spriteSize", "string", "{8,8}") + key("spriteOffset", "string", "{0,0}") +
                             key("spriteSourceSize", "string", "{8,8}") +
                             key("textureRect", "string", "{{0,0},{8,8}}") +
                             "<key>textureRotated</key><false/>" +
                             "<key>aliases</key><array><string>hero</string><string>player</string></array>";
    const std::string sheet =
        text("a.plist", plist(entry("hero_0.png", body) + entry("hero_1.png", body),
                              key("format", "integer", "3") + key("textureFileName", "string", "a.png")));
    cache()->addFramesFromFile(sheet);
    // Two entries with two aliases each still count as two: aliases are not counted as frames.
    ASSERT_EQ(cache()->frameCount(), 2u);
    SpriteFrame* hero0 = cache()->frameByName("hero_0.png");
    SpriteFrame* aliased = cache()->frameByName("player");
    ASSERT_NE(aliased, nullptr);
    // Either frame may own the alias, since the test does not rely on the order in which the
    // entries of a dictionary are visited.
    EXPECT_TRUE(aliased == hero0 || aliased == cache()->frameByName("hero_1.png"));
    EXPECT_EQ(cache()->frameByName("villain"), nullptr);

    cache()->addFramesFromFile(sheet); // loaded already: nothing changes
    EXPECT_EQ(cache()->frameCount(), 2u);
    // The same pointer as before shows that the frame was kept, not replaced by an equal one.
    EXPECT_EQ(cache()->frameByName("hero_0.png"), hero0);

    // The alias must resolve through sprite creation too, not just through the cache's own lookup.
    Sprite* sprite = Sprite::createWithSpriteFrameName("hero");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->contentSize(), Size(8, 8));
    ScopedLogCapture log;
    EXPECT_EQ(Sprite::createWithSpriteFrameName("villain"), nullptr);
    EXPECT_TRUE(log.contains("villain"));
}

TEST_F(SpriteFrameCacheTest, SheetsWithoutTextureOrListAddNothing)
{
    const std::string frames =
        entry("x.png", key("frame", "string", "{{0,0},{4,4}}") + key("offset", "string", "{0,0}") +
                           key("sourceSize", "string", "{4,4}"));
    // The list itself is sound, but gone.png has not been written yet, so only the texture is at
    // fault.
    const std::string sheet =
        text("lost.plist",
             plist(frames, key("format", "integer", "1") + key("textureFileName", "string", "gone.png")));
    ScopedLogCapture log;
    cache()->addFramesFromFile(sheet);
    EXPECT_EQ(cache()->frameCount(), 0u);
    // A failed sheet must not be marked as loaded. Otherwise the second attempt below would be
    // skipped as a repeat and the frame would never appear.
    EXPECT_FALSE(cache()->isSheetLoaded(sheet));
    EXPECT_TRUE(log.contains("gone.png"));

    png("gone.png", Picture(4, 4)); // once the texture exists the same sheet loads
    cache()->addFramesFromFile(sheet);
    EXPECT_EQ(cache()->frameCount(), 1u);

    // Text that is no property list and a path without a file must both leave the one existing
    // frame alone.
    cache()->addFramesFromFile(text("garbage.plist", "not a property list"));
    cache()->addFramesFromFile(path("absent.plist"));
    EXPECT_EQ(cache()->frameCount(), 1u);

    // Unknown formats are skipped.
    png("f9.png", Picture(4, 4));
    // The texture exists here, so the frame's absence cannot be put down to a missing picture.
    cache()->addFramesFromFile(
        text("f9.plist", plist(entry("y.png", ""),
                               key("format", "integer", "9") + key("textureFileName", "string", "f9.png"))));
    EXPECT_EQ(cache()->frameByName("y.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, FramesWithUnusableGeometryAreRefusedOneByOne)
{
    png("geo.png", Picture(64, 64));
    // Width and height are left out so that each case supplies its own. Some cases append a key
    // that is already here, such as a second "x" with "nan"; they work only if the later of two
    // equal keys wins, so their order in the string matters.
    const std::string format0 = key("x", "real", "1") + key("y", "real", "2") + key("offsetX", "real", "0") +
                                key("offsetY", "real", "0") + key("originalWidth", "integer", "8") +
                                key("originalHeight", "integer", "8");
    // Serves formats 1 and 2, which read the same keys; the frame rectangle is left to the case.
    const std::string format1 = key("offset", "string", "{0,0}") + key("sourceSize", "string", "{8,8}");
    // Lacks only spriteSize. The case with the infinite texture origin writes out its whole body
    // instead, so no key appears twice.
    const std::string format3 = key("spriteOffset", "string", "{0,0}") +
                                key("spriteSourceSize", "string", "{8,8}") +
                                key("textureRect", "string", "{{0,0},{8,8}}");
    struct Case {
        const char* name;
        int format;
        std::string body;
    };
    // Several values are valid as doubles and fail only when narrowed: 1e300 and 1e40 exceed
    // float, and 1e300 exceeds int, where an unchecked conversion is undefined in C++. A malformed
    // "8x8" has to be refused as well, although a genuine "{0,0}" offset is accepted in the good
    // frames, so a zero result alone cannot decide.
    const Case cases[] = {
        {"NaN x", 0,
         format0 + key("width", "real", "8") + key("height", "real", "8") + key("x", "real", "nan")},
        {"infinite width", 0, key("width", "real", "inf") + key("height", "real", "8") + format0},
        {"negative height", 0, key("width", "real", "8") + key("height", "real", "-4") + format0},
        {"a real too large for a float", 0,
         key("width", "real", "1e300") + key("height", "real", "8") + format0},
        {"an original size beyond int", 0,
         key("width", "real", "8") + key("height", "real", "8") + format0 +
             key("originalWidth", "real", "1e300")},
        {"an original size that is not a number", 0,
         key("width", "real", "8") + key("height", "real", "8") + format0 +
             key("originalHeight", "real", "nan")},
        {"hex in the rectangle", 1, key("frame", "string", "{{0x10,0},{8,8}}") + format1},
        {"trailing text in the rectangle", 1, key("frame", "string", "{{0,0},{8,8px}}") + format1},
        {"NaN in the rectangle", 1, key("frame", "string", "{{nan,0},{8,8}}") + format1},
        {"negative rectangle size", 2, key("frame", "string", "{{0,0},{-8,8}}") + format1},
        {"infinite offset", 2,
         key("frame", "string", "{{0,0},{8,8}}") + key("offset", "string", "{inf,0}") +
             key("sourceSize", "string", "{8,8}")},
        {"negative source size", 1,
         key("frame", "string", "{{0,0},{8,8}}") + key("offset", "string", "{0,0}") +
             key("sourceSize", "string", "{8,-1}")},
        {"malformed source size", 1,
         key("frame", "string", "{{0,0},{8,8}}") + key("offset", "string", "{0,0}") +
             key("sourceSize", "string", "8x8")},
        {"hex sprite size", 3, key("spriteSize", "string", "{0x8,8}") + format3},
        {"negative sprite size", 3, key("spriteSize", "string", "{8,-8}") + format3},
        {"infinite texture origin", 3,
         key("spriteSize", "string", "{8,8}") + key("spriteOffset", "string", "{0,0}") +
             key("spriteSourceSize", "string", "{8,8}") + key("textureRect", "string", "{{1e40,0},{8,8}}")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Completes the shared keys with valid geometry for the case's format; formats 1 and 2
        // fall into the last branch.
        const std::string good = c.format == 0
                                     ? key("width", "real", "8") + key("height", "real", "8") + format0
                                 : c.format == 3 ? key("spriteSize", "string", "{8,8}") + format3
                                                 : key("frame", "string", "{{0,0},{8,8}}") + format1;
        const std::string sheet = text("geo" + std::to_string(n++) + ".plist",
                                       plist(entry("bad.png", c.body) + entry("good.png", good),
                                             key("format", "integer", std::to_string(c.format)) +
                                                 key("textureFileName", "string", "geo.png")));
        ScopedLogCapture log;
        // Each sheet reuses the names bad.png and good.png. Without emptying the cache, the good
        // frame of the previous case could satisfy the check below.
        cache()->removeAllFrames();
        cache()->addFramesFromFile(sheet);
        EXPECT_EQ(cache()->frameByName("bad.png"), nullptr);
        EXPECT_NE(cache()->frameByName("good.png"), nullptr) << "only the bad frame is refused";
        EXPECT_TRUE(log.contains("SpriteFrameCache: the frame \"bad.png\" is refused")) << c.name;
    }
}

TEST_F(SpriteFrameCacheTest, SheetFormatsThatAreNoSmallNumberAreRefused)
{
    png("fmt.png", Picture(16, 16));
    const std::string frames =
        entry("f.png", key("frame", "string", "{{0,0},{4,4}}") + key("offset", "string", "{0,0}") +
                           key("sourceSize", "string", "{4,4}"));
    struct Case {
        const char* type;
        const char* value;
        bool loaded;
    };
    // Being a real or a string is no ground for refusal, and neither is a fraction: 2.9 must load.
    // The frame has the keys of formats 1 and 2 but not the spriteSize of format 3, which fits
    // cutting 2.9 down to 2 rather than rounding it up.
    const Case cases[] = {
        {"real", "1e300", false}, {"real", "-1e300", false}, {"real", "nan", false}, {"real", "inf", false},
        {"real", "1.0", true},    {"real", "2.9", true},     {"integer", "1", true}, {"string", "1", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Every case loads the same frame name, so a leftover f.png would make a refused format
        // look loaded.
        cache()->removeAllFrames();
        ScopedLogCapture log;
        cache()->addFramesFromFile(text(
            "fmt" + std::to_string(n++) + ".plist",
            plist(frames, key("format", c.type, c.value) + key("textureFileName", "string", "fmt.png"))));
        EXPECT_EQ(cache()->frameByName("f.png") != nullptr, c.loaded);
        // The message must appear exactly when the format is refused, so accepted values are also
        // checked for silence.
        EXPECT_EQ(log.contains("SpriteFrameCache: sheet format"), !c.loaded);
    }
}

TEST_F(SpriteFrameCacheTest, RotatedFrameIsDrawnUpright)
{
    // The 20 x 10 picture (quadrants red, green / blue, yellow) is stored a quarter turn
    // clockwise at (2, 3) of a 32 x 32 sheet: stored (x', y') holds picture (y', 9 - x').
    Picture upright(20, 10);
    upright.fill(0, 0, 10, 5, ColorRGBA::red);
    upright.fill(10, 0, 20, 5, ColorRGBA::green);
    upright.fill(0, 5, 10, 10, ColorRGBA::blue);
    upright.fill(10, 5, 20, 10, ColorRGBA::yellow);
    // Magenta is none of the expected colours, so a sample taken from outside the stored frame
    // would show.
    Picture sheetImage(32, 32, ColorRGBA::magenta);
    // The stored block is 10 wide and 20 high, at x 2..11 and y 3..22. Its top left pixel (2, 3)
    // takes upright (0, 9), which is blue, and its top right pixel (11, 3) takes upright (0, 0),
    // which is red: the left edge of the picture has become the top.
    for (int yp = 0; yp < 20; ++yp)
        for (int xp = 0; xp < 10; ++xp)
            sheetImage.at(2 + xp, 3 + yp) = upright.at(yp, 9 - xp);
    png("rot.png", sheetImage);
    // The frame rectangle gives the upright size {20,10} even though the sheet holds a 10 x 20
    // block; only the origin is in sheet coordinates as stored.
    const std::string sheet =
        text("rot.plist",
             plist(entry("turned.png",
                         key("frame", "string", "{{2,3},{20,10}}") + key("offset", "string", "{0,0}") +
                             key("sourceSize", "string", "{20,10}") + "<key>rotated</key><true/>"),
                   key("format", "integer", "2") + key("textureFileName", "string", "rot.png")));
    cache()->addFramesFromFile(sheet);
    Sprite* sprite = Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->contentSize(), Size(20, 10));
    sprite->setPosition(Point(400, 300)); // covers x 390..410, y 295..305
    const vntest::FrameImage frame = drawWith(sprite);
    // Screen y grows upwards while picture rows count downwards, so the red and green top rows are
    // sampled at 303 and the blue and yellow ones at 296.
    EXPECT_EQ(frame.pixel(392, 303), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(408, 303), ColorRGBA::green);
    EXPECT_EQ(frame.pixel(392, 296), ColorRGBA::blue);
    EXPECT_EQ(frame.pixel(408, 296), ColorRGBA::yellow);
    // One pixel beyond the top edge and, next, one beyond the left. A sprite drawn 10 wide and 20
    // high would cover y 290..310 and colour this point.
    EXPECT_EQ(frame.pixel(400, 306), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(389, 300), ColorRGBA::black);
}

TEST_F(SpriteFrameCacheTest, PurgedWithTheDirector)
{
    png("p.png", Picture(4, 4));
    // Adds a frame by hand, without a sheet, so that the cache holds something when the director
    // ends.
    cache()->addFrame(
        SpriteFrame::create(director()->textureCache()->addImage(path("p.png")), Rect(0, 0, 4, 4)), "p");
    // Makes the final check meaningful: the cache must be there before it can be seen to go.
    ASSERT_TRUE(SpriteFrameCache::exists());
    Director::instance()->end();
    // The check waits for one more frame step after end(); the test promises nothing about the
    // cache between the two calls.
    Director::instance()->frameStep();
    // Uses exists() and not cache(), which would go through instance().
    EXPECT_FALSE(SpriteFrameCache::exists());
}

} // namespace
} // namespace vn::testing
