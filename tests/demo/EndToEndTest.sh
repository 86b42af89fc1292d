#!/usr/bin/env bash
# The demonstration end to end, as scripts/run.sh runs it but without the package step:
# scripts/demo.sh over the build folder given, in two network namespaces of its own. It checks the
# summary's results, and in the simulated system's log what the summary's rows stand for: the
# 'qnt4' of the host's last X, no write of the system's own changes back to it, and the
# reconnection after the chunk was restored. Skipped (exit 77) where namespaces are refused.
#
#   tests/demo/EndToEndTest.sh BUILD_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d /tmp/zgl-demo-test.XXXXXX)"
results="$work/results"

fail() {
  echo "FAILED: $1"
  [ -f "$results/summary.txt" ] && cat "$results/summary.txt"
  echo "(results kept in $results)"
  exit 1
}

"$root/scripts/demo.sh" --build "$build" --out "$results"
status=$?
if [ "$status" = 77 ]; then
  rm -rf "$work"
  echo "skipped: network namespaces are refused here (the demonstration needs root for them)"
  exit 77
fi
summary="$results/summary.txt"
log="$results/system.log"
[ -f "$summary" ] && [ -f "$log" ] || fail "no summary or no system log (demo.sh ended with $status)"
[ "$status" = 0 ] || fail "demo.sh ended with status $status"

# ---- The summary: every row passed, with the figures the demonstration promises.
rows="$(grep -cE '^ *[0-9]+  (ok|FAILED) ' "$summary")"
[ "$rows" -ge 13 ] || fail "the summary has $rows rows"
grep -qE '^ *[0-9]+  FAILED ' "$summary" && fail "a row failed"
grep -q "^All $rows steps passed." "$summary" || fail "the summary does not say that every step passed"
for figure in "components registered" "reached the system as 'qnt4': median" "reached X and Y: median" \
              "none written back" "snapshot 123 recalled" "reconnected as cp#" \
              "host change to bytes at the system:" "system change to host parameter:" \
              "discovery to listed row:" "chunk restore to reconnected:" "connected.png"; do
  grep -qF "$figure" "$summary" || fail "the summary lacks \"$figure\""
done
grep -qE "chunk .*'orva' [0-9]+ bytes" "$summary" || fail "the summary names no 'orva' chunk"
for file in discovery.png connected.png connected@2x.png connected.txt; do
  [ -s "$results/snapshots/$file" ] || fail "no snapshot $file"
done
[ -n "$(find "$results/home" -name '*.log')" ] || fail "no plug-in log file under HOME"

# ---- The system's log, read on its own.
# The host's last X (0.74 at the host, 480 at the system) arrived as a write of channel 1's position.
grep -qE " recv cp#[0-9]+ 'qnt4' a=\[MatrixRow Trajectory TimeBase\]\(1\) .*pt=\(480\.000000,250\.000000\)" "$log" ||
  fail "no 'qnt4' of X = 480 at the system"
# None of the system's own changes came back to it as a write.
while read -r point; do
  grep -q " recv cp#[0-9]* 'qnt4' .*pt=($point)" "$log" && fail "the system's change to ($point) was written back"
done < <(sed -n 's/.* action setValue MatrixRow Position value(p)=\([-0-9.]*,[-0-9.]*\).*/\1/p' "$log")
[ "$(grep -c ' action setValue MatrixRow Position ' "$log")" -ge 20 ] || fail "the system made fewer than 20 changes"
# The first session closed with its instance, and the restored instance connected again and asked
# for channel 1's values.
first="$(grep -m1 -oE ' open cp#[0-9]+' "$log" | sed 's/ open //')"
closed_at="$(grep -nE " close $first\$" "$log" | head -1 | cut -d: -f1)"
[ -n "$closed_at" ] || fail "the first session $first never closed"
again="$(tail -n +"$closed_at" "$log" | grep -m1 -oE ' open cp#[0-9]+' | sed 's/ open //')"
[ -n "$again" ] || fail "no connection after the first instance went"
# (grep reads all of tail's output: a grep -q that stops at its first match would end tail with
# SIGPIPE, which pipefail turns into a failure when tail had more to write.)
tail -n +"$closed_at" "$log" | grep -E " recv $again 'qnt1' .*MatrixRow" >/dev/null ||
  fail "the reconnected $again subscribed no channel"

verdict="$(grep '^All ' "$summary")"
rm -rf "$work"
echo "passed: $verdict"
