#!/usr/bin/env bash
# Installs what is missing, builds, starts the development service with the demo accounts on
# loopback and starts Brimel pointed at it, in a private demo home (your own settings stay untouched).
# Without a display Brimel runs under Xvfb with the openbox window manager, logs in with the demo account
# by keyboard through its windows, saves screenshots of the open window and of the main window,
# prints their paths and stops everything it started.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# Only the three programs the demo runs; ./test.sh builds the tests.
cmake --build build -j "$(nproc)" --target brimel brimel-cli korvatin-devserver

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
# The demo's protection key stays in the demo home, out of your desktop keyring.
export BRIMEL_KEYRING=off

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
first="$PWD/build/brimel-open-window.png"
rm -f "$shot" "$first"
# Under Xvfb the demo runs as on a desktop, with the openbox window manager: Brimel comes up with the
# open window in front of the maximised main window (saved as a first screenshot, with the window
# manager's stacking order printed), then logs in by keyboard as a person would: the e-mail address,
# Tab, the password, Enter.
xvfb-run -a -s "-screen 0 1600x1000x24" scripts/with-openbox.sh bash -c '
  first=$1 shot=$2; shift 2
  ./build/src/brimel "$@" &
  pid=$!
  trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
  window=$(timeout 30 xdotool search --sync --name "^Open Encrypted Data$" | head -n 1)
  if [[ -n "$window" ]]; then
    sleep 2
    echo "Window manager stacking (bottom to top) and active window before log-in:"
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed "s/.*# //; s/,//g"); do
      echo "  $id $(xprop -id "$id" _NET_WM_NAME | cut -d= -f2-)"
    done
    echo "  active: $(xprop -root _NET_ACTIVE_WINDOW | sed "s/.*# //")"
    import -window root "$first"
    xdotool key ctrl+a && xdotool type --delay 40 "demo@example.com"
    xdotool key Tab && xdotool type --delay 40 "Brimel-demo-2026"
    xdotool key Return
    # A closed window may linger unmapped until the toolkit deletes it: only a shown one counts.
    for _ in $(seq 1 60); do
      xdotool search --onlyvisible --name "^Open Encrypted Data$" >/dev/null 2>&1 || break
      sleep 0.5
    done
    if xdotool search --onlyvisible --name "^Open Encrypted Data$" >/dev/null 2>&1; then
      echo "The demo log-in did not finish; the screenshot shows the open window." >&2
    fi
  fi
  sleep 2
  import -window root "$shot"
' bash "$first" "$shot" "$@"
echo "No display: Brimel ran under Xvfb with openbox, logged in as demo@example.com by keyboard."
echo "Screenshots: $first (the open window at start), $shot (the main window after log-in)"
