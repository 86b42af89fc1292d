#!/usr/bin/env bash
# The test job's steps end with the job, however the job stops. scripts/test.sh runs in a folder of
# its own over fake steps that each start processes and wait: its package step and scripts do
# nothing, its builds run the real ninja over rules that sleep (ninja puts each rule's command in a
# process group of its own, as it does the compilers), and its tests the real ctest over tests that
# sleep. Once the job has reached a stage, it is stopped by a hard stop (KILL to the job's process
# group, as a runner's timeout does; no trap runs) or by TERM to the script, and every process
# it started must be gone within 20 s. Each process of the fake job carries a mark in its
# environment, so that a process left running is found whatever started it.
#
#   tests/job/StepsEndWithTheJobTest.sh SOURCE_DIR
set -uo pipefail
root="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/zgl-job-test.XXXXXX)"
mark="ZGL_FAKE_JOB=$work"
failures=0
job=""

# left_running: the ids of the processes that carry this run's mark.
left_running() {
  grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
  return 0
}

# gone_within TRIES: whether the processes of this run are gone within TRIES looks, 0.5 s apart.
gone_within() {
  for _ in $(seq "$1"); do
    [ -z "$(left_running)" ] && return 0
    sleep 0.5
  done
  return 1
}

# A fake job still running when this test ends (it failed, or it was stopped) goes with it, and
# its folder once nothing of it writes there.
trap '[ -z "$job" ] || kill -KILL -- "-$job" 2>/dev/null; gone_within 40; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The fake tree: what scripts/test.sh calls. A step sleeps when its name is in $ZGL_FAKE_WAITERS
# and returns at once otherwise; a waiting process writes a line to $work/waiting once it waits.
# The processes ninja and ctest start write the line themselves; the fuzz step's sleep is a
# grandchild of the step's shell.
make_tree() {
  local tree="$1"
  mkdir -p "$tree/scripts" "$tree/bin"
  cp "$root/scripts/test.sh" "$tree/scripts/"
  printf '#!/usr/bin/env bash\nexit 0\n' >"$tree/scripts/install-deps.sh"
  cat >"$tree/scripts/build.sh" <<'EOF'
#!/usr/bin/env bash
folder=build
[ "$1" = sanitizers ] && folder=build-asan
mkdir -p "$folder"
[[ " $ZGL_FAKE_WAITERS " == *" build-$1 "* ]] || exit 0
printf 'rule wait\n  command = echo $out >>%s/waiting; exec sleep 120\nbuild a: wait\nbuild b: wait\n' \
  "$ZGL_FAKE_WORK" >"$folder/build.ninja"
exec ninja -C "$folder" -j 2
EOF
  cat >"$tree/scripts/fuzz.sh" <<'EOF'
#!/usr/bin/env bash
mkdir -p build-fuzz
[[ " $ZGL_FAKE_WAITERS " == *" fuzz "* ]] || exit 0
bash -c 'echo fuzz >>"$ZGL_FAKE_WORK/waiting"; sleep 120; true' &
wait
EOF
  # ctest --preset NAME ...: the real ctest over two tests that wait, or none.
  cat >"$tree/bin/ctest" <<'EOF'
#!/usr/bin/env bash
preset="$2"
dir="$ZGL_FAKE_WORK/ctest-$preset"
mkdir -p "$dir"
if [[ " $ZGL_FAKE_WAITERS " == *" tests-$preset "* ]]; then
  for t in one two; do
    echo "add_test($t sh -c \"echo $t >>$ZGL_FAKE_WORK/waiting; exec sleep 120\")"
  done >"$dir/CTestTestfile.cmake"
else
  : >"$dir/CTestTestfile.cmake"
fi
exec /usr/bin/ctest --test-dir "$dir" -j 2 --no-tests=ignore
EOF
  chmod +x "$tree/scripts/"*.sh "$tree/bin/ctest"
}

# stage | steps that wait there | processes waiting once it is reached
STAGES=(
  "the plain build|build-plain|2"
  "the sanitizer build beside the plain tests|build-sanitizers tests-plain|4"
  "the sanitizer tests beside the fuzzers|tests-sanitizers fuzz|3"
)
# how the job is stopped | the signal | sent to
STOPS=(
  "a hard stop|KILL|group"
  "TERM to the script|TERM|script"
)

for stage_row in "${STAGES[@]}"; do
  IFS='|' read -r stage waiters expected <<<"$stage_row"
  for stop_row in "${STOPS[@]}"; do
    IFS='|' read -r stop signal target <<<"$stop_row"
    case="$stop at $stage"
    run="$work/run-$RANDOM$RANDOM"
    make_tree "$run/tree"
    : >"$run/waiting"
    # A session of its own, so that the script's id is also its process group's.
    env "$mark" ZGL_FAKE_WORK="$run" ZGL_FAKE_WAITERS="$waiters" PATH="$run/tree/bin:$PATH" \
      setsid "$run/tree/scripts/test.sh" >"$run/job.log" 2>&1 &
    job=$!
    for _ in $(seq 300); do
      [ "$(wc -l <"$run/waiting")" -ge "$expected" ] && break
      sleep 0.1
    done
    if [ "$(wc -l <"$run/waiting")" -lt "$expected" ]; then
      echo "FAILED: $case: the job did not reach the stage; its output:"
      cat "$run/job.log"
      failures=$((failures + 1))
    else
      if [ "$target" = group ]; then kill "-$signal" -- "-$job"; else kill "-$signal" "$job"; fi
      wait "$job" 2>/dev/null
      if ! gone_within 40; then
        left="$(left_running)"
        echo "FAILED: $case: processes left running 20 s after the stop:"
        # shellcheck disable=SC2086  # one id a word
        ps -o pid,pgid,ppid,args -p "$(echo $left | tr ' ' ',')"
        failures=$((failures + 1))
      else
        echo "ok: $case: every process the job started is gone"
      fi
    fi
    # Whatever is left of this case goes before the next (only the processes it started).
    for pid in $(left_running); do kill -KILL "$pid" 2>/dev/null; done
    job=""
  done
done

[ "$failures" = 0 ]
