// Cost of reading property lists: a sprite sheet of N frames, and a hostile document whose
// one element carries N attributes. The reference parses with tinyxml2 alone (no walk, no
// values): the same sheet, and for the hostile document a plain one of the same length,
// which is what a linear read of that many bytes costs. Prints one JSON line per case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <tinyxml2.h>

#include "engine/runtime/Log.h"
#include "engine/runtime/PropertyListReader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 3;

const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n";

std::string sheet(int frames)
{
    std::string out = std::string(header) + "<dict><key>frames</key><dict>\n";
    for (int i = 0; i < frames; ++i) {
        out += "<key>f" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
               std::to_string(i % 512) +
               ",0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
               "<key>sourceSize</key><string>{16,16}</string></dict>\n";
    }
    return out +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>\n";
}

std::string manyAttributes(int attributes)
{
    std::string out = std::string(header) + "<dict";
    for (int i = 0; i < attributes; ++i)
        out += " a" + std::to_string(i) + "=\"1\"";
    return out + "><key>k</key><string>v</string></dict></plist>\n";
}

// A plain document of about the given length: one string value that fills it.
std::string plainOfLength(std::size_t length)
{
    std::string out = std::string(header) + "<dict><key>k</key><string>";
    const std::string tail = "</string></dict></plist>\n";
    out.append(length > out.size() + tail.size() ? length - out.size() - tail.size() : 0, 'x');
    return out + tail;
}

template <class Work> double bestMilliseconds(Work work)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void report(const char* name, int n, const std::string& document, const std::string& plain)
{
    std::size_t entries = 0;
    const double ours = bestMilliseconds([&] {
        const vn::VariantMap map = vn::DictMaker().dictionaryFromData(
            reinterpret_cast<const uint8_t*>(document.data()), document.size());
        entries = map.size();
    });
    const double reference = bestMilliseconds([&] {
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        xml.Parse(plain.data(), plain.size());
    });
    std::fprintf(stderr, "bench_plist: %s: %zu bytes, %zu top-level entries read\n", name, document.size(),
                 entries);
    std::printf(
        "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n", name,
        n, ours, reference, ours / reference);
    std::fflush(stdout);
}

} // namespace

int main()
{
    vn::ScopedLogCapture quiet; // standard output carries only the JSON lines
    const std::string frames = sheet(5000);
    report("plist_sheet", 5000, frames, frames);
    const std::string hostile = manyAttributes(50000);
    report("plist_many_attributes", 50000, hostile, plainOfLength(hostile.size()));
    return 0;
}
