#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring (Secret Service),
# so keychain tests talk to a real Secret Service without touching the user's own keyring.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share" "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
dbus-run-session -- sh -c '
  printf "stagora-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
