// vn::TextureCache: textures by full file path (or by a key of the caller's), so that each
// file is decoded once. Owned by the director (made in its init, released by its purge);
// holds one reference to each cached texture until it is removed or the cache goes. Main
// thread only, except for its one loader thread, which only decodes images for
// addImageAsync and hands them back through a queue; textures are made on the main thread,
// at most one per frame, by a timer on the scheduler.
//
//     TextureCache* cache = Director::instance()->textureCache();
//     Texture2D* icon = cache->addImage("Icon.png");             // null (and a log line) when missing
//     cache->addImageAsync("Event.png", [](Texture2D* t) { ... });  // later, on the main thread
//     cache->stopLoader();                                      // the director's purge does this
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/runtime/Object.h"

namespace vn {

class Image;
class Scheduler;
class Texture2D;

class TextureCache : public Object {
public:
    // Keys of the engine's built-in images: the sprites' 2 x 2 white image and the
    // director's statistics digits.
    static constexpr const char* whiteImageKey = "/vn_2x2_white_image";
    static constexpr const char* fpsImagesKey = "/vn_fps_images";

    // Called on the main thread with the loaded texture, or null when the file could not be
    // loaded (a log line says why).
    using LoadCallback = std::function<void(Texture2D* texture)>;

    // scheduler: where the hand-over timer of asynchronous loads runs; null means the
    // director's scheduler, looked up when the first load starts.
    static TextureCache* create(Scheduler* scheduler = nullptr); // autoreleased
    explicit TextureCache(Scheduler* scheduler = nullptr);
    // Stops the loader first if it still runs (dropping its pending loads).
    ~TextureCache() override;

    // The texture of the file (resolved by FileUtils::fullPathFor), decoded and uploaded on
    // the first request. Null, with a log line, for an empty path, a file that cannot be
    // read or decoded, or an image that cannot become a texture (then nothing is cached).
    // The cache owns the texture: retain it to keep it past its removal.
    Texture2D* addImage(const std::string& path);
    // The texture cached under `key` (used as given, no path resolution), else a new one
    // made from the image and cached under the key; retained once more and autoreleased.
    // Null, with a log line, for no image or one that cannot become a texture.
    Texture2D* addImageFromImage(Image* image, const std::string& key);
    // Exact look-up, no path resolution; null when absent.
    Texture2D* textureForKey(const std::string& key) const;

    void removeTextureForKey(const std::string& key);
    // Removes every entry holding this texture.
    void removeTexture(Texture2D* texture);
    // Removes the textures nobody but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    std::size_t textureCount() const { return textures_.size(); }

    // Loads the file on the loader thread and calls back on the main thread, in request
    // order, at most one texture made per frame. A file already cached calls back before
    // returning. Several requests for one new file decode it once and all receive its
    // texture.
    virtual void addImageAsync(const std::string& path, LoadCallback callback);
    // Tells the loader to quit and joins it; loads still queued or not yet handed over are
    // dropped without their callbacks. Nothing when the loader never started. A later
    // addImageAsync starts a new loader.
    void stopLoader();
    bool isLoaderRunning() const { return loaderThread_.joinable(); }
    // Asynchronous requests whose callback has not run yet.
    int32_t pendingCount() const { return pendingCount_; }
    // Images the loader has decoded since the cache was made (any thread may read it).
    std::size_t asyncDecodeCount() const { return asyncDecodes_.load(); }

    // The hand-over timer's callback: makes the texture of at most one finished load and
    // calls its callback; unschedules itself when nothing is pending.
    void deliverLoadedImages(float dt);

    // "<TextureCache | Number of textures = %d>"
    virtual std::string description() const;

private:
    struct LoadRequest {
        std::string fullPath;
        LoadCallback callback;
        Image* image = nullptr;  // made on the main thread, filled by the loader; owned
        bool mustDecode = false; // the texture it was to share went away before it arrived
    };
    struct LoadResult {
        LoadRequest* request = nullptr; // owned
        bool decoded = false;           // request->image holds pixels for a new texture
        bool skipped = false;           // not decoded: the file's texture was cached or on its way
    };

    void loaderLoop();
    bool isCachedPath(const std::string& fullPath) const; // any thread; takes texturesMutex_
    bool hasResultFor(const std::string& fullPath);       // loader thread; takes resultMutex_
    void storeTexture(const std::string& key, Texture2D* texture);
    void removeWhere(const std::function<bool(Texture2D*)>& matches);
    void dropQueuedLoads();
    void unscheduleDelivery();
    Scheduler* deliveryScheduler() const;
    static void deleteRequest(LoadRequest* request);
    static void deleteResult(LoadResult* result);

    std::thread loaderThread_;
    std::deque<LoadRequest*> requestQueue_;
    std::deque<LoadResult*> resultQueue_;
    std::mutex requestMutex_;
    std::mutex resultMutex_;
    // Waited on with requestMutex_, so a request queued between the loader's look at the
    // queue and its sleep cannot be missed.
    std::condition_variable sleepCondition_;
    std::atomic<bool> quitRequested_{false};
    int32_t pendingCount_ = 0;
    // Written on the main thread only, under texturesMutex_, since the loader reads it.
    std::unordered_map<std::string, Texture2D*> textures_;
    mutable std::mutex texturesMutex_;
    Scheduler* scheduler_ = nullptr; // not retained: the director's outlives its cache
    bool deliveryScheduled_ = false;
    std::atomic<std::size_t> asyncDecodes_{0};
};

} // namespace vn
