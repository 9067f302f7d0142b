// Cost of creating a bitmap-font label of N characters (words of five glyphs and a space),
// once unwrapped and left-aligned, once wrapped to 400 points and centred. The reference
// makes the same glyph sprites by hand on the same page texture: one sprite per character
// with its rectangle and pen position, added to a sprite batch node. Each round ends by
// draining the autorelease pool, so both paths start from nothing. Prints one JSON line per
// case; needs an X display (the glyph sprites need the GL context).
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/StatsDigitsImage.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 3;
constexpr float wrapWidth = 400.0f;

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// Two glyphs of the digits page and a space.
const char* const fontText =
    "info face=\"Digits\" size=32 padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=32 base=28 scaleW=256 scaleH=32 pages=1\n"
    "page id=0 file=\"page.png\"\n"
    "chars count=3\n"
    "char id=65 x=24 y=0 width=12 height=32 xoffset=0 yoffset=0 xadvance=12 page=0 chnl=15\n"
    "char id=86 x=36 y=0 width=12 height=32 xoffset=1 yoffset=2 xadvance=10 page=0 chnl=15\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n";

std::string benchText(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += i % 6 == 5 ? ' ' : (i % 2 ? 'V' : 'A');
    return text;
}

void drain()
{
    vn::AutoreleasePoolStack::instance().currentPool()->clear();
}

template <class Work> double bestMilliseconds(Work work)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        drain();
    }
    return best;
}

// The glyph sprites made by hand: rectangle and pen position per character, no kerning.
std::size_t referenceSprites(vn::Texture2D* page, const vn::BMFontConfiguration& font,
                             const std::string& text)
{
    vn::SpriteBatchNode* batch = vn::SpriteBatchNode::create(page, static_cast<int32_t>(text.size()));
    const float lineHeight = static_cast<float>(font.commonHeight());
    float pen = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const vn::GlyphDef* glyph = font.glyph(static_cast<unsigned char>(text[i]));
        if (!glyph)
            continue;
        vn::Sprite* sprite = vn::Sprite::create(page, glyph->rect, false);
        sprite->setPosition(vn::Point(pen + glyph->xOffset + glyph->rect.size.width / 2.0f,
                                      lineHeight - glyph->yOffset - glyph->rect.size.height / 2.0f));
        batch->addChild(sprite, static_cast<int32_t>(i), static_cast<int32_t>(i));
        pen += glyph->xAdvance;
    }
    return batch->childCount();
}

void report(const char* name, int n, float width, vn::TextHAlignment alignment, vn::Texture2D* page,
            const vn::BMFontConfiguration& font)
{
    const std::string text = benchText(n);
    std::size_t ourSprites = 0, referenceCount = 0;
    const double ours = bestMilliseconds([&] {
        vn::LabelBMFont* label = vn::LabelBMFont::create(text, "fonts/bench.fnt", width, alignment);
        ourSprites = label ? label->childCount() : 0;
    });
    const double reference = bestMilliseconds([&] { referenceCount = referenceSprites(page, font, text); });
    std::fprintf(stderr, "bench_bmfont_label: %s, n = %d: %zu glyph sprites (reference %zu)\n", name, n,
                 ourSprites, referenceCount);
    std::printf(
        "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n", name,
        n, ours, reference, ours / reference);
    std::fflush(stdout);
}

} // namespace

int main()
{
    static BenchApplication application;
    vn::EGLView* view = bench::openHiddenWindow("bench_bmfont_label", 900, 640);
    if (!view)
        return 1;
    vn::Director* director = vn::Director::instance();

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vn-bench-bmfont-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "fonts");
    std::ofstream(root / "fonts/bench.fnt", std::ios::binary) << fontText;
    std::ofstream(root / "fonts/page.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(vn::statsDigitsPng),
               static_cast<std::streamsize>(vn::statsDigitsPngLength));
    vn::FileUtils::instance()->setSearchPaths({root.string()});

    vn::BMFontConfiguration* font = vn::BMFontConfiguration::configForFile("fonts/bench.fnt");
    vn::Texture2D* page = font ? director->textureCache()->addImage(font->atlasName()) : nullptr;
    if (!page) {
        std::fprintf(stderr, "bench_bmfont_label: the bench font could not be loaded\n");
        return 1;
    }
    page->retain();
    for (int n : {2000, 20000})
        report("bmfont_label_create", n, vn::LabelBMFont::automaticWidth, vn::TextHAlignment::LEFT, page,
               *font);
    report("bmfont_label_create_wrapped_centred", 20000, wrapWidth, vn::TextHAlignment::CENTER, page, *font);

    page->release();
    director->end();
    director->frameStep();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
