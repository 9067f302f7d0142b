// Feeds arbitrary bytes to the sprite-frame cache as a sprite sheet: the property-list
// reader, then the frames of the dictionary in the sheet's own format and in each of the
// four formats, with an empty texture (no GL). Frames and aliases are looked up again, then
// dropped, and the autorelease pool is drained so every input starts from nothing. Any
// answer is fine; crashes, undefined behaviour, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/PropertyListReader.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace {

void addAndLookUp(vn::SpriteFrameCache& cache, const vn::VariantMap& sheet, vn::Texture2D* texture)
{
    cache.addFramesFromDictionary(sheet, texture);
    auto frames = sheet.find("frames");
    if (frames == sheet.end())
        return;
    volatile float sink = 0.0f;
    for (const auto& [name, body] : frames->second.asMap()) {
        if (const vn::SpriteFrame* frame = cache.frameByName(name))
            sink = sink + frame->rect().size.width + frame->offset().x + frame->untrimmedSize().height;
        auto aliases = body.asMap().find("aliases");
        if (aliases != body.asMap().end()) {
            for (const vn::Variant& alias : aliases->second.asList())
                (void)cache.frameByName(alias.asString());
        }
    }
    (void)sink;
    cache.removeAllFrames();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static vn::Texture2D* texture = [] {
        vn::setLogSink([](const std::string&) {});
        vn::Texture2D* made = vn::Texture2D::create();
        made->retain(); // kept for the whole run
        return made;
    }();
    vn::SpriteFrameCache& cache = *vn::SpriteFrameCache::instance();
    vn::VariantMap sheet = vn::DictMaker().dictionaryFromData(data, size);
    if (!sheet.empty()) {
        addAndLookUp(cache, sheet, texture);
        for (int format = 0; format <= 3; ++format) {
            sheet["metadata"].asMap()["format"] = format;
            addAndLookUp(cache, sheet, texture);
        }
    }
    vn::AutoreleasePoolStack::instance().currentPool()->clear();
    return 0;
}
