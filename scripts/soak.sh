#!/usr/bin/env bash
# The soak: a console's worth of instances left running against a busy system. Sixteen plug-in
# instances in the test host, each on a channel of its own, all connected by name to the simulated
# system, while the system moves every channel's position ten times a second, switches the
# channels' maps, plays and stops their trajectories and drops its sessions (refusing new ones for
# a while) every few minutes, and the host meanwhile saves and restores chunks and opens and
# closes editors, one instance after the other. The programs run each in a private network
# namespace of its own, joined by a veth pair, as in scripts/demo.sh.
#
#   scripts/soak.sh [--build DIR] [--out DIR] [--seconds N] [--no-memory-check]
#
# N (default $ZGL_SOAK_SECONDS, else 60) is the length of the busy part; from 900 s on, the
# periods are those of a show (a drop every 4 minutes, a map switch a minute, a trajectory every
# 2 minutes), below they shrink so that each thing happens two or three times. At the end it checks:
# every step of the host passed; every instance shows the connected page, the system's maps and
# its channel; the host parameters hold the values the system set last; the host's resident
# memory at the end is at most 5 % above that at the warm-up point (60 s into the busy part, or a
# third of it when shorter); the system holds as many sessions of each kind as there are
# instances; and the plug-in logged no warning or error beyond those that the drops provoke
# (kProvokedWarnings below). It prints the figures (memory, connected counts, warnings by text).
#
# Results in OUT (default DIR/soak, emptied first): scenario.json and host-script.txt (made for
# N), host.log (the test host's steps and the plug-in's log lines), system.log (the simulated
# system's log without its send lines) and home/ (the plug-in's HOME). Exit status: 0 when every
# check passed, 1 when one failed, 2 when something is missing or would not start, 77 when network
# namespaces are refused (they need root). --no-memory-check leaves the memory check out (for a
# sanitizer build, whose allocator keeps freed memory in quarantine); the figures are printed all
# the same.
#
# Nothing is sent in the machine's own network namespace; the namespaces and both programs go at
# the end, also when the script is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/veth-namespaces.sh
. scripts/started-programs.sh

build=build
out=
seconds="${ZGL_SOAK_SECONDS:-60}"
memory_check=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --no-memory-check) memory_check=0; shift ;;
    *) echo "usage: scripts/soak.sh [--build DIR] [--out DIR] [--seconds N] [--no-memory-check]" >&2; exit 2 ;;
  esac
done
out="${out:-$build/soak}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 40 ]; then
  echo "soak: --seconds must be a whole number of at least 40 (got \"$seconds\")" >&2
  exit 2
fi

readonly kSkipped=77
readonly kInstances=16
readonly kChannelsOfParameter=32        # ZGL_SelectedChannelIndex runs from 0 to 32
readonly kMaxGrowthPercent=5
readonly kSystemName="Soak Stage"
readonly kPage="PluginEditor/RootView/SingleChannelView"
readonly kRow="PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/DiscoveredSystemsListView::Row"
readonly kMaps="$kPage/ControlPaneView/ZonegramSelectionView"
readonly kChannelBox="$kPage/ControlPaneView/ChannelSelectorView/juce::ComboBox"
# What the plug-in logs as a warning or an error because of what the soak does, as the plug-in
# writes it: the host asks for the chunks on a host thread of its own (as a console does), which
# the state's writers note.
readonly kChunkOnHostThread="getStateInformation called from other than Message thread"
readonly kStateSavedOffMessageThread="saveState called from non-MessageManager thread"
readonly kProvokedWarnings=("$kChunkOnHostThread" "$kStateSavedOffMessageThread")

sim="$build/tools/zonegram-sim/zonegram-sim"
testhost="$build/tools/aax-test-host/aax-test-host"
plugin="$build/source/aax/ZonegramLivePlugin.so"
for f in "$sim" "$testhost" "$plugin"; do
  if [ ! -e "$f" ]; then
    echo "soak: $f is missing (build first: scripts/build.sh $build)" >&2
    exit 2
  fi
done
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
sim="$(absolute "$sim")"
testhost="$(absolute "$testhost")"
plugin="$(absolute "$plugin")"

ns_system="zgl-soak-system-$$"
ns_host="zgl-soak-host-$$"
veth_system="zsks$$"
veth_host="zskh$$"
sim_pid=
filter_pid=
host_pid=
made_system=0
made_host=0

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop_programs $host_pid $sim_pid $filter_pid
  remove_veth_namespaces
  rm -f "${fifo:-}"
  if [ -n "${SUDO_UID:-}" ] && [ -d "$out" ]; then chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out" 2>/dev/null || true; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

refuse() {
  echo "soak: $1" >&2
  echo "soak: the soak runs the plug-in and the simulated system only inside private network namespaces" >&2
  echo "      of their own; making them needs root. Nothing was started and nothing was sent." >&2
  exit "$kSkipped"
}

# ---- The timeline of the busy part, in seconds from the host's cue
if [ "$seconds" -ge 900 ]; then
  warm=60; tail_s=30; cycle=5
  map_every=60; map_first=10
  traj_every=120; traj_first=15; traj_play=30
  drop_every=240; drop_first=25; drop_down=15
else
  warm=$((seconds / 3)); tail_s=8; cycle=2
  map_every=$((seconds / 10)); map_first=3
  traj_every=$((seconds / 3)); traj_first=5; traj_play=5
  drop_every=$((seconds / 3)); drop_first=8; drop_down=4
fi
# The warm-up point comes after the first drop and reconnection, map switch and trajectory: the
# memory they take the first time (a connection thread's allocator arena, say) is taken once.
readonly move_every=0.1
# How many times a repeated thing fits before the quiet tail: first + (times - 1) x every + length.
fits() { local first=$1 every=$2 length=$3; echo $(( (seconds - tail_s - first - length) / every + 1 )); }
move_times=$(( (seconds - tail_s) * 10 ))
map_times=$(fits "$map_first" "$map_every" 0)
traj_times=$(fits "$traj_first" "$traj_every" "$traj_play")
drop_times=$(fits "$drop_first" "$drop_every" "$drop_down")

# Channel n (zero-based): its name, where it starts and where the system leaves it at the end.
channel_name() { echo "Soak $(($1 + 1))"; }
start_x() { echo $((-600 + 80 * $1)); }
start_y() { echo $((300 - 40 * $1)); }
final_x() { echo $((-750 + 100 * $1)); }
final_y() { echo $((450 - 60 * $1)); }
# A position at the system (-1000 .. 1000) as the host's normalised value.
normalised() { awk -v v="$1" 'BEGIN { printf "%.6f", (v + 1000) / 2000 }'; }

# ---- The results folder
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ] && [ ! -e "$out/host-script.txt" ]; then
  echo "soak: $out is not empty and holds no earlier soak; name another folder with --out" >&2
  exit 2
fi
rm -rf "$out"
mkdir -p "$out/home"
out="$(cd "$out" && pwd)"

# ---- The scenario
{
  echo '{'
  echo "  \"system\": {\"name\": \"$kSystemName\", \"modules\": [{\"sernum\": 3001, \"mlname\": \"$kSystemName Core\"}]},"
  echo '  "network": {"bind": "any", "discovery": true},'
  echo '  "clock": {"pushSeconds": 1.0},'
  echo '  "controlPoints": ['
  for ((n = 0; n < kInstances; n++)); do
    echo "    {\"address\": \"MatrixRow Name $n\", \"value\": \"$(channel_name $n)\"},"
    echo "    {\"address\": \"MatrixRow Position $n\", \"value\": [$(start_x $n), $(start_y $n)]},"
    echo "    {\"address\": \"MatrixRow ZoneGram ID A $n\", \"value\": 1},"
    echo "    {\"address\": \"MatrixRow ZoneGram ID B $n\", \"value\": 2},"
    echo "    {\"address\": \"MatrixRow Trajectory ID $n\", \"value\": 1},"
    sep=','; [ "$n" = $((kInstances - 1)) ] && sep=
    echo "    {\"address\": \"MatrixRow Trajectory Status $n\", \"value\": 0}$sep"
  done
  echo '  ],'
  cat <<'EOF'
  "automation": {
    "maps": [
      {"id": 1, "name": "Stage",
       "nodes": [{"id": 1, "pos": [-800, 600], "output": 0, "name": "Left"},
                 {"id": 2, "pos": [800, 600], "output": 1, "name": "Right"},
                 {"id": 3, "pos": [0, -600], "output": 2, "name": "Rear"}],
       "trisets": [{"id": 1, "name": "Front", "nodes": [1, 2, 3]}]},
      {"id": 2, "name": "Balcony",
       "nodes": [{"id": 1, "pos": [-900, 0], "output": 4, "name": "West"},
                 {"id": 2, "pos": [900, 0], "output": 5, "name": "East"},
                 {"id": 3, "pos": [0, 900], "output": 6, "name": "North"}],
       "trisets": [{"id": 1, "name": "Balcony", "nodes": [1, 2, 3]}]}
    ],
    "trajectories": [
      {"id": 1, "name": "Square",
       "nodes": [{"id": 1, "pos": [-500, 500], "wait": 0.5, "move": 2.0},
                 {"id": 2, "pos": [500, 500], "wait": 0.5, "move": 2.0},
                 {"id": 3, "pos": [500, -500], "wait": 0.5, "move": 2.0},
                 {"id": 4, "pos": [-500, -500], "wait": 0.5, "move": 2.0}]}
    ]
  },
EOF
  echo '  "actions": ['
  # Everything counts from the host's cue, once all instances are connected.
  cue='"afterSignal": {"count": 1}'
  echo "    {$cue, \"delay\": 0.05, \"every\": $move_every, \"times\": $move_times, \"do\": \"movePositions\", \"first\": 0, \"channels\": $kInstances, \"y\": -500},"
  for ((n = 0; n < kInstances; n++)); do
    # The maps swap places and come back; the trajectory plays and stops.
    echo "    {$cue, \"delay\": $map_first, \"every\": $((2 * map_every)), \"times\": $(((map_times + 1) / 2)), \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID A $n\", \"value\": 2},"
    echo "    {$cue, \"delay\": $map_first, \"every\": $((2 * map_every)), \"times\": $(((map_times + 1) / 2)), \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID B $n\", \"value\": 1},"
    if [ "$map_times" -ge 2 ]; then
      echo "    {$cue, \"delay\": $((map_first + map_every)), \"every\": $((2 * map_every)), \"times\": $((map_times / 2)), \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID A $n\", \"value\": 1},"
      echo "    {$cue, \"delay\": $((map_first + map_every)), \"every\": $((2 * map_every)), \"times\": $((map_times / 2)), \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID B $n\", \"value\": 2},"
    fi
    echo "    {$cue, \"delay\": $traj_first, \"every\": $traj_every, \"times\": $traj_times, \"do\": \"setValue\", \"address\": \"MatrixRow Trajectory Status $n\", \"value\": 2},"
    echo "    {$cue, \"delay\": $((traj_first + traj_play)), \"every\": $traj_every, \"times\": $traj_times, \"do\": \"setValue\", \"address\": \"MatrixRow Trajectory Status $n\", \"value\": 0},"
  done
  # The link goes: open sessions closed, new ones refused until it comes back.
  echo "    {$cue, \"delay\": $drop_first, \"every\": $drop_every, \"times\": $drop_times, \"do\": \"refuseSessions\", \"channel\": \"all\", \"enabled\": true},"
  echo "    {$cue, \"delay\": $drop_first, \"every\": $drop_every, \"times\": $drop_times, \"do\": \"dropSessions\", \"channel\": \"all\"},"
  echo "    {$cue, \"delay\": $((drop_first + drop_down)), \"every\": $drop_every, \"times\": $drop_times, \"do\": \"refuseSessions\", \"channel\": \"all\", \"enabled\": false},"
  # The end: every channel left where the host must find it.
  for ((n = 0; n < kInstances; n++)); do
    echo "    {$cue, \"delay\": $seconds, \"do\": \"setValue\", \"address\": \"MatrixRow Position $n\", \"value\": [$(final_x $n), $(final_y $n)]},"
    echo "    {$cue, \"delay\": $seconds, \"do\": \"setValue\", \"address\": \"MatrixRow Trajectory Status $n\", \"value\": 0},"
    echo "    {$cue, \"delay\": $seconds, \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID A $n\", \"value\": 1},"
    echo "    {$cue, \"delay\": $seconds, \"do\": \"setValue\", \"address\": \"MatrixRow ZoneGram ID B $n\", \"value\": 2},"
  done
  echo "    {$cue, \"delay\": $seconds, \"do\": \"refuseSessions\", \"channel\": \"all\", \"enabled\": false}"
  echo '  ]'
  echo '}'
} >"$out/scenario.json"

# ---- The host's script
{
  echo "# The soak's host side for $seconds s (made by scripts/soak.sh)."
  echo "section start Start up and register"
  echo "startup"
  echo "register"
  echo "section connect $kInstances instances, each connected by name and on a channel of its own"
  for ((n = 0; n < kInstances; n++)); do
    echo "create s$n"
    echo "init stereo stereo"
    # The host keeps each parameter's latest value only: a record of every value would grow.
    echo "record latest"
    echo "view open"
    echo "view wait $kRow timeout=60000"
    echo "view click $kRow"
    echo "view wait $kPage visible=1 timeout=60000"
    # Both sessions up and the first channel shown before the instance moves to its own.
    echo "view wait $kMaps mapAName=Stage mapBName=Balcony timeout=60000"
    echo "view wait $kChannelBox \"text=1: $(channel_name 0)\" timeout=60000"
    echo "update ZGL_SelectedChannelIndex $(awk -v n=$((n + 1)) -v m=$kChannelsOfParameter 'BEGIN { printf "%.8f", n / m }') thread=host"
    echo "view wait $kChannelBox \"text=$((n + 1)): $(channel_name $n)\" timeout=60000"
    echo "wait ZGL_X $(normalised "$(start_x $n)") timeout=60000"
    echo "wait ZGL_Y $(normalised "$(start_y $n)") timeout=60000"
    echo "view close"
  done
  echo "memory"
  echo "section busy The system busy for $seconds s; the host saves and restores chunks and opens and closes editors"
  echo "signal"
  # One instance after the other: its editor opened, its chunks saved and restored, the editor
  # closed. The first round goes quickly, so that every instance has been through it before the
  # warm-up point; the memory then is the reference for the end.
  host_ms=0
  round() {
    local n=$1 rest=$2
    echo "select s$n"
    echo "view open"
    echo "pump 300"
    echo "chunk save thread=host"
    echo "chunk restore thread=host"
    echo "pump 200"
    echo "view close"
    echo "pump $rest"
    host_ms=$((host_ms + 500 + rest))
  }
  for ((n = 0; n < kInstances; n++)); do round "$n" 300; done
  k=0
  marked=0
  # The memory about ten times over the busy part as well, to show its course.
  sample_ms=$((seconds * 100))
  next_sample=$sample_ms
  while [ "$host_ms" -lt $(((seconds - tail_s) * 1000)) ]; do
    if [ "$marked" = 0 ] && [ "$host_ms" -ge $((warm * 1000)) ]; then
      echo "section warm The warm-up point"
      echo "memory"
      marked=1
    fi
    if [ "$host_ms" -ge "$next_sample" ]; then
      echo "section sample At about $((host_ms / 1000)) s"
      echo "memory"
      next_sample=$((next_sample + sample_ms))
    fi
    round $((k % kInstances)) $((cycle * 1000 - 500))
    k=$((k + 1))
  done
  if [ "$marked" = 0 ]; then
    echo "section warm The warm-up point"
    echo "memory"
  fi
  echo "section check Every instance connected again, its parameters as the system left them"
  for ((n = 0; n < kInstances; n++)); do
    echo "select s$n"
    # The system's last changes come at the end of the busy part, up to the tail's length after
    # the host's last round; the first wait allows for that and a reconnection on a slow machine.
    first_wait=30000; [ "$n" = 0 ] && first_wait=$(((tail_s + 120) * 1000))
    echo "wait ZGL_X $(normalised "$(final_x $n)") timeout=$first_wait"
    echo "wait ZGL_Y $(normalised "$(final_y $n)") timeout=30000"
    echo "wait ZGL_TrajectoryState 0 timeout=30000"
    echo "view open"
    echo "view wait $kPage visible=1 timeout=30000"
    echo "view wait $kMaps mapAName=Stage mapBName=Balcony timeout=30000"
    echo "view wait $kChannelBox \"text=$((n + 1)): $(channel_name $n)\" timeout=30000"
    echo "view close"
  done
  echo "pump 1000"
  echo "section end The end"
  echo "memory"
  echo "section close Close everything down"
  for ((n = 0; n < kInstances; n++)); do
    echo "select s$n"
    echo "destroy"
  done
  echo "pump 200"
  echo "shutdown"
} >"$out/host-script.txt"

# ---- The two namespaces and the link between them
make_veth_namespaces 200

# ---- The simulated system; its log without the send lines (the bulk of it over an hour)
fifo="$out/system.fifo"
mkfifo "$fifo"
grep --line-buffered -v '^ *[0-9.]* send ' <"$fifo" >"$out/system.log" &
filter_pid=$!
ip netns exec "$ns_system" "$sim" --scenario "$out/scenario.json" --log "$fifo" --log-clock monotonic \
  >"$out/system.out" 2>&1 &
sim_pid=$!
if ! await_log_line " listen " "$out/system.log" "$sim_pid" 300; then
  echo "soak: the simulated system did not start:" >&2
  cat "$out/system.out" >&2
  exit 2
fi

# ---- The test host with the plug-in library
echo "Soak: $kInstances instances against \"$kSystemName\" for $seconds s (results in $out) ..."
host_status=0
# Its time limit ends a stuck run well before the test's own limit (twice the busy part and 600 s),
# so that this script still cleans up after it.
ip netns exec "$ns_host" timeout --kill-after=10 $((seconds * 11 / 10 + 420)) "$testhost" --no-transcript --home "$out/home" \
  --times --signal-pid "$sim_pid" --script "$out/host-script.txt" "$plugin" >"$out/host.log" 2>&1 &
host_pid=$!
wait "$host_pid" || host_status=$?
host_pid=
kill -TERM "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=
wait "$filter_pid" 2>/dev/null || true
filter_pid=

# ---- The checks
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
log="$out/host.log"
syslog="$out/system.log"

[ "$host_status" = 0 ] || fail "the test host ended with status $host_status"
failed_steps="$(grep -E '^step [0-9]+ .*: FAILED' "$log" || true)"
[ -z "$failed_steps" ] || fail "steps failed:"$'\n'"$failed_steps"
grep -E '^steps: ' "$log" || fail "the host printed no summary of its steps"

# Resident memory (kB) after the memory step that follows a section.
memory_after() {
  awk -v s="$1" '$0 ~ "^step [0-9]+ section " s " " { found = 1; next }
                 found && /^step [0-9]+ memory: ok resident / { print $6; exit }' "$log"
}
connected_kb="$(awk '/^step [0-9]+ memory: ok resident / { print $6; exit }' "$log")"
warm_kb="$(memory_after warm)"
end_kb="$(memory_after end)"
echo "Resident memory: ${connected_kb:-?} kB with $kInstances instances connected, ${warm_kb:-?} kB at the warm-up point ($warm s), ${end_kb:-?} kB at the end"
echo "Resident memory over the busy part (kB): $(awk '/^step [0-9]+ memory: ok resident / { printf "%s%s", sep, $6; sep = " " }' "$log")"
if [ -n "$warm_kb" ] && [ -n "$end_kb" ]; then
  growth="$(awk -v a="$warm_kb" -v b="$end_kb" 'BEGIN { printf "%.2f", (b - a) * 100 / a }')"
  echo "Growth from the warm-up point to the end: $growth % (limit $kMaxGrowthPercent %)"
  if [ "$memory_check" = 1 ] && awk -v g="$growth" -v l="$kMaxGrowthPercent" 'BEGIN { exit !(g > l) }'; then
    fail "resident memory grew by $growth % after the warm-up point"
  fi
else
  fail "no memory figures at the warm-up point and the end"
fi

# The system's sessions when the host reached its end: opened minus closed, per kind.
end_time="$(awk '$0 ~ "^step [0-9]+ section end " { if (match($0, /t=[0-9.]+/)) print substr($0, RSTART + 2, RLENGTH - 2); exit }' "$log")"
sessions_at_end() {
  awk -v t="${end_time:-1e18}" -v k="$1" '($1 + 0 <= t + 0) && ($2 == "open") && (index($3, k "#") == 1) { n++ }
                                         ($1 + 0 <= t + 0) && ($2 == "close") && (index($3, k "#") == 1) { n-- }
                                         END { print n + 0 }' "$syslog"
}
kinds="$(awk '$2 == "open" { sub(/#.*/, "", $3); print $3 }' "$syslog" | sort -u | tr '\n' ' ')"
for kind in $kinds; do
  open_now="$(sessions_at_end "$kind")"
  opened="$(awk -v k="$kind" '($2 == "open") && (index($3, k "#") == 1) { n++ } END { print n + 0 }' "$syslog")"
  echo "Sessions '$kind' open at the end: $open_now of $kInstances instances ($opened opened in all)"
  [ "$open_now" = "$kInstances" ] || fail "the system holds $open_now '$kind' sessions at the end, not $kInstances"
done
[ -n "$kinds" ] || fail "the system's log names no session"
echo "System actions: $(grep -c ' action ' "$syslog") ($(grep -c ' action dropSessions' "$syslog" || true) drops, $(grep -c ' action movePositions' "$syslog" || true) moves)"

# Warnings and errors of the plug-in: each is one of the provoked texts, or a failure.
problems="$(grep -E '^[0-9-]+ [0-9:.+-]+ tid=[0-9]+ \[(W|E|C)\] ' "$log" || true)"
unexpected="$problems"
for text in "${kProvokedWarnings[@]}"; do
  count="$(grep -cF -- "$text" <<<"$problems" || true)"
  echo "Provoked warnings \"$text\": $count"
  unexpected="$(grep -vF -- "$text" <<<"$unexpected" || true)"
done
echo "Warnings and errors logged: $(grep -c . <<<"$problems" || true), not provoked: $(grep -c . <<<"$unexpected" || true)"
if [ -n "$unexpected" ]; then
  fail "warnings or errors that the scenario did not provoke:"$'\n'"$(sort <<<"$unexpected" | uniq -c | sort -rn | head -40)"
fi
other_errors="$(grep -E 'JUCE Assertion|AddressSanitizer|runtime error:' "$log" "$out/system.out" || true)"
[ -z "$other_errors" ] || fail "the programs reported:"$'\n'"$(head -20 <<<"$other_errors")"

if [ "$failures" = 0 ]; then
  echo "Soak passed: $kInstances instances, $seconds s."
  exit 0
fi
echo "Soak FAILED ($failures checks; results kept in $out)"
exit 1
