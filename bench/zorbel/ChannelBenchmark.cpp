// The Message channel (MessageIOGateway over TCPSocketDataIO, each end driven by its own
// ReflectServer loop on its own thread) moving small Messages over loopback TCP, against raw TCP
// moving the same frame bytes in the same run: one frame per send call (the limit the channel is
// held to) and 64 frames per call.
//
// Two ways of use side by side:
//   BM_Channel          the sender keeps 256 Messages queued; the limit is raw TCP with one frame
//                       per call whose receiver only counts bytes.
//   BM_ChannelBatched   the sender queues 64 Messages each time its queue has gone out (one write
//                       of 64); the limit is raw TCP with 64 frames per call whose receiver reads
//                       each frame into one reused Message, as a reader that keeps its Message
//                       does (BM_RawTcpBatchedReusedReader). Goal: at least 1.0 of that.
//   BM_ChannelBatchedBesideRawBatched  the same beside raw TCP with 64 frames per call whose
//                       receiver only counts bytes (BM_RawTcpBatched). Goal: at least 0.6 of that.
//   BM_ChannelBatchedBesidePollFirstRaw  the same beside raw TCP with 64 frames per call whose ends
//                       wait in poll before every call on non-blocking sockets, as the event loop
//                       drives a session's socket, and whose receiver only counts bytes
//                       (BM_RawTcpBatchedPollFirst): the event loop's system calls alone.
//   BM_ChannelBatchedBesideMsgpackReader  the same beside raw TCP with 64 msgpack-c maps of the
//                       same content per call, read by msgpack-c's streaming unpacker as its users
//                       read a socket (BM_RawTcpBatchedMsgpackReader): a parsing reader that is not
//                       the channel's own read.
//   BM_MsgpackReaderBesideRawBatched, BM_ReusedReaderBesideRawBatched  no channel: raw TCP with 64
//                       frames per call read by msgpack-c's streaming unpacker, or by our own read
//                       into one reused Message, beside raw TCP with 64 frames per call whose
//                       receiver only counts bytes. What a parsing reader alone reaches of the
//                       limit of the 0.6 goal, with a sender that does no Message work.
//
// Reported per benchmark: Messages per second, system calls per Message (both ends together,
// counted around the C library's socket and wait calls, which this program interposes), and for
// the channel its throughput as a ratio to its limit, measured next to it in each repetition (in
// turn before and after it), as the median of the repetitions with their range; and the CPU time
// the sending and the receiving thread spent per Message, all of it and the kernel's part (the
// kernel splits a thread's time between the two by its ticks: a rough share). Run pinned to two
// cores for stable figures, for instance
//   taskset -c 6,7 build/bench/bench_ChannelBenchmark
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <msgpack.hpp>  // built with MSGPACK_NO_BOOST

#include "dataio/TCPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "reflector/ReflectServer.h"
#include "support/ByteOrder.h"
#include "support/ChannelReportMessage.h"
#include "system/SetupSystem.h"

using namespace zorbel;
using benchmarksupport::ChannelReport;

// ---- System call counter ---------------------------------------------------------------------
// Every call below reaches the kernel exactly once (the library repeats interrupted calls itself,
// and each repetition passes through here again).

namespace {
std::atomic<uint64_t> gSystemCalls(0);

template <class F>
F RealFunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

#define ZGL_COUNTED_CALL(ret, name, params, args)                        \
  extern "C" ret name params {                                           \
    static auto real = RealFunction<ret(*) params>(#name);               \
    gSystemCalls.fetch_add(1, std::memory_order_relaxed);                \
    return real args;                                                    \
  }

ZGL_COUNTED_CALL(ssize_t, send, (int fd, const void* b, size_t n, int f), (fd, b, n, f))
ZGL_COUNTED_CALL(ssize_t, sendto, (int fd, const void* b, size_t n, int f, const sockaddr* a, socklen_t l),
                 (fd, b, n, f, a, l))
ZGL_COUNTED_CALL(ssize_t, sendmsg, (int fd, const msghdr* m, int f), (fd, m, f))
ZGL_COUNTED_CALL(ssize_t, recv, (int fd, void* b, size_t n, int f), (fd, b, n, f))
ZGL_COUNTED_CALL(ssize_t, recvfrom, (int fd, void* b, size_t n, int f, sockaddr* a, socklen_t* l), (fd, b, n, f, a, l))
ZGL_COUNTED_CALL(ssize_t, recvmsg, (int fd, msghdr* m, int f), (fd, m, f))
ZGL_COUNTED_CALL(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
ZGL_COUNTED_CALL(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
ZGL_COUNTED_CALL(ssize_t, writev, (int fd, const iovec* v, int n), (fd, v, n))
ZGL_COUNTED_CALL(int, ppoll, (pollfd * f, nfds_t n, const timespec* t, const sigset_t* s), (f, n, t, s))
ZGL_COUNTED_CALL(int, poll, (pollfd * f, nfds_t n, int t), (f, n, t))
ZGL_COUNTED_CALL(int, setsockopt, (int fd, int l, int o, const void* v, socklen_t n), (fd, l, o, v, n))
ZGL_COUNTED_CALL(int, getsockopt, (int fd, int l, int o, void* v, socklen_t* n), (fd, l, o, v, n))

#undef ZGL_COUNTED_CALL

namespace {

constexpr uint32 kMessagesPerRun = 200000;
constexpr uint32 kFramesPerBatch = 64;
constexpr uint32 kQueuedAhead = 256;  // Messages the sending session keeps queued

/** Two ends of a loopback TCP connection made the ordinary way (connect and accept), as the
 *  sessions of the system get them: Nagle's algorithm on, blocking. */
bool MakeConnection(ConstSocketRef& sender, ConstSocketRef& receiver) {
  uint16 port = 0;
  ConstSocketRef listener = CreateAcceptingSocket(0, 1, &port, &kLocalhostIPv6Address);
  if (listener() == nullptr) return false;
  sender = Connect(kLocalhostIPv6Address, port);
  receiver = Accept(listener);
  return sender() && receiver();
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

/** The CPU time a thread has spent, in its own code and in the kernel. */
struct ThreadCpu {
  double userSeconds = 0;
  double systemSeconds = 0;
  void operator+=(const ThreadCpu& other) {
    userSeconds += other.userSeconds;
    systemSeconds += other.systemSeconds;
  }
};

struct RunResult {
  double seconds = 0;
  uint64_t systemCalls = 0;
  ThreadCpu senderCpu;
  ThreadCpu receiverCpu;
};

ThreadCpu CallingThreadCpu() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
  return ThreadCpu{seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

/** What the calling thread spent since from. */
ThreadCpu CallingThreadCpuSince(const ThreadCpu& from) {
  const ThreadCpu now = CallingThreadCpu();
  return ThreadCpu{now.userSeconds - from.userSeconds, now.systemSeconds - from.systemSeconds};
}

// ---- Raw TCP -----------------------------------------------------------------------------------

/** Reads the frames of the stream into one Message again and again; false on a frame that does
 *  not read. */
class ReusedMessageReader {
 public:
  bool Take(const uint8* bytes, size_t n) {
    mStream.insert(mStream.end(), bytes, bytes + n);
    size_t at = 0;
    while (mStream.size() - at >= MessageIOGateway::kFrameHeaderSize) {
      const uint32 body = ReadLittleEndian32(mStream.data() + at);
      if (mStream.size() - at < MessageIOGateway::kFrameHeaderSize + body) break;
      if (mMessage.Unflatten(mStream.data() + at + MessageIOGateway::kFrameHeaderSize, body).IsError()) return false;
      benchmark::DoNotOptimize(mMessage.What());
      at += MessageIOGateway::kFrameHeaderSize + body;
    }
    mStream.erase(mStream.begin(), mStream.begin() + at);
    return true;
  }

 private:
  std::vector<uint8> mStream;
  Message mMessage;
};

/** ChannelReport(i)'s content as msgpack-c users write it: a map of its what code and fields. */
std::vector<uint8> MsgpackChannelReport(uint32 i) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(buffer);
  pk.pack_map(5);
  pk.pack(std::string("what"));
  pk.pack(uint32(FourCC("qnt1")));
  pk.pack(std::string("a"));
  pk.pack(int64(0x0001000200030000LL + (i % 64)));
  pk.pack(std::string("v"));
  pk.pack(0.25f * float(i % 100));
  pk.pack(std::string("t"));
  pk.pack(int64(i));
  pk.pack(std::string("n"));
  pk.pack(std::string("Input 5 Fader"));
  return std::vector<uint8>(reinterpret_cast<const uint8*>(buffer.data()),
                            reinterpret_cast<const uint8*>(buffer.data()) + buffer.size());
}

/** What the receiver of raw TCP does with the bytes that arrive. */
enum class RawReader {
  kCountBytes,     // counts them only
  kReusedMessage,  // reads each frame into one reused Message
  kMsgpack,        // the frames are msgpack-c maps, read by msgpack-c's streaming unpacker
};

/** Reads totalBytes of msgpack-c maps as msgpack-c's users read a stream: into the unpacker's own
 *  buffer, then object by object. */
void ReadWithMsgpack(const ConstSocketRef& rx, uint64 totalBytes) {
  msgpack::unpacker unpacker;
  msgpack::object_handle handle;
  for (uint64 got = 0; got < totalBytes;) {
    unpacker.reserve_buffer(65536);
    const ssize_t r = recv(rx()->GetFileDescriptor(), unpacker.buffer(), unpacker.buffer_capacity(), 0);
    if (r <= 0) return;
    got += uint64(r);
    unpacker.buffer_consumed(size_t(r));
    while (unpacker.next(handle)) {
      if (handle.get().type != msgpack::type::MAP) return;
      benchmark::DoNotOptimize(handle.get().via.map.ptr[0].val.via.u64);
    }
  }
}

/** How the ends of raw TCP wait for their socket. */
enum class RawWaiting {
  kInTheCall,    // blocking sockets: each end waits inside its send or receive call
  kInPollFirst,  // non-blocking sockets and a poll before every call (the sender asking for reading
                 // and writing, the receiver for reading, reading 16 KB a call), as the event loop
                 // drives a session's socket: its system calls without any Message work
};

/** Waits in poll until fd shows one of events. */
void PollFor(int fd, short events, const timespec* timeout) {
  pollfd p{fd, events, 0};
  while (ppoll(&p, 1, timeout, nullptr) < 0 && errno == EINTR) {
  }
}

RunResult RunRawTcp(uint32 framesPerCall, RawReader reading = RawReader::kCountBytes,
                    RawWaiting waiting = RawWaiting::kInTheCall) {
  ConstSocketRef tx, rx;
  if (!MakeConnection(tx, rx)) return RunResult{};
  const bool pollFirst = (waiting == RawWaiting::kInPollFirst);
  if (pollFirst && (SetSocketBlockingEnabled(tx, false).IsError() || SetSocketBlockingEnabled(rx, false).IsError()))
    return RunResult{};
  std::vector<uint8> frame;
  if (reading == RawReader::kMsgpack) {
    frame = MsgpackChannelReport(7);
  } else {
    MessageIOGateway framer;
    const ByteBufferRef flat = framer.FlattenHeaderAndMessage(ChannelReport(7));
    frame.assign(flat()->GetBuffer(), flat()->GetBuffer() + flat()->GetNumBytes());
  }
  std::vector<uint8> batch;
  for (uint32 i = 0; i < framesPerCall; i++) batch.insert(batch.end(), frame.begin(), frame.end());
  const uint64 totalBytes = uint64(frame.size()) * kMessagesPerRun;

  const uint64_t callsBefore = gSystemCalls.load();
  const auto start = std::chrono::steady_clock::now();
  const ThreadCpu senderCpuBefore = CallingThreadCpu();
  ThreadCpu receiverCpu;
  std::thread receiver([&] {
    struct TakeCpu {
      ThreadCpu& cpu;
      ~TakeCpu() { cpu = CallingThreadCpu(); }
    } takeCpu{receiverCpu};
    if (reading == RawReader::kMsgpack) {
      ReadWithMsgpack(rx, totalBytes);
      return;
    }
    std::vector<uint8> buffer(pollFirst ? 16384 : 65536);
    ReusedMessageReader reader;
    uint64 got = 0;
    while (got < totalBytes) {
      if (pollFirst) PollFor(rx()->GetFileDescriptor(), POLLIN, nullptr);
      const ssize_t r = recv(rx()->GetFileDescriptor(), buffer.data(), buffer.size(), 0);
      if (pollFirst && r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (r <= 0) break;
      got += uint64(r);  // the frames are counted by their bytes: all have the same size
      if ((reading == RawReader::kReusedMessage) && !reader.Take(buffer.data(), size_t(r))) break;
    }
  });
  for (uint32 sent = 0; sent < kMessagesPerRun; sent += framesPerCall) {
    const uint32 n = (kMessagesPerRun - sent < framesPerCall) ? (kMessagesPerRun - sent) : framesPerCall;
    const size_t bytes = size_t(n) * frame.size();
    size_t done = 0;
    while (done < bytes) {
      if (pollFirst) {
        const timespec timeout{180, 0};  // the loop always has a next pulse time
        PollFor(tx()->GetFileDescriptor(), POLLIN | POLLOUT, &timeout);
      }
      const ssize_t r = send(tx()->GetFileDescriptor(), batch.data() + done, bytes - done, MSG_NOSIGNAL);
      if (pollFirst && r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (r <= 0) break;
      done += size_t(r);
    }
  }
  const ThreadCpu senderCpu = CallingThreadCpuSince(senderCpuBefore);
  tx.Reset();  // the receiver sees the end should bytes be missing
  receiver.join();
  return RunResult{Seconds(start), gSystemCalls.load() - callsBefore, senderCpu, receiverCpu};
}

// ---- The channel -----------------------------------------------------------------------------

/** Keeps its outgoing queue topped up until it has queued every Message of the run, then ends
 *  its server once all is written. */
class SendingSession : public AbstractReflectSession {
 public:
  /** batch 0: keeps kQueuedAhead Messages queued; else queues batch Messages whenever the queue
   *  has gone out. */
  explicit SendingSession(uint32 batch = 0) : mBatch(batch) {}
  bool HasBytesToOutput() const override { return (mQueued < kMessagesPerRun) || AbstractReflectSession::HasBytesToOutput(); }
  int32 DoOutput(uint32 maxBytes) override {
    const AbstractMessageIOGatewayRef& gw = GetGateway();
    if (mBatch == 0) {
      while ((mQueued < kMessagesPerRun) && (gw()->GetNumOutgoingMessages() < kQueuedAhead))
        (void)AddOutgoingMessage(mMessages[mQueued++ % mMessages.size()]);
    } else if (gw()->GetNumOutgoingMessages() == 0) {
      for (uint32 i = 0; (i < mBatch) && (mQueued < kMessagesPerRun); i++)
        (void)AddOutgoingMessage(mMessages[mQueued++ % mMessages.size()]);
    }
    const int32 written = AbstractReflectSession::DoOutput(maxBytes);
    if ((mQueued == kMessagesPerRun) && !AbstractReflectSession::HasBytesToOutput()) EndServer();
    return written;
  }
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}

 private:
  const uint32 mBatch;
  uint32 mQueued = 0;
  std::vector<MessageRef> mMessages = [] {
    std::vector<MessageRef> v;
    for (uint32 i = 0; i < 64; i++) v.push_back(ChannelReport(i));
    return v;
  }();
};

/** Counts what arrives; ends its server when the run is complete. */
class ReceivingSession : public AbstractReflectSession {
 public:
  void MessageReceivedFromGateway(const MessageRef& msg, void*) override {
    benchmark::DoNotOptimize(msg()->What());
    if (++mReceived == kMessagesPerRun) EndServer();
  }
  uint32 GetReceived() const { return mReceived; }
  bool ClientConnectionClosed() override {
    EndServer();  // the sender is gone with Messages missing
    return AbstractReflectSession::ClientConnectionClosed();
  }

 private:
  uint32 mReceived = 0;
};

template <class SessionType>
void RunServer(const ConstSocketRef& socket, Ref<SessionType> session) {
  ReflectServer server;
  server.SetDoLogging(false);
  if (server.AddNewSession(session, socket).IsOK()) (void)server.ServerProcessLoop();
  server.Cleanup();
}

RunResult RunChannel(uint32& received, uint32 batch = 0) {
  ConstSocketRef tx, rx;
  if (!MakeConnection(tx, rx)) return RunResult{};
  Ref<SendingSession> sending(new SendingSession(batch));
  Ref<ReceivingSession> receiving(new ReceivingSession);
  const uint64_t callsBefore = gSystemCalls.load();
  const auto start = std::chrono::steady_clock::now();
  ThreadCpu senderCpu, receiverCpu;
  std::thread receiver([&] {
    RunServer(rx, receiving);
    receiverCpu = CallingThreadCpu();
  });
  std::thread sender([&] {
    RunServer(tx, sending);
    senderCpu = CallingThreadCpu();
  });
  sender.join();
  tx.Reset();
  receiver.join();
  received = receiving()->GetReceived();
  return RunResult{Seconds(start), gSystemCalls.load() - callsBefore, senderCpu, receiverCpu};
}

void Report(benchmark::State& state, double seconds, uint64_t calls, uint64_t messages) {
  state.counters["msgs_per_s"] = double(messages) / seconds;
  state.counters["syscalls_per_msg"] = double(calls) / double(messages);
}

/** The CPU time each end spent per Message, all of it and the kernel's part. */
void ReportCpu(benchmark::State& state, const ThreadCpu& sender, const ThreadCpu& receiver, uint64_t messages) {
  const double nsPerMessage = 1e9 / double(messages);
  state.counters["sender_cpu_ns_per_msg"] = nsPerMessage * (sender.userSeconds + sender.systemSeconds);
  state.counters["sender_kernel_ns_per_msg"] = nsPerMessage * sender.systemSeconds;
  state.counters["receiver_cpu_ns_per_msg"] = nsPerMessage * (receiver.userSeconds + receiver.systemSeconds);
  state.counters["receiver_kernel_ns_per_msg"] = nsPerMessage * receiver.systemSeconds;
}

/** Raw TCP alone, once per iteration. */
void RunRawTcpRepeatedly(benchmark::State& state, uint32 framesPerCall, RawReader reading = RawReader::kCountBytes,
                         RawWaiting waiting = RawWaiting::kInTheCall) {
  double seconds = 0;
  ThreadCpu senderCpu, receiverCpu;
  uint64_t calls = 0;
  for (auto _ : state) {
    const RunResult r = RunRawTcp(framesPerCall, reading, waiting);
    seconds += r.seconds;
    calls += r.systemCalls;
    senderCpu += r.senderCpu;
    receiverCpu += r.receiverCpu;
    state.SetIterationTime(r.seconds);
  }
  const uint64_t messages = uint64_t(state.iterations()) * kMessagesPerRun;
  Report(state, seconds, calls, messages);
  ReportCpu(state, senderCpu, receiverCpu, messages);
}

void BM_RawTcpOneFramePerCall(benchmark::State& state) { RunRawTcpRepeatedly(state, 1); }

// A subject and its limit in turn, the order changing from one repetition to the next so that
// neither always runs on a machine the other has just warmed or disturbed. The throughput ratio of
// each repetition (limit time / subject time) is reported as the median of the repetitions with
// their range, beside the CPU time each end of the subject spent per Message. The subject returns
// false in complete when Messages went missing.
template <class Subject>
void RunBesideLimit(benchmark::State& state, Subject subject, uint32 limitFramesPerCall, RawReader limitReading,
                    const char* ratioName, RawWaiting limitWaiting = RawWaiting::kInTheCall) {
  double seconds = 0;
  ThreadCpu senderCpu, receiverCpu;
  uint64_t calls = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const bool limitFirst = (ratios.size() % 2) == 0;
    double limitSeconds = limitFirst ? RunRawTcp(limitFramesPerCall, limitReading, limitWaiting).seconds : 0;
    bool complete = true;
    const RunResult r = subject(complete);
    if (!limitFirst) limitSeconds = RunRawTcp(limitFramesPerCall, limitReading, limitWaiting).seconds;
    if (!complete) state.SkipWithError("Messages went missing");
    seconds += r.seconds;
    calls += r.systemCalls;
    senderCpu += r.senderCpu;
    receiverCpu += r.receiverCpu;
    ratios.push_back(limitSeconds / r.seconds);
    state.SetIterationTime(r.seconds);
  }
  const uint64_t messages = uint64_t(state.iterations()) * kMessagesPerRun;
  Report(state, seconds, calls, messages);
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  if (n > 0) {
    state.counters[ratioName] = (n % 2) ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
    state.counters[std::string(ratioName) + "_lowest"] = ratios.front();
    state.counters[std::string(ratioName) + "_highest"] = ratios.back();
  }
  ReportCpu(state, senderCpu, receiverCpu, messages);
}

/** The channel beside its limit. */
void RunChannelBesideLimit(benchmark::State& state, uint32 batch, uint32 limitFramesPerCall, RawReader limitReading,
                           const char* ratioName, RawWaiting limitWaiting = RawWaiting::kInTheCall) {
  RunBesideLimit(
      state,
      [batch](bool& complete) {
        uint32 received = 0;
        const RunResult r = RunChannel(received, batch);
        complete = (received == kMessagesPerRun);
        return r;
      },
      limitFramesPerCall, limitReading, ratioName, limitWaiting);
}

void BM_Channel(benchmark::State& state) {
  RunChannelBesideLimit(state, 0, 1, RawReader::kCountBytes, "vs_raw_tcp_one_frame_per_call");
}

void BM_RawTcpBatched(benchmark::State& state) { RunRawTcpRepeatedly(state, kFramesPerBatch); }
void BM_RawTcpBatchedReusedReader(benchmark::State& state) {
  RunRawTcpRepeatedly(state, kFramesPerBatch, RawReader::kReusedMessage);
}
void BM_RawTcpBatchedMsgpackReader(benchmark::State& state) {
  RunRawTcpRepeatedly(state, kFramesPerBatch, RawReader::kMsgpack);
}
void BM_RawTcpBatchedPollFirst(benchmark::State& state) {
  RunRawTcpRepeatedly(state, kFramesPerBatch, RawReader::kCountBytes, RawWaiting::kInPollFirst);
}

void BM_ChannelBatched(benchmark::State& state) {
  RunChannelBesideLimit(state, kFramesPerBatch, kFramesPerBatch, RawReader::kReusedMessage,
                        "vs_raw_batched_reused_reader");
}

// The same channel beside a raw reader that parses with msgpack-c, in its usual use.
void BM_ChannelBatchedBesideMsgpackReader(benchmark::State& state) {
  RunChannelBesideLimit(state, kFramesPerBatch, kFramesPerBatch, RawReader::kMsgpack, "vs_raw_batched_msgpack_reader");
}

// The same channel beside raw TCP with 64 frames per call whose receiver only counts bytes: what
// the channel costs over moving its bytes at all. Goal: at least 0.6 of it.
void BM_ChannelBatchedBesideRawBatched(benchmark::State& state) {
  RunChannelBesideLimit(state, kFramesPerBatch, kFramesPerBatch, RawReader::kCountBytes, "vs_raw_batched");
}

// The same channel beside raw TCP with 64 frames per call whose ends poll before every call, as
// the event loop does, and whose receiver only counts bytes: what the channel costs over the event
// loop's own system calls.
void BM_ChannelBatchedBesidePollFirstRaw(benchmark::State& state) {
  RunChannelBesideLimit(state, kFramesPerBatch, kFramesPerBatch, RawReader::kCountBytes, "vs_raw_batched_poll_first",
                        RawWaiting::kInPollFirst);
}

// Raw TCP with 64 frames per call read by a parsing reader alone (msgpack-c's streaming unpacker,
// or our own read into one reused Message), its sender free of any Message work, beside the same
// raw TCP whose receiver only counts bytes: the share of the channel's 0.6 goal that parsing
// alone leaves, whatever the rest of the channel costs.
void RunReaderBesideRawBatched(benchmark::State& state, RawReader reading) {
  RunBesideLimit(
      state, [reading](bool&) { return RunRawTcp(kFramesPerBatch, reading); }, kFramesPerBatch,
      RawReader::kCountBytes, "vs_raw_batched");
}
void BM_MsgpackReaderBesideRawBatched(benchmark::State& state) { RunReaderBesideRawBatched(state, RawReader::kMsgpack); }
void BM_ReusedReaderBesideRawBatched(benchmark::State& state) {
  RunReaderBesideRawBatched(state, RawReader::kReusedMessage);
}

}  // namespace

BENCHMARK(BM_RawTcpOneFramePerCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawTcpBatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Channel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_RawTcpBatchedReusedReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChannelBatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_RawTcpBatchedMsgpackReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChannelBatchedBesideMsgpackReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ChannelBatchedBesideRawBatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_RawTcpBatchedPollFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChannelBatchedBesidePollFirstRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MsgpackReaderBesideRawBatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ReusedReaderBesideRawBatched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

int main(int argc, char** argv) {
  CompleteSetupSystem setup;  // sessions need it
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
