// The nine-slice sprite on the real GL view: how the grid is cut (thirds, insets, every
// creation form), how the pieces are laid out for a size, the stretched picture read back
// pixel for pixel (corners kept, one draw call, rotated frames alike), colour and opacity,
// and bad input that must leave the sprite usable.
#include "engine/widgets/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureAtlas.h"
#include "tests/engine/scene/SpriteTestSupport.h"

namespace vn::testing {
namespace {

using extension::Scale9Sprite;
using Piece = Scale9Sprite::Piece;

// Divisible by 3, so that thirds are whole pixels: 10 each.
constexpr int side = 30; // the test image is side x side pixels

// Every pixel of the test image differs: red counts columns, green rows (from the top).
ColorRGBA sourcePixel(int x, int yFromTop)
{
    // With x and y in 0..29 the values run from 4 to 236 and fit a byte. Neighbouring columns or
    // rows differ by 8, so a shift by a single pixel shows in an exact comparison.
    return ColorRGBA(static_cast<uint8_t>(x * 8 + 4), static_cast<uint8_t>(yFromTop * 8 + 4), 160, 255);
}

Picture nineSliceImage()
{
    Picture p(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p.at(x, y) = sourcePixel(x, y);
    return p;
}

// Counts just the lines that begin with the sprite's own prefix, since loading a file or looking
// up a frame may add lines from other parts of the engine.
int scale9LogLines(const ScopedLogCapture& log)
{
    int n = 0;
    for (const std::string& line : log.lines())
        n += line.rfind("Scale9Sprite:", 0) == 0 ? 1 : 0;
    return n;
}

// A sprite sheet (format 2) with one frame per entry: name, rectangle text, rotated.
struct SheetFrame {
    std::string name;
    std::string rect;
    bool rotated;
};

// Offset and source size are fixed at {0,0} and {30,30}, so the frames have to be untrimmed 30 x
// 30 pictures. Names and rectangles go into the XML as they are and must not hold characters such
// as < or &.
std::string sheetText(const std::vector<SheetFrame>& frames, const std::string& textureFile)
{
    std::string body;
    for (const SheetFrame& f : frames) {
        body +=
            "<key>" + f.name + "</key><dict><key>frame</key><string>" + f.rect +
            "</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{30,30}</string>"
            "<key>rotated</key>" +
            (f.rotated ? "<true/>" : "<false/>") + "</dict>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict>\n<key>frames</key><dict>\n" +
           body + "</dict>\n<key>metadata</key><dict><key>format</key><integer>2</integer>" +
           "<key>textureFileName</key><string>" + textureFile + "</string></dict>\n</dict></plist>\n";
}

// Tests compare pixels of the frame with sourcePixel instead of a stored picture, so the expected
// value of each unstretched pixel can be worked out from its column and row.
class Scale9SpriteTest : public SpriteSceneTest {
protected:
    void SetUp() override
    {
        // The return after a fatal failure keeps the image from being written without the base's
        // set-up having succeeded.
        SpriteSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        image = png("nine.png", nineSliceImage());
    }

    // A sheet holding the test image twice: upright at (40, 2) and turned a quarter
    // clockwise at (2, 3), as sheet packers store it: stored (x, y) holds the upright
    // picture's (y, 29 - x). The rest is magenta, which must never show.
    void loadSheet()
    {
        Picture sheet(80, 40, ColorRGBA::magenta);
        const Picture upright = nineSliceImage();
        // u and v are the column and row in the upright picture.
        for (int v = 0; v < side; ++v)
            for (int u = 0; u < side; ++u) {
                sheet.at(40 + u, 2 + v) = sourcePixel(u, v);
                // A quarter turn clockwise sends column u, row v to column 29 - v, row u. The
                // upright top-left pixel (0, 0) therefore ends at the stored top right, (31, 3) in
                // the sheet.
                sheet.at(2 + (side - 1 - v), 3 + u) = sourcePixel(u, v);
            }
        // Written before the sheet is read, because the sheet names this file as its texture.
        png("sheet.png", sheet);
        SpriteFrameCache::instance()->addFramesFromFile(text(
            "sheet.plist",
            sheetText({{"upright.png", "{{40,2},{30,30}}", false}, {"turned.png", "{{2,3},{30,30}}", true}},
                      "sheet.png")));
        ASSERT_NE(SpriteFrameCache::instance()->frameByName("turned.png"), nullptr);
    }

    // Compares a w x h block of the frame, whose top-left pixel is (left, top) in GL
    // coordinates, with the test image's block at (sx, sy) from its top-left corner.
    static void expectBlock(const vntest::FrameImage& frame, int left, int top, int sx, int sy, int w, int h,
                            const char* what)
    {
        // Mismatches are counted and reported once, with the first of them spelled out, instead of
        // one failure for each pixel.
        int wrong = 0;
        std::string first;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                // Frame rows count upwards and image rows downwards, so going down one image row
                // means subtracting one from the frame's y.
                const ColorRGBA got = frame.pixel(left + i, top - j);
                const ColorRGBA want = sourcePixel(sx + i, sy + j);
                // The count goes up for each wrong pixel, but only the first finds it at 0 and
                // fills in the text.
                if (got != want && wrong++ == 0)
                    first = "at (" + std::to_string(i) + ", " + std::to_string(j) + ") " + show(got) +
                            " instead of " + show(want);
            }
        EXPECT_EQ(wrong, 0) << what << ": first " << first;
    }

    std::string image;
};

// ---------------------------------------------------------------------------------------
// Cutting and layout

TEST_F(Scale9SpriteTest, ZeroInsetsCutThirdsIntoOneBatchOfNine)
{
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->contentSize(), Size(side, side));
    EXPECT_EQ(s->sourceSizeOf(), Size(side, side));
    EXPECT_EQ(s->preferredSizeOf(), Size(side, side));
    EXPECT_EQ(s->anchor(), Point(0.5f, 0.5f));
    // With zero insets each side gets a third of the image: 30 / 3 = 10.
    EXPECT_EQ(s->insetsInUse(), Rect(10, 10, 10, 10));
    EXPECT_TRUE(s->areSpritesGenerated());
    // The pieces hang below the batch, not below the sprite, so the sprite has one child however
    // many pieces there are.
    ASSERT_EQ(s->childCount(), 1u);
    ASSERT_EQ(s->children()[0], s->batchNode());
    EXPECT_EQ(s->batchNode()->textureAtlas()->capacity(), Scale9Sprite::pieceCapacity);
    EXPECT_EQ(s->batchNode()->textureAtlas()->totalQuads(), 9);

    // Rectangles are in image coordinates with y counted from the top, so the top piece starts at
    // y 0 and the bottom one at 20.
    struct PieceCase {
        Piece piece;
        int z;
        Rect rect;
    };
    // The centre has the lowest z, the edges come next and the corners are highest. When the
    // sprite is smaller than its corners and the pieces overlap, the corners stay on top.
    const PieceCase pieces[] = {
        {Piece::centre, 0, Rect(10, 10, 10, 10)},    {Piece::top, 1, Rect(10, 0, 10, 10)},
        {Piece::left, 1, Rect(0, 10, 10, 10)},       {Piece::right, 1, Rect(20, 10, 10, 10)},
        {Piece::bottom, 1, Rect(10, 20, 10, 10)},    {Piece::topRight, 2, Rect(20, 0, 10, 10)},
        {Piece::topLeft, 2, Rect(0, 0, 10, 10)},     {Piece::bottomRight, 2, Rect(20, 20, 10, 10)},
        {Piece::bottomLeft, 2, Rect(0, 20, 10, 10)},
    };
    for (const PieceCase& c : pieces) {
        // The piece's value doubles as its tag in the batch, so both ways of finding it must lead
        // to the same sprite.
        const auto tag = static_cast<int32_t>(c.piece);
        SCOPED_TRACE(tag);
        Sprite* p = s->piece(c.piece);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(s->batchNode()->childByTag(tag), p);
        EXPECT_EQ(p->localZ(), c.z);
        EXPECT_EQ(p->textureRect(), c.rect);
        EXPECT_FALSE(p->isTextureRectRotated());
    }
}

TEST_F(Scale9SpriteTest, PreferredSizeStretchesEdgesAndCentreOnly)
{
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    EXPECT_EQ(s->contentSize(), Size(100, 40));
    EXPECT_EQ(s->preferredSizeOf(), Size(100, 40));
    // Setting a size changes the content size at once but only marks the pieces; updatePositions
    // then moves and scales them. A test that reads the pieces without drawing has to call it
    // first.
    EXPECT_TRUE(s->arePositionsDirty());
    s->updatePositions();
    EXPECT_FALSE(s->arePositionsDirty());

    struct Layout {
        Piece piece;
        Point position;
        float sx, sy;
    };
    // The corners take 10 + 10 in each direction, leaving 80 x 20 of the 100 x 40. Over the 10 x
    // 10 centre cell that gives scales of 8 and 2. Edges take just one of the two, corners none.
    // Here y counts upwards, so the top row is at 40 - 10 = 30.
    const Layout layout[] = {
        {Piece::bottomLeft, Point(0, 0), 1, 1}, {Piece::bottomRight, Point(90, 0), 1, 1},
        {Piece::topLeft, Point(0, 30), 1, 1},   {Piece::topRight, Point(90, 30), 1, 1},
        {Piece::left, Point(0, 10), 1, 2},      {Piece::right, Point(90, 10), 1, 2},
        {Piece::bottom, Point(10, 0), 8, 1},    {Piece::top, Point(10, 30), 8, 1},
        {Piece::centre, Point(10, 10), 8, 2},
    };
    for (const Layout& l : layout) {
        SCOPED_TRACE(static_cast<int>(l.piece));
        Sprite* p = s->piece(l.piece);
        // Anchored at the bottom-left corner, so a position is where the piece begins, whatever
        // its scale.
        EXPECT_EQ(p->anchor(), Point::zero);
        EXPECT_EQ(p->position(), l.position);
        EXPECT_FLOAT_EQ(p->scaleX(), l.sx);
        EXPECT_FLOAT_EQ(p->scaleY(), l.sy);
    }

    // Smaller than the corners together: negative stretches, the pieces overlap.
    s->setPreferredSize(Size(10, 10));
    // The centre scale is now (10 - 20) / 10 = -1, and the right and top pieces start at 10 - 10 =
    // 0, on top of the left and bottom ones.
    s->updatePositions();
    EXPECT_FLOAT_EQ(s->piece(Piece::centre)->scaleX(), -1.0f);
    EXPECT_FLOAT_EQ(s->piece(Piece::centre)->scaleY(), -1.0f);
    EXPECT_EQ(s->piece(Piece::topRight)->position(), Point(0, 0));
}

TEST_F(Scale9SpriteTest, EveryCreationFormCutsItsSource)
{
    loadSheet();
    SpriteFrame* upright = SpriteFrameCache::instance()->frameByName("upright.png");
    SpriteFrame* turned = SpriteFrameCache::instance()->frameByName("turned.png");
    // The origin is the width of the left and the height of the top cells, the size is the centre.
    // On the 30 x 30 image this leaves 11 at the right and 12 at the bottom, so no two sides are
    // equal and swapped sides would show.
    const Rect insets(4, 6, 15, 12);
    struct FormCase {
        const char* name;
        Scale9Sprite* sprite;
        Rect spriteRect;
        bool rotated;
        Rect insetsInUse;
    };
    // Insets count from the corner of the source rectangle, not of the texture: the frame at (40,
    // 2) uses the same numbers as the whole file. Without insets the thirds are those of the
    // rectangle, so 12 x 9 is cut into cells of 4 x 3.
    const FormCase forms[] = {
        {"file", Scale9Sprite::create(image), Rect(0, 0, 30, 30), false, Rect(10, 10, 10, 10)},
        {"file, rect", Scale9Sprite::create(image, Rect(3, 0, 12, 9)), Rect(3, 0, 12, 9), false,
         Rect(4, 3, 4, 3)},
        {"file, rect, insets", Scale9Sprite::create(image, Rect(0, 0, 24, 24), insets), Rect(0, 0, 24, 24),
         false, insets},
        {"insets, file", Scale9Sprite::create(insets, image), Rect(0, 0, 30, 30), false, insets},
        {"frame", Scale9Sprite::createWithSpriteFrame(upright), Rect(40, 2, 30, 30), false,
         Rect(10, 10, 10, 10)},
        {"frame, insets", Scale9Sprite::createWithSpriteFrame(turned, insets), Rect(2, 3, 30, 30), true,
         insets},
        {"frame name", Scale9Sprite::createWithSpriteFrameName("turned.png"), Rect(2, 3, 30, 30), true,
         Rect(10, 10, 10, 10)},
        {"frame name, insets", Scale9Sprite::createWithSpriteFrameName("upright.png", insets),
         Rect(40, 2, 30, 30), false, insets},
    };
    for (const FormCase& c : forms) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(c.sprite->spriteRect(), c.spriteRect);
        EXPECT_EQ(c.sprite->isFrameRotated(), c.rotated);
        EXPECT_EQ(c.sprite->insetsInUse(), c.insetsInUse);
        // Until another size is asked for, the sprite takes that of its source rectangle.
        EXPECT_EQ(c.sprite->contentSize(), c.spriteRect.size);
        EXPECT_EQ(c.sprite->batchNode()->textureAtlas()->totalQuads(), 9);
        // The top-left cell lies at the rect's top-left corner, or, rotated, at its top right.
        const Rect topLeft = c.sprite->piece(Piece::topLeft)->textureRect();
        const float lw = c.insetsInUse.origin.x;
        const float th = c.insetsInUse.origin.y;
        // For the turned frame at (2, 3) with insets 4 and 6 the cell starts at x 2 + 30 - 6 = 26,
        // y 3. Its size stays 4 x 6 as in the upright picture; the turn is kept apart in the
        // rotated flag.
        const Rect expected = c.rotated ? Rect(c.spriteRect.origin.x + c.spriteRect.size.height - th,
                                               c.spriteRect.origin.y, lw, th)
                                        : Rect(c.spriteRect.origin, Size(lw, th));
        EXPECT_EQ(topLeft, expected);
    }

    // Without a source there is nothing to cut, so no batch exists and callers must expect a null
    // one; the anchor is set all the same.
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->batchNode(), nullptr);
    EXPECT_EQ(empty->childCount(), 0u);
    EXPECT_FALSE(empty->areSpritesGenerated());
    EXPECT_EQ(empty->anchor(), Point(0.5f, 0.5f));
}

TEST_F(Scale9SpriteTest, InsetNumbersAndRectStayInStep)
{
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    s->setInsetLeft(4);
    s->setInsetTop(6);
    s->setInsetRight(11);
    s->setInsetBottom(12);
    // The four numbers become a rectangle through the source size: the width is 30 - 4 - 11 = 15
    // and the height 30 - 6 - 12 = 12.
    EXPECT_EQ(s->capInsetsOf(), Rect(4, 6, 15, 12));
    EXPECT_EQ(s->insetsInUse(), Rect(4, 6, 15, 12));
    // Changing only the insets keeps the size asked for.
    EXPECT_EQ(s->contentSize(), Size(100, 40));
    EXPECT_EQ(s->preferredSizeOf(), Size(100, 40));

    s->setCapInsets(Rect(5, 5, 10, 20));
    // The other way round: right is 30 - 5 - 10 = 15 and bottom 30 - 5 - 20 = 5.
    EXPECT_FLOAT_EQ(s->insetLeft(), 5);
    EXPECT_FLOAT_EQ(s->insetTop(), 5);
    EXPECT_FLOAT_EQ(s->insetRight(), 15);
    EXPECT_FLOAT_EQ(s->insetBottom(), 5);
    // The centre grows into the space given up: its height is 30 - 5 - 0 = 25.
    s->setInsetBottom(0); // the other three stay
    EXPECT_EQ(s->capInsetsOf(), Rect(5, 5, 10, 25));

    s->setCapInsets(Rect::zero); // thirds again
    EXPECT_EQ(s->insetsInUse(), Rect(10, 10, 10, 10));
    // The insets asked for read 0 although 10 is in use; the two are kept apart, so the thirds do
    // not appear as if they had been set.
    EXPECT_FLOAT_EQ(s->insetLeft(), 0);
    // The sprite has been cut anew several times by now. Each time the old pieces had to make way,
    // or there would be more than one child or more than nine quads.
    EXPECT_EQ(s->childCount(), 1u);
    EXPECT_EQ(s->batchNode()->textureAtlas()->totalQuads(), 9);
}

TEST_F(Scale9SpriteTest, SetSpriteFrameShowsTheFrameInThirds)
{
    loadSheet();
    // Starts with insets of its own, so that the checks below can tell whether the new frame
    // resets them.
    Scale9Sprite* s = Scale9Sprite::create(Rect(4, 6, 15, 12), image);
    ASSERT_NE(s, nullptr);
    // Only compared afterwards and not followed, as the old batch may be gone once the frame has
    // changed.
    SpriteBatchNode* before = s->batchNode();
    ASSERT_TRUE(s->setSpriteFrame(SpriteFrameCache::instance()->frameByName("turned.png")));
    EXPECT_NE(s->batchNode(), before);
    EXPECT_EQ(s->childCount(), 1u);
    EXPECT_TRUE(s->isFrameRotated());
    EXPECT_EQ(s->spriteRect(), Rect(2, 3, 30, 30));
    // The insets belonged to the old image and are dropped with it: the new frame is cut in thirds
    // and the inset numbers read 0.
    EXPECT_EQ(s->insetsInUse(), Rect(10, 10, 10, 10));
    EXPECT_FLOAT_EQ(s->insetLeft(), 0);
    EXPECT_FLOAT_EQ(s->insetBottom(), 0);
}

// ---------------------------------------------------------------------------------------
// The picture

TEST_F(Scale9SpriteTest, StretchedTo100x40KeepsCornersPixelForPixelInOneDrawCall)
{
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    s->setPosition(Point(200, 200)); // covers x 150..249, y 180..219
    scene()->addChild(s);
    // One frame goes first, so that the counted frame is drawn with the pieces already in place.
    renderFrames(1);
    drawCallCounter = 0;
    const vntest::FrameImage frame = renderFrames(1);
    EXPECT_EQ(drawCallCounter, 1u);

    // Blocks are given by their top row: the sprite spans y 180..219, so the upper corners start
    // at 219 and the lower ones at 180 + 9 = 189.
    expectBlock(frame, 150, 219, 0, 0, 10, 10, "top-left corner");
    expectBlock(frame, 240, 219, 20, 0, 10, 10, "top-right corner");
    expectBlock(frame, 150, 189, 0, 20, 10, 10, "bottom-left corner");
    expectBlock(frame, 240, 189, 20, 20, 10, 10, "bottom-right corner");
    // Edges keep their rows or columns along the axis they do not stretch.
    for (int x : {160, 200, 239}) {
        // Green encodes the row, so along the top edge it must stay that of row 0 even where the
        // columns are stretched, and along the bottom edge that of row 29.
        EXPECT_EQ(frame.pixel(x, 219).g, sourcePixel(0, 0).g) << x;
        EXPECT_EQ(frame.pixel(x, 180).g, sourcePixel(0, 29).g) << x;
    }
    for (int y : {190, 200, 209}) {
        // Red encodes the column and plays the same part for the left and right edges.
        EXPECT_EQ(frame.pixel(150, y).r, sourcePixel(0, 0).r) << y;
        EXPECT_EQ(frame.pixel(249, y).r, sourcePixel(29, 0).r) << y;
    }
    // One pixel beyond each of the four sides, to show that the picture ends exactly at 100 x 40.
    EXPECT_EQ(frame.pixel(149, 200), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(250, 200), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(200, 179), ColorRGBA::black);
    EXPECT_EQ(frame.pixel(200, 220), ColorRGBA::black);
}

TEST_F(Scale9SpriteTest, InsetsChangeWhatStretches)
{
    // Left 4, top 6, centre 15 x 12: right 11, bottom 12.
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    s->setCapInsets(Rect(4, 6, 15, 12));
    s->setPosition(Point(200, 200)); // covers x 150..249, y 180..219
    const vntest::FrameImage frame = drawWith(s);

    // The corners now have four different sizes. The right ones start at 250 - 11 = 239, source
    // column 4 + 15 = 19; the lower ones have their top row at 180 + 11 = 191, source row 6 + 12 =
    // 18.
    expectBlock(frame, 150, 219, 0, 0, 4, 6, "top-left corner");
    expectBlock(frame, 239, 219, 19, 0, 11, 6, "top-right corner");
    expectBlock(frame, 150, 191, 0, 18, 4, 12, "bottom-left corner");
    expectBlock(frame, 239, 191, 19, 18, 11, 12, "bottom-right corner");
    // The left edge now holds columns 0..3 unstretched across; the next column stretches.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame.pixel(150 + i, 200).r, sourcePixel(i, 0).r) << i;
    // The 15 centre columns are spread over 100 - 4 - 11 = 85 pixels, so pixels from 154 on no
    // longer match the image column for column. Without the insets, columns up to 9 would have
    // been kept.
    EXPECT_NE(frame.pixel(154, 200).r, sourcePixel(4, 0).r);
    EXPECT_NE(frame.pixel(160, 200).r, sourcePixel(10, 0).r);
}

TEST_F(Scale9SpriteTest, RotatedFrameDrawsTheSamePictureAsTheUprightImage)
{
    loadSheet();
    // Thirds are the same on all sides and could hide swapped axes in the rotated frame; the
    // uneven insets would not.
    const Rect insetCases[] = {Rect::zero, Rect(4, 6, 15, 12)};
    for (const Rect& insets : insetCases) {
        SCOPED_TRACE(insets.origin.x);
        Scale9Sprite* plain = Scale9Sprite::create(insets, image);
        Scale9Sprite* upright = Scale9Sprite::createWithSpriteFrameName("upright.png", insets);
        Scale9Sprite* turned = Scale9Sprite::createWithSpriteFrameName("turned.png", insets);
        ASSERT_TRUE(plain && upright && turned);
        Scale9Sprite* all[] = {plain, upright, turned};
        for (int i = 0; i < 3; ++i) {
            all[i]->setPreferredSize(Size(100, 40));
            // The sprites cover x 150..249, 350..449 and 550..649, so the same spot in each is
            // exactly 200 pixels apart.
            all[i]->setPosition(Point(200.0f + 200.0f * static_cast<float>(i), 200)); // x 150 + 200 i
            scene()->addChild(all[i]);
        }
        const vntest::FrameImage frame = renderFrames(1);
        int differing[2] = {0, 0};
        // The window reaches two pixels past the sprite on each side, so pixels drawn outside its
        // bounds count as differences too.
        for (int y = 178; y < 222; ++y)
            for (int x = 148; x < 252; ++x)
                for (int k = 1; k < 3; ++k)
                    differing[k - 1] += frame.pixel(x + 200 * k, y) != frame.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing[0], 0) << "upright frame of the sheet";
        EXPECT_EQ(differing[1], 0) << "rotated frame of the sheet";
        const Rect used = turned->insetsInUse();
        // Three equally wrong pictures would pass the comparison above, so one corner is also
        // checked against the image itself.
        expectBlock(frame, 550, 219, 0, 0, static_cast<int>(used.origin.x), static_cast<int>(used.origin.y),
                    "rotated frame's top-left corner");
        // Magenta fills the sheet around the frames. Seeing it would mean that a piece reads
        // texture from outside its frame, for example by taking the turned rectangle as upright.
        EXPECT_EQ(frame.countPixels(ColorRGBA::magenta, 40), 0);
        // The next round uses the same places, so this round's sprites have to leave the scene.
        for (Scale9Sprite* s : all)
            scene()->removeChild(s, true);
    }
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachEveryPiece)
{
    // White leaves the tint unchanged, so the colours read back are those of the sprite alone.
    Picture white(side, side, ColorRGBA::white);
    const std::string whiteImage = png("white.png", white);

    // Set before there is an image: kept, and shown once the image arrives.
    Scale9Sprite* s = Scale9Sprite::create();
    ASSERT_NE(s, nullptr);
    s->setColor(ColorRGB{200, 100, 0});
    ASSERT_TRUE(s->initWithFile(whiteImage));
    // Reads the vertex colours of the pieces directly, as a piece that missed the tint could be
    // overlooked in the picture.
    for (int tag = 0; tag < Scale9Sprite::pieceCapacity; ++tag)
        EXPECT_EQ(s->piece(static_cast<Piece>(tag))->quad().tl.colors, ColorRGBA(200, 100, 0, 255)) << tag;

    // A parent's cascaded colour and opacity multiply in; a recut keeps them.
    Node* parent = Node::create();
    // The parent passes its colour and opacity on only with these flags set.
    parent->setColorCascaded(true);
    parent->setOpacityCascaded(true);
    parent->addChild(s);
    // Green is halved on the way down: 100 x 128 / 255 is about 50. Red and blue are multiplied by
    // 255 / 255 and stay.
    parent->setColor(ColorRGB{255, 128, 255});
    s->setOpacity(128);
    // The recut comes after the colour and the opacity, so the new pieces must take them over from
    // the sprite without being told again.
    s->setCapInsets(Rect(2, 2, 26, 26));
    // The colour is not multiplied by the opacity: red stays 200 beside an alpha of 128.
    for (int tag = 0; tag < Scale9Sprite::pieceCapacity; ++tag)
        EXPECT_EQ(s->piece(static_cast<Piece>(tag))->quad().br.colors, ColorRGBA(200, 50, 0, 128)) << tag;

    s->setPreferredSize(Size(100, 40));
    s->setPosition(Point(200, 200));
    const vntest::FrameImage frame = drawWith(parent);
    // Straight alpha over black: about half of (200, 50, 0) everywhere, corners and centre.
    for (const Point& p : {Point(151, 218), Point(200, 200), Point(248, 181), Point(200, 219)}) {
        const ColorRGBA got = frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        EXPECT_TRUE(near(got, ColorRGBA(100, 25, 0, 255))) << show(got);
    }
}

// ---------------------------------------------------------------------------------------
// Bad input

TEST_F(Scale9SpriteTest, UnusableSourcesAreRefusedWithOneLine)
{
    // A file that exists but holds no image, so that it fails in decoding and not in opening.
    const std::string garbage = text("garbage.png", "not an image at all");
    // The functions take both paths so that all cases share one signature; each uses the one it
    // needs or neither.
    struct BadCase {
        const char* name;
        Scale9Sprite* (*make)(const std::string& garbage, const std::string& missing);
    };
    const BadCase cases[] = {
        {"missing file",
         [](const std::string&, const std::string& missing) { return Scale9Sprite::create(missing); }},
        {"undecodable file",
         [](const std::string& g, const std::string&) { return Scale9Sprite::create(g); }},
        {"unknown frame name",
         [](const std::string&, const std::string&) {
             return Scale9Sprite::createWithSpriteFrameName("nope.png");
         }},
        {"null frame",
         [](const std::string&, const std::string&) { return Scale9Sprite::createWithSpriteFrame(nullptr); }},
    };
    const std::string missing = path("absent.png");
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        EXPECT_EQ(c.make(garbage, missing), nullptr);
        // A form that calls another on its way must not let both report the failure.
        EXPECT_EQ(scale9LogLines(log), 1);
    }

    // A live sprite asked to show what cannot be had keeps showing its image.
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    SpriteBatchNode* batch = s->batchNode();
    {
        ScopedLogCapture log;
        EXPECT_FALSE(s->initWithFile(missing));
        EXPECT_FALSE(s->initWithSpriteFrameName("nope.png"));
        EXPECT_FALSE(s->setSpriteFrame(nullptr));
        // Null and already owned batches are refused alike. The second one belongs to the scene,
        // and taking it would leave a node with two parents, so it must still be the scene's child
        // afterwards.
        EXPECT_FALSE(s->rebuildPieces(nullptr, Rect::zero, false, Rect::zero));
        SpriteBatchNode* elsewhere = SpriteBatchNode::create(batch->texture(), Scale9Sprite::pieceCapacity);
        scene()->addChild(elsewhere);
        EXPECT_FALSE(s->rebuildPieces(elsewhere, Rect::zero, false, Rect::zero));
        EXPECT_EQ(elsewhere->parent(), scene());
        // One line for each of the five refused calls above.
        EXPECT_EQ(scale9LogLines(log), 5);
    }
    // The same batch pointer and the size set before: a source has to be checked before the old
    // pieces are given up.
    EXPECT_EQ(s->batchNode(), batch);
    EXPECT_EQ(s->contentSize(), Size(100, 40));
    s->setPosition(Point(200, 200));
    const vntest::FrameImage frame = drawWith(s);
    expectBlock(frame, 150, 219, 0, 0, 10, 10, "top-left corner after refusals");
}

TEST_F(Scale9SpriteTest, OversizedInsetsAreClampedToTheImage)
{
    struct InsetCase {
        const char* name;
        Rect insets;
        Rect used;
    };
    // The origin is limited to 0..30 first, then the centre to what is left beyond it. For an
    // origin x of 40 that gives 30 and a width of 30 - 30 = 0; for an endless centre at 5 it gives
    // 25. Negative sizes and values that are not numbers become 0.
    const InsetCase cases[] = {
        {"centre wider than the image", Rect(10, 10, 50, 50), Rect(10, 10, 20, 20)},
        {"origin outside", Rect(40, -5, 10, 10), Rect(30, 0, 0, 10)},
        {"negative centre", Rect(20, 20, -10, -10), Rect(20, 20, 0, 0)},
        {"endless centre", Rect(5, 5, INFINITY, INFINITY), Rect(5, 5, 25, 25)},
        {"not numbers", Rect(std::nanf(""), 5, 10, std::nanf("")), Rect(0, 5, 10, 0)},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        Scale9Sprite* s = Scale9Sprite::create(c.insets, image);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(scale9LogLines(log), 1);
        // Only y is compared, because x is not a number in the last case and would not be equal
        // even to itself.
        EXPECT_EQ(s->capInsetsOf().origin.y, c.insets.origin.y); // kept as given
        EXPECT_EQ(s->insetsInUse(), c.used);
        for (int tag = 0; tag < Scale9Sprite::pieceCapacity; ++tag) {
            // Cells without width or height are allowed, but a negative one would read the texture
            // backwards.
            const Size cell = s->piece(static_cast<Piece>(tag))->textureRect().size;
            EXPECT_GE(cell.width, 0.0f) << tag;
            EXPECT_GE(cell.height, 0.0f) << tag;
        }
        s->setPreferredSize(Size(100, 40));
        s->updatePositions();
        for (int tag = 0; tag < Scale9Sprite::pieceCapacity; ++tag) {
            Sprite* p = s->piece(static_cast<Piece>(tag));
            // Some cases leave a centre cell of width or height 0. Dividing the space by it would
            // give an infinite scale, so the layout has to treat it apart.
            EXPECT_TRUE(std::isfinite(p->scaleX()) && std::isfinite(p->scaleY())) << tag;
        }
    }

    // Inset numbers that meet in the middle are clamped the same way, and it still draws.
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    // Fits on its own, leaving a centre of 10 x 30; the log is captured only for the next call,
    // which makes the insets too wide.
    s->setInsetLeft(20);
    {
        ScopedLogCapture log;
        s->setInsetRight(20);
        EXPECT_EQ(scale9LogLines(log), 1);
    }
    // 20 + 20 is more than 30, so the centre width of -10 becomes 0. The left cells keep their 20
    // columns and the right ones get the remaining 10. Top and bottom are 0, so the centre is the
    // full 30 high.
    EXPECT_EQ(s->insetsInUse(), Rect(20, 0, 0, 30));
    s->setPreferredSize(Size(100, 40));
    s->setPosition(Point(200, 200));
    const vntest::FrameImage frame = drawWith(s);
    // No centre is left to stretch: the two columns stand side by side, full height.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(frame.pixel(150 + i, 200).r, sourcePixel(i, 0).r) << i;
    // A centre of no width cannot fill the 100 points asked for, so the picture ends after 30
    // columns and the rest stays empty.
    EXPECT_EQ(frame.pixel(180, 200), ColorRGBA::black);
}

TEST_F(Scale9SpriteTest, NegativeAndNonFiniteSizesAreRefusedZeroSizeAndEmptySpriteDrawSafely)
{
    Scale9Sprite* s = Scale9Sprite::create(image);
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(100, 40));
    {
        ScopedLogCapture log;
        // Both setters have to refuse, each with a negative and a non-finite size. One bad side is
        // enough to refuse the whole size: the good 40 or 50 is not taken either.
        s->setPreferredSize(Size(-5, 40));
        s->setContentSize(Size(50, -1));
        s->setPreferredSize(Size(std::nanf(""), 40));
        s->setContentSize(Size(50, INFINITY));
        EXPECT_EQ(scale9LogLines(log), 4);
    }
    EXPECT_EQ(s->contentSize(), Size(100, 40));
    EXPECT_EQ(s->preferredSizeOf(), Size(100, 40));

    {
        ScopedLogCapture log;
        // Zero is a valid size and is taken without a log line.
        s->setPreferredSize(Size::zero);
        EXPECT_EQ(scale9LogLines(log), 0);
    }
    s->setPosition(Point(200, 200));
    scene()->addChild(s);

    // An empty sprite takes insets and colours quietly and draws nothing.
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    {
        ScopedLogCapture log;
        // There is no image to clamp the insets against, so they are kept as given and wait for
        // one.
        empty->setCapInsets(Rect(1, 2, 3, 4));
        empty->setPreferredSize(Size(50, 50));
        empty->setOpacity(10);
        EXPECT_EQ(scale9LogLines(log), 0);
    }
    EXPECT_EQ(empty->capInsetsOf(), Rect(1, 2, 3, 4));
    empty->setPosition(Point(600, 400));
    scene()->addChild(empty);

    const vntest::FrameImage frame = renderFrames(1);
    // Checked before pixels are read from it.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.pixel(600, 400), ColorRGBA::black);
    // Drawing has brought the layout up to date without a call to updatePositions: (0 - 20) / 10 =
    // -2.
    EXPECT_FLOAT_EQ(s->piece(Piece::centre)->scaleX(), -2.0f); // zero size: the corners overlap
}

} // namespace
} // namespace vn::testing
