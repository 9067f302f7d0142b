// The failures of the emotion files, and where they were found.
//
// The reader's failures are std::runtime_error or std::out_of_range (a data line or an
// index that is not there) with the reader's own message as what(); those that concern
// one file are EmotionFileError, which also names the file and the section, so that one
// line can tell the user all of it:
//
//     catch (const std::exception& e) { report(describeEmotionFailure(e)); }
//
// The two value checks of the condition reader (a need category of 1.0 or more, a need
// category letter other than p, s or t) end the program with exit status -5 or -3. They
// throw EmotionExit instead of exiting on the spot, so that main, tests and the fuzzer see
// them. It is deliberately not a std::exception: a handler that reports load errors
// (catch std::exception) must not swallow it. Only main catches it:
//
//     int main() {
//         try { ...run... }
//         catch (const EmotionExit& e) { return reportEmotionExit(e); }
//     }
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// Where an emotion file failed: the file's name as it was opened and the section's keyword
// ("" for the file as a whole).
class EmotionFilePlace {
public:
    EmotionFilePlace(std::string file, std::string section)
        : file_(std::move(file)), section_(std::move(section))
    {
    }
    virtual ~EmotionFilePlace() = default;

    const std::string& file() const { return file_; }
    const std::string& section() const { return section_; }

private:
    std::string file_;
    std::string section_;
};

// A failure of one file: Error (std::runtime_error or std::out_of_range) with the reader's
// message, and the place.
template <class Error> class EmotionFileError : public Error, public EmotionFilePlace {
public:
    EmotionFileError(std::string file, std::string section, const std::string& message)
        : Error(message), EmotionFilePlace(std::move(file), std::move(section))
    {
    }
};

// The readers' messages for a file whose contents cannot be used.
constexpr char invalidConditionMessage[] = "File contains invalid data. Please review its contents.";
constexpr char invalidPatternMessage[] = "Pattern file contains invalid data. Please review its contents.";

// The file cannot be opened, is no emotion file, or a section holds invalid data.
using EmotionInvalidFile = EmotionFileError<std::runtime_error>;
// A section lacks a data line, or an index in it points outside its list.
using EmotionShortFile = EmotionFileError<std::out_of_range>;

// One line for the user: "file: section \":needs\": message" for a failure with a place,
// else the message; an out-of-range error without a place (no reader's message of its own)
// is worded as invalid data.
std::string describeEmotionFailure(const std::exception& error);

class EmotionExit {
public:
    EmotionExit(int status, std::string message) : status_(status), message_(std::move(message)) {}

    int status() const { return status_; }
    // One line naming the file, the section and the value that was wrong.
    const std::string& message() const { return message_; }
    const char* what() const noexcept { return message_.c_str(); }

private:
    int status_;
    std::string message_;
};

// Writes the error's line to stderr and answers the exit status for main to return.
int reportEmotionExit(const EmotionExit& error);

// Exit statuses of the condition reader's value checks.
constexpr int emotionExitNeedCategoryTooLarge = -5; // a ":need_category" value of 1.0 or more
constexpr int emotionExitBadNeedCategory = -3;      // a need category not starting with p, s or t
