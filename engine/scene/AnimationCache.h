// vn::AnimationCache: named animations, each an ordered list of sprite frames, for
// Sprite::setFrameFromAnimation. Holds one reference to each frame. It only keeps the
// lists: it plays nothing and has no timing. One instance, created on first use and
// destroyed by the director's purge through destroyInstance(). Main thread only.
//
//     AnimationCache::instance()->addAnimation("walk", {step1, step2, step3});
//     sprite->setFrameFromAnimation("walk", 2);  // shows step3
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/runtime/Object.h"

namespace vn {

class SpriteFrame;

class AnimationCache : public Object {
public:
    static AnimationCache* instance();
    // Releases the instance and its frames; a later instance() starts empty.
    static void destroyInstance();
    static bool exists();

    // Stores the frames (retained, in order) under the name, replacing an animation of
    // that name. Refused with a log line, leaving the cache as it was, for an empty name,
    // no frames, or a null frame among them.
    void addAnimation(const std::string& name, const std::vector<SpriteFrame*>& frames);
    void removeAnimation(const std::string& name);

    // Whether an animation of that name is stored.
    bool hasAnimation(const std::string& name) const { return animations_.count(name) != 0; }
    // The number of frames of the named animation; 0 when there is none.
    std::size_t frameCount(const std::string& name) const;
    // Frame index of the named animation; null when there is no such animation or frame.
    SpriteFrame* frame(const std::string& name, std::size_t index) const;

private:
    AnimationCache();
    ~AnimationCache() override;

    std::unordered_map<std::string, std::vector<RefPtr<SpriteFrame>>> animations_;
};

} // namespace vn
