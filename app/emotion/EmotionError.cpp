#include "app/emotion/EmotionError.h"

#include <cstdio>

int reportEmotionExit(const EmotionExit& error)
{
    std::fprintf(stderr, "%s\n", error.message().c_str());
    std::fflush(stderr);
    return error.status();
}
