#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vennora need,
# and only those that are missing, so a second run takes a moment.
# Runs as root, or through sudo when started by another user.
#
#   tools/install-deps.sh          what every build needs
#   tools/install-deps.sh --plot   that and matplotlib, for tools/plot-mood.py and bench/plot-soak.py
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev python3
  # a desktop menu's launcher, which starts the installed menu entry in the tests
  libglib2.0-bin
  # window, OpenGL and a virtual display for tests
  libglfw3-dev libglew-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libx11-dev libxrandr-dev xvfb xauth x11-utils xdotool
  # images and archives
  zlib1g-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev libminizip-dev
  # data formats and physics
  libtinyxml2-dev rapidjson-dev libchipmunk-dev
  # text
  libfreetype-dev libfontconfig-dev fontconfig fonts-liberation
)
for arg in "$@"; do
  case "$arg" in
    --plot) packages+=(python3-matplotlib) ;;
    *) echo "usage: tools/install-deps.sh [--plot]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are already installed"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${#missing[@]} missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
