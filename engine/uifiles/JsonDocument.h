// uieditor::JsonDocument: one parsed JSON text, as the UI file readers walk it. Parsing is
// RapidJSON's reader with a value builder of our own: nesting deeper than maxDepth stops the
// parse (the reader recurses once per level), and the reader's internal stacks are never
// used, so parsing stays within what the sanitizers accept. The values point into the
// document's own copy of the text and live as long as the document. One owner (a value on
// the stack of whoever reads a file); main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace uieditor {

class JsonDocument {
public:
    // Levels of objects and arrays a text may nest; far more than any UI file needs.
    static constexpr std::size_t maxDepth = 512;

    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Parses the text (up to its first NUL byte); false with a one-line reason otherwise,
    // the document then holding null.
    bool parse(const std::string& text, std::string* error);

    // The top value; null before a successful parse.
    const rapidjson::Value& root() const { return root_; }

private:
    std::vector<char> text_; // the parsed text: string values point into it
    rapidjson::MemoryPoolAllocator<> allocator_;
    rapidjson::Value root_;
};

} // namespace uieditor
