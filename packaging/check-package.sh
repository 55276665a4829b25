#!/usr/bin/env bash
# Builds the Debian package from a Release build, installs it on this machine, runs the installed
# program (the version, and a start under Xvfb with a screenshot), removes the package again and checks
# that nothing of it is left behind. Needs root; it changes the system, so it is not part of ./test.sh.
#   packaging/check-package.sh [build-folder]   (default: build-release)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-release}")"
jobs="${BRIMEL_JOBS:-2}"

if [[ $(id -u) -ne 0 ]]; then
  echo "check-package.sh installs a package: run it as root" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' brimel 2>/dev/null | grep -q 'install ok installed'; then
  echo "A brimel package is installed already; remove it first (dpkg -r brimel)" >&2
  exit 1
fi
"$root/scripts/ensure-packages.sh"

echo "== Building the package in $build"
# The package holds only the installed programs, so the tests are not built for it. -O2 as Debian's
# own packages are built (g++ 12 at -O3 reports false -Wrestrict warnings in std::string code).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target brimel_installables
rm -f "$build"/brimel_*.deb
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/brimel_*.deb)
echo "== $package ($(stat -c %s "$package") bytes)"
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
# No library needs the certificate store, so shlibdeps cannot find it: without it https fails.
if ! dpkg-deb --field "$package" Depends | grep -qw ca-certificates; then
  echo "the package does not depend on ca-certificates" >&2
  exit 1
fi

installed=0
work=$(mktemp -d)
remove_package() {
  if (( installed )); then
    dpkg -r brimel || true
  fi
  rm -rf "$work"
}
trap remove_package EXIT

echo "== Installing"
installed=1
if ! dpkg -i "$package"; then
  # On a machine without the libraries the package needs, apt fetches them.
  apt-get install -y -f --no-install-recommends
fi

echo "== /usr/bin/brimel --version"
version=$(/usr/bin/brimel --version)
echo "$version"
expected="Korvatin Brimel $(dpkg-query -W -f='${Version}' brimel)"
if [[ "$version" != "$expected" ]]; then
  echo "expected: $expected" >&2
  exit 1
fi

echo "== Starting /usr/bin/brimel under Xvfb"
# A private home, so that the start touches none of this machine's user settings.
mkdir -p "$work/home" "$work/tmp"
screenshot="$build/installed-brimel.png"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" TMPDIR="$work/tmp" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    /usr/bin/brimel & program=$!
    shown=0
    for _ in $(seq 1 100); do
      if xwininfo -root -tree | grep -q "Korvatin Brimel"; then shown=1; break; fi
      kill -0 "$program" 2>/dev/null || break
      sleep 0.2
    done
    sleep 2
    import -window root "$1"
    running=0
    kill -0 "$program" 2>/dev/null && running=1
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    if (( ! shown || ! running )); then
      echo "brimel did not show its window (shown=$shown, still running=$running)" >&2
      exit 1
    fi
    echo "brimel showed its window; screenshot: $1"
  ' check "$screenshot"

echo "== Removing"
dpkg -r brimel
installed=0
left=$(ls -d /usr/bin/brimel /usr/bin/brimel-cli /usr/share/applications/brimel.desktop \
  /usr/share/icons/hicolor/*/apps/brimel.png /usr/share/brimel 2>/dev/null || true)
if [[ -n "$left" ]]; then
  echo "left behind after dpkg -r:" >&2
  echo "$left" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' brimel 2>/dev/null | grep -q 'install ok installed'; then
  echo "dpkg still lists brimel as installed" >&2
  exit 1
fi
echo "== The package installed, ran and was removed cleanly"
