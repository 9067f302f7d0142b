# Shared by run.sh, test.sh and .ci/run: sourced, not run.

vn_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Parallel jobs: VN_JOBS when set; otherwise all cores but two (but one on small machines),
# so that a shared machine keeps some room for everybody else.
vn_default_jobs() {
  local cores
  cores="$(nproc 2>/dev/null || echo 2)"
  if [ "${cores}" -gt 4 ]; then
    echo $((cores - 2))
  elif [ "${cores}" -gt 1 ]; then
    echo $((cores - 1))
  else
    echo 1
  fi
}
vn_jobs="${VN_JOBS:-$(vn_default_jobs)}"

# vn_add_exit_trap COMMAND: runs COMMAND when the calling shell exits, before whatever EXIT
# trap the caller had set (which is kept).
vn_add_exit_trap() {
  local previous
  previous="$(trap -p EXIT)"
  previous="${previous#trap -- \'}"
  previous="${previous%\' EXIT}"
  previous="${previous//\'\\\'\'/\'}"
  # shellcheck disable=SC2064 # expanded now on purpose
  trap -- "$1${previous:+; ${previous}}" EXIT
}

# Starts a virtual X display when none is set, and says so; it ends with the calling shell.
# Xvfb picks a display number that no running server holds (-displayfd), so a display of
# another user or test run is never taken.
vn_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local work
  work="$(mktemp -d /tmp/vennora-xvfb.XXXXXX)"
  # -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"${work}/display" \
    >"${work}/xvfb.log" 2>&1 &
  vn_xvfb_pid=$!
  vn_add_exit_trap "kill ${vn_xvfb_pid} 2>/dev/null || true"
  local i n=""
  for i in $(seq 1 200); do
    n="$(head -n 1 "${work}/display" 2>/dev/null || true)"
    if [ -n "${n}" ]; then
      break
    fi
    if ! kill -0 "${vn_xvfb_pid}" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  if [ -z "${n}" ] || ! xdpyinfo -display ":${n}" >/dev/null 2>&1; then
    echo "vennora: Xvfb did not start; see ${work}/xvfb.log" >&2
    return 1
  fi
  echo "vennora: DISPLAY is not set; started a virtual display with Xvfb on :${n}"
  export DISPLAY=":${n}"
}

# vn_configure DIR [cmake options...]: configures DIR with Ninja when it has not been
# configured with exactly these options; other options start from a fresh cache, so an
# option left out is not kept from an earlier run.
vn_configure() {
  local dir="$1"
  shift
  local stamp="${dir}/vn-cmake-arguments"
  local wanted
  wanted="$(printf '%s\n' "$@")"
  if [ -f "${dir}/build.ninja" ] && [ -f "${stamp}" ] && [ "$(cat "${stamp}")" = "${wanted}" ]; then
    return 0
  fi
  rm -f "${dir}/CMakeCache.txt"
  cmake -S "${vn_root}" -B "${dir}" -G Ninja "$@"
  printf '%s\n' "$@" >"${stamp}"
}

# vn_build DIR [cmake options...]: configures when needed, then builds everything.
vn_build() {
  local dir="$1"
  vn_configure "$@"
  cmake --build "${dir}" -j "${vn_jobs}"
}
