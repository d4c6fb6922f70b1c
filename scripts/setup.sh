#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the project.
# Does nothing when they are all present; runs apt-get update only when something is missing.
set -euo pipefail

PACKAGES=(
  g++ clang cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libfreetype-dev libfontconfig-dev
  fonts-liberation fonts-dejavu-core
  xvfb xdotool x11-utils x11-apps
  libjpeg-turbo-progs openssl imagemagick
  procps time
  dpkg-dev file xscreensaver
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
