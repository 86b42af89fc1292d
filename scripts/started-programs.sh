# Sourced by scripts/demo.sh and scripts/soak.sh: the programs they start in their namespaces.
#
#   await_log_line PATTERN LOG PID TRIES   whether LOG shows PATTERN (grep) within TRIES tries of
#                                          100 ms; gives up early once process PID has ended
#   stop_programs PID...                   TERM to each that still runs, KILL after 5 s, and reaps it
await_log_line() {
  local pattern="$1" log="$2" pid="$3" tries="$4"
  for _ in $(seq "$tries"); do
    grep -q "$pattern" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$pattern" "$log" 2>/dev/null
}

stop_programs() {
  local pid
  # Only the programs the script started, by their process ids.
  for pid in "$@"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
}
