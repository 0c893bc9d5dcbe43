#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan in build-asan/ and runs every test there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KV_ASAN_BUILD_DIR:-build-asan}
# (clang 14 cannot build the coroutines with the function check: it is left out with vptr)
flags="-fsanitize=address,undefined -fno-sanitize=vptr,function -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" --parallel "${KV_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
# Leaks are not looked at: Qt's plugins and fonts keep memory until exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "${KV_JOBS:-$(nproc)}" "$@"
