#!/usr/bin/env bash
# Builds the default preset and runs every benchmark (build/default/bench/bench_*),
# printing what each one reports. Exits non-zero when a benchmark failed to run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
status=0
shopt -s nullglob
for bench in "$root"/build/default/bench/bench_*; do
    [ -x "$bench" ] && [ -f "$bench" ] || continue
    echo "=== $(basename "$bench") ==="
    if ! QT_QPA_PLATFORM=offscreen "$bench"; then
        echo "$(basename "$bench") failed" >&2
        status=1
    fi
done
exit $status
