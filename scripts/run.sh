#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it. Without a configured server
# (assets/Kavrolin/client-settings.json pointing elsewhere), the sample world starts on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --parallel "$(nproc)" --target kavrolin
exec "$build/app/kavrolin" "$@"
