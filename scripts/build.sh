#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh <preset | folder> [extra cmake arguments...]
# A preset of CMakePresets.json (plain, sanitizers, thread-sanitizer, fuzzers, release) names the
# folder and the options; a folder name instead configures that folder with the arguments alone.
# ZGL_TARGETS="a b" builds only those targets (and what they need); ZGL_JOBS=N runs N compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-plain}"
shift || true
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1
# ccache only when asked for (ZGL_CCACHE=1): on a fresh machine it just doubles the disk use.
ccache_arg="-DZGL_CCACHE=$([ "${ZGL_CCACHE:-0}" = 1 ] && echo ON || echo OFF)"
jobs="${ZGL_JOBS:-$(nproc)}"
if cmake --list-presets=configure 2>/dev/null | grep -q "^  \"$what\" "; then
  cmake --preset "$what" "$ccache_arg" "$@" >/dev/null
  # shellcheck disable=SC2086  # the targets are separate words
  cmake --build --preset "$what" --parallel "$jobs" ${ZGL_TARGETS:+--target $ZGL_TARGETS}
else
  cmake -S . -B "$what" -G Ninja "$ccache_arg" "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$what" --parallel "$jobs" ${ZGL_TARGETS:+--target $ZGL_TARGETS}
fi
