// Moved to tests/support/ChildProcess.h; this path remains only for includes not updated yet.
#pragma once

#include "tests/support/ChildProcess.h"
