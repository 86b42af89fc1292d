#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs the Message reader's fuzzer for a
# bounded time: scripts/fuzz.sh [seconds, default 60]. The seeds in fuzz/corpus/ are read only; the
# inputs the fuzzer finds go to a scratch folder, and a crashing input to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZGL_BUILD_FUZZERS=ON -DZGL_BUILD_TESTS=OFF -DZGL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --parallel 4 --target fuzz_MessageUnflattenFuzzer

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
ASAN_OPTIONS=detect_leaks=1 ./build-fuzz/fuzz/fuzz_MessageUnflattenFuzzer \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -dict=fuzz/message_unflatten.dict -artifact_prefix=build-fuzz/ \
  "$scratch" fuzz/corpus/message_unflatten
