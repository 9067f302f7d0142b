/*
 * Keeps named lists of sprite frames in a singleton made on demand. addAnimation checks the whole
 * list before storing it, and lookups answer 0 or null for what is absent. The stored lists own
 * references, so a frame pointer handed out is borrowed.
 */
#include "engine/scene/AnimationCache.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrame.h"

namespace vn {

namespace {
AnimationCache* sharedCache = nullptr;
}

AnimationCache* AnimationCache::instance()
{
    if (!sharedCache)
        sharedCache = new AnimationCache();
    return sharedCache;
}

void AnimationCache::destroyInstance()
{
    AnimationCache* cache = sharedCache;
    // Cleared before the release, so exists() is already false while the cache is being torn down.
    sharedCache = nullptr;
    if (cache)
        cache->release();
}

bool AnimationCache::exists()
{
    return sharedCache != nullptr;
}

// Out of line: the frame type is only declared in the header.
AnimationCache::AnimationCache() = default;
AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(const std::string& name, const std::vector<SpriteFrame*>& frames)
{
    if (name.empty()) {
        engineLog("AnimationCache: an animation needs a name; nothing stored");
        return;
    }
    if (frames.empty() || std::find(frames.begin(), frames.end(), nullptr) != frames.end()) {
        engineLog("AnimationCache: animation '%s' needs frames, none of them null; nothing stored",
                  name.c_str());
        return;
    }
    // The new list takes its references before the old one drops its own, so a frame present in
    // both survives the replacement.
    animations_[name] = std::vector<RefPtr<SpriteFrame>>(frames.begin(), frames.end());
}

void AnimationCache::removeAnimation(const std::string& name)
{
    animations_.erase(name);
}

std::size_t AnimationCache::frameCount(const std::string& name) const
{
    auto it = animations_.find(name);
    return it == animations_.end() ? 0 : it->second.size();
}

SpriteFrame* AnimationCache::frame(const std::string& name, std::size_t index) const
{
    auto it = animations_.find(name);
    if (it == animations_.end() || index >= it->second.size())
        return nullptr;
    return it->second[index].get();
}

} // namespace vn
