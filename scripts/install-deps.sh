#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run the client.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache git
  # libraries
  libgtkmm-3.0-dev libsoup-3.0-dev libbrotli-dev nlohmann-json3-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  libqrencode-dev libzbar-dev liblitehtml-dev libgumbo-dev libx11-xcb-dev libpng-dev zlib1g-dev
  # media at run time
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-nice glib-networking
  # tests
  googletest libgtest-dev libgmock-dev libxtst-dev xvfb xauth dbus dbus-x11 imagemagick
  # end-to-end tests read the program through its accessibility tree
  libatspi2.0-dev at-spi2-core
  # interop tests: a phone on a browser's WebRTC (about 430 MB once)
  chromium
  # fonts step: WOFF2 to TrueType
  woff2
)

# the fonts step below fetches with npm
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "run this script as root (or install them with apt-get)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Font files of the app's type families (from the npm registry; nothing is fetched when they are in place).
bash "$(dirname "$0")/install-fonts.sh"
