// The discovery reader of the simulator on a loopback socket (no group joined, nothing leaves the
// machine): a query is answered to its sender, a datagram longer than the reader takes is refused
// whole even when its first part holds a query.
#include <gtest/gtest.h>

#include <vector>

#include "../SimTestSupport.h"
#include "DiscoverySession.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace simtest;

namespace {

bool WaitReadable(const zorbel::ConstSocketRef& s, uint64 timeoutMicros) {
  zorbel::SocketMultiplexer m;
  (void)m.RegisterSocketForRead(zorbel::GetSocketDescriptor(s));
  return m.WaitForEvents(zorbel::GetRunTimeMicros() + timeoutMicros) > 0;
}

}  // namespace

TEST(DiscoverySessionTest, QueriesUpToTheDatagramSizeAreAnsweredLongerOnesRefusedWhole) {
  std::vector<std::string> refused;
  int queries = 0;
  zorbel::AbstractReflectSessionRef session(new DiscoverySession(
      [&](const zorbel::Message&, const zorbel::IPAddressAndPort&, zorbel::Queue<MessageRef>& answers) {
        queries++;
        (void)answers.AddTail(zorbel::GetMessageFromPool(FourCC("!Pr5")));
      },
      [&](const zorbel::IPAddressAndPort&, const zorbel::String& why) { refused.push_back(why.GetChars()); }));
  const zorbel::ConstSocketRef serverSocket = zorbel::CreateUDPSocket();
  zorbel::uint16 port = 0;
  ASSERT_EQ(zorbel::BindUDPSocket(serverSocket, 0, &port, &zorbel::kLocalhostIPv6Address), zorbel::kOK);
  ASSERT_EQ(zorbel::SetSocketBlockingEnabled(serverSocket, false), zorbel::kOK);
  zorbel::ReflectServer server;  // attaches the session; the test drives its input itself
  ASSERT_EQ(server.AddNewSession(session, serverSocket), zorbel::kOK);

  const zorbel::ConstSocketRef client = zorbel::CreateUDPSocket();
  ASSERT_EQ(zorbel::BindUDPSocket(client, 0, nullptr, &zorbel::kLocalhostIPv6Address), zorbel::kOK);
  MessageRef query = zorbel::GetMessageFromPool(FourCC("!Pc9"));
  ASSERT_EQ(query()->AddInt32("dtype", 1), zorbel::kOK);
  const zorbel::ByteBufferRef flat = zorbel::FlattenToByteBuffer(*query());

  const struct {
    zorbel::uint32 size;  // the query, then zero bytes (which a Message's reader leaves alone)
    bool answered;
  } cases[] = {{flat()->GetNumBytes(), true},
               {DiscoverySession::kMaxDatagramSize, true},
               {DiscoverySession::kMaxDatagramSize + 1, false},
               {9000, false}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.size);
    std::vector<zorbel::uint8> datagram(tc.size, 0);
    memcpy(datagram.data(), flat()->GetBuffer(), flat()->GetNumBytes());
    const int queriesBefore = queries;
    refused.clear();
    ASSERT_EQ(zorbel::SendDatagram(client, datagram.data(), tc.size, true, zorbel::kLocalhostIPv6Address, port),
              zorbel::int32(tc.size));
    ASSERT_TRUE(WaitReadable(serverSocket, kReplyWait));
    EXPECT_GT(session()->DoInput(*session(), zorbel::AbstractReflectSession::kNoByteLimit), 0);
    EXPECT_EQ(queries - queriesBefore, tc.answered ? 1 : 0);
    EXPECT_EQ(refused, tc.answered ? std::vector<std::string>{}
                                   : std::vector<std::string>{"a datagram of more than 4096 bytes"});
    zorbel::uint8 reply[64];
    EXPECT_EQ(WaitReadable(client, tc.answered ? kReplyWait : 0) &&
                  (zorbel::ReceiveDatagram(client, reply, sizeof(reply), false) > 0),
              tc.answered);
  }
  server.Cleanup();
}
