#!/usr/bin/env bash
# Builds the whole test suite under ThreadSanitizer in build-tsan and runs every test. A data race,
# a lock-order inversion or a thread leak makes the test program that saw it exit with a failure,
# so the script fails on any report as on any failing test. Not part of test.sh: on CI's two cores
# this build and run would take the job past its time limit.
# The build folder is removed once the run has passed; ZGL_KEEP_BUILDS=1 keeps it, for re-running
# single tests (ctest --test-dir build-tsan -R <pattern> --output-on-failure).
set -euo pipefail
cd "$(dirname "$0")/.."

# This compiler's ThreadSanitizer maps its shadow memory at fixed places and cannot start when the
# kernel randomises addresses with more than 28 bits: run without that randomisation there.
rnd_bits="$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)"
if [ "$rnd_bits" -gt 28 ] && [ -z "${ZGL_TSAN_NO_ASLR:-}" ]; then
  exec env ZGL_TSAN_NO_ASLR=1 setarch "$(uname -m)" -R "$0" "$@"
fi

scripts/install-deps.sh
jobs="$(nproc)"

# The thread-sanitizer preset of CMakePresets.json, in build-tsan/. Its test preset leaves out the
# soak (label "soak"; it runs in the plain pass of scripts/test.sh only) and the test of the test
# job's steps (label "job", which runs no program of the build), and sets TSAN_OPTIONS
# (the suppressions, then what TSAN_OPTIONS held already).
scripts/build.sh thread-sanitizer
ctest --preset thread-sanitizer -j "$jobs"
[ "${ZGL_KEEP_BUILDS:-0}" = 1 ] || rm -rf build-tsan
