// The main road end to end: the plug-in library loaded by the test host, one instance connected by
// address to the simulated system on [::1] (ports 38002 and 38001) in a network namespace of this
// program's own (entered in main, before any thread), the host's main thread pumping the
// plug-in's message loop in slices of 1 ms as the console's idle time does. Each figure is a
// latency in microseconds over many single events, median and 99th percentile per repetition:
//
//   BM_HostUpdateToSystem   UpdateParameterNormalizedValue of X on a host thread until the system
//                           has read the plug-in's write of the row's position
//   BM_SystemToHostRecord   the system sending the row's new position (another console moved it)
//                           until the host's record holds the new X
//   BM_RawTcpRoundTrip      a send and an echo of the write's frame bytes over loopback TCP: the
//                           limit of the channel, measured in the same run
//
// Goals: median under 1 ms and p99 under 5 ms each way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "TestHost.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"
#include "support/LatencyTargetReporter.h"
#include "support/PeerRatioReporter.h"
#include "support/PrivateNetworkNamespace.h"
#include "system/SetupSystem.h"
#include "util/GatewayMessageFunctions.h"
#include "support/SimScenarioValues.h"

using namespace orvacommon;
using zorbel::uint32;
using zorbel::uint64;

namespace {

using testsupport::RowAtRest;

bool gInPrivateNetwork = false;

constexpr char kPlugIn[] = AAX_ADAPTER_PLUGIN_PATH;
constexpr char kX[] = "ZGL_X";
constexpr int kEventsPerRepetition = 200;
constexpr auto kEventTimeout = std::chrono::seconds(2);

uint64 NowMicros() {
  return uint64(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

uint64 MicrosOf(std::chrono::steady_clock::time_point t) {
  return uint64(std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count());
}

const ControlPointAddress kRowZeroTimeBase(CPK_MatrixRow, CPK_Trajectory, CPK_TimeBase, 0);

zorbel::MessageRef RowZeroWrite(float x, float y) {
  const SingleAddressSet a(kRowZeroTimeBase);
  const SingleValueSet v(RowAtRest(x, y));
  return CreateGatewayMessage(zorbel::FourCC("qnt4"), &a, &v, 0);
}

/** Row 0 at rest at (250, -500) with both maps assigned and its trajectory stopped. */
zonegramsim::Scenario RowZero() {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  serve(kRowZeroTimeBase, RowAtRest(250.0f, -500.0f));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, 0), ControlPointValue(zorbel::int32(1)));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, 0), ControlPointValue(zorbel::int32(2)));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Status, 0), ControlPointValue(zorbel::int32(0)));
  return s;
}

struct Percentiles {
  double median = 0;
  double p99 = 0;
};

Percentiles Summarize(std::vector<double> samples) {
  Percentiles p;
  if (samples.empty()) return p;
  std::sort(samples.begin(), samples.end());
  p.median = samples[samples.size() / 2];
  p.p99 = samples[std::min(samples.size() - 1, size_t(double(samples.size()) * 0.99))];
  return p;
}

void Report(benchmark::State& state, const std::vector<double>& samples) {
  const Percentiles p = Summarize(samples);
  state.counters["median_us"] = p.median;
  state.counters["p99_us"] = p.p99;
}

// The simulator, the host with its instance and a second console, for the whole program.
class Fixture {
 public:
  Fixture() {
    if (!gInPrivateNetwork) return;
    sim = std::make_unique<zonegramsim::Simulator>(RowZero());
    sim->GetLog().SetFile(nullptr);
    sim->GetLog().SetObserver([this](const zorbel::String& line) { Observe(line.GetChars()); });
    zorbel::String error;
    if (sim->Setup(error).IsError()) return;
    loop = std::thread([this] { sim->Run(); });

    std::string why;
    if (!host.Load(kPlugIn, why) || (host.Startup() != AAX_SUCCESS)) return;
    if (host.Register(aaxhost::HostFeatures()) != AAX_SUCCESS) return;
    setenv("ZGL_TEST_SYSTEM_ADDRESS", "::1", 1);
    instance = host.CreateInstance("bench");
    unsetenv("ZGL_TEST_SYSTEM_ADDRESS");
    if ((instance == nullptr) ||
        (instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect()) != AAX_SUCCESS))
      return;
    // Connected once the system's position of row 0 has reached the host: X 250 of -1000 .. 1000.
    if (!instance->ParameterRecord().WaitForValue(kX, 0.625, 1e-4, std::chrono::seconds(20), host.Pumper())) return;
    if (console.Connect(zorbel::kLocalhostIPv6Address, sim->GetControlPointPort()).IsError()) return;
    ready = true;
  }
  ~Fixture() {
    console.Close();
    host.DestroyInstance("bench");
    if (host.IsStarted()) host.Shutdown();
    if (loop.joinable()) {
      sim->RequestStop();
      loop.join();
    }
  }

  /** Pumps the message loop in 1 ms slices until done or the timeout; true when done. */
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      host.Pump(1);
    }
    return true;
  }

  zorbel::CompleteSetupSystem setup;
  std::unique_ptr<zonegramsim::Simulator> sim;
  std::thread loop;
  aaxhost::TestHost host;
  aaxhost::HostInstance* instance = nullptr;
  zonegramsim::FramedMessageClient console;
  bool ready = false;

  // Filled on the simulator's thread from its log lines.
  std::atomic<uint64> writeReceivedAt{0};
  std::atomic<uint32> writesReceived{0};
  std::atomic<uint64> valueSentAt{0};

 private:
  void Observe(const char* text) {
    // The first control point session to speak is the plug-in's; the console comes later.
    if (pluginSession.empty()) {
      const char* at = strstr(text, " recv cp#");
      if (at == nullptr) return;
      const char* session = at + 6;  // "cp#N"
      const char* end = strchr(session, ' ');
      pluginSession = std::string(session, end ? size_t(end - session) : strlen(session));
      receivedTag = " recv " + pluginSession + " 'qnt4'";
      sentTag = " send " + pluginSession + " 'qnr1'";
    }
    if (strstr(text, receivedTag.c_str()) != nullptr) {
      writeReceivedAt = NowMicros();
      writesReceived++;
    } else if (strstr(text, sentTag.c_str()) != nullptr) {
      valueSentAt = NowMicros();
    }
  }

  // Only the simulator's thread uses these.
  std::string pluginSession;
  std::string receivedTag;
  std::string sentTag;
};

Fixture* ReadyFixture(benchmark::State& state) {
  static Fixture fixture;
  if (fixture.ready) return &fixture;
  state.SkipWithError(gInPrivateNetwork ? "the simulator, the plug-in or its connection did not come up"
                                        : "no private network namespace (run as root)");
  return nullptr;
}

void BM_HostUpdateToSystem(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  static uint32 n = 0;  // alternates across repetitions: every write is a change
  std::vector<double> samples;
  for (auto _ : state) {
    const uint32 before = f->writesReceived;
    const double x = (n++ % 2) ? 0.7 : 0.8;
    std::atomic<uint64> calledAt{0};
    aaxhost::HostInstance* instance = f->instance;
    f->host.RunOn("automation", [&calledAt, instance, x] {
      calledAt = NowMicros();
      instance->Effect().UpdateParameterNormalizedValue(kX, x, AAX_eUpdateSource_Automation);
    });
    if (!f->PumpUntil([&] { return f->writesReceived != before; })) {
      state.SkipWithError("the system did not receive the write");
      return;
    }
    samples.push_back(double(f->writeReceivedAt - calledAt));
  }
  Report(state, samples);
}
BENCHMARK(BM_HostUpdateToSystem)->Iterations(kEventsPerRepetition)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SystemToHostRecord(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  static uint32 n = 0;
  aaxhost::HostParameterRecord& record = f->instance->ParameterRecord();
  std::vector<double> samples;
  for (auto _ : state) {
    // X 100 and 200 are 0.55 and 0.6 on the host; the host's own writes are elsewhere.
    const bool odd = (n++ % 2) != 0;
    const double expected = odd ? 0.55 : 0.6;
    const size_t mark = record.Count();
    if (f->console.Send(RowZeroWrite(odd ? 100.0f : 200.0f, 200.0f)).IsError()) {
      state.SkipWithError("the console could not write");
      return;
    }
    std::chrono::steady_clock::time_point recordedAt;
    const bool arrived = f->PumpUntil([&] {
      for (const aaxhost::ParameterEvent& e : record.EventsSince(mark))
        if ((e.id == kX) && (e.kind == aaxhost::ParameterEvent::kValue) && (std::abs(e.value - expected) < 1e-4)) {
          recordedAt = e.time;
          return true;
        }
      return false;
    });
    if (!arrived) {
      state.SkipWithError("the host's record did not get the value");
      return;
    }
    samples.push_back(double(MicrosOf(recordedAt) - f->valueSentAt));
    (void)f->console.Receive(0);  // nothing comes back to the writer; keep its socket drained
  }
  Report(state, samples);
}
BENCHMARK(BM_SystemToHostRecord)->Iterations(kEventsPerRepetition)->UseRealTime()->Unit(benchmark::kMicrosecond);

/** The bytes of the plug-in's framed write of row 0's position, as the control point session
 *  writes it. */
std::vector<zorbel::uint8> WriteFrame() {
  const zorbel::MessageRef m = RowZeroWrite(500.0f, -500.0f);
  std::vector<zorbel::uint8> frame(zorbel::MessageIOGateway::kFrameHeaderSize + m()->FlattenedSize());
  zorbel::WriteLittleEndian32(frame.data(), m()->FlattenedSize());
  zorbel::WriteLittleEndian32(frame.data() + 4, zorbel::kMessageEncodingPlain);
  m()->Flatten(frame.data() + 8);
  return frame;
}

bool ReceiveAll(const zorbel::ConstSocketRef& socket, zorbel::uint8* data, uint32 size) {
  uint32 got = 0;
  while (got < size) {
    const zorbel::int32 n = zorbel::ReceiveData(socket, data + got, size - got, true);
    if (n <= 0) return false;
    got += uint32(n);
  }
  return true;
}

void BM_RawTcpRoundTrip(benchmark::State& state) {
  if (!gInPrivateNetwork) {
    state.SkipWithError("no private network namespace (run as root)");
    return;
  }
  static zorbel::CompleteSetupSystem setup;
  const std::vector<zorbel::uint8> frame = WriteFrame();
  zorbel::uint16 port = 0;
  const zorbel::ConstSocketRef listener = zorbel::CreateAcceptingSocket(0, 1, &port, &zorbel::kLocalhostIPv6Address);
  zorbel::ConstSocketRef client = zorbel::Connect(zorbel::kLocalhostIPv6Address, port);
  const zorbel::ConstSocketRef server = zorbel::Accept(listener);
  if (!client() || !server()) {
    state.SkipWithError("no loopback connection");
    return;
  }
  (void)zorbel::SetSocketNagleEnabled(client, false);
  (void)zorbel::SetSocketNagleEnabled(server, false);
  const benchmark::IterationCount rounds = state.max_iterations;
  std::thread echo([&] {
    std::vector<zorbel::uint8> buffer(frame.size());
    for (benchmark::IterationCount i = 0; i < rounds; i++) {
      if (!ReceiveAll(server, buffer.data(), uint32(buffer.size()))) return;
      if (zorbel::SendData(server, buffer.data(), uint32(buffer.size()), true) <= 0) return;
    }
  });
  std::vector<double> samples;
  std::vector<zorbel::uint8> back(frame.size());
  for (auto _ : state) {
    const uint64 t0 = NowMicros();
    (void)zorbel::SendData(client, frame.data(), uint32(frame.size()), true);
    if (!ReceiveAll(client, back.data(), uint32(back.size()))) {
      client.Reset();  // the echo's wait ends with the connection
      state.SkipWithError("the loopback round trip broke off");
      break;
    }
    samples.push_back(double(NowMicros() - t0));
  }
  echo.join();
  Report(state, samples);
}
BENCHMARK(BM_RawTcpRoundTrip)->Iterations(kEventsPerRepetition)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  benchmarksupport::WithRepetitionsByDefault args(argc, argv, 9, 0.01);
  benchmark::Initialize(&args.Argc(), args.Argv());
  if (benchmark::ReportUnrecognizedArguments(args.Argc(), args.Argv())) return 1;
  benchmarksupport::LatencyTargetReporter reporter({{"BM_HostUpdateToSystem", 1000.0, 5000.0},
                                                    {"BM_SystemToHostRecord", 1000.0, 5000.0},
                                                    {"BM_RawTcpRoundTrip", 0.0, 0.0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
