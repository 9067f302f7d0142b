// Textures on the real view (Xvfb, Mesa): pixels of each main format as drawn through a
// quad command and as read back from the texture, the unpack alignment per row size, the
// premultiplied flag, compressed levels, the refusals with their log lines, the description
// and deletion through the GL state cache.
#include "engine/render/Texture2D.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/PixelFormatInfo.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/TextureMemoryLimit.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/TextureTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::ColorRGBA;
using vn::Image;
using vn::PixelFormat;
using vn::RefPtr;
using vn::Texture2D;
using vntest::Bytes;

// A quad showing the whole texture with its first row at the top, as sprites show images.
class TextureQuad : public vn::Node {
public:
    // Places the quad with its lower left corner at (x, y) and returns it autoreleased, so the
    // scene it is added to has to keep it. Image rows come top first and OpenGL puts the first row
    // at t = 0, so the upper corners get t = 0 and the lower ones t = 1.
    static TextureQuad* create(Texture2D* texture, float x, float y, float w, float h)
    {
        auto* node = new TextureQuad();
        node->init();
        // The node holds a reference to the texture, because the draw command is given only its
        // OpenGL name and would not keep it alive.
        node->texture_ = texture;
        const ColorRGBA white = ColorRGBA::white;
        node->quad_.tl = {{x, y + h, 0}, white, {0, 0}};
        node->quad_.bl = {{x, y, 0}, white, {0, 1}};
        node->quad_.tr = {{x + w, y + h, 0}, white, {1, 0}};
        node->quad_.br = {{x + w, y, 0}, white, {1, 1}};
        node->autorelease();
        return node;
    }
    // Queues one quad command per call. The command and its quad are handed over by address, so
    // they are members that live as long as the node rather than locals of this method.
    void draw(vn::Renderer* renderer, const vn::Matrix4& transform, bool) override
    {
        if (!renderer)
            return;
        vn::GLProgram* program =
            vn::ShaderCache::instance()->programForKey(vn::GLProgram::shaderPositionTextureColorNoMVP);
        // Blending is off so that the screen shows the colour of the texel itself: (200, 100, 50,
        // 128) comes out as (200, 100, 50), not mixed with the background.
        command_.init(0, 0, texture_->name(), program, vn::BlendFactors::disabled, &quad_, 1, transform);
        renderer->addCommand(&command_);
    }

private:
    RefPtr<Texture2D> texture_;
    vn::TexturedQuad quad_;
    vn::QuadCommand command_;
};

// Makes an image from RGBA bytes with the top row first; the last argument is the premultiplied
// flag the image will report as its own. A failed load is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
RefPtr<Image> rawImage(int w, int h, const Bytes& rgba, bool premultiplied = false)
{
    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    EXPECT_TRUE(
        image->loadRaw(rgba.data(), static_cast<std::ptrdiff_t>(rgba.size()), w, h, 8, premultiplied));
    return image;
}

// Decodes a whole file held in memory. The tests pass PNG, PVR and DDS bytes through here without
// naming the kind.
RefPtr<Image> decodedImage(const Bytes& file)
{
    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    EXPECT_TRUE(image->loadData(file.data(), static_cast<std::ptrdiff_t>(file.size())));
    return image;
}

RefPtr<Texture2D> newTexture()
{
    // The new texture starts with one reference, which the RefPtr takes over; it has no OpenGL
    // name until an init succeeds.
    return RefPtr<Texture2D>::adopt(new Texture2D());
}

// Level 0 of the texture in the given client format, rows packed without padding.
Bytes readTexture(const Texture2D& texture, GLenum format, GLenum type, std::size_t bytes, int level = 0)
{
    // The buffer is filled with 0xAB so that bytes OpenGL did not write are likely to show up in
    // the comparison.
    Bytes out(bytes, 0xAB);
    texture.bind();
    // With the usual alignment of 4, an RGB888 row of 2 pixels would be written as 8 bytes instead
    // of 6, which would shift the rows and run past the end of the buffer. The value is set back
    // to OpenGL's default of 4 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, type, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
}

// Asks OpenGL for the parameter instead of the texture object, so a setter that changed just the
// object's own copy would be noticed.
GLint texParameter(const Texture2D& texture, GLenum name)
{
    texture.bind();
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Compares red, green and blue but not alpha, so the alpha in an expected colour has no effect.
// The default tolerance of 1 absorbs the rounding when channels are widened or filtered.
bool near(const ColorRGBA& a, const ColorRGBA& b, int tolerance = 1)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string text(const ColorRGBA& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Keeps the settings that Texture2D shares across the process from leaking between tests: they are
// saved before each test and restored after it, since a new director does not bring them all back
// by itself.
class TextureUpload : public vntest::GLTest {
protected:
    void SetUp() override
    {
        vntest::GLTest::SetUp();
        savedDefault_ = Texture2D::defaultPixelFormat();
        savedPvr_ = Texture2D::pvrImagesPremultiplied();
    }
    void TearDown() override
    {
        Texture2D::setDefaultPixelFormat(savedDefault_);
        Texture2D::setPVRImagesHavePremultipliedAlpha(savedPvr_);
        // end() takes effect in the frameStep that follows, so both calls are needed for the
        // purge.
        director()->end();
        director()->frameStep(); // a fresh director for the next test
    }

    PixelFormat savedDefault_ = PixelFormat::AUTO;
    bool savedPvr_ = false;
};

// Red, green / blue, (200, 100, 50, 128): top row first.
const Bytes fourTexels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 128};

TEST_F(TextureUpload, EachMainFormatIsDrawnWithItsConvertedTexels)
{
    // The expected colours are listed in the order of fourTexels. I8 and AI88 expect the same
    // greys because blending is off and alpha is not compared. Pure red, for example, becomes (299
    // * 255 + 500) / 1000 = 76.
    struct Case {
        PixelFormat format;
        ColorRGBA expected[4]; // top left, top right, bottom left, bottom right
    };
    // 16-bit channels widen back to 8 bits as v * 255 / max: 25 of 31 -> 206, 25 of 63 ->
    // 101, 12 of 31 -> 99, 6 of 31 -> 49; nibbles n -> 17 n. Greys: 76, 150, 29, 124.
    const Case cases[] = {
        {PixelFormat::RGBA8888, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 255}}},
        {PixelFormat::RGB888, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {200, 100, 50, 255}}},
        {PixelFormat::RGB565, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {206, 101, 49, 255}}},
        {PixelFormat::RGBA4444, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {204, 102, 51, 255}}},
        {PixelFormat::RGB5A1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {206, 99, 49, 255}}},
        {PixelFormat::I8, {{76, 76, 76, 255}, {150, 150, 150, 255}, {29, 29, 29, 255}, {124, 124, 124, 255}}},
        {PixelFormat::AI88,
         {{76, 76, 76, 255}, {150, 150, 150, 255}, {29, 29, 29, 255}, {124, 124, 124, 255}}},
    };
    for (const Case& c : cases) {
        RefPtr<Texture2D> texture = newTexture();
        ASSERT_TRUE(texture->initFromImage(rawImage(2, 2, fourTexels).get(), c.format))
            << vn::pixelFormatName(c.format);
        EXPECT_EQ(texture->pixelFormat(), c.format);
        // Exact texels: the filter is the texture's own business, the test only samples.
        texture->bind();
        // A 2 x 2 texture on a 64 x 64 quad gives each texel 32 pixels. Nearest sampling keeps
        // each of these squares one flat colour, where the linear filter a fresh texture has would
        // blend neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        vn::Scene* scene = vn::Scene::create();
        scene->addChild(TextureQuad::create(texture.get(), 100, 100, 64, 64));
        // Only the first format finds no running scene and starts one; the later ones replace the
        // scene of the format before.
        if (director()->runningScene())
            director()->replaceScene(scene);
        else
            director()->startWithScene(scene);
        const vntest::FrameImage frame = renderFrames(2);
        ASSERT_FALSE(frame.empty());
        // The points lie in the middle of each texel's square, 16 and 48 pixels into the quad. y
        // grows upwards, so 148 is the top row and 116 the bottom row.
        const int probes[4][2] = {{116, 148}, {148, 148}, {116, 116}, {148, 116}};
        for (int i = 0; i < 4; ++i) {
            const ColorRGBA got = frame.pixel(probes[i][0], probes[i][1]);
            EXPECT_TRUE(near(got, c.expected[i])) << vn::pixelFormatName(c.format) << " texel " << i << ": "
                                                  << text(got) << " for " << text(c.expected[i]);
        }
        // This point lies outside the quad, which begins at 100, so it must still show the black
        // background.
        EXPECT_EQ(frame.pixel(90, 90), ColorRGBA::black);
    }
}

TEST_F(TextureUpload, TheTextureHoldsExactlyTheConvertedBytes)
{
    const PixelFormat formats[] = {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB565,
                                   PixelFormat::RGBA4444, PixelFormat::RGB5A1, PixelFormat::A8,
                                   PixelFormat::I8,       PixelFormat::AI88};
    for (PixelFormat format : formats) {
        std::vector<uint8_t> expected;
        if (vn::convertPixels(fourTexels.data(), fourTexels.size(), PixelFormat::RGBA8888, format,
                              expected) != format)
            expected = fourTexels;
        RefPtr<Texture2D> texture = newTexture();
        ASSERT_TRUE(texture->initFromImage(rawImage(2, 2, fourTexels).get(), format));
        // Reading back in the client format and type of the table lets the result be compared with
        // the converted bytes directly, packed pixels included.
        const vn::PixelFormatInfo* info = vn::pixelFormatInfoFor(format);
        EXPECT_EQ(readTexture(*texture, info->format, info->type, expected.size()), expected)
            << vn::pixelFormatName(format);
        EXPECT_EQ(texture->bitsPerPixel(), info->bitsPerPixel);
    }
}

TEST_F(TextureUpload, AutoAndNoneMeanTheDefaultFormatWhichIsAutoOnlyWhenSetSo)
{
    // One image serves all the inits in this test, so an init must leave the pixels of its image
    // unchanged.
    RefPtr<Image> image = rawImage(2, 2, fourTexels);
    Texture2D::setDefaultPixelFormat(PixelFormat::RGB565);
    // Both values ask for the default, so the RGBA pixels are converted to RGB565 in each round.
    for (PixelFormat asked : {PixelFormat::AUTO, PixelFormat::NONE}) {
        RefPtr<Texture2D> texture = newTexture();
        ASSERT_TRUE(texture->initFromImage(image.get(), asked));
        EXPECT_EQ(texture->pixelFormat(), PixelFormat::RGB565);
    }
    Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
    RefPtr<Texture2D> kept = newTexture();
    ASSERT_TRUE(kept->initFromImage(image.get()));
    EXPECT_EQ(kept->pixelFormat(), PixelFormat::RGBA8888) << "AUTO converts nothing";
    RefPtr<Texture2D> asked = newTexture();
    ASSERT_TRUE(asked->initFromImage(image.get(), PixelFormat::RGBA4444));
    EXPECT_EQ(asked->pixelFormat(), PixelFormat::RGBA4444) << "an explicit format wins over the default";
}

TEST_F(TextureUpload, PngFilesBecomeTexturesOfTheirOwnOrTheDefaultFormat)
{
    // 1 x 1 with alpha: RGBA8888, not premultiplied.
    RefPtr<Texture2D> rgba = newTexture();
    // The texels come back with their colour untouched by alpha. Premultiplying would have turned
    // the red of 10 at alpha 40 into about 2.
    ASSERT_TRUE(rgba->initFromImage(
        decodedImage(vntest::encodePng(vntest::pngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40})))
            .get()));
    EXPECT_EQ(rgba->pixelFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(rgba->hasPremultipliedAlpha());
    EXPECT_EQ(readTexture(*rgba, GL_RGBA, GL_UNSIGNED_BYTE, 4), Bytes({10, 20, 30, 40}));

    // Grey with the default RGBA8888: r = g = b = grey, alpha 255.
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    // Two grey bytes become eight: the image is converted because the default asks for RGBA8888,
    // though the caller named no format.
    RefPtr<Texture2D> grey = newTexture();
    ASSERT_TRUE(grey->initFromImage(
        decodedImage(vntest::encodePng(vntest::pngPicture(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}))).get()));
    EXPECT_EQ(grey->pixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(readTexture(*grey, GL_RGBA, GL_UNSIGNED_BYTE, 8), Bytes({7, 7, 7, 255, 200, 200, 200, 255}));

    // RGB with AUTO stays RGB888.
    Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
    // With AUTO as the default nothing is converted, so the three-byte pixels of the file reach
    // OpenGL as they are.
    RefPtr<Texture2D> rgb = newTexture();
    ASSERT_TRUE(rgb->initFromImage(
        decodedImage(vntest::encodePng(vntest::pngPicture(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}))).get()));
    EXPECT_EQ(rgb->pixelFormat(), PixelFormat::RGB888);
}

TEST_F(TextureUpload, RowsOfEveryWidthUploadWithTheLargestAlignmentDividingThem)
{
    // AUTO keeps the images in RGB888, whose three-byte pixels give row lengths that are not
    // multiples of 4.
    Texture2D::setDefaultPixelFormat(PixelFormat::AUTO);
    struct Case {
        int width;
        GLint alignment; // RGB888 rows of 3 x width bytes
    };
    // OpenGL accepts alignments of 1, 2, 4 and 8. Width 4 has rows of 12 bytes, which 4 divides
    // but 8 does not; width 8 has 24, divisible by 8; width 5 has 15, which leaves only 1. An
    // alignment that does not divide the row makes OpenGL skip bytes between rows: 6-byte rows
    // read at 4 would start at 0, 8 and 16.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 1}, {4, 4}, {5, 1}, {6, 2}, {8, 8}, {16, 8}};
    for (const Case& c : cases) {
        const int height = 3;
        Bytes rgb;
        // Steps of 7 do not repeat within 256 bytes and the largest image has 144, so all bytes
        // differ and a shifted row cannot match by chance.
        for (int i = 0; i < c.width * height * 3; ++i)
            rgb.push_back(static_cast<uint8_t>(i * 7 + 1));
        RefPtr<Texture2D> texture = newTexture();
        ASSERT_TRUE(texture->initFromImage(
            decodedImage(vntest::encodePng(vntest::pngPicture(c.width, height, PNG_COLOR_TYPE_RGB, 8, rgb)))
                .get()));
        ASSERT_EQ(texture->pixelFormat(), PixelFormat::RGB888);
        GLint alignment = 0;
        // The upload leaves its unpack alignment set in OpenGL, so it can be read here. It must be
        // read before another upload changes it; readTexture touches only the pack alignment.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "width " << c.width;
        EXPECT_EQ(readTexture(*texture, GL_RGB, GL_UNSIGNED_BYTE, rgb.size()), rgb) << "width " << c.width;
    }
}

TEST_F(TextureUpload, ThePremultipliedFlagComesFromTheImageOrForPvrV2FromTheSetting)
{
    RefPtr<Texture2D> own = newTexture();
    // A raw image carries its own flag, and the texture takes it over without asking the setting
    // for PVR files.
    ASSERT_TRUE(own->initFromImage(rawImage(2, 2, fourTexels, true).get()));
    EXPECT_TRUE(own->hasPremultipliedAlpha());

    const Bytes pvr = vntest::pvr2(2, 2, 0x12, fourTexels); // RGBA8888, no flag of its own
    for (bool setting : {true, false}) {
        Texture2D::setPVRImagesHavePremultipliedAlpha(setting);
        RefPtr<Image> image = decodedImage(pvr);
        // Establishes that the file gives no answer itself; otherwise the loop would not be
        // testing the setting.
        ASSERT_FALSE(image->usesOwnPremultipliedFlag());
        RefPtr<Texture2D> texture = newTexture();
        // The setting is in place before the texture is initialised. The same file gives a
        // different flag in each round, so the flag follows the setting alone.
        ASSERT_TRUE(texture->initFromImage(image.get()));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), setting);
    }
}

// What a stored file says about its alpha holds on every upload path: a premultiplied file
// with mipmaps drawn as straight alpha would come out too dark where it is translucent.
TEST_F(TextureUpload, MipmappedFilesKeepTheirPremultipliedFlagAndDrawRight)
{
    const uint64_t rgba8888 = 0x0808080861626772; // "rgba", 8 bits each
    // Builds the bytes of both mipmap levels from one colour, 5 texels or 20 bytes. With the
    // levels alike, the picture does not depend on which level is sampled.
    auto levels = [](ColorRGBA texel) {
        Bytes bytes;
        for (int i = 0; i < 4 + 1; ++i) // 2 x 2, then 1 x 1
            vntest::append(bytes, {texel.r, texel.g, texel.b, texel.a});
        return bytes;
    };
    const ColorRGBA halfRed(255, 0, 0, 128);
    // The same translucent red with its colour already multiplied by alpha: 255 * 128 / 255 = 128.
    const ColorRGBA halfRedPremultiplied(128, 0, 0, 128);
    struct Case {
        const char* name;
        Bytes file;
        bool pvrSetting;
        bool premultiplied;
    };
    const Case cases[] = {
        {"version 3 with the premultiplied flag",
         vntest::pvr3(2, 2, rgba8888, 2, levels(halfRedPremultiplied), 0x02), false, true},
        {"version 3 without it", vntest::pvr3(2, 2, rgba8888, 2, levels(halfRed)), false, false},
        {"version 2 with the setting on", vntest::pvr2(2, 2, 0x12, levels(halfRedPremultiplied)), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D::setPVRImagesHavePremultipliedAlpha(c.pvrSetting);
        RefPtr<Image> image = decodedImage(c.file);
        // Two levels send the image down the mipmap upload path, which is the one this test is
        // about.
        ASSERT_EQ(image->mipmapCount(), 2);
        RefPtr<Texture2D> texture = newTexture();
        ASSERT_TRUE(texture->initFromImage(image.get()));
        EXPECT_TRUE(texture->hasMipmaps());
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);

        vn::Scene* scene = vn::Scene::create();
        // The white layer sits at order -1, beneath the sprite, so that the blending has a known
        // background.
        scene->addChild(vn::LayerColor::create(ColorRGBA::white, 900, 640), -1);
        vn::Sprite* sprite = vn::Sprite::create(texture.get());
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(vn::Point(200, 200));
        // The 2 x 2 texture is enlarged to 64 x 64 so that the point read at the sprite's position
        // is well inside it.
        sprite->setScale(32);
        scene->addChild(sprite);
        if (director()->runningScene())
            director()->replaceScene(scene);
        else
            director()->startWithScene(scene);
        const vntest::FrameImage frame = renderFrames(2);
        ASSERT_FALSE(frame.empty());
        const ColorRGBA got = frame.pixel(200, 200);
        // White shows through by 127 / 255, which gives green and blue 127, and red 128 + 127 =
        // 255. Multiplying the premultiplied red by alpha a second time would give about 64 + 127
        // = 191.
        EXPECT_TRUE(near(got, ColorRGBA(255, 127, 127, 255), 2)) << text(got); // half red over white
    }
}

TEST_F(TextureUpload, AFreshTextureKnowsItsSizeCoordinatesProgramAndSampling)
{
    RefPtr<Texture2D> texture = newTexture();
    ASSERT_TRUE(texture->initFromImage(rawImage(2, 2, fourTexels).get()));
    EXPECT_NE(texture->name(), 0u);
    EXPECT_EQ(texture->pixelsWide(), 2);
    EXPECT_EQ(texture->pixelsHigh(), 2);
    EXPECT_EQ(texture->contentSizeInPixels(), vn::Size(2, 2));
    // The size in points equals the size in pixels only because the scale factor is 1.
    EXPECT_EQ(texture->contentSize(), vn::Size(2, 2)); // content scale factor 1
    // The image fills the whole texture, so the coordinates run up to 1 on both axes.
    EXPECT_EQ(texture->maxS(), 1.0f);
    EXPECT_EQ(texture->maxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(texture->shaderProgram(), vn::ShaderCache::instance()->programForKey("ShaderPositionTexture"));
    // OpenGL's own starting value for this filter needs mipmaps, and a texture with a single level
    // would be incomplete under it, so the upload has to set one that does without.
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture->description(), "<Texture2D | Name = " + std::to_string(texture->name()) +
                                          " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");
}

// Red and blue side by side, drawn 32 times larger: linear filtering blends them where they
// meet, nearest keeps two sharp halves. What the OpenGL texture holds follows each setter.
TEST_F(TextureUpload, FilteringAndWrappingAreTheTexturesOwnAndShowInThePicture)
{
    RefPtr<Texture2D> texture = newTexture();
    // Two texels over 64 pixels put the border at x = 132: pixel 131 is the last of the red half
    // and 132 the first of the blue.
    ASSERT_TRUE(texture->initFromImage(rawImage(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}).get()));
    vn::Scene* scene = vn::Scene::create();
    scene->addChild(TextureQuad::create(texture.get(), 100, 100, 64, 32));
    director()->startWithScene(scene);
    director()->setProjection(vn::Projection::twoD); // pixel-exact: texel edges on pixel edges
    // Renders a new frame on each call, so it reflects the texture parameters in force at that
    // moment. It is true only when both pixels at the border are pure.
    const auto sharp = [&] {
        const vntest::FrameImage frame = renderFrames(1);
        return frame.pixel(131, 116) == ColorRGBA::red && frame.pixel(132, 116) == ColorRGBA::blue;
    };
    EXPECT_FALSE(sharp()) << "linear filtering blends the two texels where they meet";

    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_TRUE(sharp());

    // Starting from the current parameters keeps the nearest filters, and only the wrapping
    // changes.
    Texture2D::TexParams repeat = texture->texParameters();
    repeat.wrapS = GL_REPEAT;
    repeat.wrapT = GL_MIRRORED_REPEAT;
    EXPECT_TRUE(texture->setTexParameters(repeat));
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);

    // Refused, and nothing changes: mipmaps the texture does not have, values of another kind,
    // a texture without pixels.
    Texture2D::TexParams mipmapped = repeat;
    // A mipmap filter on a texture with one level would leave it incomplete for sampling, so it
    // must be refused. The next case puts a wrap mode where a filter belongs.
    mipmapped.minFilter = GL_LINEAR_MIPMAP_LINEAR;
    Texture2D::TexParams wrong = repeat;
    wrong.magFilter = GL_REPEAT;
    vn::ScopedLogCapture log;
    EXPECT_FALSE(texture->setTexParameters(mipmapped));
    EXPECT_FALSE(texture->setTexParameters(wrong));
    EXPECT_FALSE(newTexture()->setTexParameters(repeat));
    // Each of the three refusals writes exactly one line.
    EXPECT_EQ(log.lines().size(), 3u);
    // OpenGL and the texture's own copy of the parameters are both checked, since a refusal must
    // not let them drift apart.
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texture->texParameters().minFilter, static_cast<GLenum>(GL_NEAREST));

    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT); // the wrapping stays
    EXPECT_FALSE(sharp());
}

TEST_F(TextureUpload, RawPixelsInAnyUncompressedFormatWithTheirOwnContentSize)
{
    // Full red, green, blue and white in RGB565. The content size given below is 2 x 1, smaller
    // than the 2 x 2 pixels, to show that the two are kept apart.
    const uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    RefPtr<Texture2D> texture = newTexture();
    ASSERT_TRUE(texture->initFromData(rgb565, sizeof rgb565, PixelFormat::RGB565, 2, 2, vn::Size(2, 1)));
    EXPECT_EQ(texture->pixelFormat(), PixelFormat::RGB565);
    EXPECT_EQ(texture->contentSizeInPixels(), vn::Size(2, 1));
    // OpenGL widens the pixels on reading: channels at their maximum become 255, and the absent
    // alpha reads as 255.
    EXPECT_EQ(readTexture(*texture, GL_RGBA, GL_UNSIGNED_BYTE, 16),
              Bytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));

    vn::ScopedLogCapture log;
    // Four pixels of two bytes need 8 bytes, and the length is one short, so the init must stop
    // before it reads the pixels.
    EXPECT_FALSE(texture->initFromData(rgb565, sizeof rgb565 - 1, PixelFormat::RGB565, 2, 2, vn::Size(2, 2)));
    EXPECT_TRUE(log.contains("Texture2D: mipmap level 0 of 2 x 2 RGB565 pixels needs 8 bytes, 7 given"));
    EXPECT_EQ(texture->contentSizeInPixels(), vn::Size(2, 1)) << "a refused init leaves the texture";
}

// A DXT1 block of one colour: colour 0 in RGB565, indices all 0.
Bytes dxt1Block(uint16_t color)
{
    // The eight bytes are colour 0 and colour 1, each with its low byte first, then four bytes of
    // indices. Index 0 picks colour 0, so the second colour is never shown.
    return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), 0, 0, 0, 0, 0, 0};
}

TEST_F(TextureUpload, CompressedLevelsUploadAsTheyAreWhereSupportedAndAreRefusedOtherwise)
{
    vn::Configuration* config = vn::Configuration::instance();
    // The test needs a driver that can really take DXT1 data; without one it is skipped, not
    // failed.
    if (!config->supportsS3TC())
        GTEST_SKIP() << "this OpenGL has no S3TC textures";

    // 8 x 8 DXT1 with its levels 4 x 4, 2 x 2 and 1 x 1 (one block each): red, green, blue, white.
    Bytes blocks;
    // An 8 x 8 level needs four blocks of 4 x 4 texels. Each smaller level still takes one whole
    // block, so the file holds 4 + 1 + 1 + 1 = 7 blocks, 56 bytes.
    for (int i = 0; i < 4; ++i)
        vntest::append(blocks, dxt1Block(0xF800));
    vntest::append(blocks, dxt1Block(0x07E0));
    vntest::append(blocks, dxt1Block(0x001F));
    vntest::append(blocks, dxt1Block(0xFFFF));
    RefPtr<Image> image = decodedImage(vntest::dds(8, 8, "DXT1", 4, blocks));
    ASSERT_EQ(image->renderFormat(), PixelFormat::S3TC_DXT1);
    ASSERT_EQ(image->mipmapCount(), 4);
    RefPtr<Texture2D> texture = newTexture();
    // The request for RGB565 has no effect here, and the blocks go up with all their levels.
    ASSERT_TRUE(texture->initFromImage(image.get(), PixelFormat::RGB565))
        << "compressed data is never converted";
    EXPECT_EQ(texture->pixelFormat(), PixelFormat::S3TC_DXT1);
    EXPECT_TRUE(texture->hasMipmaps());
    // Having mipmaps changes the starting filter: a texture with one level starts with plain
    // GL_LINEAR.
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    Bytes red;
    for (int i = 0; i < 64; ++i)
        vntest::append(red, {255, 0, 0, 255});
    EXPECT_EQ(readTexture(*texture, GL_RGBA, GL_UNSIGNED_BYTE, red.size(), 0), red);
    // Level 2 is 2 x 2, so just four texels of its block are read back, all blue. A different
    // colour per level shows that each one landed in its own place.
    EXPECT_EQ(readTexture(*texture, GL_RGBA, GL_UNSIGNED_BYTE, 16, 2),
              Bytes({0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
    EXPECT_EQ(readTexture(*texture, GL_RGBA, GL_UNSIGNED_BYTE, 4, 3), Bytes({255, 255, 255, 255}));

    // Without any compressed-texture support the same levels are refused.
    config->storeExtensionFacts("");
    vn::ScopedLogCapture log;
    RefPtr<Texture2D> refused = newTexture();
    // The levels are the ones that were accepted above, so it is the changed extension facts that
    // make the difference.
    EXPECT_FALSE(refused->initFromMipmaps(image->mipmaps(), 4, PixelFormat::S3TC_DXT1, 8, 8));
    EXPECT_TRUE(log.contains("Texture2D: compressed pixel format S3TC_DXT1 is not supported by this OpenGL"));
    EXPECT_EQ(refused->name(), 0u);
    // The configuration is shared, so the real facts are gathered again once the refusal has been
    // checked.
    config->gatherGPUInfo();
}

TEST_F(TextureUpload, WhatCannotBeUploadedIsRefusedWithALogLineAndNoTexture)
{
    vn::ScopedLogCapture log;
    // One texture goes through all the attempts, so the name checked at the end shows that not one
    // of them gave it an OpenGL texture.
    RefPtr<Texture2D> texture = newTexture();
    const uint8_t pixels[64] = {};
    vn::MipmapInfo level;
    level.address = const_cast<uint8_t*>(pixels);
    // The 64 bytes would be enough for 4 x 4 RGBA8888 pixels, so attempts with smaller sizes
    // cannot fail for lack of data.
    level.length = sizeof pixels;

    struct Case {
        const char* line;
        // The lambdas capture nothing, so they convert to a plain function pointer and get the
        // texture and the level as arguments.
        bool (*attempt)(Texture2D&, vn::MipmapInfo&);
    };
    const Case cases[] = {
        {"Texture2D: no image to make a texture from",
         [](Texture2D& t, vn::MipmapInfo&) { return t.initFromImage(nullptr); }},
        {"Texture2D: the image holds no pixels",
         [](Texture2D& t, vn::MipmapInfo&) {
             return t.initFromImage(RefPtr<Image>::adopt(new Image()).get());
         }},
        {"Texture2D: 0 mipmap levels cannot be uploaded",
         [](Texture2D& t, vn::MipmapInfo& l) {
             return t.initFromMipmaps(&l, 0, PixelFormat::RGBA8888, 2, 2);
         }},
        {"Texture2D: 17 mipmap levels cannot be uploaded",
         [](Texture2D& t, vn::MipmapInfo& l) {
             // Only one level exists behind this pointer, so the count has to be refused before
             // the levels are read.
             return t.initFromMipmaps(&l, 17, PixelFormat::RGBA8888, 2, 2);
         }},
        {"Texture2D: pixel format ATC_RGB cannot become a texture",
         [](Texture2D& t, vn::MipmapInfo& l) {
             return t.initFromMipmaps(&l, 1, PixelFormat::ATC_RGB, 4, 4);
         }},
        {"Texture2D: pixel format AUTO cannot become a texture",
         [](Texture2D& t, vn::MipmapInfo& l) { return t.initFromMipmaps(&l, 1, PixelFormat::AUTO, 2, 2); }},
        {"Texture2D: a texture of 0 x 2 pixels cannot be made",
         [](Texture2D& t, vn::MipmapInfo& l) {
             return t.initFromMipmaps(&l, 1, PixelFormat::RGBA8888, 0, 2);
         }},
        {"Texture2D: mipmap level 0 of 8 x 8 RGBA8888 pixels needs 256 bytes, 64 given",
         [](Texture2D& t, vn::MipmapInfo& l) {
             // 8 x 8 pixels of four bytes need 256 bytes, four times what the level holds.
             return t.initFromMipmaps(&l, 1, PixelFormat::RGBA8888, 8, 8);
         }},
        {"Texture2D: raw pixels must be uncompressed, not S3TC_DXT1",
         [](Texture2D& t, vn::MipmapInfo& l) {
             return t.initFromData(l.address, 8, PixelFormat::S3TC_DXT1, 4, 4, vn::Size(4, 4));
         }},
    };
    // Counting starts before the first attempt and spans the whole loop, so a single bind in any
    // of them would show.
    vn::gl::CallDelta calls;
    for (const Case& c : cases) {
        EXPECT_FALSE(c.attempt(*texture, level)) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    EXPECT_EQ(texture->name(), 0u);
    EXPECT_EQ(calls(vn::gl::Call::bindTexture), 0u) << "nothing reached OpenGL";
}

TEST_F(TextureUpload, ImagesOverTheMemoryLimitAreRefusedBeforeConverting)
{
    // A cap of 64 bytes is filled exactly by 4 x 4 RGBA8888 pixels and exceeded by 5 x 4, which
    // take 80.
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant(64));
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    const RefPtr<Image> fits = rawImage(4, 4, Bytes(64, 9));
    const RefPtr<Image> wide = rawImage(5, 4, Bytes(80, 9));
    const RefPtr<Image> grey =
        decodedImage(vntest::encodePng(vntest::pngPicture(8, 4, PNG_COLOR_TYPE_GRAY, 8, Bytes(32, 9))));
    RefPtr<Texture2D> texture = newTexture();
    ASSERT_TRUE(texture->initFromImage(fits.get()));
    // The name is kept so that a later successful init can be told from a refusal that left the
    // old texture in place.
    const GLuint name = texture->name();

    vn::ScopedLogCapture log;
    EXPECT_FALSE(texture->initFromImage(wide.get()));
    EXPECT_TRUE(log.contains("Texture2D: image of 5 x 4 pixels would take 80 bytes as a RGBA8888 texture, "
                             "over the limit of 64 bytes"));
    // The size that counts is the one after conversion to the default format, not that of the
    // decoded file.
    EXPECT_FALSE(texture->initFromImage(grey.get())) << "32 bytes as I8, 128 as RGBA8888";
    EXPECT_TRUE(texture->initFromImage(grey.get(), PixelFormat::I8)) << "kept as I8 it fits";
    // A successful init replaces the OpenGL texture, so the name differs from the one noted above.
    EXPECT_NE(texture->name(), name);
    EXPECT_FALSE(texture->initFromImage(wide.get()));
    EXPECT_EQ(texture->pixelFormat(), PixelFormat::I8) << "a refusal leaves the texture as it was";
    EXPECT_EQ(texture->pixelsWide(), 8);
    // An empty value counts as no setting, so the cap returns to its default for whatever runs
    // next.
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant());
}

TEST_F(TextureUpload, TheLastReleaseDeletesTheGLTextureThroughTheStateCache)
{
    // A plain pointer is used here so that the release() below is visibly the last one. After it
    // the object is gone, and the checks use only the saved name.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initFromImage(rawImage(2, 2, fourTexels).get()));
    const GLuint name = texture->name();
    texture->bind();
    GLuint bound = 0;
    // The cache must know the texture as bound at this point, or its having forgotten it later
    // would prove nothing.
    ASSERT_TRUE(vn::GLStateCache::knownTexture(&bound));
    ASSERT_EQ(bound, name);

    vn::gl::CallDelta calls;
    texture->release();
    EXPECT_EQ(calls(vn::gl::Call::deleteTextures), 1u);
    EXPECT_FALSE(glIsTexture(name));
    // OpenGL may hand out a deleted name again. If the cache still took it for bound, the bind of
    // a new texture with that name could be skipped.
    EXPECT_FALSE(vn::GLStateCache::knownTexture(&bound)) << "the cache forgot the deleted name";

    // Initialising a texture again lets go of its first GL texture.
    RefPtr<Texture2D> twice = newTexture();
    ASSERT_TRUE(twice->initFromImage(rawImage(2, 2, fourTexels).get()));
    const GLuint first = twice->name();
    // The second init uses the same kind of image, so the new name comes from initialising again
    // and not from a change of size or format.
    ASSERT_TRUE(twice->initFromImage(rawImage(2, 2, fourTexels).get()));
    EXPECT_NE(twice->name(), first);
    EXPECT_FALSE(glIsTexture(first));
}

} // namespace
