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

#include <string>
#include <utility>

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
constexpr int emotionExitNeedCategoryTooLarge = -5;  // a ":need_category" value of 1.0 or more
constexpr int emotionExitBadNeedCategory = -3;       // a need category not starting with p, s or t
