#include <cstdio>

#include "engine/runtime/Log.h"

int main(int, char**)
{
    vn::engineLog("Vennora: the window and the scenes are not built yet");
    return 1;
}
