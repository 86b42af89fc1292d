#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh <preset | folder> [extra cmake arguments...]
# A preset of CMakePresets.json (plain, sanitizers, thread-sanitizer, fuzzers, release) names the
# folder and the options; a folder name instead configures that folder with the arguments alone.
# ZGL_TARGETS="a b" builds only those targets (and what they need); ZGL_JOBS=N runs N compilers.
# A unity unit that does not compile (two of its files define one file-local name, or one leans on
# what another brings in) does not end the build: the unit's files that the compiler's messages
# name (all of its files where they name none) are compiled on their own from then on in this
# folder (listed in <folder>/unity-on-their-own.txt, which the configuration reads) and the build
# goes on, with a notice naming them for the lists in tests/CMakeLists.txt and
# cmake/UnityBuilds.cmake. A file that does not compile on its own either fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-plain}"
shift || true
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1
# ccache only when asked for (ZGL_CCACHE=1): on a fresh machine it just doubles the disk use.
ccache_arg="-DZGL_CCACHE=$([ "${ZGL_CCACHE:-0}" = 1 ] && echo ON || echo OFF)"
jobs="${ZGL_JOBS:-$(nproc)}"
if cmake --list-presets=configure 2>/dev/null | grep -q "^  \"$what\" "; then
  configure=(cmake --preset "$what" "$ccache_arg" "$@")
  build=(cmake --build --preset "$what")
else
  configure=(cmake -S . -B "$what" -G Ninja "$ccache_arg" "$@")
  build=(cmake --build "$what")
fi
# shellcheck disable=SC2086  # the targets are separate words
build+=(--parallel "$jobs" ${ZGL_TARGETS:+--target $ZGL_TARGETS} -- -k 0)
# ZGL_CONFIGURED=<folder>: that folder is configured already (by an earlier call with the same
# arguments), so the build goes without configuring again. ZGL_CONFIGURE_ONLY=1 configures and
# builds nothing.
if [ -n "${ZGL_CONFIGURED:-}" ]; then
  folder="$(cd "$ZGL_CONFIGURED" && pwd)"
else
  folder="$("${configure[@]}" | sed -n 's/^-- Build files have been written to: //p')"
fi
[ "${ZGL_CONFIGURE_ONLY:-0}" = 0 ] || exit 0
[ -n "$folder" ] || { echo "build.sh: the configuration named no build folder" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
for round in 1 2 3 4 5; do
  status=0
  "${build[@]}" 2>&1 | tee "$log" || status=$?
  [ "$status" != 0 ] || exit 0
  # The failed unity units' files. Ninja names each failed object ahead of its compiler's
  # messages; a failed link's messages name the objects they are about (a unit linked whole can
  # bring a definition that the program gives itself, or a call of what it lacks). A unit's source
  # includes its files by their absolute paths; the files named are those whose paths begin a
  # message line.
  found="$(awk -v folder="$folder" '
    function enter(object,   unit, line) {
      unit = folder "/" substr(object, 1, length(object) - 2)
      if (!(unit in units)) {
        units[unit] = 1
        while ((getline line < unit) > 0)
          if (match(line, /^#include "[^"]*"/)) member[unit, substr(line, 11, RLENGTH - 11)] = 1
        close(unit)
      }
      current = unit
    }
    /^FAILED: / {
      current = ""
      if ($NF ~ /\/Unity\/unity_[^\/]*\.(cxx|c)\.o$/) enter($NF)
      next
    }
    /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { current = ""; next }
    /^\/usr\/bin\/ld: / && match($0, /[^ :()]*\/Unity\/unity_[^ \/:()]*\.(cxx|c)\.o/) {
      enter(substr($0, RSTART, RLENGTH))
    }
    # An object of a full archive: <folder>/lib<target>.a(<unit>.o).
    /^\/usr\/bin\/ld: / && match($0, /[^ :()]*lib[^ \/:()]*\.a\(unity_[^ \/:()]*\.(cxx|c)\.o\)/) {
      object = substr($0, RSTART, RLENGTH)
      split(object, piece, "(")
      archive = piece[1]; sub(/\)$/, "", piece[2])
      dir = archive; sub(/[^\/]*$/, "", dir)
      target = substr(archive, length(dir) + 4); sub(/\.a$/, "", target)
      enter(dir "CMakeFiles/" target ".dir/Unity/" piece[2])
    }
    current != "" {
      for (key in member) {
        split(key, part, SUBSEP)
        if (part[1] == current && index($0, part[2] ":") == 1) named[key] = 1
      }
    }
    END {
      for (key in member) {
        split(key, part, SUBSEP)
        if (named[key]) { print part[2]; any[part[1]] = 1 }
      }
      for (key in member) {
        split(key, part, SUBSEP)
        if (!(part[1] in any)) print part[2]
      }
    }' "$log" | sed "s|^$PWD/||" | sort -u)"
  [ -n "$found" ] || exit "$status"
  echo "==== these files do not fit a unity unit; this folder compiles them on their own from now on (add them to the unity lists):"
  sed 's/^/====   /' <<<"$found"
  touch "$folder/unity-on-their-own.txt"
  sort -u -o "$folder/unity-on-their-own.txt" - "$folder/unity-on-their-own.txt" <<<"$found"
  "${configure[@]}" >/dev/null
done
exit "$status"
