#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (display tests under Xvfb when
# DISPLAY is unset). Extra arguments go to ctest, e.g. tools/test.sh -R Scheduler
# VN_WARNINGS_AS_ERRORS=ON builds with -Werror; VN_JOBS sets the parallel jobs.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"${vn_root}/tools/install-deps.sh"
vn_build "${vn_root}/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVN_WARNINGS_AS_ERRORS="${VN_WARNINGS_AS_ERRORS:-OFF}"
vn_ensure_display
export LIBGL_ALWAYS_SOFTWARE=1
cd "${vn_root}/build/test"
ctest --output-on-failure -j "${vn_jobs}" "$@"
