#!/usr/bin/env bash
# The demonstration: the plug-in library in the test host against the simulated system, each in a
# private network namespace of its own, the two joined by a veth pair (IPv6 link-local only).
#
#   scripts/demo.sh [--build DIR] [--out DIR]
#
# DIR defaults to build; the results go to OUT (default DIR/demo, emptied first): summary.txt,
# host.log (the test host's steps with their times), system.log (the simulated system's Messages),
# snapshots/ (the editor's pictures and view-tree descriptions) and home/ (the plug-in's HOME: its
# log file and settings folder). It prints the summary: one line per step with its result and
# figures. Exit status: 0 when every step passed, 1 when one failed, 2 when something it needs is
# missing or would not start, 77 when network namespaces are refused (it needs root for them).
#
# Nothing is ever sent in the machine's own network namespace: both programs run only inside the
# namespaces made here, and where they cannot be made the script stops before starting either.
# The namespaces, the veth pair (it lives inside them) and both programs go at the end, also
# when the script is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/veth-namespaces.sh
. scripts/started-programs.sh

build=build
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: scripts/demo.sh [--build DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
out="${out:-$build/demo}"

readonly kSkipped=77
sim="$build/tools/zonegram-sim/zonegram-sim"
testhost="$build/tools/aax-test-host/aax-test-host"
plugin="$build/source/aax/ZonegramLivePlugin.so"
summary="$build/tools/demo-summary/demo-summary"
scenario="$PWD/demo/scenario.json"
script="$PWD/demo/host-script.txt"
for f in "$sim" "$testhost" "$plugin" "$summary" "$scenario" "$script"; do
  if [ ! -e "$f" ]; then
    echo "demo: $f is missing (build first: scripts/build.sh $build)" >&2
    exit 2
  fi
done
sim="$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")"
testhost="$(cd "$(dirname "$testhost")" && pwd)/$(basename "$testhost")"
plugin="$(cd "$(dirname "$plugin")" && pwd)/$(basename "$plugin")"

ns_system="zgl-demo-system-$$"
ns_host="zgl-demo-host-$$"
veth_system="zgls$$"
veth_host="zglh$$"
sim_pid=
host_pid=
made_system=0
made_host=0

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop_programs $host_pid $sim_pid
  remove_veth_namespaces
  # Under sudo the results belong to the user who asked for them.
  if [ -n "${SUDO_UID:-}" ] && [ -d "$out" ]; then chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$out" 2>/dev/null || true; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

refuse() {
  echo "demo: $1" >&2
  echo "demo: the demonstration runs the plug-in and the simulated system only inside private network" >&2
  echo "      namespaces of their own, so that none of their multicast reaches a real network; making" >&2
  echo "      them needs root (and a kernel or container that allows network namespaces). Nothing was" >&2
  echo "      started and nothing was sent." >&2
  exit "$kSkipped"
}

# ---- The results folder: emptied, but only when it is empty or holds an earlier run's results
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ] && [ ! -e "$out/system.out" ]; then
  echo "demo: $out is not empty and holds no earlier results; name another folder with --out" >&2
  exit 2
fi
rm -rf "$out"
mkdir -p "$out/snapshots" "$out/home"
out="$(cd "$out" && pwd)"

# ---- The two namespaces and the link between them
make_veth_namespaces

# ---- The simulated system
ip netns exec "$ns_system" "$sim" --scenario "$scenario" --log "$out/system.log" --log-clock monotonic \
  >"$out/system.out" 2>&1 &
sim_pid=$!
# It hides from discovery until the host cues it, and then it is ready.
if ! await_log_line " action discovery off" "$out/system.log" "$sim_pid" 100; then
  echo "demo: the simulated system did not start:" >&2
  cat "$out/system.out" >&2
  exit 2
fi

# ---- The test host with the plug-in library
echo "Running the demonstration (the plug-in in the test host, the simulated system \"$(sed -n 's/.*"name": "\([^"]*\)".*/\1/p' "$scenario" | head -1)\"; results in $out) ..."
host_status=0
(cd "$out/snapshots" &&
  exec ip netns exec "$ns_host" timeout --kill-after=5 120 "$testhost" --home "$out/home" --times \
    --signal-pid "$sim_pid" --script "$script" "$plugin") >"$out/host.log" 2>&1 &
host_pid=$!
wait "$host_pid" || host_status=$?
host_pid=

kill -TERM "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
sim_pid=

# ---- The summary
summary_status=0
"$summary" --host "$out/host.log" --system "$out/system.log" --results "$out" --host-status "$host_status" \
  | tee "$out/summary.txt" || summary_status=${PIPESTATUS[0]}
exit "$summary_status"
