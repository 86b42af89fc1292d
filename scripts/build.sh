#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh <folder> [extra cmake arguments...]
# ZGL_TARGETS="a b" builds only those targets (and what they need); ZGL_JOBS=N runs N compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1
# ccache only when asked for (ZGL_CCACHE=1): on a fresh machine it just doubles the disk use.
ccache_arg="-DZGL_CCACHE=$([ "${ZGL_CCACHE:-0}" = 1 ] && echo ON || echo OFF)"
cmake -S . -B "$dir" -G Ninja "$ccache_arg" "$@" >/dev/null
# shellcheck disable=SC2086  # the targets are separate words
cmake --build "$dir" --parallel "${ZGL_JOBS:-$(nproc)}" ${ZGL_TARGETS:+--target $ZGL_TARGETS}
