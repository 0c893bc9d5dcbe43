#!/usr/bin/env bash
# Installs every build and test dependency from Debian packages.
set -euo pipefail
packages=(
  build-essential clang-14 cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev
  qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev fonts-noto-core libbenchmark-dev libclang-rt-14-dev
  gstreamer1.0-plugins-base clang-format-14 python3
  xvfb xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
