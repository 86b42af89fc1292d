// Fuzzes the UDP multicast update gateway: a meter geometry as the system describes it, then meter
// packets of its streams, decoded by value category into the control point values of subscribed
// addresses, with one-shot requests collecting, the system clock and the all-streams-silent state
// published, and a subscriber that drops and takes subscriptions from inside its callbacks. Whatever
// arrives must be used or refused; the gateway must never crash, read or write out of bounds,
// tell a subscriber about an address it did not subscribe, or leak.
//
// Input: byte 0: bit 0 keeps reception on for everything (the hub's receive-all set), bit 1
// registers the restless subscriber for batch endings, bit 2 reports every stream silent after the
// first batch. Then a little-endian uint16 length and a flattened meter geometry (the seeds' one
// when it does not read), then datagrams, each as a uint16 length and its bytes; a length of 0 ends
// a batch. Every datagram is taken in as a metering socket hands it over, from one of three
// senders; the stale ones go out once more, expired, at the end.
#include <cstdint>
#include <set>
#include <string>

#include "../FuzzSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/MeterGeometry.h"
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "message/Message.h"
#include "support/ByteOrder.h"
#include "util/HashtableIterator.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint32 kMaxBlocksSubscribed = 16;
constexpr uint8 kNumSenders = 3;

class DummySocketObject : public IMulticastUDPSocketObject {};

class DummySocketProvider : public IMulticastUDPSocketProvider {
 public:
  zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject, IUDPPacketReceiver*,
                                                  const MeterGeometry&, uint8) override {
    retObject.SetRef(new DummySocketObject);
    return zorbel::kOK;
  }
};

/** The geometry of the seeds when the input's does not read: eight input meters on stream 2 (role
 *  0), four input dynamics meters on stream 7 (role 3), one byte each from byte 22 on. */
MeterGeometry FallbackGeometry() {
  MeterGeometry g;
  g.SetMulticastTarget(zorbel::IPAddressAndPort(zorbel::IPAddress(0x100, 0xFF12000000000000ull, 5), 30000));
  g.SetSystemKey(0x1234);
  const struct {
    ControlPointAddress first, last;
    uint8 stream, role;
    uint16 numValues, bytesPerValue;
  } kBlocks[] = {
      {ControlPointAddress(CPK_Input, CPK_Meter, 0), ControlPointAddress(CPK_Input, CPK_Meter, 7), 2, 0, 8, 1},
      {ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, 0), ControlPointAddress(CPK_Input, CPK_Dynamics, CPK_Meter, 3),
       7, 3, 4, 1},
  };
  for (const auto& b : kBlocks) {
    BlockAddressSet block;
    block.SetCorners(b.first, b.last);
    MeterDataLocation location;
    location.group = b.stream;
    location.page = b.role;
    location.byteOffset = 22;
    location.numValues = b.numValues;
    location.bytesPerValue = b.bytesPerValue;
    (void)g.PutMeterDataLocation(block, location);
  }
  return g;
}

/** The first, last and one middle address of the geometry's first blocks, and the gateway's own
 *  two control points. */
ListAddressSet WantedAddresses(const MeterGeometry& geometry) {
  ListAddressSet list;
  zorbel::Queue<ControlPointAddress>& a = list.GetAddressList();
  uint32 blocks = 0;
  for (zorbel::HashtableIterator<BlockAddressSet, MeterDataLocation> it(geometry.GetMeterDataLocations(),
                                                                         zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey() && (blocks < kMaxBlocksSubscribed); it.IterateToNextEntry(), blocks++) {
    const BlockAddressSet& block = it.GetKey();
    ControlPointAddress middle = block.GetCorner(0);
    for (uint32 t = 0; t < ControlPointAddress::kNumTokens; t++)
      middle.SetToken(t, uint16((zorbel::int32(zorbel::int16(block.GetCorner(0).GetToken(t))) +
                                 zorbel::int32(zorbel::int16(block.GetCorner(1).GetToken(t)))) / 2));
    (void)a.AddTail(block.GetCorner(0));
    (void)a.AddTail(middle);
    (void)a.AddTail(block.GetCorner(1));
  }
  (void)a.AddTail(UDPMulticastUpdateGateway::GetTimeBaseAddress());
  (void)a.AddTail(UDPMulticastUpdateGateway::GetMeterFaultAddress());
  return list;
}

/** Subscribes the wanted addresses and one request; hears only what it subscribed. */
class SteadySubscriber : public IControlPointValueSubscriber {
 public:
  void Start(IControlPointValueUpdateGateway* gateway, const ListAddressSet& wanted) {
    ChangeGateway(gateway, true);
    for (uint32 i = 0; i < wanted.GetAddressList().GetNumItems(); i++)
      mSubscribed.insert(wanted.GetAddressList()[i].ToString().GetChars());
    (void)GetGateway()->AddMixerSubscription(wanted, this);
    uint32 flags = 0;
    (void)GetGateway()->RequestControlPointValues("k", ConstControlPointAddressSetRef(new ListAddressSet(wanted)), flags,
                                                  this);
  }
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override {
    Check(mSubscribed.count(address.ToString().GetChars()) > 0, "a value reaches only a subscribed address");
    mSeen += value.ToString(false).Length();
  }
  void RequestedControlPointValuesReceived(const zorbel::String& key, const ConstControlPointAddressSetRef& addresses,
                                           const ConstControlPointValueSetRef& values) override {
    mSeen += key.Length() + (addresses() ? addresses()->GetSize() : 0) + (values() ? 1 : 0);
  }

 private:
  std::set<std::string> mSubscribed;
  uint32 mSeen = 0;
};

/** Drops and takes subscriptions, and asks, from inside its callbacks. */
class RestlessSubscriber : public IControlPointValueSubscriber {
 public:
  void Start(IControlPointValueUpdateGateway* gateway, bool batchEndings, const ListAddressSet& wanted) {
    ChangeGateway(gateway, batchEndings);
    mWanted = wanted;
    (void)GetGateway()->AddMixerSubscription(mWanted, this);
  }
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue&) override {
    const SingleAddressSet one(address);
    if ((mCalls++ % 2) == 0) {
      (void)GetGateway()->RemoveMixerSubscription(one, this);
    } else {
      uint32 flags = 0;
      (void)GetGateway()->RequestControlPointValues("r", ConstControlPointAddressSetRef(new ListAddressSet(mWanted)),
                                                    flags, this);
    }
  }
  void MixerUpdateBatchEnding() override {
    if ((mCalls++ % 3) == 0) (void)GetGateway()->AddMixerSubscription(mWanted, this);
  }

 private:
  ListAddressSet mWanted;
  uint32 mCalls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if ((size < 3) || (size > 0xFFFFFFFFu)) return 0;
  const bool receiveAll = (data[0] & 1) != 0, batchEndings = (data[0] & 2) != 0, panic = (data[0] & 4) != 0;
  uint32 offset = 1;
  const uint32 n = uint32(size);

  MeterGeometry geometry;
  const uint16 geometryLength = zorbel::ReadLittleEndian16(data + offset);
  offset += 2;
  const uint32 take = (geometryLength < n - offset) ? geometryLength : n - offset;
  zorbel::MessageRef archive = zorbel::GetMessageFromPool(data + offset, take);
  offset += take;
  if ((archive() == nullptr) || geometry.SetFromArchive(*archive()).IsError()) geometry = FallbackGeometry();

  DummySocketProvider provider;
  zorbel::Ref<UDPMulticastUpdateGateway> gateway(new UDPMulticastUpdateGateway(geometry, &provider));
  gateway()->NotifyUpstreamConnected();
  const ListAddressSet wanted = WantedAddresses(geometry);
  SteadySubscriber steady;
  RestlessSubscriber restless;
  steady.Start(gateway(), wanted);
  restless.Start(gateway(), batchEndings, wanted);
  if (receiveAll) gateway()->SetReceiveAllMember(&steady, true);

  uint32 sender = 0;
  bool firstBatch = true;
  gateway()->BeginPacketBatch();
  while (n - offset >= 2) {
    const uint16 length = zorbel::ReadLittleEndian16(data + offset);
    offset += 2;
    if (length == 0) {
      gateway()->EndPacketBatch();
      if (firstBatch && panic)
        for (uint32 stream = 0; stream < 256; stream++) gateway()->SetStreamIsPanicked(uint8(stream), true);
      firstBatch = false;
      gateway()->BeginPacketBatch();
      continue;
    }
    const uint32 bytes = (length < n - offset) ? length : n - offset;
    ReceivedMeterData record;
    if (UDPPacketReceiver::ParsePacketHeader(data + offset, bytes, record.header).IsOK()) {
      record.fromIP =
          zorbel::IPAddressAndPort(zorbel::IPAddress(1, 0xFE80000000000000ull, 2), uint16(1 + (sender++ % kNumSenders)));
      record.payload = zorbel::GetByteBufferFromPool(bytes, data + offset);
      record.expTime = (sender % 2) ? 0 : ~uint64(0);  // every other one stale at once
      gateway()->PacketReceived(record);
    }
    offset += bytes;
  }
  gateway()->EndPacketBatch();
  gateway()->ExpireMeterData();

  restless.ChangeGateway(nullptr, false);
  steady.ChangeGateway(nullptr, false);
  gateway()->Detach();
  return 0;
}
