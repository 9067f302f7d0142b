#include "engine/render/TextureCache.h"

#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureMemoryLimit.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"

namespace vn {

namespace {

// The loader reads files itself rather than through FileUtils, whose path cache belongs to
// the main thread (a name it cannot resolve would be looked up again there).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Room for the whole file first: growing by doubling holds the old copy and the new one.
    struct stat status {};
    if (::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok && !bytes.empty();
}

// Refuses a file before its pixels are decoded when its texture would be over the limit
// (the same check runs again at upload, where the real format is known). The limit is
// taken on the main thread; the check may run on the loader.
Image::SizeCheck textureSizeCheck(const std::string& path)
{
    return [limit = TextureMemoryLimit::current(), what = "'" + path + "'"](int wide, int high,
                                                                            PixelFormat format, int levels) {
        // Mipmap levels are uploaded as they are, like compressed pixels.
        const PixelFormat uploaded = levels >= 2 ? format : limit.uploadFormat(format, PixelFormat::AUTO);
        return limit.admits(wide, high, uploaded, "TextureCache", what, levels);
    };
}

} // namespace

TextureCache* TextureCache::create(Scheduler* scheduler)
{
    return createAutoreleased<TextureCache>([&](TextureCache* cache) {
        cache->scheduler_ = scheduler;
        return true;
    });
}

TextureCache::TextureCache(Scheduler* scheduler) : scheduler_(scheduler) {}

TextureCache::~TextureCache()
{
    // The scheduler retains a cache while its hand-over timer is registered, so none is
    // registered now (or the scheduler itself is going): leave the scheduler alone.
    deliveryScheduled_ = false;
    stopLoader();
    removeAllTextures();
}

// ---------------------------------------------------------------------------------------
// Synchronous use

Texture2D* TextureCache::addImage(const std::string& path)
{
    FileUtils* files = FileUtils::instance();
    const std::string fullPath = files ? files->fullPathFor(path) : path;
    if (fullPath.empty()) {
        engineLog("TextureCache: addImage needs a file name");
        return nullptr;
    }
    if (Texture2D* cached = textureForKey(fullPath))
        return cached;

    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    image->setSizeCheck(textureSizeCheck(path));
    if (!image->loadFileFromFullPath(fullPath)) {
        engineLog("TextureCache: cannot load '%s'", path.c_str());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!texture->initFromImage(image.get(), PixelFormat::AUTO)) {
        engineLog("TextureCache: '%s' cannot become a texture; nothing cached", path.c_str());
        texture->release();
        return nullptr;
    }
    storeTexture(fullPath, texture); // the cache takes the new reference
    return texture;
}

Texture2D* TextureCache::addImageFromImage(Image* image, const std::string& key)
{
    if (key.empty()) {
        engineLog("TextureCache: addImageFromImage needs a key");
        return nullptr;
    }
    if (Texture2D* cached = textureForKey(key))
        return cached;
    if (!image) {
        engineLog("TextureCache: no image to cache under '%s'", key.c_str());
        return nullptr;
    }
    Texture2D* texture = createAutoreleased<Texture2D>(
        [&](Texture2D* made) { return made->initFromImage(image, PixelFormat::AUTO); });
    if (!texture) {
        engineLog("TextureCache: the image for '%s' cannot become a texture; nothing cached", key.c_str());
        return nullptr;
    }
    texture->retain(); // the table's reference
    storeTexture(key, texture);
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& key) const
{
    // Main thread only, and only the main thread writes the table: no lock needed here.
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::storeTexture(const std::string& key, Texture2D* texture)
{
    std::lock_guard<std::mutex> lock(texturesMutex_);
    textures_.emplace(key, texture);
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    Texture2D* texture = nullptr;
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        auto it = textures_.find(key);
        if (it == textures_.end())
            return;
        texture = it->second;
        textures_.erase(it);
    }
    texture->release(); // outside the lock: the last release deletes the GL texture
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    removeWhere([texture](Texture2D* t) { return t == texture; });
}

void TextureCache::removeUnusedTextures()
{
    removeWhere([](Texture2D* t) { return t->referenceCount() == 1; });
}

void TextureCache::removeAllTextures()
{
    removeWhere([](Texture2D*) { return true; });
}

void TextureCache::removeWhere(const std::function<bool(Texture2D*)>& matches)
{
    std::vector<Texture2D*> removed;
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        for (auto it = textures_.begin(); it != textures_.end();) {
            if (matches(it->second)) {
                removed.push_back(it->second);
                it = textures_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Texture2D* texture : removed)
        texture->release();
}

bool TextureCache::isCachedPath(const std::string& fullPath) const
{
    std::lock_guard<std::mutex> lock(texturesMutex_);
    return textures_.count(fullPath) != 0;
}

// ---------------------------------------------------------------------------------------
// Asynchronous loading: main-thread side

Scheduler* TextureCache::deliveryScheduler() const
{
    if (scheduler_)
        return scheduler_;
    return Director::exists() ? Director::instance()->scheduler() : nullptr;
}

void TextureCache::addImageAsync(const std::string& path, LoadCallback callback)
{
    FileUtils* files = FileUtils::instance();
    const std::string fullPath = files ? files->fullPathFor(path) : path;
    if (fullPath.empty()) {
        engineLog("TextureCache: addImageAsync needs a file name");
        if (callback)
            callback(nullptr);
        return;
    }
    if (Texture2D* cached = textureForKey(fullPath)) {
        if (callback)
            callback(cached);
        return;
    }

    if (!loaderThread_.joinable()) {
        // The decoders read the configuration's hardware facts; it must exist before the
        // loader can ask for it, since making it is main-thread work.
        Configuration::instance();
        quitRequested_ = false;
        loaderThread_ = std::thread(&TextureCache::loaderLoop, this);
    }
    if (pendingCount_ == 0 && !deliveryScheduled_) {
        if (Scheduler* scheduler = deliveryScheduler()) {
            scheduler->scheduleCallback(VN_SCHEDULE_SELECTOR(TextureCache::deliverLoadedImages), this, 0.0f,
                                        false);
            deliveryScheduled_ = true;
        } else {
            engineLog("TextureCache: no scheduler; call deliverLoadedImages once a frame to receive '%s'",
                      path.c_str());
        }
    }
    ++pendingCount_;

    auto* request = new LoadRequest;
    request->fullPath = fullPath;
    request->callback = std::move(callback);
    request->image = new Image(); // made here: engine objects are created on the main thread
    request->image->setSizeCheck(textureSizeCheck(path));
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        requestQueue_.push_back(request);
    }
    sleepCondition_.notify_one();
}

void TextureCache::deliverLoadedImages(float dt)
{
    (void)dt;
    // The scheduler may hold the last reference, and unscheduling below lets go of it.
    RefPtr<TextureCache> keepAlive(this);
    LoadResult* result = nullptr;
    Texture2D* texture = nullptr;
    {
        // Held until the new texture is in the table, so the loader, which looks at the
        // results before the table, never misses both and decodes a file twice.
        std::lock_guard<std::mutex> lock(resultMutex_);
        if (resultQueue_.empty())
            return;
        result = resultQueue_.front();
        const std::string& path = result->request->fullPath;
        texture = textureForKey(path);
        if (!texture && result->decoded) {
            auto* made = new Texture2D();
            if (made->initFromImage(result->request->image, PixelFormat::AUTO)) {
                storeTexture(path, made);
                texture = made;
            } else {
                engineLog("TextureCache: '%s' cannot become a texture; nothing cached", path.c_str());
                made->release();
            }
        }
        resultQueue_.pop_front();
    }
    if (!texture && result->skipped) {
        // The texture this request was to share was removed before it arrived: the file
        // is decoded for it after all, rather than answering null for a file that loads.
        LoadRequest* request = result->request;
        request->mustDecode = true; // once: the table may keep changing under it
        delete result;
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            requestQueue_.push_back(request);
        }
        sleepCondition_.notify_one();
        return;
    }

    // Settled before the callback, which may queue new loads or stop the loader.
    --pendingCount_;
    if (pendingCount_ == 0)
        unscheduleDelivery();
    if (texture) {
        // Lives through the frame even if the callback removes it from the cache.
        texture->retain();
        texture->autorelease();
    }
    if (result->request->callback)
        result->request->callback(texture);
    deleteResult(result);
}

void TextureCache::unscheduleDelivery()
{
    if (!deliveryScheduled_)
        return;
    deliveryScheduled_ = false;
    if (Scheduler* scheduler = deliveryScheduler())
        scheduler->unscheduleCallback(VN_SCHEDULE_SELECTOR(TextureCache::deliverLoadedImages), this);
}

void TextureCache::deleteRequest(LoadRequest* request)
{
    if (request->image)
        request->image->release();
    delete request;
}

void TextureCache::deleteResult(LoadResult* result)
{
    deleteRequest(result->request);
    delete result;
}

void TextureCache::stopLoader()
{
    if (loaderThread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            quitRequested_ = true;
        }
        sleepCondition_.notify_all();
        loaderThread_.join();
    }
    dropQueuedLoads();
}

void TextureCache::dropQueuedLoads()
{
    // The loader has ended, so nothing else touches the queues.
    for (LoadRequest* request : requestQueue_)
        deleteRequest(request);
    requestQueue_.clear();
    for (LoadResult* result : resultQueue_)
        deleteResult(result);
    resultQueue_.clear();
    if (pendingCount_ != 0)
        engineLog("TextureCache: loader stopped; %d asynchronous loads dropped", pendingCount_);
    pendingCount_ = 0;
    unscheduleDelivery();
}

// ---------------------------------------------------------------------------------------
// Asynchronous loading: the loader thread

bool TextureCache::hasResultFor(const std::string& fullPath)
{
    std::lock_guard<std::mutex> lock(resultMutex_);
    for (const LoadResult* result : resultQueue_)
        if (result->request->fullPath == fullPath)
            return true;
    return false;
}

void TextureCache::loaderLoop()
{
    for (;;) {
        LoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(requestMutex_);
            sleepCondition_.wait(lock, [this] { return quitRequested_ || !requestQueue_.empty(); });
            if (quitRequested_)
                return; // what is still queued is dropped by stopLoader
            request = requestQueue_.front();
            requestQueue_.pop_front();
        }

        // Results first, then the table: see deliverLoadedImages.
        bool decoded = false;
        const bool skipped =
            !request->mustDecode && (hasResultFor(request->fullPath) || isCachedPath(request->fullPath));
        if (!skipped) {
            std::vector<uint8_t> bytes;
            if (!readWholeFile(request->fullPath, bytes)) {
                engineLog("TextureCache: cannot read '%s' (missing, unreadable or empty)",
                          request->fullPath.c_str());
            } else if (!request->image->loadData(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()))) {
                engineLog("TextureCache: cannot decode '%s'", request->fullPath.c_str());
            } else {
                decoded = true;
                ++asyncDecodes_;
            }
        }

        auto* result = new LoadResult;
        result->request = request;
        result->decoded = decoded;
        result->skipped = skipped;
        std::lock_guard<std::mutex> lock(resultMutex_);
        resultQueue_.push_back(result);
    }
}

std::string TextureCache::description() const
{
    return formatString("<TextureCache | Number of textures = %d>", static_cast<int>(textures_.size()));
}

} // namespace vn
