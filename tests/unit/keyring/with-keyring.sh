#!/bin/sh
# Runs a command on a private session bus with a keyring daemon of its own (its login collection
# unlocked), in a private home, so that no test reaches the keyring of the person running it.
# Usage: with-keyring.sh COMMAND [ARGUMENTS...]; exits with the command's code.
set -u
for program in dbus-run-session gnome-keyring-daemon; do
  command -v "$program" >/dev/null || { echo "with-keyring.sh: $program is not installed" >&2; exit 2; }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/brimel-keyring.XXXXXX") || exit 2
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime" "$home/data" "$home/config" "$home/cache"
export HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data"
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
unset DBUS_SESSION_BUS_ADDRESS BRIMEL_KEYRING

# The daemon reads the login password on standard input, creates the login collection with it and
# leaves it unlocked; it ends by itself when the bus goes away with dbus-run-session.
# The tests learn the bus, the daemon's keyrings folder and that password, to start it again.
export BRIMEL_TEST_KEYRING_DATA="$home/data" BRIMEL_TEST_KEYRING_PASSWORD=keyring-test-password
dbus-run-session -- sh -c '
  printf %s "$BRIMEL_TEST_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
    { echo "with-keyring.sh: gnome-keyring-daemon did not start" >&2; exit 2; }
  # The daemon may claim its name on the bus a moment after it returned: wait (10 s at most).
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  BRIMEL_TEST_KEYRING_BUS="$DBUS_SESSION_BUS_ADDRESS" exec "$@"' with-keyring "$@"
status=$?
exit "$status"
