#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo MSTS installation in a fresh program
# folder and starts Vantorel on it.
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
VANTOREL_HOME="$demo/program" exec build/apps/Vantorel "$@"
