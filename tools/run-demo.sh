#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo MSTS installation in a fresh program
# folder and starts Vantorel on it; with --light first, the light edition Torelino,
# whose settings live in a fresh configuration folder.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
demo="$(mktemp -d /tmp/vantorel-demo.XXXXXX)"
if [ -x build/tools/mstsgen/mstsgen ]; then
  build/tools/mstsgen/mstsgen --out "$demo/MSTS" --engines 60 --wagons 140 --seed 1 --program-folder "$demo/program"
fi
mkdir -p "$demo/program"
echo "Demo installation: $demo/MSTS  (program folder: $demo/program)"
if [ "${1:-}" = "--light" ]; then
  shift
  # The light edition reads its paths from its own settings, not from settings.bin.
  conf="$demo/config/Vantorel Light"
  mkdir -p "$conf"
  editor="$(command -v xdg-open || echo xdg-open)"
  cat > "$conf/Vantorel Light.conf" <<CONF
[Paths]
Program%20Path=$demo/MSTS
Consists%20Path=$demo/MSTS/TRAINS/CONSISTS
Trainset%20Path=$demo/MSTS/TRAINS/TRAINSET
Sound%20Path=$demo/MSTS/SOUND
Editor%20Path=$editor
CONF
  echo "Light edition settings: $conf"
  XDG_CONFIG_HOME="$demo/config" VANTOREL_HOME="$demo/program" exec build/apps/Torelino "$@"
fi
VANTOREL_HOME="$demo/program" exec build/apps/Vantorel "$@"
