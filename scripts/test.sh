#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a plain optimised build,
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer; and a short fuzzing run.
# Where a step leaves cores idle another one runs beside it: the plain tests beside the fuzzers'
# build, and the fuzzing run (one fuzzer at a time) beside the sanitizer build. What runs beside
# writes to a log of its own, shown once it has ended; the script fails when any step fails.
# Each build folder is removed once its run has passed, so that the whole job fits on a small disk
# (the plain and the sanitizer build together would need about 3.5 GB); ZGL_KEEP_BUILDS=1 keeps
# them (for re-running single tests).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
keep="${ZGL_KEEP_BUILDS:-0}"
logs="$(mktemp -d)"
side_pid=""
# A step still running beside when the script stops goes with it.
trap '[ -z "$side_pid" ] || kill "$side_pid" 2>/dev/null || true; rm -rf "$logs"' EXIT

# beside NAME COMMAND...: starts COMMAND in the background, its output going to the log NAME.
beside() {
  local name="$1"
  shift
  "$@" >"$logs/$name" 2>&1 &
  side_pid=$!
}
# joined NAME: waits for the step started beside, shows its log, and answers its exit status.
joined() {
  local status=0
  wait "$side_pid" || status=$?
  side_pid=""
  echo "---- $1 (ran beside the step above; exit status $status) ----"
  cat "$logs/$1"
  echo "---- end of $1 ----"
  return "$status"
}

# The builds are the presets of CMakePresets.json: plain in build/, sanitizers in build-asan/,
# the fuzzers in build-fuzz/.
scripts/build.sh plain
beside "plain tests" ctest --preset plain -j "$jobs"
fuzz_build=0
ZGL_FUZZ_BUILD_JOBS="$jobs" scripts/fuzz.sh --build-only || fuzz_build=$?
joined "plain tests"
[ "$fuzz_build" = 0 ] || exit "$fuzz_build"
[ "$keep" = 1 ] || rm -rf build

# A bounded fuzzing run of 90 s over every fuzz target, split by the weights in scripts/fuzz.sh; it
# fails when a fuzzer finds a crash (the crashing input stays in build-fuzz/).
beside "fuzzing" scripts/fuzz.sh --run-only 90
sanitizer_build=0
scripts/build.sh sanitizers || sanitizer_build=$?
joined "fuzzing"
[ "$sanitizer_build" = 0 ] || exit "$sanitizer_build"
[ "$keep" = 1 ] || rm -rf build-fuzz

# The soak (label "soak": a minute of sixteen instances against a busy system, and its memory
# figures) runs in the plain pass; under the sanitizers its memory check is off and it adds more
# than a minute, so the sanitizers' test preset leaves it out (ctest --test-dir build-asan -L soak
# runs it there). The preset also sets ASAN_OPTIONS and UBSAN_OPTIONS.
ctest --preset sanitizers -j "$jobs"
[ "$keep" = 1 ] || rm -rf build-asan
