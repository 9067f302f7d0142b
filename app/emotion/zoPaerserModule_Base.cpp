/*
 * Default behaviour for parser modules: both calls ignore their input and answer false.
 */
#include "app/emotion/zoPaerserModule_Base.h"

zoPaerserModule_Base::~zoPaerserModule_Base() = default;

bool zoPaerserModule_Base::parse(EmotionLines&)
{
    return false;
}

bool zoPaerserModule_Base::parseEntry(std::string)
{
    return false;
}
