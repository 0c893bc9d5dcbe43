#!/usr/bin/env bash
# Builds the client and the benchmarks in Release and runs each benchmark against its floor;
# the sign-in memory case uses the Debug build (see below).
# Usage: bash scripts/bench.sh [start-up runs]   (KV_BENCH_DIR picks the build folder;
# KV_VILLAGE_SECONDS the stretch each view's CPU share is measured over, default 20)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
build=${KV_BENCH_DIR:-bench-build}
runs=${1:-15}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=ON || exit 1
cmake --build "$build" --parallel "${KV_JOBS:-$(nproc)}" \
  --target kavrolin kv_bare_label kv_bench_startup kv_bench_codec kv_bench_api kv_bench_stage kv_bench_rescale kv_bench_scene \
  kv_bench_panel kv_bench_client kv_bench_village || exit 1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_LOGGING_RULES="qt.qpa.*=false"
status=0
echo "== codec: decoding a large village overview, writing a large request record"
"$build/bench/kv_bench_codec" --benchmark_color=false || status=1
echo
echo "== ApiClient against bare QNetworkAccessManager, loopback"
"$build/bench/kv_bench_api" --benchmark_color=false || status=1
echo
echo "== one frame of the entry backdrop at the window's 420x860 (under 2 ms), and at 1080x1920"
"$build/bench/kv_bench_stage" --benchmark_color=false || status=1
echo
echo "== rescaling the login view after a resize; the animated login view's CPU share at 1080x1920"
"$build/bench/kv_bench_rescale" --benchmark_color=false || status=1
echo
echo "== a work panel of 100 cards from the reply to the painted frame at 1080x1920 (under 16 ms)"
"$build/bench/kv_bench_panel" --benchmark_color=false || status=1
echo
echo "== one frame of the village fields, the centre and the map with marches (under 2 ms at 420x860, 6 ms at 1080x1920)"
"$build/bench/kv_bench_scene" --benchmark_color=false || status=1
echo "== the village centre at rest (under 2 % of one core at 1080x1920)"
"$build/bench/kv_bench_scene" --rest || status=1
echo "== the village fields at rest, clouds drifting (under 10 % of one core at 1080x1920)"
"$build/bench/kv_bench_scene" --rest-fields || status=1
echo
echo "== start-up to the login view shown, and peak memory, against a bare window with one label"
"$build/bench/kv_bench_startup" --app "$build/app/kavrolin" --floor "$build/bench/kv_bare_label" \
  --runs "$runs" || status=1
for size in 1080x1920 540x960; do
  echo "== the same with the client's window at $size"
  "$build/bench/kv_bench_startup" --app "$build/app/kavrolin" --floor "$build/bench/kv_bare_label" \
    --runs "$runs" --screen "$size" || status=1
done
echo
echo "== the village view at rest, signed in to the sample world at 1080x1920 and 540x960 (CPU, peak memory)"
"$build/bench/kv_bench_village" --client "$build/bench/kv_bench_client" --floor "$build/bench/kv_bare_label" \
  --assets "${KV_ASSETS_DIR:-assets}" --seconds "${KV_VILLAGE_SECONDS:-20}" || status=1
echo
# -login= exists only in debug builds: peak memory after a sign-in is measured on a Debug build
# of the client (its floor comes from the same build), against the sample world in-process.
debug=${KV_BUILD_DIR:-build}
echo "== peak memory after a sign-in into the sample world (Debug build in $debug)"
cmake -S . -B "$debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug || exit 1
cmake --build "$debug" --parallel "${KV_JOBS:-$(nproc)}" --target kavrolin kv_bare_label kv_bench_signin || exit 1
"$debug/bench/kv_bench_signin" --app "$debug/app/kavrolin" --floor "$debug/bench/kv_bare_label" \
  --assets "${KV_ASSETS_DIR:-assets}" || status=1
exit $status
