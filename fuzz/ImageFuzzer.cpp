// Feeds arbitrary bytes to the image loader: the compressed wrappers, the recogniser and
// every decoder behind it. Any answer is fine; crashes, hangs, leaks and huge allocations
// are not. Log lines are swallowed so the run stays readable.
#include <cstddef>
#include <cstdint>

#include "engine/render/Image.h"
#include "engine/runtime/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        vn::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    vn::Image image;
    if (image.loadData(data, static_cast<std::ptrdiff_t>(size))) {
        // Touch what a texture would read, so a wrong length or level shows up here.
        volatile uint8_t sink = 0;
        const int length = image.dataLength();
        if (length > 0)
            sink = static_cast<uint8_t>(sink ^ image.data()[0] ^ image.data()[length - 1]);
        for (int i = 0; i < image.mipmapCount(); ++i) {
            const vn::MipmapInfo& level = image.mipmaps()[i];
            if (level.length > 0)
                sink = static_cast<uint8_t>(sink ^ level.address[0] ^ level.address[level.length - 1]);
        }
    }
    return 0;
}
