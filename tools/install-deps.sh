#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Vantorel.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ qt6-base-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev \
           xvfb openbox xdotool x11-utils; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# The font families the window tests measure texts with, one run each.
for pkg in fonts-dejavu-core fonts-urw-base35; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
dpkg -s fonts-liberation >/dev/null 2>&1 || dpkg -s fonts-liberation2 >/dev/null 2>&1 || need+=(fonts-liberation)
# Qt's own texts (the standard buttons) in the light edition's languages.
dpkg -s qt6-translations-l10n >/dev/null 2>&1 || need+=(qt6-translations-l10n)
# The desktop's opener (xdg-open): the "Wordpad" editor choice and the help page go through it.
dpkg -s xdg-utils >/dev/null 2>&1 || need+=(xdg-utils)
if ((${#need[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages: ${need[*]}" >&2
      echo "Installing them needs the super-user: apt-get install ${need[*]}" >&2
      exit 1
    fi
    SUDO=sudo
  fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi
