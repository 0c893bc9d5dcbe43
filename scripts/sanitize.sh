#!/usr/bin/env bash
# Builds the client and every test with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer in a folder of its own and runs the whole suite there; any report fails it.
# Usage: bash scripts/sanitize.sh [ctest arguments]   (KV_SANITIZE_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${KV_SANITIZE_DIR:-build-sanitize}
# clang 14 cannot build coroutines with the function-type check (a compiler fault): it is left out.
sanitizers="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build "$build" --parallel "${KV_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside the system's font and graphics libraries, reached by any text drawn, are theirs.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir "$build" --output-on-failure --parallel "${KV_JOBS:-$(nproc)}" "$@"
