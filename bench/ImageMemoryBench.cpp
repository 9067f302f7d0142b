// Peak memory of loading hostile image files: each file goes through the real loading path
// (vn::Image alone, or the texture cache on a real GL view, synchronously or through its
// loader thread) in a fresh child process, whose
// peak resident and virtual sizes are read from /proc at its end. The reference child loads
// a small valid file of the same format through the same path, so the difference is what
// the hostile file costs. Prints JSON Lines:
//   {"bench", "n" (file bytes), "loaded", "ours_rss_mb", "reference_rss_mb", "ours_vm_mb",
//    "reference_vm_mb", "ratio" (resident, ours / reference)}
// --write-files DIR writes the files instead (the image fuzzer's seeds come from there).
// Texture cases need an X display.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "tests/engine/render/HostileImageFiles.h"

namespace {

using vntest::Bytes;

// The child's kind argument carries these as "image", "texture" and "texture-async". runChild
// writes the words and main reads them back, so a new value needs both places; a word main doesn't
// know is taken as image.
enum class Path { image, texture, textureAsync };

// The name serves both as the file's base name and as part of the JSON label, so it must suit
// both. The files are kept as functions because some run to many megabytes: each is built only
// when its turn comes and freed before the next case.
struct Case {
    const char* name;
    const char* extension;
    Path path;
    std::function<Bytes()> hostile;
    std::function<Bytes()> reference;
};

Bytes smallPng()
{
    return vntest::encodePng(vntest::pngPicture(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}));
}

// Both files of a case take the same Path, so the cost of the process, and of the window where
// there is one, is in both peaks. Picture sizes follow from the dimensions: 16384 x 6400 grey
// pixels of one byte are 104857600 bytes, the 100 MiB of the name, and 8192 x 8320 are 65 MiB.
std::vector<Case> cases()
{
    using namespace vntest;
    return {
        {"png_text_chunk_2gib", "png", Path::image, [] { return pngWithHugeChunk("tEXt"); }, smallPng},
        {"png_ztxt_chunk_2gib", "png", Path::image, [] { return pngWithHugeChunk("zTXt"); }, smallPng},
        {"png_splt_chunk_2gib", "png", Path::image, [] { return pngWithHugeChunk("sPLT"); }, smallPng},
        {"jpeg_9000x9000_comments", "jpg", Path::texture,
         [] { return jpegClaimingFrame(9000, 9000, 60 * 1024); },
         [] { return jpegClaimingFrame(16, 16, 60 * 1024); }},
        {"gzip_zeros_300mib", "gz", Path::image, [] { return gzipOfZeros(std::size_t{300} << 20); },
         [] { return gzipCompress(smallPng()); }},
        {"gzip_zeros_300mib_trailer_256mib", "gz", Path::image,
         [] {
             // A gzip stream ends with its uncompressed length as four little-endian bytes. Here
             // they are overwritten with 256 << 20 = 268435456, while the stream really unpacks to
             // 300 << 20 = 314572800, so the trailer promises 44 MiB less than arrives.
             Bytes gz = gzipOfZeros(std::size_t{300} << 20);
             putLE32(gz, gz.size() - 4, 256u << 20);
             return gz;
         },
         [] { return gzipCompress(smallPng()); }},
        {"gzip_valid_grey_tga_100mib", "gz", Path::image,
         [] { return gzipCompress(tga(3, 16384, 6400, 8, 0x20, Bytes(std::size_t{16384} * 6400, 40))); },
         [] { return gzipCompress(tga(3, 16, 16, 8, 0x20, Bytes(256, 40))); }},
        {"tga_rle_8192x8192_runs", "tga", Path::image, [] { return tgaOfRuns(8192, 8192); },
         [] { return tgaOfRuns(16, 16); }},
        {"tga_grey_8192x8320_async", "tga", Path::textureAsync,
         [] { return tga(3, 8192, 8320, 8, 0x20, Bytes(std::size_t{8192} * 8320, 40)); },
         [] { return tga(3, 16, 16, 8, 0x20, Bytes(256, 40)); }},
        {"png_1bit_16384", "png", Path::texture, [] { return pngOneBitBlack(16384); },
         [] { return pngOneBitBlack(1024); }},
        {"webp_header_8192", "webp", Path::image, [] { return webpClaiming(8192, 8192); },
         [] { return encodeWebpLossy(16, 16, Bytes(16 * 16 * 3, 120)); }},
        {"tiff_header_8192", "tif", Path::image, [] { return tiffClaiming(8192, 8192); },
         [] { return encodeTiff(16, 16, 3, Bytes(16 * 16 * 3, 60)); }},
    };
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    // A file that could not be opened leaves the stream failed; the write then does nothing and
    // the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// kB from a "Name:   123 kB" line of /proc/self/status.
long statusKilobytes(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(name);
    // The colon test makes the whole field name match, not just a prefix of a longer one. From
    // "VmHWM:     5120 kB", strtol skips the blanks and stops at the unit, giving 5120. The result
    // stays -1 when the field is absent.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    std::fclose(status);
    return value;
}

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// The child: loads one file and prints "loaded rss_kb vm_kb".
int loadOne(const std::string& file, Path path)
{
    // The parent parses this process's output as three numbers, so log lines are dropped here.
    vn::setLogSink([](const std::string&) {});
    bool loaded = false;
    if (path == Path::image) {
        auto* image = new vn::Image();
        loaded = image->loadFileFromFullPath(file);
        image->release();
    } else {
        static BenchApplication application;
        auto* view = new vn::EGLView();
        // A hint affects only windows created after it, so this must come before createWindow.
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        if (!view->createWindow("bench_image_memory", 64, 64, 1.0f)) {
            std::fprintf(stderr, "bench_image_memory: no OpenGL window\n");
            return 1;
        }
        vn::Director::instance()->setGLView(view);
        vn::TextureCache* cache = vn::Director::instance()->textureCache();
        if (path == Path::texture) {
            loaded = cache->addImage(file) != nullptr;
        } else {
            // The callback writes to these locals by reference, which holds because the loop below
            // does not leave the block before it has run. No run loop is active here, so finished
            // loads are delivered by hand. A failed load has to answer too, with a null texture,
            // or the wait would not end.
            bool answered = false;
            cache->addImageAsync(file, [&](vn::Texture2D* texture) {
                answered = true;
                loaded = texture != nullptr;
            });
            while (!answered) {
                cache->deliverLoadedImages(0.0f);
                std::this_thread::yield();
            }
        }
    }
    // VmHWM is the peak resident size and VmPeak the peak virtual size. A refused file is a
    // result, not an error: it prints 0 and the process still exits with 0.
    std::printf("%d %ld %ld\n", loaded ? 1 : 0, statusKilobytes("VmHWM"), statusKilobytes("VmPeak"));
    // _Exit does not flush stdio buffers, and output to a pipe is buffered, so without this the
    // parent would read nothing.
    std::fflush(stdout);
    std::_Exit(0); // the peak is read; tearing down the view adds nothing to it
}

// ok tells whether the child delivered its figures, loaded whether the image was accepted.
struct Peak {
    bool ok = false;
    bool loaded = false;
    long rssKb = 0;
    long vmKb = 0;
};

// A new process per file is needed because the peaks are high-water marks that do not fall again:
// a small file measured after a large one would show the large one's peak.
Peak runChild(const std::string& self, const std::string& file, Path path)
{
    const char* kind = path == Path::image ? "image" : path == Path::texture ? "texture" : "texture-async";
    const std::string command = "'" + self + "' --load '" + file + "' " + kind;
    Peak peak;
    std::FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return peak;
    int loaded = 0;
    peak.ok = std::fscanf(child, "%d %ld %ld", &loaded, &peak.rssKb, &peak.vmKb) == 3;
    peak.loaded = loaded != 0;
    // pclose stands first so that it runs even when the scan failed; otherwise the child would not
    // be reaped.
    peak.ok = ::pclose(child) == 0 && peak.ok;
    return peak;
}

std::string selfPath()
{
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0)
        return loadOne(argv[2], std::strcmp(argv[3], "texture") == 0         ? Path::texture
                                : std::strcmp(argv[3], "texture-async") == 0 ? Path::textureAsync
                                                                             : Path::image);
    if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
        // Only the hostile files are written, and this mode ends before the DISPLAY check.
        for (const Case& c : cases())
            if (!writeFile(std::string(argv[2]) + "/" + c.name + "." + c.extension, c.hostile()))
                return 1;
        return 0;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr,
                     "bench_image_memory: DISPLAY is not set (the texture cases need an X display)\n");
        return 1;
    }
    // mkdtemp replaces the X's in place, so this must be a writable array, and dir points into it.
    char pattern[] = "/tmp/vn-image-memory-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) {
        std::fprintf(stderr, "bench_image_memory: no temporary directory\n");
        return 1;
    }
    const std::string self = selfPath();
    int status = 0;
    for (const Case& c : cases()) {
        const std::string hostileFile = std::string(dir) + "/" + c.name + "." + c.extension;
        const std::string referenceFile = std::string(dir) + "/reference." + c.extension;
        const Bytes hostile = c.hostile();
        if (!writeFile(hostileFile, hostile) || !writeFile(referenceFile, c.reference())) {
            std::fprintf(stderr, "bench_image_memory: cannot write into %s\n", dir);
            return 1;
        }
        const Peak ours = runChild(self, hostileFile, c.path);
        const Peak reference = runChild(self, referenceFile, c.path);
        std::remove(hostileFile.c_str());
        std::remove(referenceFile.c_str());
        // A failed child costs only its own case: the others still run, and the exit status
        // becomes 1. Skipping also keeps a missing reference figure out of the division below.
        if (!ours.ok || !reference.ok) {
            std::fprintf(stderr, "bench_image_memory: %s: a child failed\n", c.name);
            status = 1;
            continue;
        }
        std::printf(
            "{\"bench\": \"image_peak_memory/%s\", \"n\": %zu, \"loaded\": %s, \"ours_rss_mb\": %.1f, "
            "\"reference_rss_mb\": %.1f, \"ours_vm_mb\": %.1f, \"reference_vm_mb\": %.1f, \"ratio\": %.3f}\n",
            c.name, hostile.size(), ours.loaded ? "true" : "false", ours.rssKb / 1024.0,
            reference.rssKb / 1024.0, ours.vmKb / 1024.0, reference.vmKb / 1024.0,
            static_cast<double>(ours.rssKb) / static_cast<double>(reference.rssKb));
        std::fflush(stdout);
    }
    ::rmdir(dir);
    return status;
}
