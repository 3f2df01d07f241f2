#!/usr/bin/env bash
# Builds Korvan with the sample data archive and starts it on its own data
# folder (~/.local/share/Korvan), together with a results server on loopback
# that keeps its SQLite file in ~/.local/share/korvan-server/. The program
# uploads closed tests to that server; the server stops when the program
# ends. Extra arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"

server_dir="${XDG_DATA_HOME:-$HOME/.local/share}/korvan-server"
mkdir -p "$server_dir"
chmod 700 "$server_dir"
port_file=$(mktemp)
"$root/build/default/bin/korvan-server" --listen 127.0.0.1 --port 0 --port-file "$port_file" \
    --database "$server_dir/results.sqlite" >/dev/null 2>>"$server_dir/server.log" &
server_pid=$!
stop_server() {
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    rm -f "$port_file"
}
trap stop_server EXIT

for _ in $(seq 1 100); do
    [ -s "$port_file" ] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "the results server did not start; see $server_dir/server.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$port_file" ] || { echo "the results server did not start in time" >&2; exit 1; }
port=$(tr -d '[:space:]' <"$port_file")
echo "results server: http://127.0.0.1:$port/korvan/api/test/ (log: $server_dir/server.log)"

KORVAN_UPLOAD_BASE_URL="http://127.0.0.1:$port/korvan/api/test/" "$root/build/default/bin/Korvan" "$@"
