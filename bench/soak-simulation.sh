#!/usr/bin/env bash
# Soak of the simulation scene (not part of CI): builds soak_simulation in release mode and
# runs it for MINUTES (default 30) twice side by side, once as the scene is and once with the
# bodies of removed agents freed by the test scene, each recording resident memory and frame
# time every minute. Writes bench/soak/scene.jsonl and bench/soak/spent-bodies-freed.jsonl,
# then plots both into bench/soak/soak.png (needs matplotlib: tools/install-deps.sh --plot).
#
#   bench/soak-simulation.sh [MINUTES]
# Uses DISPLAY when set, else starts a virtual display.
set -euo pipefail
source "$(dirname "$0")/../tools/common.sh"

minutes="${1:-30}"
build="${vn_root}/build/bench"
out="${vn_root}/bench/soak"
vn_jobs=$(( vn_jobs > 6 ? 6 : vn_jobs ))
if [ ! -f "${build}/build.ninja" ]; then
  cmake -S "${vn_root}" -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVN_BUILD_TESTS=OFF
fi
cmake --build "${build}" -j "${vn_jobs}" --target soak_simulation
vn_ensure_display
mkdir -p "${out}"

echo "soak: ${minutes} minutes, two runs side by side; figures in ${out}"
"${build}/bench/soak_simulation" "${minutes}" >"${out}/scene.jsonl" 2>"${out}/scene.log" &
scene_pid=$!
"${build}/bench/soak_simulation" "${minutes}" --free-spent-bodies >"${out}/spent-bodies-freed.jsonl" \
  2>"${out}/spent-bodies-freed.log" &
freed_pid=$!
status=0
wait "${scene_pid}" || status=$?
wait "${freed_pid}" || status=$?
if [ "${status}" -ne 0 ]; then
  echo "soak: a run failed (status ${status}); see ${out}/*.log" >&2
  exit "${status}"
fi
/usr/bin/python3 "${vn_root}/bench/plot-soak.py" "${out}/scene.jsonl" "${out}/spent-bodies-freed.jsonl" --out "${out}/soak.png"
