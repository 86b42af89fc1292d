// The TCP and UDP socket DataIOs on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dataio/TCPSocketDataIO.h"
#include "dataio/UDPSocketDataIO.h"
#include "dataio/WakeupSignalDataIO.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

bool WaitReadable(const ConstSocketRef& s) {
  SocketMultiplexer m;
  const int fd = s()->GetFileDescriptor();
  EXPECT_TRUE(m.RegisterSocketForRead(fd).IsOK());
  return (m.WaitForEvents(GetRunTimeMicros() + 2000000) > 0) && m.IsSocketReadReady(fd);
}

TEST(TCPSocketDataIOTest, ReadsWritesAndEndOfStream) {
  ConstSocketRef a, b;
  ASSERT_TRUE(CreateConnectedSocketPair(a, b, true).IsOK());
  TCPSocketDataIORef io(new TCPSocketDataIO(a, false));
  TCPSocketDataIORef peer(new TCPSocketDataIO(b, true));
  EXPECT_FALSE(io->IsBlocking());
  EXPECT_EQ(io->GetOutputStallLimit(), 180000000u);
  EXPECT_EQ(io->GetReadSelectSocket(), a);
  EXPECT_EQ(io->GetWriteSelectSocket(), a);
  EXPECT_FALSE(io->HasBufferedOutput());

  char buf[16];
  EXPECT_EQ(io->Read(buf, sizeof(buf)), 0);  // nothing yet, non-blocking
  EXPECT_EQ(io->Write(buf, 0), 0);
  EXPECT_EQ(peer->Write("hello", 5), 5);
  io->FlushOutput();  // Nagle toggling must not disturb the stream
  ASSERT_TRUE(WaitReadable(a));
  EXPECT_EQ(io->Read(buf, sizeof(buf)), 5);
  EXPECT_EQ(memcmp(buf, "hello", 5), 0);
  EXPECT_EQ(io->Write("back", 4), 4);
  EXPECT_EQ(peer->Read(buf, sizeof(buf)), 4);

  b.Reset();
  peer->Shutdown();  // the last reference to the peer's socket goes: the stream ends
  ASSERT_TRUE(WaitReadable(a));
  EXPECT_EQ(io->Read(buf, sizeof(buf)), -1);
}

TEST(TCPSocketDataIOTest, AfterShutdownEverythingFailsQuietly) {
  ConstSocketRef a, b;
  ASSERT_TRUE(CreateConnectedSocketPair(a, b, false).IsOK());
  TCPSocketDataIORef io(new TCPSocketDataIO(a, false));
  a.Reset();
  io->Shutdown();
  char c = 0;
  EXPECT_EQ(io->Read(&c, 1), -1);
  EXPECT_EQ(io->Write(&c, 1), -1);
  io->FlushOutput();  // does nothing
  EXPECT_EQ(io->GetReadSelectSocket()(), nullptr);
  EXPECT_EQ(io->GetWriteSelectSocket()(), nullptr);

  TCPSocketDataIORef none(new TCPSocketDataIO(ConstSocketRef(), false));
  EXPECT_TRUE(none->IsBlocking());  // the mode could not be set, so it stays as first assumed
}

// The DataIO takes the socket's Nagle state from the system, and flushing leaves it as it was: a
// socket made with the algorithm off once had it switched on for good by the first flush.
TEST(TCPSocketDataIOTest, FlushingKeepsTheSocketsNagleState) {
  for (bool nagleOn : {false, true}) {
    SCOPED_TRACE(nagleOn ? "Nagle on" : "Nagle off");
    ConstSocketRef a, b;
    ASSERT_TRUE(CreateConnectedSocketPair(a, b, false).IsOK());  // made with the algorithm off
    ASSERT_TRUE(SetSocketNagleEnabled(a, nagleOn).IsOK());
    TCPSocketDataIORef io(new TCPSocketDataIO(a, false));
    EXPECT_EQ(io->IsNaglesAlgorithmEnabled(), nagleOn);
    EXPECT_EQ(io->Write("x", 1), 1);
    io->FlushOutput();
    bool enabled = !nagleOn;
    ASSERT_TRUE(GetSocketNagleEnabled(a, enabled).IsOK());
    EXPECT_EQ(enabled, nagleOn);
    ASSERT_TRUE(WaitReadable(b));
  }
}

// A gathered write sends its ranges in order as one stream, in one call.
TEST(TCPSocketDataIOTest, GatheredWriteKeepsTheOrder) {
  ConstSocketRef a, b;
  ASSERT_TRUE(CreateConnectedSocketPair(a, b, false).IsOK());
  TCPSocketDataIORef io(new TCPSocketDataIO(a, false));
  const uint8 one[] = {'a', 'b'}, two[] = {'c'}, three[] = {'d', 'e', 'f'};
  const ByteRange ranges[] = {{one, 2}, {two, 0}, {two, 1}, {three, 3}};
  EXPECT_EQ(io->WriteGather(ranges, 4), 6);
  ASSERT_TRUE(WaitReadable(b));
  char buf[16] = {};
  EXPECT_EQ(ReceiveData(b, buf, sizeof(buf), false), 6);
  EXPECT_STREQ(buf, "abcdef");
  io->Shutdown();
  EXPECT_EQ(io->WriteGather(ranges, 4), -1);
}

class UDPSocketDataIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; i++) {
      mSockets[i] = CreateUDPSocket();
      ASSERT_TRUE(BindUDPSocket(mSockets[i], 0, &mPorts[i], &kLocalhostIPv6Address).IsOK());
    }
    mIO.SetRef(new UDPSocketDataIO(mSockets[0], false));
  }
  IPAddressAndPort EndpointOf(int i) const { return IPAddressAndPort(kLocalhostIPv6Address, mPorts[i]); }

  ConstSocketRef mSockets[3];
  uint16 mPorts[3] = {};
  UDPSocketDataIORef mIO;
};

TEST_F(UDPSocketDataIOTest, NewDataIOSendsToTheConnectedPeer) {
  EXPECT_EQ(mIO->GetPacketSendDestination(), IPAddressAndPort());
  EXPECT_EQ(mIO->GetMaximumPacketSize(), 1388u);
  EXPECT_EQ(mIO->GetOutputStallLimit(), kNever);
  EXPECT_EQ(mIO->Write("x", 1), -1);  // unconnected: there is no peer
}

TEST_F(UDPSocketDataIOTest, ReadReportsTheSourceOfEachDatagram) {
  char buf[16];
  EXPECT_EQ(mIO->Read(buf, sizeof(buf)), 0);
  EXPECT_EQ(mIO->GetSourceOfLastReadPacket(), IPAddressAndPort());  // nothing read: invalid

  UDPSocketDataIO sender(mSockets[1], true);
  ASSERT_TRUE(sender.SetPacketSendDestination(EndpointOf(0)).IsOK());
  EXPECT_EQ(sender.Write("abc", 3), 3);
  ASSERT_TRUE(WaitReadable(mSockets[0]));
  IPAddressAndPort from;
  EXPECT_EQ(mIO->ReadFrom(buf, sizeof(buf), from), 3);
  EXPECT_EQ(from, EndpointOf(1));
  EXPECT_EQ(mIO->GetSourceOfLastReadPacket(), EndpointOf(1));

  EXPECT_EQ(mIO->Read(buf, sizeof(buf)), 0);  // a read that finds nothing resets the source
  EXPECT_EQ(mIO->GetSourceOfLastReadPacket(), IPAddressAndPort());
}

TEST_F(UDPSocketDataIOTest, WriteGoesToEveryDestination) {
  Queue<IPAddressAndPort> destinations;
  ASSERT_TRUE(destinations.AddTail(EndpointOf(1)).IsOK());
  ASSERT_TRUE(destinations.AddTail(IPAddressAndPort(kLocalhostIPv6Address, 0)).IsOK());  // fails: no peer port
  ASSERT_TRUE(destinations.AddTail(EndpointOf(2)).IsOK());
  ASSERT_TRUE(mIO->SetPacketSendDestinations(destinations).IsOK());
  EXPECT_EQ(mIO->GetPacketSendDestination(), EndpointOf(1));

  EXPECT_EQ(mIO->Write("data", 4), 4);  // one failure among successes: the bytes sent
  for (int i = 1; i < 3; i++) {
    char buf[8];
    ASSERT_TRUE(WaitReadable(mSockets[i]));
    EXPECT_EQ(ReceiveDatagram(mSockets[i], buf, sizeof(buf), true), 4);
  }

  ASSERT_TRUE(mIO->SetPacketSendDestination(IPAddressAndPort(kLocalhostIPv6Address, 0)).IsOK());
  EXPECT_EQ(mIO->GetPacketSendDestinations().GetNumItems(), 1u);
  EXPECT_EQ(mIO->Write("data", 4), -1);  // every send failed

  ASSERT_TRUE(mIO->SetPacketSendDestinations(Queue<IPAddressAndPort>()).IsOK());
  EXPECT_EQ(mIO->Write("data", 4), 0);  // nowhere to send
  EXPECT_EQ(mIO->GetPacketSendDestination(), IPAddressAndPort());
}

TEST_F(UDPSocketDataIOTest, DatagramsBeyondTheMaximumSizeAreCutOnRead) {
  // The limit is what readers size their buffers by: a larger datagram still goes out whole, and a
  // reader with a buffer of the maximum size gets its first 1388 bytes.
  std::vector<char> big(2000);
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i);
  ASSERT_TRUE(mIO->SetPacketSendDestination(EndpointOf(1)).IsOK());
  EXPECT_EQ(mIO->Write(big.data(), uint32(big.size())), 2000);

  UDPSocketDataIO reader(mSockets[1], false);
  std::vector<char> got(reader.GetMaximumPacketSize());
  ASSERT_TRUE(WaitReadable(mSockets[1]));
  EXPECT_EQ(reader.Read(got.data(), uint32(got.size())), 1388);
  EXPECT_EQ(memcmp(got.data(), big.data(), got.size()), 0);

  EXPECT_EQ(mIO->Write(big.data(), 1388), 1388);
  ASSERT_TRUE(WaitReadable(mSockets[1]));
  EXPECT_EQ(reader.Read(got.data(), uint32(got.size())), 1388);
}

TEST_F(UDPSocketDataIOTest, ShutdownDropsTheSocket) {
  mSockets[0].Reset();
  mIO->Shutdown();
  char c = 0;
  EXPECT_EQ(mIO->Read(&c, 1), -1);
  EXPECT_EQ(mIO->Write(&c, 1), -1);
  EXPECT_EQ(mIO->GetReadSelectSocket()(), nullptr);
}

}  // namespace

// A worker thread's wake-up: raises since the last take are one wake-up, read by its event loop
// as one byte, and a signal that is down neither wakes the loop nor reads as the end of a stream.
TEST(WakeupSignalDataIOTest, RaisesAreTakenAsOneWakeup) {
  ConstSocketRef signal;
  ASSERT_TRUE(CreateWakeupSignal(signal).IsOK());
  ASSERT_NE(signal(), nullptr);

  EXPECT_EQ(TakeWakeupSignal(signal), 0);  // never raised
  EXPECT_EQ(RaiseWakeupSignal(signal), 1);
  EXPECT_EQ(RaiseWakeupSignal(signal), 1);
  EXPECT_TRUE(WaitReadable(signal));
  EXPECT_EQ(TakeWakeupSignal(signal), 2);
  EXPECT_EQ(TakeWakeupSignal(signal), 0);

  Ref<WakeupSignalDataIO> io(new WakeupSignalDataIO(signal));
  EXPECT_EQ(io->GetReadSelectSocket(), signal);
  uint8 buf[8] = {};
  EXPECT_EQ(io->Read(buf, sizeof(buf)), 0);  // down: nothing to read, no error
  for (int i = 0; i < 3; i++) EXPECT_EQ(RaiseWakeupSignal(signal), 1);
  EXPECT_EQ(io->Read(buf, 0), 0);  // no room for the byte: the signal stays raised
  EXPECT_EQ(io->Read(buf, sizeof(buf)), 1);
  EXPECT_EQ(buf[0], WakeupSignalDataIO::kSignalByte);
  EXPECT_EQ(io->Read(buf, sizeof(buf)), 0);
  EXPECT_EQ(io->Write("x", 1), -1);  // nothing goes out through a signal

  io->Shutdown();
  EXPECT_EQ(io->GetReadSelectSocket()(), nullptr);
  EXPECT_EQ(io->Read(buf, sizeof(buf)), -1);
  const ConstSocketRef none;
  EXPECT_EQ(RaiseWakeupSignal(none), -1);
  EXPECT_EQ(TakeWakeupSignal(none), -1);
}
