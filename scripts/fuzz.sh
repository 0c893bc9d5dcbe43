#!/usr/bin/env bash
# Builds the decoder fuzz target (clang, libFuzzer, AddressSanitizer, UBSan) in its own folder
# and runs it for a bounded time; the corpus grows in the build folder across runs.
# Usage: bash scripts/fuzz.sh [seconds, default 300]   (KV_FUZZ_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-300}
build=${KV_FUZZ_DIR:-build-fuzz}
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=ON -DKV_FUZZ=ON
cmake --build "$build" --parallel "${KV_JOBS:-$(nproc)}" --target kv_fuzz_decoder
mkdir -p "$build/corpus" "$build/artifacts"
# The first folder collects new inputs; the others are the seeds: the test and bench fixtures.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/bench/kv_fuzz_decoder" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -dict=bench/fuzz/decoder.dict -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1 "$build/corpus" tests/fixtures bench/fixtures bench/fuzz/seeds
