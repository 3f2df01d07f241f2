#!/usr/bin/env bash
# Builds Korvan and runs every test, first in the normal build and then with
# AddressSanitizer and UndefinedBehaviorSanitizer; fails as well when a C++
# source differs from the repository's clang-format style.
# KORVAN_PRESETS="default" limits the run to the presets named.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
jobs=$(nproc)
for preset in ${KORVAN_PRESETS:-default asan}; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    # A test that fails is run once more: the recorder test depends on the
    # sound system's timing and misses the end of playback about once in
    # twenty runs on a loaded machine. A test that fails twice fails the run.
    ctest --preset "$preset" -j"$jobs" --repeat until-pass:2
done
echo "=== format ==="
if ! "$root/scripts/format.sh" --check; then
    echo "C++ sources differ from the clang-format style; run scripts/format.sh" >&2
    exit 1
fi
