#!/usr/bin/env bash
# The scripts' shared part (tools/common.sh) as run.sh, test.sh and .ci/run use it: the
# caller's EXIT trap is kept, a display in use is not taken, a build folder is configured
# again when its options change (also after a configure that failed), and the job count.
#   tests/tools/common-sh-test.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- EXIT traps and displays
cat >"${work}/display.sh" <<EOF
set -euo pipefail
trap 'echo "caller trap" >>"${work}/traps"' EXIT
source "${root}/tools/common.sh"
unset DISPLAY
vn_ensure_display >/dev/null
echo "\${DISPLAY}" >"${work}/first"
echo "\${vn_xvfb_pid}" >"${work}/first-pid"
# Another script meanwhile, with no display set either: the first one's is in use.
(unset DISPLAY; vn_ensure_display >/dev/null; echo "\${DISPLAY}" >"${work}/second")
EOF
bash "${work}/display.sh" || fail "the display script ended with status $?"
[ "$(cat "${work}/traps" 2>/dev/null)" = "caller trap" ] || fail "the caller's EXIT trap did not run once"
first="$(cat "${work}/first" 2>/dev/null || true)"
second="$(cat "${work}/second" 2>/dev/null || true)"
[ -n "${first}" ] && [ -n "${second}" ] || fail "no display started (first '${first}', second '${second}')"
[ "${first}" != "${second}" ] || fail "the second script took the display in use, ${first}"
# Told to end by the script's exit; it is not our child, so wait for it to go.
pid="$(cat "${work}/first-pid" 2>/dev/null || echo 0)"
for _ in $(seq 1 200); do
  kill -0 "${pid}" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "${pid}" 2>/dev/null; then
  fail "the Xvfb the script started (${pid}) outlived it"
  kill "${pid}"
fi

# A display that is set but has no server is told, not used. Searched for well above the low
# numbers that servers started meanwhile (by other tests, or -displayfd) take first, which
# could start on it between the check and the use.
gone=$((3000 + $$ % 3000))
while [ -e "/tmp/.X11-unix/X${gone}" ] || [ -e "/tmp/.X${gone}-lock" ]; do
  gone=$((gone + 1))
done
if (source "${root}/tools/common.sh" && DISPLAY=":${gone}" vn_ensure_display) 2>"${work}/gone.log"; then
  fail "DISPLAY=:${gone}, with no server, was taken"
fi
grep -q "does not answer" "${work}/gone.log" || fail "DISPLAY=:${gone} not told: $(cat "${work}/gone.log")"

# --- Reconfiguring
build="${work}/build"
# In a shell of its own with set -e, as the scripts run it (a condition would turn -e off).
configure() {
  bash -euc 'source "$1/tools/common.sh"; build="$2"; shift 2; vn_configure "${build}" -DVN_BUILD_BENCH=OFF "$@"' \
    configure "${root}" "${build}" "$@" >"${work}/configure.log" 2>&1
}
configure -DVN_WARNINGS_AS_ERRORS=OFF || fail "configure failed: $(tail -n 5 "${work}/configure.log")"
! grep -q -- -Werror "${build}/build.ninja" || fail "-Werror without VN_WARNINGS_AS_ERRORS"
configure -DVN_WARNINGS_AS_ERRORS=ON || fail "configure failed: $(tail -n 5 "${work}/configure.log")"
grep -q -- -Werror "${build}/build.ninja" || fail "VN_WARNINGS_AS_ERRORS=ON did not reach the compile lines"
# A configure that fails, then the options that worked before: configured again, not left
# with the failed run's cache.
if configure -DVN_WARNINGS_AS_ERRORS=ON -DCMAKE_CXX_COMPILER=/nonexistent/c++; then
  fail "a configure with a missing compiler answered success"
fi
configure -DVN_WARNINGS_AS_ERRORS=ON || fail "configure after a failed one failed: $(tail -n 5 "${work}/configure.log")"
grep -q "^CMAKE_CXX_COMPILER:.*=/nonexistent/c++$" "${build}/CMakeCache.txt" &&
  fail "the failed configure's compiler was kept"

# --- Jobs
jobs_for() { (source "${root}/tools/common.sh" && echo "${vn_jobs}") 2>/dev/null; }
[ "$(VN_JOBS=3 jobs_for)" = 3 ] || fail "VN_JOBS=3 gave '$(VN_JOBS=3 jobs_for)'"
cores="$(nproc)"
default="$(unset VN_JOBS; jobs_for)"
if [ "${cores}" -gt 1 ] && [ "${default}" -ge "${cores}" ]; then
  fail "the default of ${default} jobs leaves none of ${cores} cores free"
fi
for bad in 0 -2 many; do
  if VN_JOBS="${bad}" jobs_for >/dev/null; then
    fail "VN_JOBS=${bad} was taken"
  fi
done

if [ "${failures}" -ne 0 ]; then
  exit 1
fi
echo "common.sh: all checks passed"
