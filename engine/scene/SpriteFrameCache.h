// vn::SpriteFrameCache: the sprite frames of loaded sprite sheets (property lists of
// formats 0 to 3), by name and by alias. Each sheet is loaded once; its texture comes from
// the texture cache. Holds one reference to each frame. One instance, created on first
// use and destroyed by the director's purge through destroyInstance(). Main thread only.
//
//     SpriteFrameCache::instance()->addFramesFromFile("ui/buttons.plist");
//     SpriteFrame* f = SpriteFrameCache::instance()->frameByName("ok.png");  // or null
//     Sprite* s = Sprite::createWithSpriteFrameName("ok.png");
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/runtime/Object.h"
#include "engine/runtime/Variant.h"

namespace vn {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Object {
public:
    static SpriteFrameCache* instance();
    // Releases the instance and its frames; a later instance() starts empty.
    static void destroyInstance();
    static bool exists();

    // Reads the sheet's property list and adds its frames with the texture named in its
    // "metadata" (relative to the sheet) or, without one, the sheet's name ending in
    // ".png". Nothing when the sheet was loaded before; a sheet whose list or texture
    // cannot be read adds nothing (one log line) and is not recorded.
    void addFramesFromFile(const std::string& sheet);
    // The sheet's frames with the given texture file instead of the one it names.
    void addFramesFromFile(const std::string& sheet, const std::string& textureFile);
    // The "frames" of a sheet dictionary, made with this texture; names already stored
    // keep their frames. A frame whose numbers are not finite, do not fit their type or
    // give a negative size, or whose text forms are malformed, is refused with a log line;
    // the sheet's other frames are added. A "format" that is no integer skips the sheet.
    void addFramesFromDictionary(const VariantMap& dictionary, Texture2D* texture);
    // Stores (retains) the frame under the name, replacing any earlier one.
    void addFrame(SpriteFrame* frame, const std::string& name);

    // The frame stored under the name, else under the name the alias maps to, else null.
    SpriteFrame* frameByName(const std::string& name) const;

    void removeFrameByName(const std::string& name);
    // Drops every frame, alias and record of loaded sheets.
    void removeAllFrames();

    bool isSheetLoaded(const std::string& sheet) const { return loadedSheets_.count(sheet) != 0; }
    std::size_t frameCount() const { return frameTable_.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

    std::unordered_map<std::string, RefPtr<SpriteFrame>> frameTable_;
    std::unordered_map<std::string, std::string> aliasTable_;
    std::unordered_set<std::string> loadedSheets_;
};

} // namespace vn
