#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test (GUI tests under Xvfb), then builds
# the core and its unit tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs those.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh
# Every #include goes down the layers or stays in its own; a breach fails here, before any build.
scripts/check-layers.sh

jobs=$(nproc)
source scripts/compiler-cache.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
# The cheap check first: a file that drifts from .clang-format fails here, before anything compiles.
cmake --build build --target format-check
cmake --build build -j "$jobs"

# The sanitizer build needs only the headless test programs and the programs they start.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIMEL_SANITIZE=ON -DBRIMEL_CORE_ONLY=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# Headless tests run in parallel; window tests one at a time, so that no window of one test takes
# the focus or the clipboard from another on the shared X server. Window tests run as on a desktop,
# with a window manager (openbox) stacking and activating the windows.
xvfb-run -a -s "-screen 0 1600x1000x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 -LE 'gui|e2e' || status=1
xvfb-run -a -s "-screen 0 1600x1000x24" scripts/with-openbox.sh \
  ctest --test-dir build --output-on-failure -j 1 --timeout 600 -L 'gui|e2e' || status=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -L unit || status=1
exit $status
