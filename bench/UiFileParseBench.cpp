// Parsing UI files: JsonDocument (RapidJSON's reader with our own value builder and nesting
// bound) against RapidJSON's own document parser on the same text, for a form of N widgets
// with typical options. The two alternate run by run, so other load on the machine falls on
// both; medians of the runs. Prints one JSON line per size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/uifiles/JsonDocument.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int runs = 200;
constexpr int warmUpRuns = 10;

std::string formOf(int widgets)
{
    std::string children;
    for (int i = 0; i < widgets; ++i) {
        children += std::string(i ? "," : "") + R"({"classname": "Button", "options": {"tag": )" +
                    std::to_string(i) + R"(, "name": "button)" + std::to_string(i) +
                    R"(", "x": 12.5, "y": 40, "width": 120,
            "height": 40, "touchAble": true, "scale9Enable": false, "text": "Start", "fontSize": 20,
            "normalData": {"resourceType": 0, "path": "start.png"},
            "pressedData": {"resourceType": 0, "path": "startDown.png"},
            "layoutParameter": {"type": 1, "gravity": 6, "marginTop": 10}}, "children": []})";
    }
    return R"({"version": "1.0.0.0", "designWidth": 900, "designHeight": 640, "widgetTree": {"classname": "Panel",
        "options": {"width": 900, "height": 640}, "children": [)" +
           children + "]}}";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    for (const int n : {100, 10000}) {
        const std::string text = formOf(n);
        std::vector<double> ours, reference;
        std::size_t members = 0; // read from both results, so neither parse is optimised away
        for (int run = 0; run < warmUpRuns + runs; ++run) {
            auto start = Clock::now();
            uieditor::JsonDocument document;
            if (!document.parse(text, nullptr))
                return 1;
            members += document.root()["widgetTree"]["children"].Size();
            const double oursMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

            start = Clock::now();
            rapidjson::Document plain;
            plain.Parse(text.c_str(), text.size());
            if (plain.HasParseError())
                return 1;
            members += plain["widgetTree"]["children"].Size();
            const double referenceMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (run >= warmUpRuns) {
                ours.push_back(oursMs);
                reference.push_back(referenceMs);
            }
        }
        const double o = median(ours), r = median(reference);
        std::printf("{\"bench\": \"uifile_parse\", \"n\": %d, \"bytes\": %zu, \"ours_ms\": %.4f, "
                    "\"reference_ms\": %.4f, "
                    "\"ratio\": %.3f, \"check\": %zu}\n",
                    n, text.size(), o, r, o / r, members);
    }
    return 0;
}
