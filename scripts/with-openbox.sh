#!/usr/bin/env bash
# Runs a command on $DISPLAY with the openbox window manager managing the screen, as on a desktop:
# starts openbox, waits until it has taken the screen, runs the command, stops openbox again.
# Usage (inside xvfb-run): scripts/with-openbox.sh COMMAND [ARGUMENTS...]; exits with the command's code.
set -uo pipefail
[[ -n "${DISPLAY:-}" ]] || { echo "with-openbox.sh: no DISPLAY" >&2; exit 2; }
command -v openbox >/dev/null || { echo "with-openbox.sh: openbox is not installed" >&2; exit 2; }

# A private configuration home, so that no user's openbox settings change what the tests see.
config=$(mktemp -d "${TMPDIR:-/tmp}/openbox.XXXXXX")
openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$config/openbox.log" 2>&1 &
wm=$!
stop_wm() {
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  rm -rf "$config"
}
trap stop_wm EXIT

# The manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
ready=0
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=1
    break
  fi
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
if (( ready == 0 )); then
  echo "with-openbox.sh: openbox did not take the screen" >&2
  cat "$config/openbox.log" >&2
  exit 2
fi

"$@"
