#!/usr/bin/env bash
# The plot tool's test: matplotlib is installed for it (and only for it), then the test runs.
#   tests/tools/plot-mood-test.sh VENNORA_EMOTION
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"${root}/tools/install-deps.sh" --plot >/dev/null
exec /usr/bin/python3 "${root}/tests/tools/plot_mood_test.py" "$1"
