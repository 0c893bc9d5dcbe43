#!/usr/bin/env bash
# Installs what is missing, builds the client and runs it. While the settings asset
# (assets/Kavrolin/client-settings.json) points at the sample world's address, the sample
# world is started on loopback first (player "demo", password "demo1234").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --parallel "$(nproc)" --target kavrolin kavrolin-sample-server

sample="http://127.0.0.1:8765/"
settings=${KV_ASSETS_DIR:-assets}/Kavrolin/client-settings.json
if grep -q "\"$sample\"" "$settings" 2>/dev/null; then
  "$build/app/kavrolin-sample-server" --port 8765 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null && break
    sleep 0.1
  done
fi
"$build/app/kavrolin" "$@"
