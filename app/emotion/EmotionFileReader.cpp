#include "app/emotion/EmotionFileReader.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/emotion/EmotionError.h"

namespace {

const char* const unableToOpenMessage = "Unable to open file! Is it placed where it should be?";
const char* const tooLargeMessage = "File is too large for an emotion file (more than 1 MiB).";
const char* const notEmotionFileMessage =
    "File is neither a valid Sentivo condition nor a valid pattern file! (.svc | .svp)";

ParsedEmotionFile parseLines(EmotionLines& lines, const std::string& sourceName)
{
    ParsedEmotionFile parsed;
    if (lines.empty())
        throw EmotionInvalidFile(sourceName, "", notEmotionFileMessage);
    for (const std::string& line : lines) {
        if (line == "::emotion_condition") {
            auto module = std::make_unique<zoParserModule_Conditions>(sourceName);
            module->parse(lines); // throws when invalid, so its answer needs no look
            parsed.module = std::move(module);
            parsed.kind = EmotionFileKind::condition;
            return parsed;
        }
        if (line == "::emotion_pattern") {
            parsed.module = std::make_unique<zoParserModule_Pattern>(lines, sourceName);
            parsed.kind = EmotionFileKind::pattern;
            return parsed;
        }
    }
    throw EmotionInvalidFile(sourceName, "", notEmotionFileMessage);
}

} // namespace

zoParserModule_Conditions* ParsedEmotionFile::conditions() const
{
    return kind == EmotionFileKind::condition ? static_cast<zoParserModule_Conditions*>(module.get())
                                              : nullptr;
}

zoParserModule_Pattern* ParsedEmotionFile::pattern() const
{
    return kind == EmotionFileKind::pattern ? static_cast<zoParserModule_Pattern*>(module.get()) : nullptr;
}

EmotionLines readEmotionLines(std::istream& in)
{
    EmotionLines lines;
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof())
            break; // ended at the end of the file, not at a line feed
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

ParsedEmotionFile readEmotionFile(const std::string& name)
{
    // Only a regular file has an end to read to: a device or a pipe in its place would be
    // read without end or wait for a writer. A name that does not exist fails to open below.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    if (!error && std::filesystem::exists(status)) {
        if (!std::filesystem::is_regular_file(status))
            throw EmotionInvalidFile(name, "", unableToOpenMessage);
        const std::uintmax_t bytes = std::filesystem::file_size(name, error);
        if (!error && bytes > maximumEmotionFileBytes)
            throw EmotionInvalidFile(name, "", tooLargeMessage);
    }
    EmotionLines lines;
    {
        std::ifstream in(name, std::ios::in | std::ios::binary);
        if (!in.is_open())
            throw EmotionInvalidFile(name, "", unableToOpenMessage);
        lines = readEmotionLines(in);
        // A name that opens but cannot be read (a directory, an I/O error) is as unusable
        // as a missing file.
        if (in.bad())
            throw EmotionInvalidFile(name, "", unableToOpenMessage);
    }
    return parseLines(lines, name);
}

ParsedEmotionFile readEmotionText(const std::string& contents, const std::string& sourceName)
{
    std::istringstream in(contents);
    EmotionLines lines = readEmotionLines(in);
    return parseLines(lines, sourceName);
}
