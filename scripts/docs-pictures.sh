#!/usr/bin/env bash
# Makes the README's pictures in docs/: the debug client in a real X window against the sample
# world, signed in, on the fields, the map and the store.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --parallel "$(nproc)" --target kavrolin kavrolin-sample-server
python3 tests/smoke/window_smoke.py --client "$build/app/kavrolin" --server "$build/app/kavrolin-sample-server" \
  --assets assets --out "$build/test-output/window-smoke" --docs docs
