/*
 * Turns the lines of one pattern file into a Pattern. The constructor runs the whole parse, which
 * walks a table of sections; each reader finds its own keyword in the shared lines and fills the
 * matching public fields, mostly through three helpers for a number, an intensity map and an index
 * list. The Pattern is assembled from those fields only after every section has succeeded, so it
 * stays empty when the parse throws.
 */
#include "app/emotion/zoParserModule_Pattern.h"

#include <stdexcept>

#include "app/emotion/EmotionError.h"

using namespace emotiongrammar;

namespace {

// ":pattern_id" and ":related_condition": the number before the first ';'; without ';' the
// value stays as it is.
bool readNumberSection(const EmotionLines& lines, const char* keyword, int32_t& value)
{
    std::size_t at = findSection(lines, keyword);
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    // Anything after the first ';' is ignored: "12;7" gives 12.
    std::size_t end = line.find(';');
    if (end != std::string::npos)
        value = toInt(line.substr(0, end));
    return true;
}

// "index:intensities;" entries; a key given twice keeps its first list.
bool readIntensityMap(const EmotionLines& lines, const char* keyword,
                      std::map<int32_t, std::vector<float>>& map)
{
    std::size_t at = findSection(lines, keyword);
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    map.clear();
    for (const std::string& entry : splitEntries(line)) {
        std::size_t colon = entry.find(':');
        // Unlike a mood entry, one without ':' fails the section. Entries before it stay in the
        // map, but parse then throws before a Pattern is built from them.
        if (colon == std::string::npos)
            return false;
        std::vector<float> values;
        // "3:0.5,0.8" becomes key 3 with the list {0.5, 0.8}.
        for (const std::string& piece : splitAll(entry.substr(colon + 1), ','))
            values.push_back(toFloat(piece));
        map.emplace(toInt(entry.substr(0, colon)), std::move(values));
    }
    return true;
}

bool readIndexList(const EmotionLines& lines, const char* keyword, std::vector<int32_t>& list)
{
    std::size_t at = findSection(lines, keyword);
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    list.clear();
    // File order and duplicates are kept: "4;1;4" gives {4, 1, 4}.
    for (const std::string& entry : splitEntries(line))
        list.push_back(toInt(entry));
    return true;
}

} // namespace

// The name is stored before parse runs because the failures quote it. If parse throws, the
// constructor does not complete and the caller gets no object.
zoParserModule_Pattern::zoParserModule_Pattern(EmotionLines& lines, std::string sourceName)
    : sourceName_(std::move(sourceName))
{
    parse(lines);
}

bool zoParserModule_Pattern::parse(EmotionLines& lines)
{
    using Reader = bool (zoParserModule_Pattern::*)(const EmotionLines&);
    struct Section {
        const char* keyword;
        Reader read;
    };
    // The order here decides which section is named when several fail: with both ":mood" and
    // ":needs" missing, the failure names ":mood".
    static const Section sections[] = {
        {":pattern_id", &zoParserModule_Pattern::parsePatternId},
        {":related_condition", &zoParserModule_Pattern::parseRelatedCondition},
        {":mood", &zoParserModule_Pattern::parseMood},
        {":attitudes", &zoParserModule_Pattern::parseAttitudes},
        {":standards", &zoParserModule_Pattern::parseStandards},
        {":needs", &zoParserModule_Pattern::parseNeeds},
        {":reactions", &zoParserModule_Pattern::parseReactions},
    };
    // Every reader runs even after one has failed; a missing data line ends it at once.
    const char* firstFailed = nullptr;
    for (const Section& section : sections) {
        bool ok = false;
        // The readers do not know the source name, so an out_of_range leaving one is replaced here
        // by a failure that carries the file and section.
        try {
            ok = (this->*section.read)(lines);
        } catch (const std::out_of_range&) {
            throw EmotionShortFile(sourceName_, section.keyword, invalidPatternMessage);
        }
        if (!ok && !firstFailed)
            firstFailed = section.keyword;
    }
    if (firstFailed)
        throw EmotionInvalidFile(sourceName_, firstFailed, invalidPatternMessage);
    // Reached only on success; after a failure the caller still has its lines.
    lines.clear();
    lines.shrink_to_fit();
    // The initialisers are positional and the first two are both int32_t, so swapping them would
    // still compile.
    pattern = Pattern{related_condition, pattern_id, mood_feelings, mood_intensities,
                      attitudes,         standards,  needs,         reactions};
    return true;
}

bool zoParserModule_Pattern::parsePatternId(const EmotionLines& lines)
{
    return readNumberSection(lines, ":pattern_id", pattern_id);
}

bool zoParserModule_Pattern::parseRelatedCondition(const EmotionLines& lines)
{
    return readNumberSection(lines, ":related_condition", related_condition);
}

bool zoParserModule_Pattern::parseMood(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":mood");
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    mood_feelings.clear();
    mood_intensities.clear();
    for (const std::string& entry : splitEntries(line)) {
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos)
            continue; // an entry without ':' adds nothing
        // The two lists run in parallel, so both must grow together: "2:0.7;5:0.1" gives feelings
        // {2, 5} and intensities {0.7, 0.1}.
        mood_feelings.push_back(toInt(entry.substr(0, colon)));
        mood_intensities.push_back(toFloat(entry.substr(colon + 1)));
    }
    return mood_feelings.size() == mood_intensities.size();
}

bool zoParserModule_Pattern::parseAttitudes(const EmotionLines& lines)
{
    return readIntensityMap(lines, ":attitudes", attitudes);
}

bool zoParserModule_Pattern::parseStandards(const EmotionLines& lines)
{
    return readIntensityMap(lines, ":standards", standards);
}

bool zoParserModule_Pattern::parseNeeds(const EmotionLines& lines)
{
    return readIndexList(lines, ":needs", needs);
}

bool zoParserModule_Pattern::parseReactions(const EmotionLines& lines)
{
    return readIndexList(lines, ":reactions", reactions);
}
