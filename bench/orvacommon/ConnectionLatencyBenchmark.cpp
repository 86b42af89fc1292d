// The connection module against the simulated system on [::1], ports 38002 and 38001, in a network
// namespace of this program's own (entered in main, before any thread). Each figure is a latency in
// microseconds, median and 99th percentile, beside a raw TCP round trip of the same frame bytes
// over loopback measured in the same run (raw_* counters, *_vs_raw_rtt = median / raw median):
//
//   WriteToSystem       a subscriber's write on the value gateway until the system has read the
//                       'qnt4' (the owner thread dispatches as soon as it is signalled, as the
//                       plug-in's message thread does). Also the owner thread's allocations per
//                       write in steady state (allocs_per_write, write call and dispatch; the goal
//                       is 0) and those of the write call alone (allocs_in_write_call).
//   SystemToSubscriber  the system sending its 'qnr1' (another console's write) until the
//                       subscriber's ControlPointValueUpdated.
//   WriteToRawReceiver  a write through the basic gateway, the network gateway and the channel
//                       until a raw receiver that only reads (no parse, no log) has the whole
//                       'qnt4' frame, beside raw TCP one-way of the same frame bytes (a send on one
//                       thread until the receiving thread has them), one sample of each in turn;
//                       also the allocations per write in steady state.
//
// Goals: median under 1 ms and p99 under 5 ms each way; a write with at most one allocation and
// within 2 x raw one-way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <mutex>
#include <thread>
#include <vector>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionModule.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"
#include "support/CountingAllocator.h"
#include "support/PrivateNetworkNamespace.h"
#include "system/ICallbackMechanism.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"
#include "util/GatewayMessageFunctions.h"

using namespace orvacommon;
using namespace zonegramsim;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;
using zorbel::uint64;

namespace {

bool gInPrivateNetwork = false;

/** A finer clock than the run-time clock (which counts whole milliseconds here), in nanoseconds so
 *  that the few microseconds of a one-way sample are not rounded to whole ones. */
uint64 NowNanos() {
  return uint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position, 0);

CallbackRecordRef PlainRecords(const ControlPointAddress& address, BasicControlPointValueUpdateGateway* gateway,
                               IAutomationUpdateGateway* automationGateway, bool) {
  return GetCallbackRecordFromPool(address, gateway, automationGateway, false);
}

/** Wakes the owner thread when a dispatch is due, like the plug-in's asynchronous update. */
class SignallingMechanism : public zorbel::ICallbackMechanism {
 public:
  /** Waits until signalled or until deadline, then dispatches. */
  void WaitAndDispatch(uint64 deadline) {
    {
      std::unique_lock<std::mutex> lock(mMutex);
      const uint64 now = zorbel::GetRunTimeMicros();
      if (!mSignalled && (now < deadline))
        mWake.wait_for(lock, std::chrono::microseconds(deadline - now), [&] { return mSignalled; });
      mSignalled = false;
    }
    DispatchCallbacks();
  }

 protected:
  void SignalDispatchThread() override {
    std::lock_guard<std::mutex> lock(mMutex);
    mSignalled = true;
    mWake.notify_one();
  }

 private:
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mSignalled = false;
};

/** Remembers when the last value of kPosition arrived. */
class TimingSubscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue&) override {
    if (address == kPosition) {
      lastArrival = NowNanos();
      arrivals++;
    }
  }
  uint64 lastArrival = 0;
  uint32 arrivals = 0;
};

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

/** Raw TCP round trips of frame over loopback: one send, the peer echoes it, one receive. */
Percentiles RawRoundTrips(const std::vector<zorbel::uint8>& frame, uint32 count) {
  zorbel::uint16 port = 0;
  const zorbel::ConstSocketRef listener = zorbel::CreateAcceptingSocket(0, 1, &port, &zorbel::kLocalhostIPv6Address);
  const zorbel::ConstSocketRef client = zorbel::Connect(zorbel::kLocalhostIPv6Address, port);
  const zorbel::ConstSocketRef server = zorbel::Accept(listener);
  if (!client() || !server()) return Percentiles();
  (void)zorbel::SetSocketNagleEnabled(client, false);
  (void)zorbel::SetSocketNagleEnabled(server, false);
  std::thread echo([&] {
    std::vector<zorbel::uint8> buf(frame.size());
    for (uint32 i = 0; i < count; i++) {
      uint32 got = 0;
      while (got < buf.size()) {
        const zorbel::int32 n = zorbel::ReceiveData(server, buf.data() + got, uint32(buf.size() - got), true);
        if (n <= 0) return;
        got += uint32(n);
      }
      (void)zorbel::SendData(server, buf.data(), uint32(buf.size()), true);
    }
  });
  std::vector<double> samples;
  std::vector<zorbel::uint8> back(frame.size());
  for (uint32 i = 0; i < count; i++) {
    const uint64 t0 = NowNanos();
    (void)zorbel::SendData(client, frame.data(), uint32(frame.size()), true);
    uint32 got = 0;
    while (got < back.size()) {
      const zorbel::int32 n = zorbel::ReceiveData(client, back.data() + got, uint32(back.size() - got), true);
      if (n <= 0) break;
      got += uint32(n);
    }
    samples.push_back(double(NowNanos() - t0) / 1e3);
  }
  echo.join();
  return Summarize(samples);
}

/** The bytes of one framed 'qnt4' of kPosition, as the control point session writes it. */
std::vector<zorbel::uint8> WriteFrame() {
  const SingleAddressSet a(kPosition);
  const SingleValueSet v{ControlPointValue(zorbel::Point(-0.3f, 0.5f))};
  const MessageRef m = CreateGatewayMessage(FourCC("qnt4"), &a, &v, 0);
  std::vector<zorbel::uint8> frame(zorbel::MessageIOGateway::kFrameHeaderSize + m()->FlattenedSize());
  const uint32 body = m()->FlattenedSize();
  const uint32 encoding = zorbel::kMessageEncodingPlain;
  zorbel::WriteLittleEndian32(frame.data(), body);
  zorbel::WriteLittleEndian32(frame.data() + 4, encoding);
  m()->Flatten(frame.data() + 8);
  return frame;
}

// The simulator, the module and a second console for the whole program.
class Fixture {
 public:
  Fixture() {
    if (!gInPrivateNetwork) return;
    Scenario s;
    s.clockPushMicros = 0;
    ScenarioValue v;
    v.address = kPosition;
    v.value = ControlPointValue(zorbel::Point(0.25f, -0.5f));
    (void)s.values.AddTail(v);
    sim.reset(new Simulator(s));
    sim->GetLog().SetFile(nullptr);
    sim->GetLog().SetObserver([this](const zorbel::String& line) {
      const char* text = line.GetChars();
      if (strstr(text, "recv cp#") && strstr(text, "'qnt4'")) {
        receivedAt = NowNanos();
        received++;
      } else if (strstr(text, "send cp#") && strstr(text, "'qnr1'")) {
        sentAt = NowNanos();
      }
    });
    zorbel::String error;
    if (sim->Setup(error).IsError()) return;
    loop = std::thread([this]() { sim->Run(); });

    module.reset(new CoreConnectionModule(&mechanism, CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0)));
    // Plain records: the figures are the connection's, not those of a derived record kind.
    module->GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
    subscriber.ChangeGateway(module->GetMixerGateway(), false);
    if (subscriber.GetGateway()->AddMixerSubscription(SingleAddressSet(kPosition), &subscriber).IsError()) return;
    if (module->Start().IsError()) return;
    if (!DispatchUntil([&] { return subscriber.arrivals > 0; })) return;
    if (console.Connect(zorbel::kLocalhostIPv6Address, sim->GetControlPointPort()).IsError()) return;
    ready = true;
  }
  ~Fixture() {
    if (module) module->Stop();
    subscriber.ChangeGateway(nullptr, false);
    module.reset();
    console.Close();
    if (loop.joinable()) {
      sim->RequestStop();
      loop.join();
    }
  }

  bool DispatchUntil(const std::function<bool()>& done, uint64 timeout = 3000000) {
    const uint64 deadline = zorbel::GetRunTimeMicros() + timeout;
    while (!done()) {
      if (zorbel::GetRunTimeMicros() >= deadline) return false;
      mechanism.WaitAndDispatch(std::min(deadline, zorbel::GetRunTimeMicros() + 1000));
    }
    return true;
  }

  zorbel::CompleteSetupSystem setup;
  SignallingMechanism mechanism;
  std::unique_ptr<Simulator> sim;
  std::thread loop;
  std::unique_ptr<CoreConnectionModule> module;
  TimingSubscriber subscriber;
  FramedMessageClient console;
  std::atomic<uint64> receivedAt{0};
  std::atomic<uint32> received{0};
  std::atomic<uint64> sentAt{0};
  bool ready = false;
};

Fixture* ReadyFixture(benchmark::State& state) {
  static Fixture fixture;
  if (fixture.ready) return &fixture;
  state.SkipWithError(gInPrivateNetwork ? "the simulator or the connection did not come up"
                                        : "no private network namespace (run as root)");
  return nullptr;
}

void Report(benchmark::State& state, const std::vector<double>& samples) {
  const Percentiles p = Summarize(samples);
  const Percentiles raw = RawRoundTrips(WriteFrame(), 2000);
  state.counters["median_us"] = p.median;
  state.counters["p99_us"] = p.p99;
  state.counters["raw_rtt_median_us"] = raw.median;
  state.counters["raw_rtt_p99_us"] = raw.p99;
  state.counters["median_vs_raw_rtt"] = (raw.median > 0) ? p.median / raw.median : 0;
}

void BM_WriteToSystem(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  std::vector<double> samples;
  uint64 allocations = 0;
  uint64 writeAllocations = 0;
  uint32 n = 0;
  for (auto _ : state) {
    const uint32 before = f->received;
    const SingleAddressSet a(kPosition);
    const SingleValueSet v{ControlPointValue(zorbel::Point((n++ % 2) ? -0.3f : -0.4f, 0.5f))};
    uint32 flags = 0;
    testsupport::AllocationCounter counter;
    const uint64 t0 = NowNanos();
    const uint64 runTime0 = zorbel::GetRunTimeMicros();
    (void)f->subscriber.GetGateway()->SetControlPointValues(a, v, &f->subscriber, flags);
    writeAllocations += counter.Allocations();
    f->mechanism.WaitAndDispatch(runTime0 + 100000);  // the write leaves at this dispatch
    allocations += counter.Allocations();
    while ((f->received == before) && (NowNanos() < t0 + 1000000000)) std::this_thread::yield();
    if (f->received == before) {
      state.SkipWithError("the system did not receive the write");
      return;
    }
    samples.push_back(double(f->receivedAt - t0) / 1e3);
  }
  Report(state, samples);
  state.counters["allocs_per_write"] = double(allocations) / double(std::max<size_t>(1, samples.size()));
  state.counters["allocs_in_write_call"] = double(writeAllocations) / double(std::max<size_t>(1, samples.size()));
}
BENCHMARK(BM_WriteToSystem)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SystemToSubscriber(benchmark::State& state) {
  Fixture* f = ReadyFixture(state);
  if (f == nullptr) return;
  std::vector<double> samples;
  uint32 n = 0;
  for (auto _ : state) {
    const uint32 before = f->subscriber.arrivals;
    const SingleAddressSet a(kPosition);
    const SingleValueSet v{ControlPointValue(zorbel::Point((n++ % 2) ? 0.1f : 0.2f, 0.5f))};
    if (f->console.Send(CreateGatewayMessage(FourCC("qnt4"), &a, &v, 0)).IsError()) {
      state.SkipWithError("the console could not write");
      return;
    }
    if (!f->DispatchUntil([&] { return f->subscriber.arrivals != before; }, 1000000)) {
      state.SkipWithError("the subscriber was not told");
      return;
    }
    samples.push_back(double(f->subscriber.lastArrival - f->sentAt) / 1e3);
    (void)f->console.Receive(0);  // nothing comes back to the writer; keep its socket drained
  }
  Report(state, samples);
}
BENCHMARK(BM_SystemToSubscriber)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- A write until a raw receiver has it --------------------------------------------------------

/** Accepts the module's two sessions on the ports of processor index 1 and only reads them, noting
 *  when each 'qnt4' frame is complete on the control point session. */
class RawReceiver {
 public:
  bool Start() {
    const zorbel::uint16 cpPort = CoreConnectionTarget::SessionPortFor(kControlPointSessionBasePort, 1);
    const zorbel::uint16 dbPort = CoreConnectionTarget::SessionPortFor(kAutomationSessionBasePort, 1);
    mControlPointListener = zorbel::CreateAcceptingSocket(cpPort, 1, nullptr, &zorbel::kLocalhostIPv6Address);
    mAutomationListener = zorbel::CreateAcceptingSocket(dbPort, 1, nullptr, &zorbel::kLocalhostIPv6Address);
    if (!mControlPointListener() || !mAutomationListener()) return false;
    mControlPointThread = std::thread([this] { Serve(mControlPointListener, true); });
    mAutomationThread = std::thread([this] { Serve(mAutomationListener, false); });
    return true;
  }
  void Stop() {
    mStopping = true;
    for (const zorbel::ConstSocketRef* s : {&mControlPointListener, &mAutomationListener}) {
      if ((*s)()) ::shutdown((*s)()->GetFileDescriptor(), SHUT_RDWR);
    }
    for (const zorbel::ConstSocketRef* s : {&mControlPointSession, &mAutomationSession}) {
      if ((*s)()) ::shutdown((*s)()->GetFileDescriptor(), SHUT_RDWR);
    }
    if (mControlPointThread.joinable()) mControlPointThread.join();
    if (mAutomationThread.joinable()) mAutomationThread.join();
  }

  std::atomic<uint32> writesSeen{0};
  std::atomic<uint64> lastWriteAt{0};

 private:
  void Serve(const zorbel::ConstSocketRef& listener, bool controlPoints) {
    const zorbel::ConstSocketRef session = zorbel::Accept(listener);
    if (!session()) return;
    (controlPoints ? mControlPointSession : mAutomationSession) = session;
    std::vector<zorbel::uint8> stream;
    std::vector<zorbel::uint8> chunk(65536);
    while (!mStopping) {
      const ssize_t n = ::recv(session()->GetFileDescriptor(), chunk.data(), chunk.size(), 0);
      if (n <= 0) return;
      const uint64 now = NowNanos();
      if (!controlPoints) continue;
      stream.insert(stream.end(), chunk.begin(), chunk.begin() + n);
      size_t at = 0;
      while (stream.size() - at >= zorbel::MessageIOGateway::kFrameHeaderSize) {
        const uint32 body = zorbel::ReadLittleEndian32(stream.data() + at);
        if (stream.size() - at < zorbel::MessageIOGateway::kFrameHeaderSize + body) break;
        const zorbel::uint8* message = stream.data() + at + zorbel::MessageIOGateway::kFrameHeaderSize;
        if (body >= 8 && zorbel::ReadLittleEndian32(message + 4) == FourCC("qnt4")) {
          lastWriteAt = now;
          writesSeen++;
        }
        at += zorbel::MessageIOGateway::kFrameHeaderSize + body;
      }
      stream.erase(stream.begin(), stream.begin() + at);
    }
  }

  zorbel::ConstSocketRef mControlPointListener, mAutomationListener;
  zorbel::ConstSocketRef mControlPointSession, mAutomationSession;
  std::thread mControlPointThread, mAutomationThread;
  std::atomic<bool> mStopping{false};
};

/** Raw TCP one-way of one frame: a send on this thread until the receiving thread has all of it. */
class RawOneWay {
 public:
  bool Start(uint32 frameSize) {
    zorbel::uint16 port = 0;
    const zorbel::ConstSocketRef listener =
        zorbel::CreateAcceptingSocket(0, 1, &port, &zorbel::kLocalhostIPv6Address);
    if (!listener()) return false;
    mSender = zorbel::Connect(zorbel::kLocalhostIPv6Address, port);
    mReceiver = zorbel::Accept(listener);
    if (!mSender() || !mReceiver()) return false;
    mThread = std::thread([this, frameSize] {
      std::vector<zorbel::uint8> chunk(65536);
      uint64 got = 0;
      for (;;) {
        const ssize_t n = ::recv(mReceiver()->GetFileDescriptor(), chunk.data(), chunk.size(), 0);
        if (n <= 0) return;
        got += uint64(n);
        if (got % frameSize == 0) {
          arrivedAt = NowNanos();
          arrivals++;
        }
      }
    });
    return true;
  }
  /** One sample: microseconds from the send call until the frame is all there. */
  double Sample(const std::vector<zorbel::uint8>& frame) {
    const uint32 before = arrivals;
    const uint64 t0 = NowNanos();
    if (zorbel::SendData(mSender, frame.data(), uint32(frame.size()), true) != zorbel::int32(frame.size())) return -1;
    while (arrivals == before) {
      if (NowNanos() > t0 + 1000000000) return -1;
      std::this_thread::yield();  // as the write's wait below: the receiver may need this core
    }
    return double(arrivedAt - t0) / 1e3;
  }
  void Stop() {
    if (mSender()) ::shutdown(mSender()->GetFileDescriptor(), SHUT_RDWR);
    if (mThread.joinable()) mThread.join();
  }

  std::atomic<uint32> arrivals{0};
  std::atomic<uint64> arrivedAt{0};

 private:
  zorbel::ConstSocketRef mSender, mReceiver;
  std::thread mThread;
};

void BM_WriteToRawReceiver(benchmark::State& state) {
  if (!gInPrivateNetwork) {
    state.SkipWithError("no private network namespace (run as root)");
    return;
  }
  zorbel::CompleteSetupSystem setup;
  SignallingMechanism mechanism;
  RawReceiver receiver;
  RawOneWay raw;
  const std::vector<zorbel::uint8> frame = WriteFrame();
  if (!receiver.Start() || !raw.Start(uint32(frame.size()))) {
    state.SkipWithError("the raw receivers did not come up");
    return;
  }
  std::unique_ptr<CoreConnectionModule> module(
      new CoreConnectionModule(&mechanism, CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0x10000)));
  module->GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
  TimingSubscriber subscriber;
  subscriber.ChangeGateway(module->GetMixerGateway(), false);
  bool ready = module->Start().IsOK();
  // Connected once a write gets through.
  const uint64 deadline = zorbel::GetRunTimeMicros() + 5000000;
  for (uint32 n = 0; ready && receiver.writesSeen == 0; n++) {
    if (zorbel::GetRunTimeMicros() > deadline) ready = false;
    const SingleAddressSet a(kPosition);
    const SingleValueSet v{ControlPointValue(zorbel::Point(0.1f * float(n % 5), 0.5f))};
    uint32 flags = 0;
    (void)subscriber.GetGateway()->SetControlPointValues(a, v, &subscriber, flags);
    mechanism.WaitAndDispatch(zorbel::GetRunTimeMicros() + 10000);
  }

  std::vector<double> samples, rawSamples, ownerSamples;
  uint64 allocations = 0;
  uint32 n = 0;
  for (auto _ : state) {
    if (!ready) {
      state.SkipWithError("the module did not connect to the raw receiver");
      break;
    }
    rawSamples.push_back(raw.Sample(frame));
    const uint32 before = receiver.writesSeen;
    const SingleAddressSet a(kPosition);
    const SingleValueSet v{ControlPointValue(zorbel::Point((n++ % 2) ? -0.3f : -0.4f, 0.5f))};
    uint32 flags = 0;
    testsupport::AllocationCounter counter;
    const uint64 t0 = NowNanos();
    const uint64 runTime0 = zorbel::GetRunTimeMicros();
    (void)subscriber.GetGateway()->SetControlPointValues(a, v, &subscriber, flags);
    mechanism.WaitAndDispatch(runTime0 + 100000);  // the write leaves at this dispatch
    const uint64 handedOver = NowNanos();
    allocations += counter.Allocations();
    while ((receiver.writesSeen == before) && (NowNanos() < t0 + 1000000000)) std::this_thread::yield();
    if (receiver.writesSeen == before) {
      state.SkipWithError("the raw receiver did not get the write");
      break;
    }
    samples.push_back(double(receiver.lastWriteAt - t0) / 1e3);
    ownerSamples.push_back(double(handedOver - t0) / 1e3);
  }
  module->Stop();
  subscriber.ChangeGateway(nullptr, false);
  module.reset();
  receiver.Stop();
  raw.Stop();

  const Percentiles p = Summarize(samples);
  const Percentiles r = Summarize(rawSamples);
  state.counters["median_us"] = p.median;
  state.counters["p99_us"] = p.p99;
  state.counters["raw_one_way_median_us"] = r.median;
  state.counters["raw_one_way_p99_us"] = r.p99;
  state.counters["median_vs_raw_one_way"] = (r.median > 0) ? p.median / r.median : 0;
  state.counters["allocs_per_write"] = double(allocations) / double(std::max<size_t>(1, samples.size()));
  // Of the write's time, how much the owner's side took: the write call and the dispatch that hands
  // the request to the connection thread.
  state.counters["owner_median_us"] = Summarize(ownerSamples).median;
}
BENCHMARK(BM_WriteToRawReceiver)->Iterations(3000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
