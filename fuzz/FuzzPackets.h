// A packet DataIO for the fuzz targets of datagram readers: it hands the input's datagrams out one
// by one, each with its sender, and takes whatever is written (noting where each datagram went),
// so that a session or gateway runs as on a UDP socket without touching the network.
#ifndef FUZZ_FUZZPACKETS_H
#define FUZZ_FUZZPACKETS_H

#include <cstring>
#include <deque>
#include <vector>

#include "dataio/PacketDataIO.h"

namespace fuzzsupport {

class InputPackets : public zorbel::PacketDataIO {
 public:
  struct Datagram {
    std::vector<zorbel::uint8> bytes;
    zorbel::IPAddressAndPort source;
  };

  explicit InputPackets(zorbel::uint32 maxPacketSize = 1388) : mMaxPacketSize(maxPacketSize) {}

  void Add(const zorbel::uint8* bytes, zorbel::uint32 numBytes, const zorbel::IPAddressAndPort& source) {
    datagrams.push_back(Datagram{std::vector<zorbel::uint8>(bytes, bytes + numBytes), source});
  }

  zorbel::uint32 GetMaximumPacketSize() const override { return mMaxPacketSize; }
  const zorbel::IPAddressAndPort& GetPacketSendDestination() const override { return mDestination; }
  zorbel::status_t SetPacketSendDestination(const zorbel::IPAddressAndPort& d) override {
    mDestination = d;
    return zorbel::kOK;
  }
  zorbel::int32 ReadFrom(void* buffer, zorbel::uint32 size, zorbel::IPAddressAndPort& retSource) override {
    if (datagrams.empty()) return 0;
    const Datagram& d = datagrams.front();
    const zorbel::uint32 n = (d.bytes.size() < size) ? zorbel::uint32(d.bytes.size()) : size;
    if (n > 0) memcpy(buffer, d.bytes.data(), n);
    retSource = d.source;
    datagrams.pop_front();
    return zorbel::int32(n);  // an empty datagram reads as nothing waiting, as on a real socket that had none
  }
  zorbel::int32 WriteTo(const void*, zorbel::uint32 size, const zorbel::IPAddressAndPort& destination) override {
    writtenTo.push_back(destination);
    return zorbel::int32(size);
  }
  void FlushOutput() override {}
  void Shutdown() override {}
  const zorbel::ConstSocketRef& GetReadSelectSocket() const override { return zorbel::GetNullSocketRef(); }
  const zorbel::ConstSocketRef& GetWriteSelectSocket() const override { return zorbel::GetNullSocketRef(); }

  std::deque<Datagram> datagrams;
  std::vector<zorbel::IPAddressAndPort> writtenTo;  // the destination of each datagram written

 private:
  const zorbel::uint32 mMaxPacketSize;
  zorbel::IPAddressAndPort mDestination;
};

}  // namespace fuzzsupport

#endif
