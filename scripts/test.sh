#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a plain optimised build,
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer; and a short fuzzing run.
# The test runs leave most of the cores idle (their programs mostly wait on timers and sockets), so
# each runs beside a build: the plain tests beside the sanitizer build, the sanitizer tests beside
# the fuzzers' libraries. What runs beside writes to a log of its own, shown once it has ended
# (the tests' own output comes after the build's, so that the end of the job's output names any
# test that failed); the script fails when any step fails. The plain build leaves out the benchmarks, which
# no test runs (scripts/build.sh plain builds them).
# Each build folder is removed once its run has passed, and each build's object files and
# precompiled headers once its programs are linked, so that the whole job fits on a small disk (the
# plain and the sanitizer build together would need about 3.5 GB); ZGL_KEEP_BUILDS=1 keeps them all
# (for re-running single tests or building again). Each step's end prints a timing line (its wall
# time and the CPU time of all it ran), and the job's end its whole wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
job_start="$EPOCHREALTIME"
jobs="$(nproc)"
keep="${ZGL_KEEP_BUILDS:-0}"
logs="$(mktemp -d)"
# Each build and test step runs in a process group of its own (its pid is the group's id), so that
# whatever it started goes with it: when the script stops, because a step failed, on Ctrl-C or on
# TERM, every step still running is ended whole. A background job of a script is in the script's
# own group, and ending only its shell left the compilers it had started running under init.
# A hard stop (a runner's timeout: KILL to the script's group) runs no trap, and the steps' groups
# are not the script's: each group's leader also ends its group once the script is gone. It holds
# the reading end of a pipe whose writing end only the script holds, and the end of the file
# comes when the script's process is gone, however it went. A parent-death signal would not do:
# it reaches the leader alone, not what the leader started (cmake's ninja, ctest's tests).
side_pid=""   # the step running beside, while there is one
ahead_pid=""  # the step the script waits for, while there is one
end_steps() {
  local pid
  for pid in $side_pid $ahead_pid; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}
trap 'end_steps; rm -rf "$logs"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkfifo "$logs/alive"
exec {alive}<>"$logs/alive"

# step NAME COMMAND...: the leader of a step's group. Runs COMMAND and writes the step's timing
# line to $logs/NAME.time: its wall time and the CPU time of everything it started (the shell's
# reaped children, which include their own reaped children: the compilers, the test programs).
# Once the script is gone it ends the group: TERM first, which ninja passes on to the compilers
# (each in a group of ninja's own), then KILL to what is left after 10 s.
step() {
  local name="$1" start="$EPOCHREALTIME" status=0 watch command ended user sys grace
  shift
  exec {gone}<"$logs/alive" {alive}>&-
  cat <&"$gone" >/dev/null &
  watch=$!
  exec {gone}<&-
  "$@" &
  command=$!
  wait -n -p ended "$command" "$watch" || status=$?
  if [ "$ended" = "$watch" ]; then
    trap '' TERM
    kill -TERM -- "-$BASHPID"
    sleep 10 &
    grace=$!
    wait -n "$command" "$grace" || true
    rm -rf "$logs"
    kill -KILL -- "-$BASHPID"
  fi
  kill "$watch" 2>/dev/null || true
  times >"$logs/$name.cpu"
  { read -r _ _; read -r user sys; } <"$logs/$name.cpu"
  awk -v name="$name" -v start="$start" -v end="$EPOCHREALTIME" -v user="$user" -v sys="$sys" -v status="$status" '
    function seconds(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    BEGIN { printf "==== %s: %.1f s wall, %.1f s CPU (%.1f user, %.1f system), exit status %d\n",
                   name, end - start, seconds(user) + seconds(sys), seconds(user), seconds(sys), status }' \
    >"$logs/$name.time"
  return "$status"
}
# in_group NAME COMMAND...: starts COMMAND as a step in the background in a process group of its
# own (job control is on just while it starts; the step's own children stay in its group); its
# pid is in $!.
in_group() {
  set -m
  step "$@" &
  set +m
}
# ahead NAME COMMAND...: runs COMMAND in a group of its own and waits for it (a signal to the
# script stops the wait at once); shows its timing line and answers its exit status.
ahead() {
  local status=0
  in_group "$@"
  ahead_pid=$!
  wait "$ahead_pid" || status=$?
  ahead_pid=""
  cat "$logs/$1.time"
  return "$status"
}
# beside NAME COMMAND...: starts COMMAND in a group of its own, its output going to the log NAME.
beside() {
  in_group "$@" >"$logs/$1" 2>&1
  side_pid=$!
}
# joined NAME: waits for the step started beside, shows its log and timing line, and answers its
# exit status.
joined() {
  local status=0
  wait "$side_pid" || status=$?
  side_pid=""
  echo "---- $1 (ran beside the step above; exit status $status) ----"
  cat "$logs/$1"
  echo "---- end of $1 ----"
  cat "$logs/$1.time"
  return "$status"
}

# drop_objects DIR: removes the object files and precompiled headers of a linked build.
drop_objects() {
  [ "$keep" = 1 ] || find "$1" \( -name '*.o' -o -name '*.gch' \) -delete
}

ahead "install" scripts/install-deps.sh

# The builds are the presets of CMakePresets.json: plain in build/, sanitizers in build-asan/,
# the fuzzers in build-fuzz/. Each compiles the libraries as unity builds (cmake/UnityBuilds.cmake):
# they were about half of each build's compiler time, most of it in the headers every file parses
# again. The presets leave that off, so that a normal build compiles each file on its own.
ahead "plain build" scripts/build.sh plain -DZGL_BUILD_BENCHMARKS=OFF -DZGL_UNITY_LIBRARIES=ON -DZGL_TESTS_BY_SUITE=ON
# Once linked, the programs need no object files or precompiled headers: they go before the
# sanitizer build starts beside the tests (about 600 MB), and the plain build as soon as its tests
# have passed, long before the sanitizer build links its programs (the larger part of its 2.3 GB).
drop_objects build
beside "sanitizer build" scripts/build.sh sanitizers -DZGL_UNITY_LIBRARIES=ON -DZGL_TESTS_BY_SUITE=ON
ahead "plain tests" ctest --preset plain -j "$jobs"
[ "$keep" = 1 ] || rm -rf build
joined "sanitizer build"
drop_objects build-asan

# Beside the sanitizer tests: the fuzzers' libraries, at -O0 (half the time of -O1, for a run that
# checks that they start and find nothing at once). Once the sanitizer tests have passed and their
# build is gone, each fuzzer is linked and makes a short fuzzing run with a fixed seed and a fixed
# number of runs (scripts/fuzz.sh --fixed), so that one tree gets one verdict however busy the
# machine is (about 90 s on two quiet cores); it fails when a fuzzer finds a crash (the crashing
# input stays in build-fuzz/). A fuzzer is linked just before its run and removed once it has
# passed (--one-at-a-time): the fuzzers' programs beside the sanitizer build's took the job past
# 4 GB of disk. The long runs of scripts/fuzz.sh take random seeds and a time budget instead.
# The soak (label "soak": a minute of sixteen instances against a busy system, and its memory
# figures) runs in the plain pass; under the sanitizers its memory check is off and it adds more
# than a minute, so the sanitizers' test preset leaves it out (ctest --test-dir build-asan -L soak
# runs it there); so does the test of this script's own steps (label "job"), which runs no program
# of the build. The preset also sets ASAN_OPTIONS and UBSAN_OPTIONS. The tests' log is shown
# after the fuzzers' build, so that the end of the output of a job they fail names the test.
# Both test passes register one CTest test per GoogleTest suite (ZGL_TESTS_BY_SUITE): a sanitizer
# program's start costs about half a second of CPU, more than most of its tests.
fuzz=(env ZGL_FUZZ_OPTIMISATION=-O0 ZGL_FUZZ_UNITY=1 ZGL_FUZZ_BUILD_JOBS="$jobs" scripts/fuzz.sh)
beside "sanitizer tests" ctest --preset sanitizers -j "$jobs"
building=0
ahead "fuzzers' libraries build" "${fuzz[@]}" --libraries-only || building=$?
joined "sanitizer tests"
[ "$building" = 0 ] || exit "$building"
[ "$keep" = 1 ] || rm -rf build-asan
ahead "fuzzers link and run" "${fuzz[@]}" --fixed --one-at-a-time
[ "$keep" = 1 ] || rm -rf build-fuzz
awk -v start="$job_start" -v end="$EPOCHREALTIME" \
  'BEGIN { printf "==== the test job: %.0f s wall (%.1f min)\n", end - start, (end - start) / 60 }'
