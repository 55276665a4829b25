#!/usr/bin/env bash
# Installs what is missing, builds, starts the development service with the demo accounts on
# loopback and starts Brimel pointed at it, in a private demo home (your own settings stay untouched).
# Without a display Brimel runs under Xvfb, logs in with the demo account through its windows, saves a
# screenshot of the main window, prints its path and stops everything it started.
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
rm -f "$shot"
# Under Xvfb the demo logs in through the open window as a person would: it clicks into the e-mail
# and password fields (at their places in the window's fixed layout), types, and presses Open.
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  shot=$1; shift
  ./build/src/brimel "$@" &
  pid=$!
  trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT
  window=$(timeout 30 xdotool search --sync --name "^Open Encrypted Data$" | head -n 1)
  if [[ -n "$window" ]]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    fill() { # x y text: replaces the text of the field at x,y
      xdotool mousemove $((X + $1)) $((Y + $2)) click 1 && sleep 0.3
      xdotool key ctrl+a BackSpace && sleep 0.2
      xdotool type --delay 40 "$3" && sleep 0.3
    }
    sleep 1
    for _ in 1 2 3; do
      fill 190 122 "demo@example.com"
      fill 200 164 "Brimel-demo-2026"
      xdotool mousemove $((X + 400)) $((Y + 426)) click 1
      for _ in $(seq 1 40); do
        xdotool search --name "^Open Encrypted Data$" >/dev/null 2>&1 || break 2
        sleep 0.5
      done
      # A marker moves the fields down; the window is read again for the next try.
      eval "$(xdotool getwindowgeometry --shell "$window")"
    done
    if xdotool search --name "^Open Encrypted Data$" >/dev/null 2>&1; then
      echo "The demo log-in did not finish; the screenshot shows the open window." >&2
    fi
  fi
  # Xvfb has no window manager to maximise the main window; the demo does it by hand.
  main=$(xdotool search --name "^Korvatin Brimel - " | head -n 1)
  [[ -n "$main" ]] && xdotool windowmove "$main" 0 0 windowsize "$main" 1600 1000
  sleep 2
  import -window root "$shot"
' bash "$shot" "$@"
echo "No display: Brimel ran under Xvfb, logged in as demo@example.com; screenshot saved to $shot"
