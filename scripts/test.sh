#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a plain optimised build,
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer; then a short fuzzing run.
# Each build folder is removed once its run has passed, so that the whole job fits on a small disk
# (the plain and the sanitizer build together would need about 3.5 GB); ZGL_KEEP_BUILDS=1 keeps
# them (for re-running single tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
keep="${ZGL_KEEP_BUILDS:-0}"

# The builds are the presets of CMakePresets.json: plain in build/, sanitizers in build-asan/.
scripts/build.sh plain
ctest --preset plain -j "$jobs"
[ "$keep" = 1 ] || rm -rf build

scripts/build.sh sanitizers
# The soak (label "soak": a minute of sixteen instances against a busy system, and its memory
# figures) runs in the plain pass; under the sanitizers its memory check is off and it adds more
# than a minute, so the sanitizers' test preset leaves it out (ctest --test-dir build-asan -L soak
# runs it there). The preset also sets ASAN_OPTIONS and UBSAN_OPTIONS.
ctest --preset sanitizers -j "$jobs"
[ "$keep" = 1 ] || rm -rf build-asan

# ---- Final, separate step: a bounded fuzzing run of 90 s over every fuzz target, split by the
# weights in scripts/fuzz.sh, built with clang and libFuzzer in build-fuzz. It fails the script
# when a fuzzer finds a crash (the crashing input stays in build-fuzz/).
scripts/fuzz.sh 90
[ "$keep" = 1 ] || rm -rf build-fuzz
