#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each of them over its seeds:
#   scripts/fuzz.sh [--build-only | --run-only] [total seconds, default 60]
#   scripts/fuzz.sh [--build-only | --run-only] --fixed
#   scripts/fuzz.sh --libraries-only
#   scripts/fuzz.sh --fixed --one-at-a-time
# With a time budget (the long runs) each target gets its share of the seconds by the weights of
# the table below (at least one second) and a random seed, so that every run explores anew. With
# --fixed (the test job) each target makes the fixed number of runs of the table with one fixed
# seed (ZGL_FUZZ_SEED, default 1): the same inputs in the same order however busy the machine is,
# so that one tree gets one verdict. The seeds in fuzz/corpus/ are read only; the inputs the
# fuzzer finds go to a scratch folder, and a crashing input to build-fuzz/. --build-only builds and
# runs nothing; --run-only runs what an earlier build made. The test job, on a small disk, builds
# in two steps: --libraries-only compiles everything the programs are linked from (the libraries
# and the fuzzers' own files) and links nothing; --one-at-a-time then links each program just
# before its run and removes it once the run has passed, the next one linking beside the run. The
# programs of a sanitizer and coverage build are 65-190 MB each, and all of them at once were more
# than the rest of the job's disk together.
set -euo pipefail
cd "$(dirname "$0")/.."
step=all
fixed=0
one_at_a_time=0
libraries_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) step=build ;;
    --run-only) step=run ;;
    --fixed) fixed=1 ;;
    --one-at-a-time) one_at_a_time=1 ;;
    --libraries-only) libraries_only=1 ;;
    *) break ;;
  esac
  shift
done
seconds="${1:-60}"
seed="${ZGL_FUZZ_SEED:-1}"

# target | weight | fixed runs | dictionary | seed folder | further libFuzzer options
# The fixed runs give each target about its weight's share of 90 s on two quiet cores at -O0 (the test
# job's build), from its executions per second measured there.
# Every target takes inputs of every length up to -max_len from the start (-len_control=0): the
# seeds are short, and in a short run the usual slow growth of the input length would leave the
# long sets, lists, batches and datagram series unexplored. The simulated system's discovery
# reader refuses datagrams past 4096 bytes, and the plug-in's takes replies far longer than that,
# so their inputs may be longer. The three targets that feed a whole gateway stack, connection or
# processor per input keep their set-up for the run; an input that takes the first two more than
# two seconds counts as a hang. The processor's restores, which wait for the message loop and stop
# a connection's threads, keep the usual bound; they read the chunks of the state check's seeds.
TARGETS=(
  "MessageUnflattenFuzzer|6|150000|fuzz/message_unflatten.dict|fuzz/corpus/message_unflatten|"
  "MessageGatewayFuzzer|4|2500|fuzz/message_gateway.dict|fuzz/corpus/message_gateway|"
  "ControlPointSetReaderFuzzer|3|4000|fuzz/control_point_sets.dict|fuzz/corpus/control_point_sets|"
  "NormalizerArchiveFuzzer|2|4000|fuzz/message_unflatten.dict|fuzz/corpus/normalizer_archives|"
  "AddressInfoArchiveFuzzer|1|20000|fuzz/message_unflatten.dict|fuzz/corpus/address_info_archives|"
  "MeterPacketFuzzer|3|60000|fuzz/meter_packets.dict|fuzz/corpus/meter_packets|"
  "DiscoveryReplyFuzzer|2|7000|fuzz/discovery_replies.dict|fuzz/corpus/discovery_replies|-max_len=16384"
  "LookupAnswerFuzzer|1|70000|fuzz/lookup_answers.dict|fuzz/corpus/lookup_answers|"
  "AutomationResultFuzzer|2|1200|fuzz/automation_results.dict|fuzz/corpus/automation_results|"
  "ZoneMapWatcherFuzzer|2|1500|fuzz/zone_maps.dict|fuzz/corpus/zone_maps|"
  "DisplayNormalizerTextFuzzer|1|8000|fuzz/display_texts.dict|fuzz/corpus/display_texts|"
  "DeckArchiveFuzzer|2|6000|fuzz/deck_archives.dict|fuzz/corpus/deck_archives|"
  "NetworkGatewayReplyFuzzer|3|400|fuzz/network_gateway_replies.dict|fuzz/corpus/network_gateway_replies|-timeout=2"
  "UDPMulticastGatewayFuzzer|2|600|fuzz/meter_packets.dict|fuzz/corpus/udp_multicast_gateway|"
  "PingCheckerSessionFuzzer|1|1600|fuzz/message_gateway.dict|fuzz/corpus/ping_checker|"
  "ConnectionSessionFuzzer|2|450|fuzz/connection_sessions.dict|fuzz/corpus/connection_sessions|-timeout=2"
  "SimControlPointRequestFuzzer|2|2000|fuzz/sim_control_point_requests.dict|fuzz/corpus/sim_control_point_requests|"
  "SimAutomationCommandFuzzer|2|2400|fuzz/sim_automation_commands.dict|fuzz/corpus/sim_automation_commands|"
  "SimDiscoveryQueryFuzzer|1|4000|fuzz/discovery_replies.dict|fuzz/corpus/sim_discovery_queries|-max_len=8192"
  "SimPingRequestFuzzer|1|1600|fuzz/message_gateway.dict|fuzz/corpus/sim_ping_requests|"
  "ValueTreeStreamCheckFuzzer|1|16000|fuzz/value_tree_streams.dict|fuzz/corpus/value_tree_streams|"
  "StateRestoreFuzzer|2|150|fuzz/value_tree_streams.dict|fuzz/corpus/value_tree_streams|"
  "EndpointTextFuzzer|1|240000|fuzz/endpoint_texts.dict|fuzz/corpus/endpoint_texts|-max_len=256"
)

total_weight=0
build_targets=()
for row in "${TARGETS[@]}"; do
  IFS='|' read -r name weight _ <<<"$row"
  if [ -f "fuzz/orvacommon/$name.cpp" ] || [ -f "fuzz/zorbel/$name.cpp" ] || [ -f "fuzz/zonegram_sim/$name.cpp" ] || [ -f "fuzz/plugin/$name.cpp" ]; then
    total_weight=$(( total_weight + weight ))
    build_targets+=("fuzz_$name")
  fi
done

# The fuzzers preset of CMakePresets.json (clang, in build-fuzz/), built by scripts/build.sh (ccache
# only with ZGL_CCACHE=1, as there), at -O1, or at the level that
# ZGL_FUZZ_OPTIMISATION gives: the test job's short run builds at -O0, which compiles in about
# half the time, for a run that checks that the fuzzers start and find nothing at once. The level
# is given at every configuration, so that a build-fuzz kept from an -O0 run goes back to -O1.
# ZGL_FUZZ_UNITY=1 compiles the libraries as unity builds (cmake/UnityBuilds.cmake), as the test job
# does; it too is given at every configuration.
optimisation="${ZGL_FUZZ_OPTIMISATION:--O1}"
opt_args=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimisation -g -DNDEBUG"
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimisation -g -DNDEBUG"
          -DZGL_UNITY_LIBRARIES="$([ "${ZGL_FUZZ_UNITY:-0}" = 1 ] && echo ON || echo OFF)")
build() {
  ZGL_JOBS="${ZGL_FUZZ_BUILD_JOBS:-4}" ZGL_TARGETS="$*" scripts/build.sh fuzzers "${opt_args[@]}"
}
if [ "$libraries_only" = 1 ]; then
  # What each program's link takes in: the object files and the archives of its link rule.
  ZGL_CONFIGURE_ONLY=1 build
  inputs="$(for target in "${build_targets[@]}"; do ninja -C build-fuzz -t query "fuzz/$target"; done |
            awk '/^  input:/ { on = 1; next } /^  [a-z]/ { on = 0 } on && $NF ~ /\.(a|o)$/ { print $NF }' | sort -u)"
  [ -n "$inputs" ] || { echo "fuzz.sh: the fuzzers' link inputs were not found" >&2; exit 1; }
  # shellcheck disable=SC2086  # one input a word
  ZGL_CONFIGURED=build-fuzz build $inputs
  exit 0
elif [ "$one_at_a_time" = 1 ]; then
  [ "$step" = all ] || { echo "fuzz.sh: --one-at-a-time builds and runs" >&2; exit 2; }
  # The first program (with the libraries, unless --libraries-only built them); the later builds
  # each link one program (the configuration is already made, so they name the folder).
  build "${build_targets[0]}"
elif [ "$step" != run ]; then
  build "${build_targets[@]}"
fi
[ "$step" != build ] || exit 0

# A fixed seed alone does not repeat a run: the fuzzer also learns from the values that the code
# compares, pointers among them, so where the addresses are random the mutations differ from run
# to run. The fixed run goes without address randomisation where the kernel allows it.
same_addresses=()
if [ "$fixed" = 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  same_addresses=(setarch "$(uname -m)" -R)
fi
scratch="$(mktemp -d)"
trap '[ -z "${next_build:-}" ] || wait "$next_build" || true; rm -rf "$scratch"' EXIT
next_build=""       # the pid of the build of the next program, linking beside a run
next_log="$scratch/next-build.log"
index=0
for row in "${TARGETS[@]}"; do
  IFS='|' read -r name weight runs dict seeds options <<<"$row"
  [[ " ${build_targets[*]} " == *" fuzz_$name "* ]] || continue
  if [ "$one_at_a_time" = 1 ]; then
    if [ -n "$next_build" ]; then
      status=0; wait "$next_build" || status=$?; next_build=""
      cat "$next_log"
      [ "$status" = 0 ] || exit "$status"
    fi
    index=$(( index + 1 ))
    if (( index < ${#build_targets[@]} )); then
      ZGL_CONFIGURED=build-fuzz build "${build_targets[$index]}" >"$next_log" 2>&1 &
      next_build=$!
    fi
  fi
  if [ "$fixed" = 1 ]; then
    # No reload of the corpus folder during the run either: what it finds comes from this run only.
    budget=(-seed="$seed" -runs="$runs" -reload=0)
  else
    share=$(( seconds * weight / total_weight )); (( share >= 1 )) || share=1
    budget=(-max_total_time="$share")
  fi
  mkdir -p "$scratch/$name"
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "${same_addresses[@]}" "./build-fuzz/fuzz/fuzz_$name" \
    "${budget[@]}" -max_len=4096 -len_control=0 -timeout=10 -print_final_stats=1 \
    -dict="$dict" -artifact_prefix=build-fuzz/ $options "$scratch/$name" "$seeds"
  [ "$one_at_a_time" = 0 ] || rm -f "./build-fuzz/fuzz/fuzz_$name"
done
