#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted by .clang-format (clang-format 14,
# Debian's), listing the files that are not. With --fix, formats them in place.
#   tools/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
format="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "${format}" ]; then
  echo "check-format: clang-format is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "${format}" -i "${files[@]}"
  exit 0
fi
# One run for all files; each complaint starts with "file:line:col: error:".
mapfile -t bad < <("${format}" --dry-run -Werror "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ "${#bad[@]}" -gt 0 ]; then
  printf 'check-format: not formatted by .clang-format (tools/check-format.sh --fix formats them):\n' >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
