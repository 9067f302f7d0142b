# Shared by run.sh, test.sh and .ci/run: sourced, not run.

vn_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
vn_jobs="$(nproc 2>/dev/null || echo 2)"

# Starts a virtual X display when none is set, and says so; it ends with the calling shell.
vn_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      break
    fi
  done
  # -noreset: a server that resets when its last client leaves refuses the next one meanwhile.
  echo "vennora: DISPLAY is not set; starting a virtual display with Xvfb on :${n}"
  Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp -noreset >/tmp/vennora-xvfb-${n}.log 2>&1 &
  vn_xvfb_pid=$!
  trap 'kill ${vn_xvfb_pid} 2>/dev/null || true' EXIT
  export DISPLAY=":${n}"
  local i
  for i in $(seq 1 100); do
    if [ -e "/tmp/.X11-unix/X${n}" ]; then
      return 0
    fi
    sleep 0.1
  done
  echo "vennora: Xvfb did not start; see /tmp/vennora-xvfb-${n}.log" >&2
  return 1
}

# vn_build DIR [cmake options...]: configures once, then builds with Ninja.
vn_build() {
  local dir="$1"
  shift
  if [ ! -f "${dir}/build.ninja" ]; then
    cmake -S "${vn_root}" -B "${dir}" -G Ninja "$@"
  fi
  cmake --build "${dir}" -j "${vn_jobs}"
}
