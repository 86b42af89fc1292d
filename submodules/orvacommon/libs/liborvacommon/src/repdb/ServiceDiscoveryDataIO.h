// orvacommon::ServiceDiscoveryDataIO: the byte stream of a connection session that knows its system
// only by name. It looks the system up by multicast, connects by TCP to the first server that
// answers correctly, and then forwards every read and write to that connection.
//
// The lookup runs on an internal thread started by the constructor. It sends the query '!Pc9'
// ("tag": a random 64-bit value of this object, "systemname") from one ephemeral UDP port per
// query destination, at about 0, 0.5 and 1.1 s (the gaps grow by 100 to 199 ms each, at most 2 s),
// and takes the first answer that echoes "tag": its source address, with the port of the session
// plus 100 x the processor index of its "portkey" (read as CoreConnectionTarget reads a port word;
// a missing key means index 0). An answer from one of this computer's own non-loopback addresses
// is reached at ::1 instead (ticket toggle 10853). The thread ends within 2 s of its start, with
// or without a connection, and wakes the owner.
//
// Until the connection stands, reads and writes answer 0 and the session waits on the thread's
// owner wake-up socket; a lookup that found nothing makes the next read answer -1, which ends the
// session's connection attempt (its own reconnect rules then apply, and the next attempt makes a
// new object, so every reconnect looks the system up again). Once connected, the first I/O call
// gives the session its connection notice (once): its connect destination becomes the server,
// reconnecting by TCP is switched off, and AsyncConnectCompleted is called.
//
//   zorbel::DataIORef io(new (std::nothrow) ServiceDiscoveryDataIO("Stage", 38002, this));
//
// The data I/O operations belong to the owning session's thread; the internal thread only looks
// up and connects. The connected stream and destination are published to the owner before the
// thread clears its pending flag and wakes it.
#ifndef ORVACOMMON_REPDB_SERVICEDISCOVERYDATAIO_H
#define ORVACOMMON_REPDB_SERVICEDISCOVERYDATAIO_H

#include <atomic>

#include "dataio/DataIO.h"
#include "message/Message.h"
#include "net/IPAddress.h"
#include "repdb/IServiceDiscoveryNetwork.h"
#include "system/Mutex.h"
#include "util/ByteBuffer.h"
#include "system/Thread.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zorbel {
class AbstractReflectSession;
}

namespace orvacommon {

/** The query and its answer. */
constexpr zorbel::uint32 kServiceDiscoveryQueryCode = zorbel::FourCC("!Pc9");
constexpr char kServiceDiscoveryTagField[] = "tag";
constexpr char kServiceDiscoverySystemNameField[] = "systemname";
constexpr char kServiceDiscoveryPortKeyField[] = "portkey";

class ServiceDiscoveryDataIO : public zorbel::DataIO, private zorbel::Thread {
 public:
  /** The whole lookup takes at most this long from the start of the thread. */
  static constexpr zorbel::uint64 kDeadlineMicros = 2000000;
  /** Gap after the first query; each later gap is 100 to 199 ms longer, up to kMaxPingInterval. */
  static constexpr zorbel::uint64 kFirstPingIntervalMicros = 500000;
  static constexpr zorbel::uint64 kMaxPingIntervalMicros = 2000000;
  /** Bytes read of one answer datagram. */
  static constexpr zorbel::uint32 kAnswerBufferSize = 2048;

  /** Starts the lookup of systemName for the session whose base port is tcpPort. optSession (not
   *  owned) gets the connection notice; optNetwork (not owned; null: the host's own) says where to
   *  query and what this computer's addresses are. */
  ServiceDiscoveryDataIO(const zorbel::String& systemName, zorbel::uint16 tcpPort,
                         zorbel::AbstractReflectSession* optSession,
                         IServiceDiscoveryNetwork* optNetwork = nullptr);
  /** Shuts down: stops and joins the thread, closes the connection. */
  ~ServiceDiscoveryDataIO() override;

  // ---- zorbel::DataIO (owner thread) --------------------------------------------------------------

  /** -1 after Shutdown; forwarded once connected; otherwise 0 while the lookup runs and -1 after it
   *  found nothing (Read first empties the wake-up socket). Each gives the notice when due. */
  zorbel::int32 Read(void* buffer, zorbel::uint32 size) override;
  zorbel::int32 Write(const void* buffer, zorbel::uint32 size) override;
  /** Never: no output-stall limit, also once connected. */
  zorbel::uint64 GetOutputStallLimit() const override { return zorbel::kNever; }
  void FlushOutput() override;
  /** Stops and joins the thread, drops the connection; later reads and writes answer -1. */
  void Shutdown() override;
  /** The connection's socket once connected, else the thread's owner wake-up socket (readable once
   *  the lookup has ended). Gives the notice when due. */
  const zorbel::ConstSocketRef& GetReadSelectSocket() const override;
  /** The connection's socket once connected, else none. */
  const zorbel::ConstSocketRef& GetWriteSelectSocket() const override;

  // ---- What the lookup found -----------------------------------------------------------------------

  /** True while the lookup still runs. */
  bool IsDiscoveryPending() const;
  /** True once a connection has been handed to this object (made or still being made). */
  bool IsConnected() const { return mHandedOver.load(std::memory_order_acquire); }
  /** True once an answer that echoed the query's tag and named a server has come, whether or not
   *  a connection to it could be made. */
  bool WasAnswered() const { return mAnswered.load(std::memory_order_acquire); }
  /** The server chosen (address and TCP port); the invalid endpoint before a connection. */
  zorbel::IPAddressAndPort GetConnectedDestination() const;
  /** The "portkey" of the answer taken; 0 before a connection and when the answer had none. */
  zorbel::uint32 GetPortKey() const;
  /** The query's tag. */
  zorbel::uint64 GetQueryTag() const { return mQueryTag; }

  // ---- The steps of the lookup, for tests -----------------------------------------------------------

  /** Where an answer points: its source address (with the interface index) and tcpPort + 100 x the
   *  processor index of its "portkey" (0 when missing), when its int64 "tag" equals tag; the
   *  invalid endpoint otherwise. retPortKey gets the key (0 when missing). */
  static zorbel::IPAddressAndPort ParsePongMessage(const zorbel::Message& answer, zorbel::uint64 tag,
                                                   const zorbel::IPAddress& source, zorbel::uint16 tcpPort,
                                                   zorbel::uint32& retPortKey);

  /** The gap after interval: interval + (random mod 100 + 100) ms, at most kMaxPingIntervalMicros. */
  static zorbel::uint64 GetNextPingInterval(zorbel::uint64 interval, zorbel::uint32 random);

  /** The address to connect to for server: ::1 (no interface) when server is not a loopback address
   *  and equals (128 bits and interface index) one of localAddresses; server itself otherwise. */
  static zorbel::IPAddress ApplyLocalServerRule(const zorbel::IPAddress& server,
                                                const zorbel::Queue<zorbel::IPAddress>& localAddresses);

 private:
  /** One query socket and the destination it queries. */
  struct QuerySocket {
    zorbel::ConstSocketRef socket;
    zorbel::IPAddressAndPort destination;
  };

  void Init();
  void InternalThreadEntry() override;
  /** The lookup's main loop; leaves tcpSocket set when a connection was started. */
  void RunDiscoveryLoop(const zorbel::ByteBufferRef& query, zorbel::Queue<QuerySocket>& sockets,
                        const zorbel::Queue<zorbel::IPAddress>& localAddresses, zorbel::ConstSocketRef& tcpSocket);
  /** Reads one datagram of a readable socket: the server it points to, or the invalid endpoint. */
  zorbel::IPAddressAndPort ReadAnswer(const QuerySocket& s, zorbel::uint8* buffer, bool tracing,
                                      zorbel::uint32& retPortKey);
  void CloseQuerySockets(zorbel::Queue<QuerySocket>& sockets);
  zorbel::ConstSocketRef CreateDiscoveryUDPSocket(const zorbel::IPAddressAndPort& destination) const;
  void NotifySessionOfConnection();
  /** Ends the lookup for good without a connection. */
  void EndDiscovery();

  const zorbel::String mSystemName;
  const zorbel::uint16 mTCPPort;
  zorbel::AbstractReflectSession* mSession;  // not owned; cleared by the notice
  IServiceDiscoveryNetwork* const mNetwork;   // not owned
  zorbel::Mutex mStateLock;                   // guards mDiscoveryPending
  zorbel::DataIORef mTCPDataIO;               // written by the thread before mHandedOver
  zorbel::IPAddressAndPort mConnectedDestination;  // the same
  zorbel::uint32 mPortKey;                         // the same
  std::atomic<bool> mHandedOver;                   // mTCPDataIO and the rest may be read
  std::atomic<bool> mAnswered;                     // see WasAnswered
  bool mDiscoveryPending;
  bool mShutDown;
  zorbel::ConstSocketRef mFailedSocket;  // read at end of stream after a failed start; else null
  zorbel::uint64 mQueryTag;
  zorbel::ConstMessageRef mQuery;
};

}  // namespace orvacommon

#endif
