// Helpers of the lookup tests, all on loopback: a network that queries one unicast endpoint and
// names the computer's own addresses, a simulated system's lookup port that answers as told, and a
// session that takes a ServiceDiscoveryDataIO as its stream and notes what happens to it.
#ifndef TESTS_ORVACOMMON_REPDB_LOOKUPTESTSUPPORT_H
#define TESTS_ORVACOMMON_REPDB_LOOKUPTESTSUPPORT_H

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "reflector/AbstractReflectSession.h"
#include "reflector/ReflectServer.h"
#include "repdb/ServiceDiscoveryDataIO.h"
#include "system/TimeUtilityFunctions.h"
#include "util/ByteBuffer.h"

namespace lookuptest {

using namespace zorbel;

/** Queries exactly the endpoints given; this computer's addresses are the ones given. */
class FixedNetwork : public orvacommon::IServiceDiscoveryNetwork {
 public:
  std::vector<IPAddressAndPort> destinations;
  std::vector<IPAddress> localAddresses;

  status_t GetQueryDestinations(Queue<IPAddressAndPort>& out) override {
    for (const IPAddressAndPort& d : destinations) ZRETURN_ON_ERROR(out.AddTail(d));
    return kOK;
  }
  status_t GetLocalAddresses(Queue<IPAddress>& out) override {
    for (const IPAddress& a : localAddresses) ZRETURN_ON_ERROR(out.AddTail(a));
    return kOK;
  }
};

/** A system's lookup port on a loopback address: a thread that reads each query and sends back
 *  what the answer function makes of it (no bytes: no answer). Queries are noted with their time. */
class LookupResponder {
 public:
  using Answer = std::function<std::vector<std::string>(const Message& query)>;

  LookupResponder(const IPAddress& address, Answer answer) : mAnswer(std::move(answer)) {
    mSocket = CreateUDPSocket();
    if ((mSocket() == nullptr) || BindUDPSocket(mSocket, 0, &mPort, &address).IsError() ||
        SetSocketBlockingEnabled(mSocket, false).IsError())
      mSocket.Reset();
    mEndpoint = IPAddressAndPort(address, mPort);
    if (mSocket()) mThread = std::thread([this] { Serve(); });
  }
  ~LookupResponder() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }

  bool IsOpen() const { return mSocket() != nullptr; }
  const IPAddressAndPort& GetEndpoint() const { return mEndpoint; }

  /** Run-time clock of each query received so far. */
  std::vector<uint64> GetQueryTimes() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueryTimes;
  }

  /** The flattened answer to a query: the query's tag (plus tagOffset), and the port key when
   *  given. */
  static std::string TaggedAnswer(const Message& query, int64 tagOffset, const int32* optPortKey) {
    MessageRef answer = GetMessageFromPool(FourCC("rrdb"));
    int64 tag = 0;
    if (query.FindInt64(orvacommon::kServiceDiscoveryTagField, tag).IsOK())
      (void)answer()->AddInt64(orvacommon::kServiceDiscoveryTagField, tag + tagOffset);
    if (optPortKey) (void)answer()->AddInt32(orvacommon::kServiceDiscoveryPortKeyField, *optPortKey);
    const ByteBufferRef bytes = FlattenToByteBuffer(*answer());
    return std::string(reinterpret_cast<const char*>(bytes()->GetBuffer()), bytes()->GetNumBytes());
  }

 private:
  void Serve() {
    while (!mStop) {
      SocketMultiplexer m;
      (void)m.RegisterSocketForRead(GetSocketDescriptor(mSocket));
      if (m.WaitForEvents(GetRunTimeMicros() + 20000) <= 0) continue;
      uint8 buffer[4096];
      IPAddress from;
      uint16 fromPort = 0;
      const int32 n = ReceiveDatagram(mSocket, buffer, sizeof(buffer), false, &from, &fromPort);
      if (n <= 0) continue;
      {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueryTimes.push_back(GetRunTimeMicros());
      }
      const MessageRef query = GetMessageFromPool(buffer, uint32(n));
      if (query() == nullptr) continue;
      for (const std::string& bytes : mAnswer(*query()))
        (void)SendDatagram(mSocket, bytes.data(), uint32(bytes.size()), false, from, fromPort);
    }
  }

  Answer mAnswer;
  ConstSocketRef mSocket;
  uint16 mPort = 0;
  IPAddressAndPort mEndpoint;
  std::atomic<bool> mStop{false};
  mutable std::mutex mMutex;
  std::vector<uint64> mQueryTimes;
  std::thread mThread;
};

/** A TCP listener on a loopback address and an ephemeral port (connections wait in its backlog). */
struct Listener {
  explicit Listener(const IPAddress& address) {
    socket = CreateAcceptingSocket(0, 20, &port, &address);
  }
  ConstSocketRef socket;
  uint16 port = 0;
};

/** A session whose stream is a lookup of systemName; it ends its server at the connection notice,
 *  at the loss of its stream, or at its own deadline, and notes which came first. */
class LookupSession : public AbstractReflectSession {
 public:
  LookupSession(const char* systemName, uint16 tcpPort, orvacommon::IServiceDiscoveryNetwork* network,
                uint64 deadline)
      : mSystemName(systemName), mTCPPort(tcpPort), mNetwork(network), mDeadline(deadline) {}

  ConstSocketRef CreateDefaultSocket() override { return GetInvalidSocketRef(); }
  DataIORef CreateDataIO(const ConstSocketRef&) override {
    lookup.SetRef(new (std::nothrow) orvacommon::ServiceDiscoveryDataIO(mSystemName, mTCPPort, this, mNetwork));
    return DataIORef(lookup());
  }
  void AsyncConnectCompleted() override {
    AbstractReflectSession::AsyncConnectCompleted();
    outcome = "connected " + std::string(GetConnectDestination().ToString().GetChars());
    Finish();
  }
  bool ClientConnectionClosed() override {
    outcome = "failed";
    Finish();
    return true;
  }
  void MessageReceivedFromGateway(const MessageRef&, void*) override {}
  uint64 GetPulseTime(const PulseTimes&) override { return mDeadline; }
  void Pulse(const PulseTimes&) override {
    if (endedAt == 0) outcome = "timed out";
    EndServer();
  }

  std::string outcome = "nothing";
  uint64 endedAt = 0;
  Ref<orvacommon::ServiceDiscoveryDataIO> lookup;

 private:
  String mSystemName;
  uint16 mTCPPort;
  orvacommon::IServiceDiscoveryNetwork* mNetwork;
  uint64 mDeadline;

  /** The notice may come while the loop gathers what to wait for: a pulse due now keeps the wait
   *  that follows from blocking. */
  void Finish() {
    endedAt = GetRunTimeMicros();
    mDeadline = endedAt;
    InvalidatePulseTime();
    EndServer();
  }
};

/** Serves one LookupSession until it ends; its outcome, and the session in retSession. */
inline std::string RunLookup(const char* systemName, uint16 tcpPort, orvacommon::IServiceDiscoveryNetwork& network,
                             Ref<LookupSession>* retSession = nullptr, uint64 timeout = 5000000) {
  ReflectServer server;
  server.SetDoLogging(false);
  Ref<LookupSession> session(new LookupSession(systemName, tcpPort, &network, GetRunTimeMicros() + timeout));
  if (server.AddNewSession(session).IsError()) return "not added";
  (void)server.ServerProcessLoop();
  server.Cleanup();
  if (retSession) *retSession = session;
  return session()->outcome;
}

}  // namespace lookuptest

#endif
