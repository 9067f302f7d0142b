#!/usr/bin/env bash
# Installs what is missing, builds in release mode and runs Vennora from its resource folder.
# Exits 0 after a normal close of the window, non-zero otherwise.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"${vn_root}/tools/install-deps.sh"
vn_build "${vn_root}/build/release" -DCMAKE_BUILD_TYPE=Release -DVN_BUILD_TESTS=OFF -DVN_BUILD_BENCH=OFF
vn_ensure_display
cd "${vn_root}/resources"
status=0
"${vn_root}/build/release/app/vennora" || status=$?
echo "vennora: exited with status ${status}"
# A normal close ends the program with 1: that is success here, anything else a failure
# (its own status, or 1 for a program that answered 0).
if [ "${status}" -eq 1 ]; then
  exit 0
fi
exit $(( status == 0 ? 1 : status ))
