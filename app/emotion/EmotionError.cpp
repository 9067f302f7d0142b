/*
 * Words emotion failures for people: one function prints an exit error and passes on its status,
 * the other builds a line from an exception.
 */
#include "app/emotion/EmotionError.h"

#include <cstdio>

int reportEmotionExit(const EmotionExit& error)
{
    std::fprintf(stderr, "%s\n", error.message().c_str());
    std::fflush(stderr);
    return error.status();
}

std::string describeEmotionFailure(const std::exception& error)
{
    // A cast across to the second base class, tried first because a placed error can also be a
    // std::out_of_range.
    if (const auto* place = dynamic_cast<const EmotionFilePlace*>(&error)) {
        std::string line = place->file() + ": ";
        if (!place->section().empty())
            line += "section \"" + place->section() + "\": ";
        return line + error.what();
    }
    // The library's text of an unplaced index error says nothing to a user.
    if (dynamic_cast<const std::out_of_range*>(&error))
        return "The emotion files contain invalid data (an index outside its list).";
    return error.what();
}
