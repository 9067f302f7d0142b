// vennora-emotion CONDITION_FILE PATTERN_FILE < EVENTS
//
// Loads the two emotion files exactly as the simulation scene does and evaluates one
// situation per event line, writing JSON Lines to stdout. See usageText below.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/emotion/Datacenter.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionJson.h"
#include "app/emotion/EmotionLoader.h"

namespace {

// Printed to stdout for help and to stderr for wrong arguments. It documents the output fields, so
// a change to what the writers below emit needs a change here; the tests compare its first line.
const char* const usageText =
    "usage: vennora-emotion CONDITION_FILE PATTERN_FILE < EVENTS\n"
    "Loads a condition file (.svc) and a pattern file (.svp) as the simulation scene does\n"
    "(appraisal under a random key, chosen reaction = the condition's first reaction) and\n"
    "writes JSON Lines to stdout: first the loaded model (condition_id, pattern_id,\n"
    "appraiser flags mood/attitudes/standards/needs/reactions, result, mood, feelings\n"
    "(the mood's feeling names), reaction, attitudes, standards, needs, color), then one\n"
    "line per event.\n"
    "An event line is \"ACTOR OBJECT\": indices into the condition's actors and objects;\n"
    "blank lines and lines starting with '#' are skipped. Each event answers actor, object,\n"
    "ok (what the evaluation returned), mood, feelings, reaction, attitudes, standards, color (first\n"
    "three mood intensities x 255) and tint (the agent colour). A bad line answers\n"
    "{\"line\": N, \"error\": ...} and the tool goes on.\n"
    "Exit status: 0 at the end of input; 1 when loading fails (message on stderr, nothing\n"
    "on stdout); -5 (251) for a need category of 1.0 or more and -3 (253) for a need\n"
    "category not starting with p, s or t; 2 for wrong arguments.\n";

// Statuses chosen in this program. The codes 251 and 253 are not listed because they arrive
// through EmotionExit.
constexpr int exitLoadFailed = 1;
constexpr int exitUsage = 2;

// A whole token of an optional sign and decimal digits that fits 64 bits.
bool parseInteger(const std::string& token, long long& value)
{
    if (token.empty())
        return false;
    // A sign on its own, such as "-", has no digits and is refused by the next check.
    std::size_t digitsFrom = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    if (digitsFrom == token.size())
        return false;
    // strtoll alone would be too lenient: it skips leading blanks and stops at the first character
    // it cannot use, so "0x1" would come back as 0.
    for (std::size_t i = digitsFrom; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure. For 99999999999999999999 it sets ERANGE and the token is rejected, although
    // value has been overwritten by then.
    errno = 0;
    value = std::strtoll(token.c_str(), nullptr, 10);
    return errno == 0;
}

// Splits on blanks and returns no empty tokens. The carriage return counts as a blank, so lines
// ending in CR LF work: "  0   1  \r" gives "0" and "1".
std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        // strchr also finds the terminating zero of its list, so a zero byte in the input
        // separates tokens as well.
        while (i < line.size() && std::strchr(" \t\r\v\f", line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !std::strchr(" \t\r\v\f", line[i]))
            ++i;
        // After trailing blanks the second loop finds nothing and i equals start; without this
        // check an empty token would be added.
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Goes to stdout among the normal answers, so errors keep their place in the event order. It
// builds its own object, and one the caller has already begun is simply dropped.
void writeLineError(long long lineNumber, const std::string& message)
{
    EmotionJson json;
    json.key("line").integer(lineNumber).key("error").string(message);
    json.writeLine();
}

std::string outsideMessage(const char* what, long long index, std::size_t size, const char* plural)
{
    // An empty list needs its own wording, because size - 1 would wrap around to the largest
    // std::size_t. With 2 actors and index 2 the other branch gives "actor index 2 is outside 0..1
    // (2 actors)".
    if (size == 0)
        return std::string(what) + " index " + std::to_string(index) +
               " is outside the list: the condition has no " + plural;
    return std::string(what) + " index " + std::to_string(index) + " is outside 0.." +
           std::to_string(size - 1) + " (" + std::to_string(size) + " " + plural + ")";
}

void writeLoadedModel(const EmotionModel& model)
{
    const Appraiser& appraiser = model.datacenter->registry->appraiser;
    EmotionJson json;
    json.key("condition_id").integer(model.datacenter->pool.condition_id);
    json.key("pattern_id").integer(model.patternId);
    // The order is part of the output format: readers pick the flags by position.
    json.key("appraiser")
        .booleans({appraiser.moodSucceeded, appraiser.attitudesSucceeded, appraiser.standardsSucceeded,
                   appraiser.needsSucceeded, appraiser.reactionsSucceeded});
    json.key("result").boolean(model.result != nullptr);
    // The result may be null here, and its fields then appear as null. Passing true includes the
    // needs, which event answers leave out.
    json.resultFields(model.result, true);
    json.writeLine();
}

// Answers the events one by one against a single model. Each evaluation updates model.result, so
// the order of the input lines matters.
void runEvents(const EmotionModel& model)
{
    const Datapool& pool = model.datacenter->pool;
    std::string line;
    long long lineNumber = 0;
    while (std::getline(std::cin, line)) {
        // Counted before anything is skipped, so reported numbers match the lines of the input,
        // comments and blank lines included.
        ++lineNumber;
        std::vector<std::string> fields = tokens(line);
        // Only a '#' in the very first column marks a comment. An indented one is split into
        // tokens and answered as a bad line.
        if (fields.empty() || line[0] == '#')
            continue;
        long long actor = 0, object = 0;
        if (fields.size() != 2 || !parseInteger(fields[0], actor) || !parseInteger(fields[1], object)) {
            writeLineError(lineNumber, "expected two integers: ACTOR OBJECT");
            continue;
        }
        // The negative test runs first, so the cast sees only values it leaves unchanged.
        if (actor < 0 || static_cast<unsigned long long>(actor) >= pool.akteurs.size()) {
            writeLineError(lineNumber, outsideMessage("actor", actor, pool.akteurs.size(), "actors"));
            continue;
        }
        if (object < 0 || static_cast<unsigned long long>(object) >= pool.objects.size()) {
            writeLineError(lineNumber, outsideMessage("object", object, pool.objects.size(), "objects"));
            continue;
        }
        EmotionJson json;
        json.key("actor").integer(actor).key("object").integer(object);
        // Checked after the indices, so a bad line gets its specific message even when there is no
        // result.
        if (model.result == nullptr) {
            json.key("ok").boolean(false).key("error").string("no appraisal result");
            json.writeLine();
            continue;
        }
        const ActorEntry* actorEntry = &pool.akteurs[static_cast<std::size_t>(actor)];
        const ObjectEntry* objectEntry = &pool.objects[static_cast<std::size_t>(object)];
        bool ok = false;
        try {
            // Must run before resultFields and agentTint, which read the state it leaves behind.
            // If it throws, the object begun above is discarded and only the line error is
            // written.
            ok = model.result->evaluateSituation(Situation{" ", actorEntry, objectEntry});
        } catch (const std::exception& error) {
            writeLineError(lineNumber, error.what());
            continue;
        }
        json.key("ok").boolean(ok);
        json.resultFields(model.result, false);
        const EmotionColor tint = agentTint(*model.result, actorEntry, objectEntry);
        json.key("tint").color(tint);
        json.writeLine();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Help is recognised only as the sole argument; with two arguments, "--help" is taken for a
    // file name.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usageText, stderr);
        return exitUsage;
    }
    try {
        EmotionModel model;
        // Ordinary load errors end here with status 1. EmotionExit has to pass this handler and
        // reach the outer one, or a need category of 1.5 would give 1 instead of 251.
        try {
            model = loadEmotionModelFiles(argv[1], argv[2]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return exitLoadFailed;
        }
        // Reached only after a complete load, which keeps stdout empty when loading fails.
        writeLoadedModel(model);
        runEvents(model);
    } catch (const EmotionExit& exit) {
        // The returned value becomes the exit status, cut to 8 bits by the system: -5 shows as 251
        // and -3 as 253.
        return reportEmotionExit(exit);
    }
    return 0;
}
