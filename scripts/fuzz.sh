#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded share of the
# time budget: scripts/fuzz.sh [total seconds, default 60]. A sixth goes to the meter packet and
# geometry readers, a twelfth to the discovery replies; of the rest, three fifths go to the Message reader, and what remains in equal
# shares to the control point set and value readers and to the normalizer archive readers. The
# seeds in fuzz/corpus/ are read only; the inputs the fuzzer finds go to a scratch folder, and a
# crashing input to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
meter_seconds=$(( seconds / 6 )); (( meter_seconds >= 1 )) || meter_seconds=1
discovery_seconds=$(( seconds / 12 )); (( discovery_seconds >= 1 )) || discovery_seconds=1
seconds=$(( seconds - meter_seconds - discovery_seconds ))
message_seconds=$(( seconds * 3 / 5 ))
set_seconds=$(( (seconds - message_seconds) / 2 ))
normalizer_seconds=$(( seconds - message_seconds - set_seconds ))
(( message_seconds >= 1 )) || message_seconds=1
(( set_seconds >= 1 )) || set_seconds=1
(( normalizer_seconds >= 1 )) || normalizer_seconds=1
export CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZGL_BUILD_FUZZERS=ON -DZGL_BUILD_TESTS=OFF -DZGL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --parallel 4 --target fuzz_MessageUnflattenFuzzer fuzz_ControlPointSetReaderFuzzer \
  fuzz_NormalizerArchiveFuzzer fuzz_MeterPacketFuzzer fuzz_DiscoveryReplyFuzzer

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# run <target> <seconds> <dictionary> <seed folder>
run() {
  mkdir -p "$scratch/$1"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "./build-fuzz/fuzz/fuzz_$1" \
    -max_total_time="$2" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -dict="$3" -artifact_prefix=build-fuzz/ "$scratch/$1" "$4"
}
run MessageUnflattenFuzzer "$message_seconds" fuzz/message_unflatten.dict fuzz/corpus/message_unflatten
run ControlPointSetReaderFuzzer "$set_seconds" fuzz/control_point_sets.dict fuzz/corpus/control_point_sets
run NormalizerArchiveFuzzer "$normalizer_seconds" fuzz/message_unflatten.dict fuzz/corpus/normalizer_archives
run MeterPacketFuzzer "$meter_seconds" fuzz/meter_packets.dict fuzz/corpus/meter_packets
run DiscoveryReplyFuzzer "$discovery_seconds" fuzz/discovery_replies.dict fuzz/corpus/discovery_replies
