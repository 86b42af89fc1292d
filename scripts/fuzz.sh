#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for its share of the time
# budget: scripts/fuzz.sh [--build-only | --run-only] [total seconds, default 60]. The shares are
# the weights of the table below (each target gets at least one second). The seeds in fuzz/corpus/
# are read only; the inputs the fuzzer finds go to a scratch folder, and a crashing input to
# build-fuzz/. --build-only builds and runs nothing; --run-only runs what an earlier build made.
set -euo pipefail
cd "$(dirname "$0")/.."
step=all
case "${1:-}" in
  --build-only) step=build; shift ;;
  --run-only) step=run; shift ;;
esac
seconds="${1:-60}"
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1
# ccache only when asked for (ZGL_CCACHE=1): on a fresh machine it just doubles the disk use.
ccache_arg="-DZGL_CCACHE=$([ "${ZGL_CCACHE:-0}" = 1 ] && echo ON || echo OFF)"

# target | weight | dictionary | seed folder | further libFuzzer options
# Every target takes inputs of every length up to -max_len from the start (-len_control=0): the
# seeds are short, and in a short run the usual slow growth of the input length would leave the
# long sets, lists, batches and datagram series unexplored. The simulated system's discovery
# reader refuses datagrams past 4096 bytes, and the plug-in's takes replies far longer than that,
# so their inputs may be longer. The two targets that feed a whole gateway stack or connection per
# input keep their set-up for the run, and an input that takes them more than two seconds counts
# as a hang.
TARGETS=(
  "MessageUnflattenFuzzer|6|fuzz/message_unflatten.dict|fuzz/corpus/message_unflatten|"
  "MessageGatewayFuzzer|4|fuzz/message_gateway.dict|fuzz/corpus/message_gateway|"
  "ControlPointSetReaderFuzzer|3|fuzz/control_point_sets.dict|fuzz/corpus/control_point_sets|"
  "NormalizerArchiveFuzzer|2|fuzz/message_unflatten.dict|fuzz/corpus/normalizer_archives|"
  "AddressInfoArchiveFuzzer|1|fuzz/message_unflatten.dict|fuzz/corpus/address_info_archives|"
  "MeterPacketFuzzer|3|fuzz/meter_packets.dict|fuzz/corpus/meter_packets|"
  "DiscoveryReplyFuzzer|2|fuzz/discovery_replies.dict|fuzz/corpus/discovery_replies|-max_len=16384"
  "LookupAnswerFuzzer|1|fuzz/lookup_answers.dict|fuzz/corpus/lookup_answers|"
  "AutomationResultFuzzer|2|fuzz/automation_results.dict|fuzz/corpus/automation_results|"
  "ZoneMapWatcherFuzzer|2|fuzz/zone_maps.dict|fuzz/corpus/zone_maps|"
  "DisplayNormalizerTextFuzzer|1|fuzz/display_texts.dict|fuzz/corpus/display_texts|"
  "DeckArchiveFuzzer|2|fuzz/deck_archives.dict|fuzz/corpus/deck_archives|"
  "NetworkGatewayReplyFuzzer|3|fuzz/network_gateway_replies.dict|fuzz/corpus/network_gateway_replies|-timeout=2"
  "UDPMulticastGatewayFuzzer|2|fuzz/meter_packets.dict|fuzz/corpus/udp_multicast_gateway|"
  "PingCheckerSessionFuzzer|1|fuzz/message_gateway.dict|fuzz/corpus/ping_checker|"
  "ConnectionSessionFuzzer|2|fuzz/connection_sessions.dict|fuzz/corpus/connection_sessions|-timeout=2"
  "SimControlPointRequestFuzzer|2|fuzz/sim_control_point_requests.dict|fuzz/corpus/sim_control_point_requests|"
  "SimAutomationCommandFuzzer|2|fuzz/sim_automation_commands.dict|fuzz/corpus/sim_automation_commands|"
  "SimDiscoveryQueryFuzzer|1|fuzz/discovery_replies.dict|fuzz/corpus/sim_discovery_queries|-max_len=8192"
  "SimPingRequestFuzzer|1|fuzz/message_gateway.dict|fuzz/corpus/sim_ping_requests|"
  "ValueTreeStreamCheckFuzzer|1|fuzz/value_tree_streams.dict|fuzz/corpus/value_tree_streams|"
  "EndpointTextFuzzer|1|fuzz/endpoint_texts.dict|fuzz/corpus/endpoint_texts|-max_len=256"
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

# The fuzzers preset of CMakePresets.json (clang at -O1, in build-fuzz/); ZGL_FUZZ_OPTIMISATION
# gives another level: the test job's short run builds at -O0, which compiles in about half the
# time, for a run that checks that the fuzzers start and find nothing at once.
opt_args=()
if [ -n "${ZGL_FUZZ_OPTIMISATION:-}" ]; then
  opt_args=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="$ZGL_FUZZ_OPTIMISATION -g -DNDEBUG"
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$ZGL_FUZZ_OPTIMISATION -g -DNDEBUG")
fi
if [ "$step" != run ]; then
  cmake --preset fuzzers "$ccache_arg" "${opt_args[@]}" >/dev/null
  cmake --build --preset fuzzers --parallel "${ZGL_FUZZ_BUILD_JOBS:-4}" --target "${build_targets[@]}"
fi
[ "$step" != build ] || exit 0

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for row in "${TARGETS[@]}"; do
  IFS='|' read -r name weight dict seeds options <<<"$row"
  [[ " ${build_targets[*]} " == *" fuzz_$name "* ]] || continue
  share=$(( seconds * weight / total_weight )); (( share >= 1 )) || share=1
  mkdir -p "$scratch/$name"
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "./build-fuzz/fuzz/fuzz_$name" \
    -max_total_time="$share" -max_len=4096 -len_control=0 -timeout=10 -print_final_stats=1 \
    -dict="$dict" -artifact_prefix=build-fuzz/ $options "$scratch/$name" "$seeds"
done
