#!/usr/bin/env bash
# Installs, on Debian 12, every package the build, the application and the tests need.
# Idempotent: only what is missing is installed, after a single `apt-get update`.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git python3
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev
  qt6-websockets-dev qt6-pdf-dev qt6-webengine-dev qt6-webengine-dev-tools
  qcoro-qt6-dev qtkeychain-qt6-dev
  # libraries
  nlohmann-json3-dev libsimdjson-dev libicu-dev libsqlite3-dev libssl-dev libzip-dev libqrencode-dev
  libbenchmark-dev
  # fonts
  fonts-inter fonts-croscore
  # test environment: display, session bus, Secret Service, HTML checks (xmllint)
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools libxml2-utils unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
