// EmotionJson: one JSON object of the emotion model's state, a line of the JSON Lines that
// vennora-emotion prints and the program's event log appends, so that one reader serves
// both. Written with RapidJSON; floats with the fewest digits that read back as the same
// 32-bit float; values that are not finite numbers as null (JSON has no NaN). One writer per
// line, a plain automatic object; single-threaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/EmotionColors.h"

class EmotionJson {
public:
    EmotionJson();

    EmotionJson& key(const char* name);
    EmotionJson& integer(int64_t value);
    EmotionJson& boolean(bool value);
    EmotionJson& string(const std::string& value);
    EmotionJson& null();
    EmotionJson& number(float value);
    // A double with a fixed number of decimal places (times, for example).
    EmotionJson& decimal(double value, int places);
    EmotionJson& booleans(const std::vector<bool>& values);
    EmotionJson& intensities(const FeelingList& feelings);
    EmotionJson& color(const std::optional<EmotionColor>& value);

    // The fields a result shows: "mood", "feelings" (the names of the mood's feelings in
    // the Datapool's table), "reaction", "attitudes", "standards" and, when withNeeds,
    // "needs"; then "color". A null result makes them all null.
    EmotionJson& resultFields(const AppraisalResult* result, bool withNeeds);

    // Closes the object and answers it as one line without its line feed; call once.
    std::string finish();
    // Closes the object and writes it with a line feed to stdout, flushed.
    void writeLine();

private:
    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

// The shortest "%.Ng" text (N up to 9) that reads back as exactly this float.
std::string formatFloat(float value);
