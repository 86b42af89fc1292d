// The Message byte form beside msgpack-c on the same logical content, and beside memcpy for bulk
// data, in one program, so that the ratios printed at the end compare runs of one machine state.
//
// Small: a control point reply of ten fields, one of them a nested Message (about 330 bytes in
// our form). Reading is measured both ways on each side, the usual use beside the fair variant:
//   ours, fresh from the pool   GetMessageFromPool(bytes) and letting it go again, as a gateway
//                               reads each Message and hands it on (the usual use);
//   ours, reused                reading again and again into one Message that is kept;
//   msgpack-c, fresh zone       msgpack::unpack into an object_handle (its usual use);
//   msgpack-c, reused zone      into one zone that is cleared each time.
// A Message read into an empty table builds the index of its names only when it is first looked
// up; a receiver looks up at least one field, so each side is also measured reading and then
// finding one field by name (msgpack-c by walking the map, as its users do).
// Writing: FlattenedSize() plus Flatten() into one buffer against msgpack-c's packer into a cleared
// sbuffer.
//
// Wide: Messages of 4 to 1,024 fields (subscription replies, a row's addresses, cue lists), a
// quarter each of int64 addresses, float values, int32 flags and channel names of 9 to 12
// characters, all under short names; read fresh from the pool against msgpack-c's fresh-zone
// unpack of the same map. Also counts the heap allocations per read, and holds the cost per field
// of 64 to 1,024 fields to that of 16.
//
// Large: 8 MiB of arrays (a million int32 and half a million double items). The limit is memcpy of
// as many bytes as our form takes.
//
// In place, in instructions: reading again and again into a Message that holds the fields already
// (what a receiver of a steady stream does: the gateway keeps the Message it delivered and reads
// the next frame of the same shape into it) is counted in instructions under callgrind, since time
// on a shared machine varies by more than the few percent a change of the reader costs. The
// program runs itself under valgrind for 10,000 and 20,000 reads of a shape and takes the
// difference per read (start-up and the first read cancel out): a channel's value report of four
// fields and the Small reply read bare, and the channel's report as frames through a gateway to a
// receiver. Each count is held to that of the previous form of the reading (the reader before it
// shared its entry reading with the stepped reader), measured with the same cases, compiler
// (g++ 12) and build (RelWithDebInfo): target at or below it in whole instructions. Skipped without
// valgrind.
//
// Targets: a fresh pooled read of 64 and 256 fields within 1.2 x msgpack-c's fresh-zone unpack, and
// its cost per field at 64 to 1,024 fields within 1.5 x that at 16; a fresh pooled read at or below msgpack-c's usual fresh-zone unpack, a reused read at
// or below its reused-zone unpack, small flatten at or below its pack (ratio <= 1.0); large flatten
// and unflatten within 1.6 x memcpy. Run without flags, the program runs 15 repetitions of 0.1 s
// of each benchmark in random interleaving, and the ratios are those of the medians, printed with
// the range of the repetitions: on a shared machine a spell of contention then slows both sides of
// a ratio rather than one, and shows in the range. Any repetition flag given replaces that default.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <msgpack.hpp>  // built with MSGPACK_NO_BOOST

#include "iogateway/MessageIOGateway.h"
#include "message/Message.h"
#include "support/ChannelReportMessage.h"
#include "support/CountingAllocator.h"
#include "support/PeerRatioReporter.h"

namespace {

using namespace zorbel;

// ---- The logical content ----------------------------------------------------------------------
struct SmallContent {
  int64 address = 0x0001000200030004LL;
  int32 flags = 3;
  const char key[18] = "subscriber-key-17";
  int64 eventNumber = 123456789012LL;
  bool known = true;
  int32 nestedType = 7;
  float value = 0.5f, minimum = -1000.0f, maximum = 1000.0f;
  int64 indices[3] = {4, 5, 6};
  const char name[19] = "Zonegram channel 5";
  float x = 100.0f, y = -250.0f;
  uint8 raw[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
};

const SmallContent kSmall;

MessageRef SmallMessage() {
  const SmallContent& c = kSmall;
  MessageRef m = GetMessageFromPool(FourCC("qnr1"));
  MessageRef v = GetMessageFromPool(FourCC("cpvl"));
  (void)v()->AddInt32("t", c.nestedType);
  (void)v()->AddFloat("v", c.value);
  (void)v()->AddFloat("minv", c.minimum);
  (void)v()->AddFloat("maxv", c.maximum);
  (void)m()->AddInt64("a", c.address);
  (void)m()->AddInt32("flags", c.flags);
  (void)m()->AddString("uk", c.key);
  (void)m()->AddInt64("evn", c.eventNumber);
  (void)m()->AddBool("k", c.known);
  (void)m()->AddMessage("v", v);
  for (int64 index : c.indices) (void)m()->AddInt64("idx", index);
  (void)m()->AddString("name", c.name);
  (void)m()->AddPoint("pos", Point(c.x, c.y));
  (void)m()->AddData("raw", kRawDataTypeCode, c.raw, sizeof(c.raw));
  return m;
}

// Lengths known when compiling, as a packer of a fixed schema would have them.
template <class Packer, size_t N>
void PackString(Packer& pk, const char (&s)[N]) {
  pk.pack_str(uint32(N - 1));
  pk.pack_str_body(s, uint32(N - 1));
}

template <class Packer>
void PackSmall(Packer& pk) {
  const SmallContent& c = kSmall;
  pk.pack_map(10);
  PackString(pk, "a");
  pk.pack_int64(c.address);
  PackString(pk, "flags");
  pk.pack_int32(c.flags);
  PackString(pk, "uk");
  PackString(pk, c.key);
  PackString(pk, "evn");
  pk.pack_int64(c.eventNumber);
  PackString(pk, "k");
  if (c.known) pk.pack_true(); else pk.pack_false();
  PackString(pk, "v");
  pk.pack_map(4);
  PackString(pk, "t");
  pk.pack_int32(c.nestedType);
  PackString(pk, "v");
  pk.pack_float(c.value);
  PackString(pk, "minv");
  pk.pack_float(c.minimum);
  PackString(pk, "maxv");
  pk.pack_float(c.maximum);
  PackString(pk, "idx");
  pk.pack_array(3);
  for (int64 index : c.indices) pk.pack_int64(index);
  PackString(pk, "name");
  PackString(pk, c.name);
  PackString(pk, "pos");
  pk.pack_array(2);
  pk.pack_float(c.x);
  pk.pack_float(c.y);
  PackString(pk, "raw");
  pk.pack_bin(sizeof(c.raw));
  pk.pack_bin_body(reinterpret_cast<const char*>(c.raw), sizeof(c.raw));
}

// Field i of a wide Message: its name, and one of four kinds of value by i % 4.
struct WideContent {
  std::vector<std::string> names, texts;
  explicit WideContent(uint32 n) {
    for (uint32 i = 0; i < n; i++) {
      names.push_back("f" + std::to_string(i));
      texts.push_back("Channel " + std::to_string(i + 1));
    }
  }
  static int64 Address(uint32 i) { return 0x0001000200030000LL + i; }
  static float Value(uint32 i) { return 0.25f * float(i); }
  static int32 Flags(uint32 i) { return int32(i * 7); }
};

MessageRef WideMessage(uint32 n) {
  const WideContent c(n);
  MessageRef m = GetMessageFromPool(FourCC("qnr1"));
  for (uint32 i = 0; i < n; i++) {
    const String name(c.names[i].c_str());
    switch (i % 4) {
      case 0: (void)m()->AddInt64(name, WideContent::Address(i)); break;
      case 1: (void)m()->AddFloat(name, WideContent::Value(i)); break;
      case 2: (void)m()->AddInt32(name, WideContent::Flags(i)); break;
      default: (void)m()->AddString(name, c.texts[i].c_str()); break;
    }
  }
  return m;
}

msgpack::sbuffer PackedWide(uint32 n) {
  const WideContent c(n);
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(n);
  for (uint32 i = 0; i < n; i++) {
    pk.pack_str(uint32(c.names[i].size()));
    pk.pack_str_body(c.names[i].data(), uint32(c.names[i].size()));
    switch (i % 4) {
      case 0: pk.pack_int64(WideContent::Address(i)); break;
      case 1: pk.pack_float(WideContent::Value(i)); break;
      case 2: pk.pack_int32(WideContent::Flags(i)); break;
      default:
        pk.pack_str(uint32(c.texts[i].size()));
        pk.pack_str_body(c.texts[i].data(), uint32(c.texts[i].size()));
        break;
    }
  }
  return buffer;
}

constexpr uint32 kLargeInts = 1u << 20;     // 4 MiB
constexpr uint32 kLargeDoubles = 1u << 19;  // 4 MiB

struct LargeContent {
  std::vector<int32> ints;
  std::vector<double> doubles;
  LargeContent() : ints(kLargeInts), doubles(kLargeDoubles) {
    std::mt19937 rng(5);
    for (int32& i : ints) i = int32(rng());
    for (double& d : doubles) d = double(int32(rng())) * 0.001;
  }
};

const LargeContent& Large() {
  static const LargeContent content;
  return content;
}

MessageRef LargeMessage() {
  MessageRef m = GetMessageFromPool(FourCC("bulk"));
  (void)m()->AddData("ints", kInt32TypeCode, Large().ints.data(), uint32(Large().ints.size() * sizeof(int32)));
  (void)m()->AddData("doubles", kDoubleTypeCode, Large().doubles.data(),
                     uint32(Large().doubles.size() * sizeof(double)));
  return m;
}

template <class Packer>
void PackLarge(Packer& pk) {
  pk.pack_map(2);
  PackString(pk, "ints");
  pk.pack_array(uint32(Large().ints.size()));
  for (int32 i : Large().ints) pk.pack_int32(i);
  PackString(pk, "doubles");
  pk.pack_array(uint32(Large().doubles.size()));
  for (double d : Large().doubles) pk.pack_double(d);
}

std::vector<uint8> Flattened(const Message& m) {
  std::vector<uint8> bytes(m.FlattenedSize());
  m.Flatten(bytes.data());
  return bytes;
}

// ---- Our side ---------------------------------------------------------------------------------
void Flatten(benchmark::State& state, const Message& m) {
  std::vector<uint8> buffer(m.FlattenedSize());
  for (auto _ : state) {
    const uint32 size = m.FlattenedSize();
    m.Flatten(buffer.data());
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
  state.counters["bytes"] = double(buffer.size());
}

void Unflatten(benchmark::State& state, const Message& m) {
  const std::vector<uint8> bytes = Flattened(m);
  Message target;
  for (auto _ : state) {
    const status_t ret = target.Unflatten(bytes.data(), uint32(bytes.size()));
    if (ret.IsError()) state.SkipWithError(ret.GetText());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_OurFlattenSmall(benchmark::State& state) { Flatten(state, *SmallMessage()()); }
void BM_OurUnflattenSmall(benchmark::State& state) { Unflatten(state, *SmallMessage()()); }

// A fresh pooled Message per read, as a gateway hands each read Message on: a Message given back
// to the pool is reset and lets go of what its fields held, so each read makes its field table,
// long Strings, arrays, buffers and nested Message anew, where msgpack-c puts everything into one
// zone. Also counts the heap allocations per read.
void ReadIntoPooled(benchmark::State& state, const std::vector<uint8>& bytes) {
  // One read first: the pooled Message it gets may come from another benchmark's shape and grow
  // once; the count is of the steady state.
  (void)GetMessageFromPool(bytes.data(), uint32(bytes.size()));
  testsupport::AllocationCounter counter;
  for (auto _ : state) {
    MessageRef m = GetMessageFromPool(bytes.data(), uint32(bytes.size()));
    if (m() == nullptr) state.SkipWithError("unflatten failed");
    benchmark::DoNotOptimize(m());
  }
  state.counters["allocs_per_read"] = double(counter.Allocations()) / double(std::max<int64_t>(1, state.iterations()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_OurUnflattenSmallIntoPooled(benchmark::State& state) { ReadIntoPooled(state, Flattened(*SmallMessage()())); }

// The same, and then one field found by its name (the index is built then).
void BM_OurUnflattenSmallIntoPooledAndFind(benchmark::State& state) {
  const std::vector<uint8> bytes = Flattened(*SmallMessage()());
  for (auto _ : state) {
    MessageRef m = GetMessageFromPool(bytes.data(), uint32(bytes.size()));
    int64 value = 0;
    if (m() == nullptr || m()->FindInt64("evn", value).IsError()) state.SkipWithError("not read");
    benchmark::DoNotOptimize(value);
  }
}

// A wide Message read fresh from the pool and let go again, as a gateway does (steady state: no
// allocation).
void BM_OurUnflattenWideIntoPooled(benchmark::State& state) {
  ReadIntoPooled(state, Flattened(*WideMessage(uint32(state.range(0)))()));
}

void BM_OurFlattenLarge(benchmark::State& state) { Flatten(state, *LargeMessage()()); }
void BM_OurUnflattenLarge(benchmark::State& state) { Unflatten(state, *LargeMessage()()); }

// ---- msgpack-c --------------------------------------------------------------------------------
template <void (*Pack)(msgpack::packer<msgpack::sbuffer>&)>
void MsgpackPack(benchmark::State& state) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  for (auto _ : state) {
    buffer.clear();  // keeps its block
    Pack(pk);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
  state.counters["bytes"] = double(buffer.size());
}

template <void (*Pack)(msgpack::packer<msgpack::sbuffer>&)>
msgpack::sbuffer Packed() {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  Pack(pk);
  return buffer;
}

template <void (*Pack)(msgpack::packer<msgpack::sbuffer>&)>
void MsgpackUnpack(benchmark::State& state) {
  const msgpack::sbuffer bytes = Packed<Pack>();
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(handle.get().via.map.size);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Unpacked, and then the value of one key found by walking the map.
void BM_MsgpackUnpackSmallAndFind(benchmark::State& state) {
  const msgpack::sbuffer bytes = Packed<PackSmall>();
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
    const msgpack::object_map& map = handle.get().via.map;
    int64_t value = 0;
    bool found = false;
    for (uint32_t i = 0; i < map.size && !found; i++) {
      const msgpack::object& key = map.ptr[i].key;
      if (key.type == msgpack::type::STR && key.via.str.size == 3 && memcmp(key.via.str.ptr, "evn", 3) == 0) {
        value = map.ptr[i].val.as<int64_t>();
        found = true;
      }
    }
    if (!found) state.SkipWithError("not found");
    benchmark::DoNotOptimize(value);
  }
}

template <void (*Pack)(msgpack::packer<msgpack::sbuffer>&)>
void MsgpackUnpackReusedZone(benchmark::State& state) {
  const msgpack::sbuffer bytes = Packed<Pack>();
  msgpack::zone zone;
  for (auto _ : state) {
    zone.clear();
    msgpack::object object = msgpack::unpack(zone, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(object.via.map.size);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_MsgpackUnpackWide(benchmark::State& state) {
  const msgpack::sbuffer bytes = PackedWide(uint32(state.range(0)));
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(handle.get().via.map.size);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_MsgpackPackSmall(benchmark::State& state) { MsgpackPack<PackSmall>(state); }
void BM_MsgpackUnpackSmall(benchmark::State& state) { MsgpackUnpack<PackSmall>(state); }
void BM_MsgpackUnpackSmallReusedZone(benchmark::State& state) { MsgpackUnpackReusedZone<PackSmall>(state); }
void BM_MsgpackPackLarge(benchmark::State& state) { MsgpackPack<PackLarge>(state); }
void BM_MsgpackUnpackLarge(benchmark::State& state) { MsgpackUnpack<PackLarge>(state); }

// ---- The limit of bulk data -------------------------------------------------------------------
void BM_MemcpyLarge(benchmark::State& state) {
  const std::vector<uint8> source = Flattened(*LargeMessage()());
  std::vector<uint8> target(source.size());
  for (auto _ : state) {
    memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

}  // namespace

// ---- In place, in instructions ------------------------------------------------------------------
// A stream of the same frames again and again, for as many bytes as it is allowed.
class LoopedFrames : public DataIO {
 public:
  explicit LoopedFrames(std::vector<uint8> frames) : mFrames(std::move(frames)) {}
  int32 Read(void* buffer, uint32 size) override {
    uint32 n = 0;
    while ((n < size) && (mLeft > 0)) {
      const uint32 chunk = std::min<uint32>(std::min<uint32>(size - n, uint32(mFrames.size()) - mAt), uint32(mLeft));
      memcpy(static_cast<uint8*>(buffer) + n, mFrames.data() + mAt, chunk);
      n += chunk;
      mAt = (mAt + chunk) % uint32(mFrames.size());
      mLeft -= chunk;
    }
    return int32(n);
  }
  int32 Write(const void*, uint32 size) override { return int32(size); }
  void FlushOutput() override {}
  void Shutdown() override {}
  const ConstSocketRef& GetReadSelectSocket() const override { return mNone; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mNone; }
  void Allow(uint64 bytes) { mLeft = bytes; }

 private:
  std::vector<uint8> mFrames;
  uint32 mAt = 0;
  uint64 mLeft = 0;
  ConstSocketRef mNone;
};

// Looks at each Message and lets it go, as the usual receiver does.
class LookingReceiver : public AbstractGatewayMessageReceiver {
 public:
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override { count += msg()->HasFields() ? 1 : 0; }
  uint32 count = 0;
};

struct InPlaceShape {
  const char* name;
  uint32 previousForm;  // instructions per read of the previous form
};
const InPlaceShape kInPlaceShapes[] = {{"channel_report", 688}, {"small", 2540}, {"channel_report_gateway", 981}};
constexpr char kCountInPlaceFlag[] = "--count-in-place=";  // <shape index>:<reads>, run under callgrind
constexpr char kCountedFunction[] = "CountedInPlaceReads";
constexpr uint32 kCountedReads = 10000;

// The reads that callgrind counts (its toggle names these functions): n in-place reads of a shape,
// bare or as frames through a gateway.
__attribute__((noinline)) uint32 CountedInPlaceReads(Message& into, const uint8* bytes, uint32 numBytes, uint32 n) {
  uint32 read = 0;
  for (uint32 i = 0; i < n; i++) read += into.Unflatten(bytes, numBytes).IsOK() ? 1 : 0;
  return read;
}
__attribute__((noinline)) uint32 CountedInPlaceReads(MessageIOGateway& gateway, LoopedFrames& stream,
                                                     LookingReceiver& receiver, uint32 frameBytes, uint32 n) {
  stream.Allow(uint64(frameBytes) * n);
  const uint32 before = receiver.count;
  while (true) {
    GatewayInputCallGuard call(receiver);
    if ((gateway.DoInput(receiver, 64 * 1024) <= 0) && !gateway.HasBufferedInput()) break;
  }
  return receiver.count - before;
}

// The child's part: reads of a shape, once first (the Message and the gateway take their shape),
// then the counted ones.
int CountInPlaceReads(uint32 shape, uint32 n) {
  const std::vector<uint8> flat =
      (shape == 1) ? Flattened(*SmallMessage()()) : Flattened(*benchmarksupport::ChannelReport(7)());
  Message into;
  if (shape != 2) {
    // The input at a fixed place, below the heap: where the heap puts it beside the Message's own
    // storage changes how far an overlap test reads, by a few instructions between two builds.
    alignas(16) static uint8 fixed[16 * 1024];
    if (flat.size() > sizeof(fixed)) return 1;
    memcpy(fixed, flat.data(), flat.size());
    (void)into.Unflatten(fixed, uint32(flat.size()));
    return (CountedInPlaceReads(into, fixed, uint32(flat.size()), n) == n) ? 0 : 1;
  }
  MessageIOGateway framer;
  const ByteBufferRef frame = framer.FlattenHeaderAndMessage(benchmarksupport::ChannelReport(7));
  const std::vector<uint8> frameBytes(frame()->GetBuffer(), frame()->GetBuffer() + frame()->GetNumBytes());
  LoopedFrames* stream = new LoopedFrames(frameBytes);
  MessageIOGatewayRef gateway(new MessageIOGateway());
  gateway()->SetDataIO(DataIORef(stream));
  LookingReceiver receiver;
  const uint32 size = uint32(frameBytes.size());
  (void)CountedInPlaceReads(*gateway(), *stream, receiver, size, 1);
  return (CountedInPlaceReads(*gateway(), *stream, receiver, size, n) == n) ? 0 : 1;
}

// Instructions callgrind counts in n reads of a shape by a child of this program; 0 when it could
// not be run.
uint64 CountedInstructions(uint32 shape, uint32 n) {
  char out[] = "/tmp/zgl-in-place-XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) return 0;
  close(fd);
  const std::string command = std::string("valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*") +
                              kCountedFunction + "*' --callgrind-out-file=" + out + " /proc/" +
                              std::to_string(getpid()) + "/exe " + kCountInPlaceFlag + std::to_string(shape) + ":" +
                              std::to_string(n) + " >/dev/null 2>&1";
  uint64 instructions = 0;
  if (std::system(command.c_str()) == 0) {
    std::ifstream counts(out);
    for (std::string line; std::getline(counts, line);) {
      if (line.rfind("summary:", 0) == 0) instructions = std::stoull(line.substr(8));
    }
  }
  unlink(out);
  return instructions;
}

void BM_InPlaceReadInstructions(benchmark::State& state) {
  const InPlaceShape& shape = kInPlaceShapes[state.range(0)];
  state.SetLabel(shape.name);
  for (auto _ : state) {
    const uint64 once = CountedInstructions(uint32(state.range(0)), kCountedReads);
    const uint64 twice = CountedInstructions(uint32(state.range(0)), 2 * kCountedReads);
    if ((once == 0) || (twice <= once)) {
      state.SkipWithError("not counted: valgrind is missing, or the reads failed");
      return;
    }
    const double perRead = double(twice - once) / kCountedReads;
    state.counters["instructions_per_read"] = perRead;
    if (shape.previousForm == 0) continue;
    state.counters["previous_form"] = shape.previousForm;
    state.counters["ratio"] = perRead / shape.previousForm;
    // In whole instructions: the gateway's reads differ by a fraction of one from run to run.
    const bool atOrBelow = std::lround(perRead) <= long(shape.previousForm);
    state.SetLabel(std::string(shape.name) + (atOrBelow ? " at or below the previous form" : " ABOVE the previous form"));
  }
}

BENCHMARK(BM_OurFlattenSmall);
BENCHMARK(BM_MsgpackPackSmall);
BENCHMARK(BM_OurUnflattenSmall);
BENCHMARK(BM_OurUnflattenSmallIntoPooled);
BENCHMARK(BM_MsgpackUnpackSmall);
BENCHMARK(BM_OurUnflattenSmallIntoPooledAndFind);
BENCHMARK(BM_MsgpackUnpackSmallAndFind);
BENCHMARK(BM_MsgpackUnpackSmallReusedZone);
BENCHMARK(BM_OurUnflattenWideIntoPooled)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_MsgpackUnpackWide)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_OurFlattenLarge);
BENCHMARK(BM_OurUnflattenLarge);
BENCHMARK(BM_MemcpyLarge);
BENCHMARK(BM_MsgpackPackLarge);
BENCHMARK(BM_MsgpackUnpackLarge);
BENCHMARK(BM_InPlaceReadInstructions)->DenseRange(0, 2)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if ((argc == 2) && (strncmp(argv[1], kCountInPlaceFlag, strlen(kCountInPlaceFlag)) == 0)) {
    const char* counted = argv[1] + strlen(kCountInPlaceFlag);
    const char* colon = strchr(counted, ':');
    return colon ? CountInPlaceReads(uint32(atoi(counted)), uint32(atoi(colon + 1))) : 2;
  }
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  benchmarksupport::PeerRatioReporter reporter({
      {"BM_OurFlattenSmall", "BM_MsgpackPackSmall", 1.0},
      {"BM_OurUnflattenSmallIntoPooled", "BM_MsgpackUnpackSmall", 1.0},  // both sides' usual use
      {"BM_OurUnflattenSmall", "BM_MsgpackUnpackSmallReusedZone", 1.0},  // both reusing
      {"BM_OurUnflattenSmall", "BM_MsgpackUnpackSmall", 0.0},            // for information
      {"BM_OurUnflattenSmallIntoPooledAndFind", "BM_MsgpackUnpackSmallAndFind", 0.0},  // for information
      {"BM_OurUnflattenWideIntoPooled/4", "BM_MsgpackUnpackWide/4", 0.0},     // for information
      {"BM_OurUnflattenWideIntoPooled/16", "BM_MsgpackUnpackWide/16", 0.0},   // for information
      {"BM_OurUnflattenWideIntoPooled/64", "BM_MsgpackUnpackWide/64", 1.2},
      {"BM_OurUnflattenWideIntoPooled/256", "BM_MsgpackUnpackWide/256", 1.2},
      {"BM_OurUnflattenWideIntoPooled/1024", "BM_MsgpackUnpackWide/1024", 0.0},  // for information
      // The cost per field, against that of 16 fields.
      {"BM_OurUnflattenWideIntoPooled/64", "BM_OurUnflattenWideIntoPooled/16", 1.5, 4.0},
      {"BM_OurUnflattenWideIntoPooled/256", "BM_OurUnflattenWideIntoPooled/16", 1.5, 16.0},
      {"BM_OurUnflattenWideIntoPooled/1024", "BM_OurUnflattenWideIntoPooled/16", 1.5, 64.0},
      {"BM_OurFlattenLarge", "BM_MemcpyLarge", 1.6},
      {"BM_OurUnflattenLarge", "BM_MemcpyLarge", 1.6},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
