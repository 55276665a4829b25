#!/usr/bin/env bash
# Installs what is missing, builds, starts the development service with the demo accounts on
# loopback and starts Brimel pointed at it, in a private demo home (your own settings stay untouched).
# Without a display Brimel runs under Xvfb; a screenshot is saved and its path printed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

demo="$PWD/build/demo"
mkdir -p "$demo/home/.config/brimel" "$demo/home/.local/share" "$demo/home/.cache" "$demo/tmp"
chmod -R go-rwx "$demo"

server_log="$demo/devserver.log"
./build/tools/devserver/korvatin-devserver serve --port 0 --data "$demo/service.db" --seed demo \
  >"$server_log" 2>&1 &
server=$!
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
trap stop_server EXIT

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$server_log" | head -n 1)
  [[ -n "$port" ]] && break
  kill -0 "$server" 2>/dev/null || { cat "$server_log" >&2; exit 1; }
  sleep 0.1
done
[[ -n "$port" ]] || { echo "The development service did not start:" >&2; cat "$server_log" >&2; exit 1; }

printf 'URLPrefix2=http://localhost:%s/\n' "$port" >"$demo/home/.config/brimel/brimel.ini"
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_DATA_HOME="$demo/home/.local/share"
export XDG_CACHE_HOME="$demo/home/.cache" TMPDIR="$demo/tmp"
unset TMP TEMP KORVATIN_URLPREFIX2

cat <<MSG
Development service: http://localhost:$port/ (data in $demo/service.db)
Demo account:  demo@example.com   password: Brimel-demo-2026
Other accounts (same password): yubikey@, googleauth@, mirelo@, mirelo-offline@, grid@,
  slow@ (5000 rounds), legacy@ (XML form) ...@example.com; see tools/devserver/README.md
MSG

if [[ -n "${DISPLAY:-}" ]]; then
  ./build/src/brimel "$@"
  exit 0
fi

shot="$PWD/build/brimel-screenshot.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  ./build/src/brimel "$@" &
  pid=$!
  sleep 5
  import -window root "'"$shot"'"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' bash "$@"
echo "No display: Brimel ran under Xvfb; screenshot saved to $shot"
