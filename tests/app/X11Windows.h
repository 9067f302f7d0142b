// Moved to tests/support/X11Windows.h; this path remains only for includes not updated yet.
#pragma once

#include "tests/support/X11Windows.h"
