#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a plain optimised build,
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZGL_SANITIZE=ON -DZGL_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# ---- Final, separate step: a bounded fuzzing run of 60 s over every fuzz target, split by the
# weights in scripts/fuzz.sh, built with clang and libFuzzer in build-fuzz. It fails the script
# when a fuzzer finds a crash.
scripts/fuzz.sh 60
