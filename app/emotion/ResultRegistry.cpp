/*
 * Construction copies the given Appraiser and seeds rand() from the clock.
 */
#include "app/emotion/ResultRegistry.h"

#include <cstdlib>
#include <ctime>

ResultRegistry::ResultRegistry(const Appraiser& appraiser) : appraiser(appraiser)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}
