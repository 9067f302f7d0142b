// The two value checks of the condition reader end the program with a given exit status.
// They throw this error instead of exiting on the spot, so that main (and tests, and the
// fuzzer) see them; nothing between the reader and main may catch it.
#pragma once

#include <stdexcept>
#include <string>

class EmotionExit : public std::runtime_error {
public:
    EmotionExit(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};
