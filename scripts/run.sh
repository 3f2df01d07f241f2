#!/usr/bin/env bash
# Builds Korvan with the sample data archive and starts it on its own data
# folder (~/.local/share/Korvan). Extra arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
exec "$root/build/default/bin/Korvan" "$@"
