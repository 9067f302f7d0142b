// Atlas nodes and atlas labels on the real GL view: cells chosen per character, quads and
// their texture coordinates, characters outside the map, growing and shrinking texts,
// colour, and what reaches the screen.
#include "engine/scene/AtlasNode.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/StatsDigitsImage.h"
#include "engine/scene/TextureAtlas.h"
#include "tests/engine/scene/LabelTestSupport.h"
#include "tests/support/LabelGLTestSupport.h"

using namespace vn;
using vn::testing::inkBox;
using vn::testing::TempResourceDir;

namespace {

// The 21 cells cover 21 * 12 = 252 pixels and leave 4 unused at the right, so texture coordinates
// divide by the full 256 and not by the cells' width.
constexpr float mapWidth = 256.0f; // the digits image: 21 cells of 12 x 32 per row
constexpr int cellsPerRow = 21;

// Loads the digits map into an image and a texture before each test. The image is kept beside the
// texture because the drawing test compares the screen with its alpha values.
class LabelAtlasTest : public vn::testing::LabelSceneTest {
protected:
    void SetUp() override
    {
        LabelSceneTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before a texture is made.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            digitsImage_->loadData(statsDigitsPng, static_cast<std::ptrdiff_t>(statsDigitsPngLength)));
        ASSERT_TRUE(digits_->initFromImage(digitsImage_.get()));
    }

    // The map starts at '.', so a character's cell is its code minus 46: '.' is 0, '/' is 1 and
    // '0' is 2.
    LabelAtlas* label(const std::string& text)
    {
        return LabelAtlas::create(text, digits_.get(), statsDigitsCellWidth, statsDigitsCellHeight, '.');
    }

    RefPtr<Image> digitsImage_ = RefPtr<Image>::adopt(new Image());
    RefPtr<Texture2D> digits_ = RefPtr<Texture2D>::adopt(new Texture2D());
};

// Texture coordinates of cell (row, column) of the digits map, as the quads must hold them.
struct Cell {
    // v grows downward through the map, so top is the smaller of the two v values.
    float left, right, top, bottom;
};
// Column and row come from integer remainder and division. Index 23 is column 2 of row 1: left =
// 24 / 256 = 0.09375, and v runs from 1 to 2, because the map is one row high and each further row
// is a whole texture height.
Cell cellAt(int index)
{
    const float left = float(index % cellsPerRow) * 12.0f / mapWidth;
    const float top = float(index / cellsPerRow);
    return {left, left + 12.0f / mapWidth, top, top + 1.0f};
}

// Checks all four corners of the quad for the character at the given place in the text. Vertex y
// grows upward from 0 to 32 while v grows downward, so the upper vertices must carry the cell's
// top v; swapping them would show the digit upside down.
void expectQuad(const TexturedQuad& quad, int position, const Cell& cell)
{
    const float x = float(position) * 12.0f;
    EXPECT_FLOAT_EQ(quad.tl.vertices.x, x);
    EXPECT_FLOAT_EQ(quad.tl.vertices.y, 32.0f);
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, x);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 0.0f);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, x + 12.0f);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 32.0f);
    EXPECT_FLOAT_EQ(quad.br.vertices.x, x + 12.0f);
    EXPECT_FLOAT_EQ(quad.br.vertices.y, 0.0f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, cell.left);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, cell.top);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, cell.left);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, cell.bottom);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, cell.right);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.v, cell.top);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, cell.right);
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, cell.bottom);
}

TEST_F(LabelAtlasTest, EachCharacterShowsItsCellOfTheMap)
{
    LabelAtlas* fps = label("00.0");
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->itemsPerRow(), cellsPerRow);
    EXPECT_EQ(fps->itemsPerColumn(), 1);
    EXPECT_EQ(fps->contentSize(), Size(48, 32));
    EXPECT_EQ(fps->quadsToDraw(), 4);
    ASSERT_EQ(fps->textureAtlas()->totalQuads(), 4);
    // '0' is two codes after '.', which makes "00.0" the cells 2, 2, 0, 2.
    const int cells[] = {2, 2, 0, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectQuad(fps->textureAtlas()->quads()[i], i, cellAt(cells[i]));
    }
    EXPECT_EQ(fps->describe(), "<LabelAtlas | Tag = -1, Label = '00.0'>");
}

TEST_F(LabelAtlasTest, CharactersOutsideTheMapGiveCellsBeyondIt)
{
    // 'Z' is cell 44 (row 2 of a one-row map); ' ' comes before '.' and wraps round to 242.
    LabelAtlas* outside = label("Z ./");
    ASSERT_NE(outside, nullptr);
    // Cell 44 is column 2 of row 2, so v runs from 2 to 3. The space is 32 - 46 = -14, which wraps
    // to 242: column 11 of row 11. Both are past the map and still get a well-defined quad.
    const int cells[] = {'Z' - '.', 256 + ' ' - '.', 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectQuad(outside->textureAtlas()->quads()[i], i, cellAt(cells[i]));
    }
    EXPECT_GT(outside->textureAtlas()->quads()[0].bl.texCoords.v, 1.0f);
}

TEST_F(LabelAtlasTest, DrawsTheDigitsOfTheMapOnScreen)
{
    LabelAtlas* text = label("0123456789");
    ASSERT_NE(text, nullptr);
    text->setPosition(Point(100, 200));
    const vntest::FrameImage frame = drawWith(text);
    ASSERT_FALSE(frame.empty());
    // Straight alpha over black: each pixel shows the map's alpha at its place.
    const uint8_t* map = digitsImage_->data();
    int mismatches = 0;
    for (int i = 0; i < 10; ++i) {
        for (int row = 0; row < 32; ++row) {
            for (int x = 0; x < 12; ++x) {
                // The map has 256 pixels per row and four bytes per pixel, with alpha last. Digit
                // i is in cell i + 2, so the first pixel of '0' has its alpha at byte 24 * 4 + 3 =
                // 99.
                const int alpha = map[(row * 256 + (i + 2) * 12 + x) * 4 + 3];
                // Image rows run downward and frame rows upward: row 0 of the map is at y = 231 on
                // screen, row 31 at y = 200.
                const ColorRGBA shown = frame.pixel(100 + i * 12 + x, 200 + 31 - row);
                // A difference of up to 2 levels is accepted as rounding between the map and the
                // frame.
                if (std::abs(shown.r - alpha) > 2)
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    const vn::testing::InkBox ink = inkBox(frame, 0, 0, frame.width, frame.height);
    // Ten cells of 12 pixels from x = 100 end at 220, and one row of 32 from y = 200 ends at 232.
    EXPECT_GE(ink.left, 100);
    EXPECT_LT(ink.right, 220);
    EXPECT_GE(ink.bottom, 200);
    EXPECT_LT(ink.top, 232);
}

TEST_F(LabelAtlasTest, ALongerTextGrowsTheAtlasAndAShorterOneDrawsOnlyItsCharacters)
{
    LabelAtlas* text = label("00");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textureAtlas()->capacity(), 2);
    text->setString("12345");
    // The atlas grows to hold the five characters, one quad each, before the shorter text follows.
    EXPECT_EQ(text->textureAtlas()->capacity(), 5);
    EXPECT_EQ(text->contentSize(), Size(60, 32));
    text->setString("7");
    EXPECT_EQ(text->string(), "7");
    EXPECT_EQ(text->quadsToDraw(), 1);
    EXPECT_EQ(text->contentSize(), Size(12, 32));
    text->setPosition(Point(100, 100));
    const vntest::FrameImage frame = drawWith(text);
    // The older quads of "2345" stay in the atlas but are not drawn.
    EXPECT_FALSE(inkBox(frame, 100, 100, 112, 132).empty());
    // The only cell shown ends at 100 + 12 = 112, so a leftover quad would leave ink from there
    // on.
    EXPECT_TRUE(inkBox(frame, 112, 0, frame.width, frame.height).empty());
}

TEST_F(LabelAtlasTest, ColourAndOpacityReachTheQuadsAtTheNextText)
{
    LabelAtlas* text = label("00");
    ASSERT_NE(text, nullptr);
    // The map is not premultiplied: straight blending, opacity does not touch the colour.
    EXPECT_EQ(text->blendFunc(), BlendFactors::alphaNonPremultiplied);
    EXPECT_FALSE(text->opacityModifiesRGB());
    text->setColor(ColorRGB::red);
    EXPECT_EQ(text->color(), ColorRGB::red);
    EXPECT_EQ(text->textureAtlas()->quads()[0].tl.colors, ColorRGBA::white); // until the next text
    // Setting the same text again still rebuilds the quads, which is how the new colour gets into
    // them.
    text->setString("00");
    EXPECT_EQ(text->textureAtlas()->quads()[0].tl.colors, ColorRGBA::red);

    text->setOpacityModifiesRGB(true);
    text->setOpacity(128);
    EXPECT_EQ(text->color(), ColorRGB::red);                  // the plain colour
    // 255 * 128 / 255 = 128 for red; the other two components stay 0.
    EXPECT_EQ(text->displayedColor(), (ColorRGB{128, 0, 0})); // scaled by the opacity
    text->setString("0");
    // With opacity modifying the colour, the vertices hold the scaled colour together with the
    // opacity as alpha.
    EXPECT_EQ(text->textureAtlas()->quads()[0].br.colors, ColorRGBA(128, 0, 0, 128));
}

TEST_F(LabelAtlasTest, MapsComeFromFilesOrTextures)
{
    TempResourceDir dir;
    dir.write("digits.png", std::string(reinterpret_cast<const char*>(statsDigitsPng), statsDigitsPngLength));
    LabelAtlas* fromFile = LabelAtlas::create("12", "digits.png", 12, 32, '.');
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->texture()->pixelsWide(), 256);
    // '2' has code 50, so its cell is 50 - 46 = 4.
    expectQuad(fromFile->textureAtlas()->quads()[1], 1, cellAt(4));

    // make is a plain function pointer, so its lambdas cannot capture; the fixture's texture
    // reaches them as the parameter.
    struct Failure {
        const char* name;
        LabelAtlas* (*make)(Texture2D* digits);
        const char* logged;
    };
    // Each way of failing has its own message. A cell 300 pixels wide does not fit once into the
    // 256-pixel map, which would leave zero cells per row.
    const Failure failures[] = {
        {"missing file", [](Texture2D*) { return LabelAtlas::create("1", "nothing.png", 12, 32, '.'); },
         "LabelAtlas: cannot load the character map 'nothing.png'"},
        {"no texture",
         [](Texture2D*) { return LabelAtlas::create("1", static_cast<Texture2D*>(nullptr), 12, 32, '.'); },
         "AtlasNode: initialisation needs a texture"},
        {"empty cell", [](Texture2D* t) { return LabelAtlas::create("1", t, 0, 32, '.'); },
         "AtlasNode: cells of 0 x 32 are refused"},
        {"cell wider than the map", [](Texture2D* t) { return LabelAtlas::create("1", t, 300, 32, '.'); },
         "narrower than one 300 x 32 cell"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // A new capture for each case keeps a line logged by an earlier one from satisfying this
        // check.
        ScopedLogCapture log;
        EXPECT_EQ(f.make(digits_.get()), nullptr);
        EXPECT_TRUE(log.contains(f.logged)) << (log.lines().empty() ? "(no line)" : log.lines().front());
    }
}

TEST_F(LabelAtlasTest, AWholeTextIsOneDrawCall)
{
    LabelAtlas* text = label("0123456789.0123456789");
    ASSERT_NE(text, nullptr);
    scene()->addChild(text);
    renderFrames(1); // the scene becomes the running one
    // Reset after the first frame, so that only the second one is counted: 21 characters, one
    // call.
    drawCallCounter = 0;
    renderFrames(1);
    EXPECT_EQ(drawCallCounter, 1u);
}

TEST_F(LabelAtlasTest, ANewTextureBringsItsBlendingAndOpacityRule)
{
    // This node is neither autoreleased nor given to a parent, so the test owns it and releases it
    // below.
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initFromTexture(digits_.get(), 12, 32, 4));
    EXPECT_EQ(node->textureAtlas()->capacity(), 4);
    EXPECT_NE(node->shaderProgram(), nullptr);
    // GL reports a uniform it cannot find as -1, so 0 or more means the program has the colour
    // uniform.
    EXPECT_GE(node->colorUniformLocation(), 0);
    EXPECT_EQ(node->blendFunc(), BlendFactors::alphaNonPremultiplied);

    // Four RGBA pixels in premultiplied form: the half transparent white is 128 in all four
    // components. The last argument of loadRaw tells the image so.
    const uint8_t pixels[4 * 4] = {255, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128, 128, 0, 0, 0, 0};
    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    ASSERT_TRUE(image->loadRaw(pixels, sizeof pixels, 2, 2, 8, true));
    RefPtr<Texture2D> premultiplied = RefPtr<Texture2D>::adopt(new Texture2D());
    ASSERT_TRUE(premultiplied->initFromImage(image.get()));
    // Replacing the texture has to switch the blend pair and the opacity rule together;
    // premultiplied pixels drawn with the straight pair would have alpha applied twice.
    node->setTexture(premultiplied.get());
    EXPECT_EQ(node->texture(), premultiplied.get());
    EXPECT_EQ(node->blendFunc(), BlendFactors::alphaPremultiplied);
    EXPECT_TRUE(node->opacityModifiesRGB());
    node->release();

    EXPECT_EQ(AtlasNode::create("nothing.png", 12, 32, 4), nullptr);
}

} // namespace
