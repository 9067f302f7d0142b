// The texture cache on the real view: one texture per full path, keys used as given,
// removal, missing files, and asynchronous loads handed over through the director's frames
// (real textures this time, so a file asked for twice is decoded once), ending with the
// director's purge while loads are pending.
#include "engine/render/TextureCache.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureMemoryLimit.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"
#include "tests/engine/render/HostileImageFiles.h"
#include "tests/engine/render/TextureTestSupport.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::RefPtr;
using vn::Texture2D;
using vn::TextureCache;

constexpr int maxFrames = 20000; // with 1 ms sleeps: a stuck loader fails instead of hanging

// The first texel of the texture, read back from OpenGL.
std::vector<uint8_t> firstTexel(Texture2D* texture)
{
    // Sized for the whole level, since glGetTexImage cannot read a single texel and writes past a
    // buffer that is too short. Four bytes per texel match the GL_RGBA read-back whatever format
    // the texture is stored in, and such rows need no padding at the default pack alignment.
    std::vector<uint8_t> all(static_cast<std::size_t>(texture->pixelsWide()) * texture->pixelsHigh() * 4);
    texture->bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    return {all.begin(), all.begin() + 4};
}

// Runs each test against the real director and its cache. The tile files differ in width and red
// value, so a texture can be traced back to its file, and frame_ lets callbacks record the frame
// they ran in. Work queued with addImageAsync only moves on while frames run, so tests must step
// them through framesUntil.
class TextureCaching : public vntest::GLTest {
protected:
    void SetUp() override
    {
        vntest::GLTest::SetUp();
        ASSERT_TRUE(dir_.ok());
        // Tile i is 4 + i pixels wide with red 50 * i: tile2, for example, is 6 wide and its
        // texels read {100, 7, 9, 255}.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(
                vntest::writeSolidPng(dir_.file(name(i)), 4 + i, 4, static_cast<uint8_t>(50 * i), 7, 9));
    }
    void TearDown() override
    {
        // end() only asks for the shutdown; the purge happens in the next frameStep, so both calls
        // are needed, in this order.
        director()->end();
        director()->frameStep(); // a fresh director, cache and file utilities for the next test
    }

    static std::string name(int i) { return "tile" + std::to_string(i) + ".png"; }
    // Looked up through the director on each call instead of being stored, because the purge
    // replaces the cache and a kept pointer would dangle.
    TextureCache* cache() { return director()->textureCache(); }

    // Steps frames until done() holds and tells whether it did. A condition that already holds
    // costs no frame.
    bool framesUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            // Counted before the step, so a callback running inside frameStep sees the number of
            // its own frame.
            ++frame_;
            director()->frameStep();
            // Gives the loader thread time to work between frames; without it the frame budget
            // could run out before the files are decoded.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so that success in the very last frame still counts.
        return done();
    }

    vntest::TempDir dir_;
    int frame_ = 0;
};

TEST_F(TextureCaching, OneFullPathOneTextureWhateverNameLedThere)
{
    // Lets the bare file name resolve to the same full path that dir_.file() builds, which the two
    // lookups below must agree on.
    vn::FileUtils::instance()->setSearchPaths({dir_.path() + "/"});
    Texture2D* byName = cache()->addImage(name(0));
    ASSERT_NE(byName, nullptr);
    // OpenGL never gives out 0 as a texture name, so a non-zero name shows that a GL texture was
    // created.
    EXPECT_NE(byName->name(), 0u);
    EXPECT_EQ(cache()->addImage(name(0)), byName) << "the same name again";
    EXPECT_EQ(cache()->addImage(dir_.file(name(0))), byName) << "the full path of the same file";
    EXPECT_EQ(firstTexel(byName), std::vector<uint8_t>({0, 7, 9, 255}));

    Texture2D* other = cache()->addImage(name(1));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, byName);
    EXPECT_EQ(other->pixelsWide(), 5);

    // Keys are exact: the short name was never a key.
    EXPECT_EQ(cache()->textureForKey(name(0)), nullptr);
    EXPECT_EQ(cache()->textureForKey(vn::FileUtils::instance()->fullPathFor(name(0))), byName);
}

TEST_F(TextureCaching, AMissingOrUndecodableFileGivesNullALogLineAndNoEntry)
{
    // This file exists but holds no image, so it fails at decoding, while nothere.png fails at
    // reading; both must end in the same log line.
    ASSERT_TRUE(vntest::writeBytes(dir_.file("junk.png"), {1, 2, 3, 4, 5}));
    // A cache of the test's own, so the counts at the end do not depend on what the director's
    // cache holds.
    RefPtr<TextureCache> fresh = RefPtr<TextureCache>::adopt(new TextureCache(director()->scheduler()));
    vn::ScopedLogCapture log;
    EXPECT_EQ(fresh->addImage(dir_.file("nothere.png")), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: cannot load '" + dir_.file("nothere.png") + "'"));
    EXPECT_EQ(fresh->addImage(dir_.file("junk.png")), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: cannot load '" + dir_.file("junk.png") + "'"));
    EXPECT_EQ(fresh->addImage(""), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: addImage needs a file name"));
    EXPECT_EQ(fresh->textureCount(), 0u);
    EXPECT_EQ(fresh->description(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCaching, ImagesAreCachedUnderTheirKeyUnchanged)
{
    RefPtr<TextureCache> fresh = RefPtr<TextureCache>::adopt(new TextureCache(director()->scheduler()));
    // 2 x 2 texels of 4 bytes each make the 16 bytes.
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                               255, 255, 255, 255, 255, 255, 255, 255};
    RefPtr<vn::Image> image = RefPtr<vn::Image>::adopt(new vn::Image());
    ASSERT_TRUE(image->loadRaw(white, sizeof white, 2, 2, 8, false));

    // Stored through the constant and looked up below through the literal, which pins the
    // constant's value as well.
    Texture2D* texture = fresh->addImageFromImage(image.get(), TextureCache::whiteImageKey);
    ASSERT_NE(texture, nullptr);
    // Unlike this call, addImage leaves no extra reference behind: in the removal test a texture
    // is down to one reference as soon as its entry goes.
    EXPECT_EQ(texture->referenceCount(), 2u) << "the cache's reference and one autoreleased for the caller";
    EXPECT_EQ(fresh->textureForKey("/vn_2x2_white_image"), texture);
    // The key is looked up before the image is examined, so null is accepted here but refused for
    // the unknown key further down.
    EXPECT_EQ(fresh->addImageFromImage(nullptr, "/vn_2x2_white_image"), texture)
        << "a cached key needs no image";
    EXPECT_EQ(fresh->description(), "<TextureCache | Number of textures = 1>");

    vn::ScopedLogCapture log;
    EXPECT_EQ(fresh->addImageFromImage(nullptr, "/vn_other"), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: no image to cache under '/vn_other'"));
    EXPECT_EQ(fresh->addImageFromImage(image.get(), ""), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: addImageFromImage needs a key"));
}

TEST_F(TextureCaching, RemovalByKeyByTextureAndOfTheUnused)
{
    RefPtr<TextureCache> fresh = RefPtr<TextureCache>::adopt(new TextureCache(director()->scheduler()));
    Texture2D* t[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(t[i] = fresh->addImage(dir_.file(name(i))), nullptr);
    // Adds a second reference to tile2 beside the cache's own, which is what makes it count as
    // used.
    RefPtr<Texture2D> kept(t[2]); // somebody still shows this one
    // Saved now because the texture object is gone by the last check, which still needs its GL
    // name.
    const GLuint keptName = t[2]->name();

    // Once an entry is removed, its raw pointer in t must not be used again: the test holds no
    // reference to that texture. The checks therefore go by key.
    fresh->removeTextureForKey(dir_.file(name(0)));
    EXPECT_EQ(fresh->textureForKey(dir_.file(name(0))), nullptr);
    // An unknown key is ignored; the count of 2 below shows that it took no other entry with it.
    fresh->removeTextureForKey("no such key");
    fresh->removeTexture(t[1]);
    EXPECT_EQ(fresh->textureForKey(dir_.file(name(1))), nullptr);
    EXPECT_EQ(fresh->textureCount(), 2u);

    // tile2 and tile3 are left. Only the cache holds tile3, so it goes, while kept saves tile2.
    fresh->removeUnusedTextures();
    EXPECT_EQ(fresh->textureCount(), 1u);
    EXPECT_EQ(fresh->textureForKey(dir_.file(name(2))), kept.get());
    fresh->removeAllTextures();
    EXPECT_EQ(fresh->textureCount(), 0u);
    EXPECT_TRUE(glIsTexture(keptName)) << "a texture held elsewhere outlives its entry";
    EXPECT_EQ(kept->referenceCount(), 1u);
    kept.reset();
    // Dropping the last reference deletes the GL texture at once, without waiting for a frame.
    EXPECT_FALSE(glIsTexture(keptName));
}

TEST_F(TextureCaching, AsynchronousLoadsArriveInOrderOnePerFrameAndAFileIsDecodedOnce)
{
    // What one callback saw, noted for checking after all have run. The texture pointer is not
    // owned; the cache's entry keeps it alive.
    struct Arrival {
        int request;
        int frame;
        std::thread::id thread;
        Texture2D* texture;
    };
    std::vector<Arrival> arrivals;
    // Requests 0, 2 and 4 want tile0, 1 and 6 want tile1, 3 wants tile2 and 5 wants tile3; the
    // index checks below rely on this layout.
    const std::vector<int> files = {0, 1, 0, 2, 0, 3, 1}; // tile0 three times, tile1 twice
    // The counter is cumulative, so only its growth during this test is compared.
    const std::size_t before = cache()->asyncDecodeCount();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The index is captured by value, because the callbacks run long after the loop variable
        // has moved on.
        cache()->addImageAsync(dir_.file(name(files[i])), [&arrivals, this, i](Texture2D* texture) {
            arrivals.push_back({static_cast<int>(i), frame_, std::this_thread::get_id(), texture});
        });
    }
    // Must stop the test on failure, since the checks below index arrivals by request number.
    ASSERT_TRUE(framesUntil([&] { return arrivals.size() == files.size(); }));

    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].request, static_cast<int>(i));
        EXPECT_EQ(arrivals[i].thread, std::this_thread::get_id());
        ASSERT_NE(arrivals[i].texture, nullptr) << "request " << i;
        if (i > 0) {
            // Strictly greater, so two callbacks in the same frame would fail, not just callbacks
            // out of order.
            EXPECT_GT(arrivals[i].frame, arrivals[i - 1].frame);
        }
    }
    EXPECT_EQ(cache()->asyncDecodeCount() - before, 4u) << "four files, each decoded once";
    EXPECT_EQ(arrivals[2].texture, arrivals[0].texture);
    EXPECT_EQ(arrivals[4].texture, arrivals[0].texture);
    EXPECT_EQ(arrivals[6].texture, arrivals[1].texture);
    // The synchronous call finds the texture made by the asynchronous one, so both ways in share
    // one table and one key.
    EXPECT_EQ(cache()->addImage(dir_.file(name(3))), arrivals[5].texture);
    EXPECT_EQ(arrivals[3].texture->pixelsWide(), 6);
    EXPECT_EQ(firstTexel(arrivals[3].texture), std::vector<uint8_t>({100, 7, 9, 255}));
    EXPECT_EQ(cache()->pendingCount(), 0);
    // The hand-over timer must unregister itself once nothing is pending, or it would keep running
    // every frame for nothing.
    EXPECT_FALSE(director()->scheduler()->isScheduled(VN_SCHEDULE_SELECTOR(TextureCache::deliverLoadedImages),
                                                      cache()));

    // A cached file is answered before addImageAsync returns.
    Texture2D* now = nullptr;
    // No frame runs between this call and the check, so the callback can only have run inside the
    // call.
    cache()->addImageAsync(dir_.file(name(0)), [&now](Texture2D* texture) { now = texture; });
    EXPECT_EQ(now, arrivals[0].texture);
}

// The loader looks into the table while the main thread adds and removes entries.
TEST_F(TextureCaching, SynchronousAddsAndRemovalsWhileTheLoaderWorks)
{
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(dir_.file("async" + std::to_string(i) + ".png"));
        ASSERT_TRUE(vntest::writeSolidPng(files.back(), 64, 64, static_cast<uint8_t>(i), 0, 0));
    }
    int answered = 0;
    int withTexture = 0;
    // Six requests for each of the eight files, so later ones can find an entry added, or already
    // removed again.
    const int requests = 48;
    for (int i = 0; i < requests; ++i)
        cache()->addImageAsync(files[static_cast<std::size_t>(i) % files.size()], [&](Texture2D* texture) {
            // Answers and textures are counted apart, so a request answered with null shows up as
            // such. Callbacks run inside frameStep on this thread, so plain ints are enough.
            ++answered;
            withTexture += texture ? 1 : 0;
        });
    // The operation repeats every 3 rounds and the file every 8, so within 24 rounds each file is
    // both removed by key and added synchronously. There is no sleep as in framesUntil, which
    // keeps the main thread at the table while the loader reads it.
    for (int round = 0; answered < requests && round < maxFrames; ++round) {
        const std::string& file = files[static_cast<std::size_t>(round) % files.size()];
        if (round % 3 == 0)
            cache()->removeTextureForKey(file);
        else if (round % 3 == 1)
            EXPECT_NE(cache()->addImage(file), nullptr);
        else
            cache()->removeUnusedTextures();
        ++frame_;
        director()->frameStep();
    }
    EXPECT_EQ(answered, requests);
    EXPECT_EQ(withTexture, requests) << "a texture removed before a request for it arrived is made again";
    EXPECT_EQ(cache()->pendingCount(), 0);
}

TEST_F(TextureCaching, AnAsynchronousLoadOfAMissingFileAnswersNull)
{
    vn::ScopedLogCapture log;
    bool called = false;
    // A non-null marker that is never dereferenced: got can only compare equal to null if the
    // callback really delivered null.
    Texture2D* got = reinterpret_cast<Texture2D*>(1);
    cache()->addImageAsync(dir_.file("gone.png"), [&](Texture2D* texture) {
        called = true;
        got = texture;
    });
    ASSERT_TRUE(framesUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(cache()->pendingCount(), 0);
    // Ends the loader thread before the log is read, so nothing is being written to the capture
    // meanwhile.
    cache()->stopLoader();
    EXPECT_TRUE(log.contains("TextureCache: cannot read '" + dir_.file("gone.png") + "'"));
}

// The cap is 16 x 16 RGBA8888 texels, and the director's default format is RGBA8888.
TEST_F(TextureCaching, FilesOverTheTextureMemoryLimitAreRefusedBeforeTheyAreDecoded)
{
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant(16 * 16 * 4));
    // Takes 16 * 16 * 4 = 1024 bytes, exactly the cap, and must load: the limit is inclusive. One
    // more column, as in wide.png, makes 17 * 16 * 4 = 1088 bytes and is refused.
    ASSERT_TRUE(vntest::writeSolidPng(dir_.file("fits.png"), 16, 16, 1, 2, 3));
    ASSERT_TRUE(vntest::writeSolidPng(dir_.file("wide.png"), 17, 16, 1, 2, 3));
    // 1024 bytes as grey, four times that once expanded for upload.
    ASSERT_TRUE(
        vntest::writePng(dir_.file("grey.png"), 32, 32, PNG_COLOR_TYPE_GRAY, vntest::Bytes(32 * 32, 80)));
    EXPECT_NE(cache()->addImage(dir_.file("fits.png")), nullptr);

    for (const char* file : {"wide.png", "grey.png"}) {
        SCOPED_TRACE(file);
        vn::ScopedLogCapture log;
        EXPECT_EQ(cache()->addImage(dir_.file(file)), nullptr);
        EXPECT_TRUE(log.contains("TextureCache: '" + dir_.file(file) + "' of "));
        EXPECT_TRUE(
            log.contains("as a RGBA8888 texture, over the limit of 1024 bytes (vn.texture.max_bytes)"));
        // This second line comes from the image decoder and shows that the refusal stopped the
        // decoding, not merely the upload.
        EXPECT_TRUE(log.contains("Image: cannot decode PNG data (refused before decoding)"));
        EXPECT_EQ(cache()->textureForKey(dir_.file(file)), nullptr);
    }
    bool called = false;
    Texture2D* got = reinterpret_cast<Texture2D*>(1);
    // The asynchronous path must apply the same cap, and still answers its callback, with null.
    cache()->addImageAsync(dir_.file("wide.png"), [&](Texture2D* texture) {
        called = true;
        got = texture;
    });
    ASSERT_TRUE(framesUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);

    // Mipmap levels are uploaded as stored, and all of them count: 8 x 8 and 4 x 4 RGB888 are
    // 192 + 48 bytes, not 256 + 64 as RGBA8888.
    const uint64_t rgb888 =
        'r' | ('g' << 8) | ('b' << 16) | (uint64_t{8} << 32) | (uint64_t{8} << 40) | (uint64_t{8} << 48);
    ASSERT_TRUE(
        vntest::writeBytes(dir_.file("levels.pvr"), vntest::pvr3(8, 8, rgb888, 2, vntest::Bytes(240, 0))));
    // One byte below the 240 the two levels need; together with the load at exactly 240 further
    // down, this pins the boundary on both sides.
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant(239));
    {
        vn::ScopedLogCapture refused;
        EXPECT_EQ(cache()->addImage(dir_.file("levels.pvr")), nullptr);
        EXPECT_TRUE(refused.contains("would take 240 bytes as a RGB888 texture in 2 mipmap levels"));
    }
    // The refusal left nothing behind, so the same file loads as soon as the cap allows it.
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant(240));
    Texture2D* levels = cache()->addImage(dir_.file("levels.pvr"));
    ASSERT_NE(levels, nullptr);
    EXPECT_TRUE(levels->hasMipmaps());
    EXPECT_EQ(levels->pixelFormat(), vn::PixelFormat::RGB888);

    // With the default cap: a valid 33 KB file of 16384 x 16384 pixels, 1 GiB as RGBA8888.
    vn::Configuration::instance()->setValue(vn::TextureMemoryLimit::maxBytesKey, vn::Variant());
    // The file is tiny on disk, so only the dimensions in its header can give away the memory it
    // would need.
    ASSERT_TRUE(vntest::writeBytes(dir_.file("huge.png"), vntest::pngOneBitBlack(16384)));
    vn::ScopedLogCapture log;
    EXPECT_EQ(cache()->addImage(dir_.file("huge.png")), nullptr);
    EXPECT_TRUE(log.contains("TextureCache: '" + dir_.file("huge.png") + "' of 16384 x 16384 pixels"));
    EXPECT_TRUE(log.contains("Image: cannot decode PNG data (refused before decoding)"));
}

TEST_F(TextureCaching, TheDirectorsPurgeEndsTheLoaderWithLoadsPending)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(vntest::writeSolidPng(dir_.file("big" + std::to_string(i) + ".png"), 512, 512, 1, 2, 3));
    int callbacks = 0;
    for (int i = 0; i < 30; ++i)
        cache()->addImageAsync(dir_.file("big" + std::to_string(i % 4) + ".png"),
                               [&callbacks](Texture2D*) { ++callbacks; });
    // A request stays pending until its callback has run, even if its file is already decoded.
    // With no frame stepped yet, the count is exactly 30 however far the loader has got.
    ASSERT_EQ(cache()->pendingCount(), 30);

    vn::ScopedLogCapture log;
    director()->end();
    director()->frameStep(); // the purge: no frame is drawn, so nothing was handed over
    // Has to be asked before director() is called again, because that call creates the next
    // director.
    EXPECT_FALSE(vn::Director::exists());
    // All 30 count as dropped, including any that were decoded but not yet handed over.
    EXPECT_TRUE(log.contains("TextureCache: loader stopped; 30 asynchronous loads dropped"));
    EXPECT_EQ(callbacks, 0);

    // The next director has a cache of its own that loads again.
    bool loaded = false;
    director()->textureCache()->addImageAsync(dir_.file(name(0)),
                                              [&loaded](Texture2D* t) { loaded = t != nullptr; });
    ASSERT_TRUE(framesUntil([&] { return loaded; }));
    // Checked again after the new cache has run frames, so a dropped request that surfaced late
    // would be noticed.
    EXPECT_EQ(callbacks, 0);
}

} // namespace
