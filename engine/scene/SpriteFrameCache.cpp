#include "engine/scene/SpriteFrameCache.h"

#include <cstdlib>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameStrings.h"

namespace vn {

namespace {

SpriteFrameCache* sharedCache = nullptr;

const Variant* findKey(const VariantMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

float floatOf(const VariantMap& map, const char* key)
{
    const Variant* v = findKey(map, key);
    return v ? v->asFloat() : 0.0f;
}

std::string stringOf(const VariantMap& map, const char* key)
{
    const Variant* v = findKey(map, key);
    return v ? v->asString() : std::string();
}

bool boolOf(const VariantMap& map, const char* key)
{
    const Variant* v = findKey(map, key);
    return v && v->asBool();
}

// The sheet's name with the extension of its last component replaced by ".png".
std::string defaultTextureName(const std::string& sheet)
{
    const std::size_t slash = sheet.find_last_of('/');
    const std::size_t dot = sheet.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return sheet + ".png";
    return sheet.substr(0, dot) + ".png";
}

// The texture a sheet's frames are cut from, through the director's texture cache; null
// (and a log line) when it cannot be had.
Texture2D* sheetTexture(const std::string& textureFile, const std::string& sheet)
{
    TextureCache* textures = Director::instance()->textureCache();
    Texture2D* texture = textures ? textures->addImage(textureFile) : nullptr;
    if (!texture)
        engineLog("SpriteFrameCache: no texture \"%s\" for the sheet \"%s\"; no frames added", textureFile.c_str(),
                  sheet.c_str());
    return texture;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::instance()
{
    if (!sharedCache)
        sharedCache = new SpriteFrameCache();
    return sharedCache;
}

void SpriteFrameCache::destroyInstance()
{
    SpriteFrameCache* cache = sharedCache;
    sharedCache = nullptr;
    if (cache)
        cache->release();
}

bool SpriteFrameCache::exists() { return sharedCache != nullptr; }

SpriteFrameCache::~SpriteFrameCache()
{
    for (auto& entry : frameTable_)
        entry.second->release();
}

void SpriteFrameCache::addFramesFromFile(const std::string& sheet)
{
    if (isSheetLoaded(sheet))
        return;
    FileUtils* files = FileUtils::instance();
    if (!files) {
        engineLog("SpriteFrameCache: no file utilities to read \"%s\"", sheet.c_str());
        return;
    }
    const VariantMap dictionary = files->readDictionary(sheet);
    if (dictionary.empty()) {
        engineLog("SpriteFrameCache: \"%s\" is not a readable sprite sheet", sheet.c_str());
        return;
    }
    std::string textureFile;
    if (const Variant* metadata = findKey(dictionary, "metadata")) {
        const std::string named = stringOf(metadata->asMap(), "textureFileName");
        if (!named.empty())
            textureFile = files->fullPathFromRelative(named, files->fullPathFor(sheet));
    }
    if (textureFile.empty())
        textureFile = defaultTextureName(sheet);

    Texture2D* texture = sheetTexture(textureFile, sheet);
    if (!texture)
        return;
    addFramesFromDictionary(dictionary, texture);
    loadedSheets_.insert(sheet);
}

void SpriteFrameCache::addFramesFromFile(const std::string& sheet, const std::string& textureFile)
{
    if (isSheetLoaded(sheet))
        return;
    FileUtils* files = FileUtils::instance();
    const VariantMap dictionary = files ? files->readDictionary(sheet) : VariantMap();
    if (dictionary.empty()) {
        engineLog("SpriteFrameCache: \"%s\" is not a readable sprite sheet", sheet.c_str());
        return;
    }
    Texture2D* texture = sheetTexture(textureFile, sheet);
    if (!texture)
        return;
    addFramesFromDictionary(dictionary, texture);
    loadedSheets_.insert(sheet);
}

void SpriteFrameCache::addFramesFromDictionary(const VariantMap& dictionary, Texture2D* texture)
{
    if (!texture) {
        engineLog("SpriteFrameCache: frames need a texture");
        return;
    }
    int format = 0;
    if (const Variant* metadata = findKey(dictionary, "metadata")) {
        if (const Variant* f = findKey(metadata->asMap(), "format"))
            format = f->asInt();
    }
    if (format < 0 || format > 3) {
        engineLog("SpriteFrameCache: sheet format %d is not known; its frames are skipped", format);
        return;
    }
    const Variant* framesValue = findKey(dictionary, "frames");
    if (!framesValue)
        return;
    for (const auto& entry : framesValue->asMap()) {
        const std::string& name = entry.first;
        if (frameTable_.count(name))
            continue;
        const VariantMap& frame = entry.second.asMap();
        Rect rect;
        bool rotated = false;
        Point offset;
        Size untrimmed;
        switch (format) {
        case 0:
            rect = Rect(floatOf(frame, "x"), floatOf(frame, "y"), floatOf(frame, "width"), floatOf(frame, "height"));
            offset = Point(floatOf(frame, "offsetX"), floatOf(frame, "offsetY"));
            {
                const Variant* w = findKey(frame, "originalWidth");
                const Variant* h = findKey(frame, "originalHeight");
                untrimmed = Size(static_cast<float>(std::abs(w ? w->asInt() : 0)),
                                 static_cast<float>(std::abs(h ? h->asInt() : 0)));
            }
            break;
        case 1:
        case 2:
            rect = rectFromString(stringOf(frame, "frame"));
            rotated = format == 2 && boolOf(frame, "rotated");
            offset = pointFromString(stringOf(frame, "offset"));
            untrimmed = sizeFromString(stringOf(frame, "sourceSize"));
            break;
        default: {  // 3
            const Size spriteSize = sizeFromString(stringOf(frame, "spriteSize"));
            const Rect textureRect = rectFromString(stringOf(frame, "textureRect"));
            rect = Rect(textureRect.origin, spriteSize);
            rotated = boolOf(frame, "textureRotated");
            offset = pointFromString(stringOf(frame, "spriteOffset"));
            untrimmed = sizeFromString(stringOf(frame, "spriteSourceSize"));
            if (const Variant* aliases = findKey(frame, "aliases")) {
                for (const Variant& alias : aliases->asList()) {
                    const std::string aliasName = alias.asString();
                    if (aliasTable_.count(aliasName))
                        engineLog("SpriteFrameCache: the alias \"%s\" is already taken", aliasName.c_str());
                    aliasTable_[aliasName] = name;
                }
            }
            break;
        }
        }
        if (SpriteFrame* made = SpriteFrame::create(texture, rect, rotated, offset, untrimmed))
            addFrame(made, name);
    }
}

void SpriteFrameCache::addFrame(SpriteFrame* frame, const std::string& name)
{
    if (!frame)
        return;
    frame->retain();
    auto it = frameTable_.find(name);
    if (it != frameTable_.end()) {
        it->second->release();
        it->second = frame;
    } else {
        frameTable_.emplace(name, frame);
    }
}

SpriteFrame* SpriteFrameCache::frameByName(const std::string& name) const
{
    auto it = frameTable_.find(name);
    if (it != frameTable_.end())
        return it->second;
    auto alias = aliasTable_.find(name);
    if (alias == aliasTable_.end())
        return nullptr;
    it = frameTable_.find(alias->second);
    return it == frameTable_.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeFrameByName(const std::string& name)
{
    std::string key = name;
    auto alias = aliasTable_.find(name);
    if (!frameTable_.count(name) && alias != aliasTable_.end())
        key = alias->second;
    auto it = frameTable_.find(key);
    if (it != frameTable_.end()) {
        it->second->release();
        frameTable_.erase(it);
    }
    // The sheet may be loaded again to bring the frame back.
    loadedSheets_.clear();
}

void SpriteFrameCache::removeAllFrames()
{
    for (auto& entry : frameTable_)
        entry.second->release();
    frameTable_.clear();
    aliasTable_.clear();
    loadedSheets_.clear();
}

}  // namespace vn
