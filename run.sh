#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brimel. Without a display it runs under Xvfb, saves a
# screenshot of the window and prints its path.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

if [[ -n "${DISPLAY:-}" ]]; then
  exec ./build/src/brimel "$@"
fi

shot="$PWD/build/brimel-screenshot.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  ./build/src/brimel "$@" &
  pid=$!
  sleep 4
  import -window root "'"$shot"'"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' bash "$@"
echo "No display: Brimel ran under Xvfb; screenshot saved to $shot"
