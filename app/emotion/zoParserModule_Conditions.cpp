/*
 * Turns the lines of a condition file into the records that the module inherits from
 * ConditionData. parse() runs one reader per section; each reader searches for its own keyword, so
 * sections may stand in any order in the file although they are read in a fixed one. Lists are
 * filled first with the default intensity, and the value sections then overwrite it. A missing
 * section or malformed entry makes a reader answer false, while a missing line or bad index throws
 * std::out_of_range. Readers append to the lists, so a module is meant to parse one file.
 */
#include "app/emotion/zoParserModule_Conditions.h"

#include <cmath>
#include <stdexcept>

#include "app/emotion/EmotionError.h"

using namespace emotiongrammar;

namespace {

// Bounds-checked access by a file's index; a negative index is outside the list too.
template <typename T> T& elementAt(std::vector<T>& list, int32_t index)
{
    // An index of -1 becomes the largest size_t value, which at() rejects like any other index
    // past the end.
    return list.at(static_cast<std::size_t>(static_cast<int64_t>(index)));
}

template <typename T> const T& elementAt(const std::vector<T>& list, int32_t index)
{
    return list.at(static_cast<std::size_t>(static_cast<int64_t>(index)));
}

// An entry "name:feelings:third" of ":attitudes", ":standards" or ":needs".
struct ThreeFields {
    std::string name, feelings, third;
};

// False when the entry lacks one of its two ':'; the formats always give all three fields,
// and guessing the fields of a shorter entry would invent data.
bool splitThreeFields(const std::string& entry, ThreeFields& fields)
{
    std::size_t first = entry.find(':');
    if (first == std::string::npos)
        return false;
    // The search starts after the first ':', so "joy:0,1:2" splits into "joy", "0,1" and "2".
    // Further colons stay in the third field: "a:0:1:x" ends with "1:x", which toInt reads as 1.
    std::size_t second = entry.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    fields.name = entry.substr(0, first);
    fields.feelings = entry.substr(first + 1, second - first - 1);
    fields.third = entry.substr(second + 1);
    return true;
}

// Values of a ":need_values" or ":reaction_values" entry after its first ':'. They run to the
// next ':' or to the entry's ';'; a value is taken at each ',' and at the ';', so a last
// value followed by neither is dropped.
std::vector<float> valueList(const std::string& afterIndex)
{
    std::string run = afterIndex;
    // With no further ':' the entry's own ';' is put back to close the last value: "0.5,0.7" gives
    // 0.5 and 0.7. In "0.5,0.7:x" the run ends at the colon with nothing to close 0.7, so only 0.5
    // is taken. Empty text becomes ";" and gives one value, 0.
    std::size_t colon = run.find(':');
    if (colon == std::string::npos)
        run += ';';
    else
        run.erase(colon);
    std::vector<float> values;
    std::string piece;
    for (char c : run) {
        if (c == ',' || c == ';') {
            values.push_back(toFloat(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    return values;
}

// Writes the values of "index:intensities;" entries into the FeelingRefs of the list's entries.
template <typename Entry> bool applyValues(const std::string& line, std::vector<Entry>& list)
{
    // For needs, "0:0.8,0.2;1:0.5;" sets the first two feelings of need 0 to 0.8 and 0.2 and the
    // first feeling of need 1 to 0.5. The values go by position in the entry's feeling list, not
    // by feeling index.
    for (const std::string& entry : splitEntries(line)) {
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos)
            return false;
        Entry& target = elementAt(list, toInt(entry.substr(0, colon)));
        std::vector<float> values = valueList(entry.substr(colon + 1));
        // Feelings without a value keep the default intensity; a value too many makes at() throw,
        // which rejects the file.
        for (std::size_t j = 0; j < values.size(); ++j)
            target.feelings.at(j).intensity = values[j];
    }
    return true;
}

// Reads the "name:feelings:index" entries of ":attitudes" or ":standards" into out, the index
// naming an entry of targets (the actors or the objects); false at an entry without both ':'.
template <typename Entry, typename Target, typename FeelingsOf>
bool readLinkedEntries(const std::string& line, const std::vector<Target>& targets, FeelingsOf feelingsOf,
                       std::vector<Entry>& out)
{
    for (const std::string& entry : splitEntries(line)) {
        ThreeFields fields;
        if (!splitThreeFields(entry, fields))
            return false;
        FeelingList list = feelingsOf(fields.feelings);
        // The address of the target is stored, so the actor or object list must be complete by
        // now. Growing it later could move its elements and leave these pointers dangling.
        const Target& target = elementAt(targets, toInt(fields.third));
        out.push_back(Entry{std::move(fields.name), std::move(list), &target});
    }
    return true;
}

} // namespace

zoParserModule_Conditions::zoParserModule_Conditions(std::string sourceName)
    : sourceName_(std::move(sourceName))
{
}

bool zoParserModule_Conditions::parse(EmotionLines& lines)
{
    using Reader = bool (zoParserModule_Conditions::*)(const EmotionLines&);
    // The keyword here serves only the error messages; each reader names its own keyword again for
    // the search, so the two must agree.
    struct Section {
        const char* keyword;
        Reader read;
    };
    // In this order: later sections refer to earlier ones.
    static const Section sections[] = {
        {":condition_id", &zoParserModule_Conditions::parseConditionId},
        {":feelings", &zoParserModule_Conditions::parseFeelings},
        {":akteurs", &zoParserModule_Conditions::parseAkteurs},
        {":objects", &zoParserModule_Conditions::parseObjects},
        {":attitudes", &zoParserModule_Conditions::parseAttitudes},
        {":standards", &zoParserModule_Conditions::parseStandards},
        {":need_category", &zoParserModule_Conditions::parseNeedCategory},
        {":needs", &zoParserModule_Conditions::parseNeeds},
        {":need_values", &zoParserModule_Conditions::parseNeedValues},
        {":reactions", &zoParserModule_Conditions::parseReactions},
        {":reaction_values", &zoParserModule_Conditions::parseReactionValues},
    };
    // Every reader runs even after one has failed; a missing line or index ends it at once.
    const char* firstFailed = nullptr;
    for (const Section& section : sections) {
        bool ok = false;
        // dataLine, elementAt and the value writing throw std::out_of_range without knowing where
        // they are; here the section name is added. EmotionExit is not caught and passes through
        // to the caller.
        try {
            ok = (this->*section.read)(lines);
        } catch (const std::out_of_range&) {
            throw EmotionShortFile(sourceName_, section.keyword, invalidConditionMessage);
        }
        // Only the first section that answers false is reported, and only if no later reader
        // throws; a throw replaces it.
        if (!ok && !firstFailed)
            firstFailed = section.keyword;
    }
    if (firstFailed)
        throw EmotionInvalidFile(sourceName_, firstFailed, invalidConditionMessage);
    // parseLines calls this from inside a loop over the same list and returns right afterwards.
    // Going on with that loop would touch strings that no longer exist.
    lines.clear();
    lines.shrink_to_fit();
    return true;
}

bool zoParserModule_Conditions::parseConditionId(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":condition_id");
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    std::size_t end = line.find(';');
    // "12;" sets the id to 12. Without a ';' the id keeps its initial 0 and the section still
    // counts as read.
    if (end != std::string::npos)
        condition_id = toInt(line.substr(0, end));
    return true;
}

bool zoParserModule_Conditions::parseFeelings(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":feelings");
    if (at == noSection)
        return false;
    // Three lines follow the keyword: the names, then two numbers on a line each. "joy;fear;"
    // makes joy index 0 and fear index 1, the numbers by which the later sections refer to them.
    feelings.names = splitEntries(dataLine(lines, at, 0));
    feelings.first_number = toFloat(dataLine(lines, at, 1));
    feelings.default_intensity = toFloat(dataLine(lines, at, 2));
    return true;
}

bool zoParserModule_Conditions::parseAkteurs(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":akteurs");
    if (at == noSection)
        return false;
    // The position in this list is the number that the third field of an ":attitudes" entry refers
    // to.
    for (std::string& name : splitEntries(dataLine(lines, at)))
        akteurs.push_back(ActorEntry{std::move(name)});
    return true;
}

bool zoParserModule_Conditions::parseObjects(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":objects");
    if (at == noSection)
        return false;
    // The third field of a ":standards" entry counts positions in this list.
    for (std::string& name : splitEntries(dataLine(lines, at)))
        objects.push_back(ObjectEntry{std::move(name)});
    return true;
}

FeelingList zoParserModule_Conditions::feelingList(const std::string& indices) const
{
    FeelingList list;
    // "0,2" gives references to feelings 0 and 2, in the order written and with repeats kept.
    // Empty text still yields one piece, which converts to 0, so it refers to feeling 0; no list
    // made here is empty.
    for (const std::string& piece : splitAll(indices, ',')) {
        int32_t index = toInt(piece);
        static_cast<void>(elementAt(feelings.names, index)); // only checks that the feeling exists
        list.push_back(FeelingRef{index, feelings.default_intensity});
    }
    return list;
}

bool zoParserModule_Conditions::parseAttitudes(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":attitudes");
    if (at == noSection)
        return false;
    return readLinkedEntries(
        dataLine(lines, at), akteurs, [this](const std::string& indices) { return feelingList(indices); },
        attitudes);
}

bool zoParserModule_Conditions::parseStandards(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":standards");
    if (at == noSection)
        return false;
    return readLinkedEntries(
        dataLine(lines, at), objects, [this](const std::string& indices) { return feelingList(indices); },
        standards);
}

bool zoParserModule_Conditions::parseNeedCategory(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":need_category");
    if (at == noSection)
        return false;
    // Only the text before the first ';' counts. The fields are p, s and t in that order,
    // separated by commas.
    std::string text = before(dataLine(lines, at), ';');
    need_category = NeedCategories{};
    std::string fieldText[3];
    bool present[3] = {false, false, false};
    std::size_t first = text.find(',');
    // The value p is taken only if a comma follows it, and s and t only together, once there is a
    // second comma. So "0.5,0.3;" sets p to 0.5 and leaves s and t at -1, while "0.5,0.3,0.2;"
    // sets all three.
    if (first != std::string::npos) {
        fieldText[0] = text.substr(0, first);
        present[0] = true;
        std::size_t second = text.find(',', first + 1);
        if (second != std::string::npos) {
            fieldText[1] = text.substr(first + 1, second - first - 1);
            fieldText[2] = text.substr(second + 1);
            present[1] = present[2] = true;
        }
    }
    float* values[3] = {&need_category.p, &need_category.s, &need_category.t};
    const char letters[3] = {'p', 's', 't'};
    for (int i = 0; i < 3; ++i) {
        if (present[i])
            *values[i] = toFloat(fieldText[i]);
    }
    // Runs over all three values, including those left out: their -1 is below 1.0 and passes.
    for (int i = 0; i < 3; ++i) {
        // Written as "not below" so that a value that is not a number fails the check too.
        if (!(*values[i] < 1.0f)) {
            const char* problem = std::isnan(*values[i]) ? "\" is not a number" : "\" is 1.0 or more";
            throw EmotionExit(emotionExitNeedCategoryTooLarge,
                              sourceName_ + ": section \":need_category\": value " + letters[i] + " = \"" +
                                  fieldText[i] + problem + "; every need category must be below 1.0");
        }
    }
    return true;
}

bool zoParserModule_Conditions::parseNeeds(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":needs");
    if (at == noSection)
        return false;
    const std::string& line = dataLine(lines, at);
    // The needs point into this shared heap copy and not into need_category, so their level
    // pointers stay valid when the records are moved into the pool. The copy is made once, so
    // ":need_category" must have been read before; a later change to need_category would not reach
    // the needs.
    auto shared = std::make_shared<NeedCategories>(need_category);
    for (const std::string& entry : splitEntries(line)) {
        ThreeFields fields;
        if (!splitThreeFields(entry, fields))
            return false;
        FeelingList list = feelingList(fields.feelings);
        NeedEntry need;
        // Only the first character decides, so "p" and "plan" are the same category. An empty
        // field is mapped to '\0' and ends in the default case.
        switch (fields.third.empty() ? '\0' : fields.third[0]) {
        case 'p':
            need.category = 0;
            need.level = &shared->p;
            break;
        case 's':
            need.category = 1;
            need.level = &shared->s;
            break;
        case 't':
            need.category = 2;
            need.level = &shared->t;
            break;
        default:
            throw EmotionExit(emotionExitBadNeedCategory,
                              sourceName_ + ": section \":needs\": need \"" + fields.name +
                                  "\" has category \"" + fields.third +
                                  "\"; a need category must start with p, s or t");
        }
        // The name is moved only after the switch, because the error message above still needs it.
        need.name = std::move(fields.name);
        need.feelings = std::move(list);
        // Each need holds a share of the categories, which keeps the target of its level pointer
        // alive as long as the need itself.
        need.categories = shared;
        needs.push_back(std::move(need));
    }
    return true;
}

bool zoParserModule_Conditions::parseNeedValues(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":need_values");
    if (at == noSection)
        return false;
    // Needs are numbered by their order in ":needs", so that section has to be read before this
    // one.
    return applyValues(dataLine(lines, at), needs);
}

bool zoParserModule_Conditions::parseReactions(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":reactions");
    if (at == noSection)
        return false;
    // "smile:0,1;" gives the reaction "smile" with feelings 0 and 1. The order matters beyond the
    // indices: loadEmotionModelFiles takes the first reaction in the pool as the chosen one.
    for (const std::string& entry : splitEntries(dataLine(lines, at))) {
        std::size_t colon = entry.find(':');
        if (colon == std::string::npos)
            return false; // a reaction without a feeling list
        // Text after a second ':' is ignored.
        FeelingList list = feelingList(before(entry.substr(colon + 1), ':'));
        reactions.push_back(ReactionEntry{entry.substr(0, colon), std::move(list)});
    }
    return true;
}

bool zoParserModule_Conditions::parseReactionValues(const EmotionLines& lines)
{
    std::size_t at = findSection(lines, ":reaction_values");
    if (at == noSection)
        return false;
    // Uses the same "index:values;" form as ":need_values", with the index counting the entries of
    // ":reactions".
    return applyValues(dataLine(lines, at), reactions);
}
