// The meter geometry: stream locations, reading the system's archive (as it arrives in the byte
// form), equality and the text form.
#include <gtest/gtest.h>

#include "SetTestSupport.h"
#include "controlpoints/MeterGeometry.h"
#include "orvacommon/mcast/MeterTestSupport.h"
#include "support/ScopedSettingsFolder.h"
#include "util/HashtableSupport.h"

using namespace orvacommon;
using metertest::Location;
using settest::Bytes;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::Message;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Both corners share the kind, so the block is one row of inputs, first and last included. Two
// blocks over the same inputs with different kinds are different keys of the location table.
BlockAddressSet Block(uint16 firstInput, uint16 lastInput, uint16 kind = CPK_Level) {
  BlockAddressSet b;
  b.SetCorners(ControlPointAddress(CPK_Input, firstInput, kind), ControlPointAddress(CPK_Input, lastInput, kind));
  return b;
}

const IPAddress kFF12_1(1, 0xFF12000000000000ull, 5);  // ff12::1 on interface 5

// Pairs are stored in the order given, which the text test relies on. The function returns a
// value, so a failed store is recorded and the rest still goes in.
MeterGeometry Geometry(const IPAddressAndPort& target, uint32 key,
                       std::initializer_list<std::pair<BlockAddressSet, MeterDataLocation>> pairs) {
  MeterGeometry g;
  g.SetMulticastTarget(target);
  g.SetSystemKey(key);
  for (const auto& p : pairs) EXPECT_EQ(g.PutMeterDataLocation(p.first, p.second), zorbel::kOK);
  return g;
}

/** The archive as the system's value brings it: flattened and read back, so every item is a byte
 *  buffer under its field's type code. */
Message OverTheWire(const Message& archive) {
  // Tests that hand an archive straight to the reader would miss this step, which is what turns
  // typed items into plain bytes.
  Bytes bytes = settest::FlattenToBytes(archive);
  Message received;
  EXPECT_EQ(received.Unflatten(bytes.data(), uint32(bytes.size())), zorbel::kOK);
  return received;
}

// The record is flattened into a zeroed 12-byte buffer, of which numBytes are added: 6 cuts the
// record short, 12 adds four zero bytes after it. numBytes must not be above 12, the size of the
// buffer.
void AddLocationRecord(Message& m, const MeterDataLocation& l, uint32 numBytes = MeterDataLocation::kFlattenedSize) {
  uint8 bytes[12] = {};
  l.Flatten(bytes);
  EXPECT_EQ(m.AddData(MeterGeometry::kLocationsField, MeterDataLocation::kTypeCode, bytes, numBytes), zorbel::kOK);
}

// Another type code stores the same block bytes under a type the reader may or may not take.
void AddBlockRecord(Message& m, const BlockAddressSet& b, uint32 typeCode = BlockAddressSet::kTypeCode) {
  const Bytes bytes = settest::FlattenToBytes(b);
  EXPECT_EQ(m.AddData(MeterGeometry::kBlocksField, typeCode, bytes.data(), uint32(bytes.size())), zorbel::kOK);
}

TEST(MeterGeometryTest, StreamLocations) {
  const IPAddress v4Mapped(0x0000FFFFC0A80001ull, 0);  // ::ffff:192.168.0.1
  // The address is the target's with the stream number added to its low half. The port is 20000 +
  // (target port + stream) % 45536, which keeps it within 20000 to 65535: 30000 + 3 gives 50003,
  // 65530 + 10 = 65540 leaves 4 and gives 40004, and 45530 + 6 leaves 0 and gives 20000. Stream 0
  // keeps the address, but its port is still mapped.
  struct Case {
    const char* name;
    IPAddress target;
    uint16 port;
    uint8 stream;
    IPAddressAndPort expected;
  } cases[] = {
      {"stream added to the low half, port from the target's", kFF12_1, 30000, 3,
       IPAddressAndPort(IPAddress(4, 0xFF12000000000000ull, 5), 50003)},
      {"stream 0 is the target itself", kFF12_1, 30000, 0, IPAddressAndPort(kFF12_1, 50000)},
      {"port wraps modulo 45536", kFF12_1, 65530, 10, IPAddressAndPort(IPAddress(11, 0xFF12000000000000ull, 5), 40004)},
      {"port wraps to the first stream port", kFF12_1, 45530, 6,
       IPAddressAndPort(IPAddress(7, 0xFF12000000000000ull, 5), 20000)},
      {"highest stream", kFF12_1, 1, 255, IPAddressAndPort(IPAddress(256, 0xFF12000000000000ull, 5), 20256)},
      {"IPv4 targets count up too", v4Mapped, 1000, 2, IPAddressAndPort(IPAddress(0x0000FFFFC0A80003ull, 0), 21002)},
      {"port 0: the invalid location", kFF12_1, 0, 3, IPAddressAndPort()},
      {"the invalid address: the invalid location", zorbel::kInvalidIPAddress, 30000, 3, IPAddressAndPort()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The location needs no block table, so the geometry is built without pairs.
    const MeterGeometry g = Geometry(IPAddressAndPort(c.target, c.port), 1, {});
    const IPAddressAndPort got = g.GetMulticastStreamLocation(c.stream);
    // The computed location is printed on failure, as the comparison alone would not show which
    // half differs.
    EXPECT_EQ(got, c.expected) << got.ToString().GetChars();
  }
}

TEST(MeterGeometryTest, NoReceiveSocketWithoutAStreamLocation) {
  // Refused before any socket is made (so this runs safely in the machine's own namespace).
  EXPECT_EQ(Geometry(IPAddressAndPort(kFF12_1, 0), 1, {}).CreateUDPMulticastReceiveSocket(3)(), nullptr);
  // A default target has no valid address, so even stream 0, which adds nothing to it, gets no
  // socket.
  EXPECT_EQ(Geometry(IPAddressAndPort(), 1, {}).CreateUDPMulticastReceiveSocket(0)(), nullptr);
}

TEST(MeterGeometryTest, StreamLocationSwitches) {
  const MeterGeometry g = Geometry(IPAddressAndPort(kFF12_1, 30000), 1, {});
  {
    // Case 10390 enabled: every stream keeps the target's address and differs by port only.
    testsupport::ScopedSettingsFolder settings;
    // The switch is the presence of the file; its content is empty.
    settings.Write("enable_fogbugz_10390", "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(g.GetMulticastStreamLocation(3), IPAddressAndPort(kFF12_1, 50003));
    // A second stream at the same address, with only the port moving on from 50003 to 50009.
    EXPECT_EQ(g.GetMulticastStreamLocation(9), IPAddressAndPort(kFF12_1, 50009));
    // Two locations were computed above and the note appears once, so it is not printed on every
    // call.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Note:  Enabling fogbugz #10390\n");
  }
  testsupport::ScopedSettingsFolder settings;
  // The first settings folder went out of scope with its block, so the other switch is off again
  // and the address below counts up as usual.
  settings.Write("print_meter_multicast_addresses", "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(g.GetMulticastStreamLocation(3), IPAddressAndPort(IPAddress(4, 0xFF12000000000000ull, 5), 50003));
  // The line shows the target, the stream number and the result, with the interface index written
  // after the address.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "MeterGeometry::GetMulticastStreamLocation(target=[[ff12::1@5]:30000] meterStream=3) -> "
            "ret=[[ff12::4@5]:50003]\n");
}

TEST(MeterGeometryTest, ReadsTheSystemsArchive) {
  // The two blocks cover the same inputs and differ only in kind, so the table has to keep them
  // apart by the whole block.
  const MeterGeometry original =
      Geometry(IPAddressAndPort(kFF12_1, 30000), 0xCAFE0001,
               {{Block(0, 31), Location(0, 1, 22, 32, 1)}, {Block(0, 31, CPK_Dynamics), Location(2, 0, 100, 32, 2)}});
  Message archive;
  ASSERT_EQ(original.SaveToArchive(archive), zorbel::kOK);

  MeterGeometry restored;
  ASSERT_EQ(restored.SetFromArchive(OverTheWire(archive)), zorbel::kOK);
  EXPECT_EQ(restored, original);
  EXPECT_EQ(restored.GetSystemKey(), 0xCAFE0001u);
  EXPECT_EQ(restored.GetMulticastTarget(), IPAddressAndPort(kFF12_1, 30000));
  // The lookup uses a newly built block, so keys are found by value and not by identity.
  const MeterDataLocation* l = restored.GetMeterDataLocations().FindValue(Block(0, 31, CPK_Dynamics));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(*l, Location(2, 0, 100, 32, 2));

  // Restoring into a geometry that held something replaces all of it.
  MeterGeometry reused = Geometry(IPAddressAndPort(kFF12_1, 1), 9, {{Block(5, 6), Location(9, 9, 9, 9, 9)}});
  // The old target port, key and the pair for inputs 5 to 6 all have to be gone; the equality
  // check below covers the three at once.
  ASSERT_EQ(reused.SetFromArchive(OverTheWire(archive)), zorbel::kOK);
  EXPECT_EQ(reused, original);
}

TEST(MeterGeometryTest, ArchiveFaultsNeverFailTheRead) {
  const IPAddressAndPort target(kFF12_1, 30000);
  const BlockAddressSet b0 = Block(0, 7), b1 = Block(8, 15);
  const MeterDataLocation l0 = Location(0, 0, 22, 8, 1), l1 = Location(1, 0, 22, 8, 1);

  // Each case edits a complete archive of target, key 7 and the pairs (b0, l0), (b1, l1).
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the edits below spell out
    // their blocks and locations instead of using b0 to l1.
    void (*edit)(Message&);
    IPAddressAndPort expectedTarget;
    // The key is stored as a signed 32-bit field and read as unsigned, so -2 comes back as
    // 0xFFFFFFFE.
    uint32 expectedKey;
    // Blocks and locations are two parallel fields paired by index. Reading stops at the first
    // index where either one is absent or unreadable, and the pairs before it are kept.
    uint32 expectedLocations;
  } cases[] = {
      {"a third block without its location is left out",
       [](Message& m) { AddBlockRecord(m, Block(16, 23)); }, target, 7, 2},
      {"a short location record ends the table",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kLocationsField);
         // The first record is complete and the second has 6 of its 8 bytes, so one pair remains.
         AddLocationRecord(m, Location(0, 0, 22, 8, 1));
         AddLocationRecord(m, Location(1, 0, 22, 8, 1), 6);
       },
       target, 7, 1},
      {"a longer location record reads its first eight bytes",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kLocationsField);
         // Four bytes beyond the flattened size are ignored, so both pairs are read.
         AddLocationRecord(m, Location(0, 0, 22, 8, 1), 12);
         AddLocationRecord(m, Location(1, 0, 22, 8, 1), 12);
       },
       target, 7, 2},
      {"no target: the invalid target", [](Message& m) { (void)m.RemoveField(MeterGeometry::kMulticastTargetField); },
       IPAddressAndPort(), 7, 2},
      {"a target of another type: the invalid target",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kMulticastTargetField);
         (void)m.AddInt32(MeterGeometry::kMulticastTargetField, 30000);
       },
       IPAddressAndPort(), 7, 2},
      {"a short target: the invalid target",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kMulticastTargetField);
         // The type is right, but ten bytes are too few for an address with its port.
         const uint8 bytes[10] = {1};
         (void)m.AddData(MeterGeometry::kMulticastTargetField, IPAddressAndPort::kTypeCode, bytes, sizeof(bytes));
       },
       IPAddressAndPort(), 7, 2},
      {"no key: key 0", [](Message& m) { (void)m.RemoveField(MeterGeometry::kSystemKeyField); }, target, 0, 2},
      {"a negative key reads as unsigned",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kSystemKeyField);
         (void)m.AddInt32(MeterGeometry::kSystemKeyField, -2);
       },
       target, 0xFFFFFFFE, 2},
      {"blocks of a type a block does not take: no locations",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kBlocksField);
         (void)m.AddInt32(MeterGeometry::kBlocksField, 1);
         (void)m.AddInt32(MeterGeometry::kBlocksField, 2);
       },
       target, 7, 0},
      {"blocks as raw data are read",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kBlocksField);
         // Raw data is accepted for blocks. For locations it is not, as a later row shows.
         AddBlockRecord(m, Block(0, 7), zorbel::kRawDataTypeCode);
         AddBlockRecord(m, Block(8, 15), zorbel::kRawDataTypeCode);
       },
       target, 7, 2},
      {"an unreadable block ends the table",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kBlocksField);
         // A readable block comes first, so the row shows that the pair before the broken one
         // survives.
         AddBlockRecord(m, Block(0, 7));
         const uint8 broken[20] = {2};  // claims two corners, holds one
         (void)m.AddData(MeterGeometry::kBlocksField, BlockAddressSet::kTypeCode, broken, sizeof(broken));
       },
       target, 7, 1},
      {"locations of another type: no locations",
       [](Message& m) {
         (void)m.RemoveField(MeterGeometry::kLocationsField);
         // The size is that of a real location record, so the type code is the only reason it is
         // not taken.
         const uint8 bytes[8] = {};
         (void)m.AddData(MeterGeometry::kLocationsField, zorbel::kRawDataTypeCode, bytes, sizeof(bytes));
       },
       target, 7, 0},
      {"a block named twice keeps the later location",
       [](Message& m) {
         // The third pair repeats the block of the first, so three records make two table entries.
         AddBlockRecord(m, Block(0, 7));
         AddLocationRecord(m, Location(3, 0, 22, 8, 1));
       },
       target, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Message archive;
    // Each row edits a fresh archive, so no edit carries over into the next one.
    ASSERT_EQ(Geometry(target, 7, {{b0, l0}, {b1, l1}}).SaveToArchive(archive), zorbel::kOK);
    c.edit(archive);
    MeterGeometry g;
    // The status is kOK in every row: a damaged field costs its own content and leaves the other
    // fields readable.
    ASSERT_EQ(g.SetFromArchive(OverTheWire(archive)), zorbel::kOK);
    EXPECT_EQ(g.GetMulticastTarget(), c.expectedTarget);
    EXPECT_EQ(g.GetSystemKey(), c.expectedKey);
    EXPECT_EQ(g.GetMeterDataLocations().GetCount(), c.expectedLocations);
    if (c.expectedLocations > 0) {
      // b0 is the first pair in the archive, so it is there whenever anything is; a table that is
      // cut short loses its later entries.
      EXPECT_NE(g.GetMeterDataLocations().FindValue(b0), nullptr);
    }
  }
}

TEST(MeterGeometryTest, BlockHeldAsAnObjectIsCopied) {
  Message archive;
  ASSERT_EQ(archive.AddFlat(MeterGeometry::kBlocksField,
                            zorbel::FlatCountableRef(new BlockAddressSet(Block(0, 7)))),
            zorbel::kOK);
  // The block is held as an object and its location as bytes; the two are still paired by index.
  AddLocationRecord(archive, Location(4, 1, 22, 8, 1));
  MeterGeometry g;
  // The archive is passed without OverTheWire(), which would turn the block object into bytes.
  ASSERT_EQ(g.SetFromArchive(archive), zorbel::kOK);
  const MeterDataLocation* l = g.GetMeterDataLocations().FindValue(Block(0, 7));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(*l, Location(4, 1, 22, 8, 1));
}

TEST(MeterGeometryTest, ARestoreThatCannotStoreItsLocationsLeavesTheGeometryEmpty) {
  Message archive;
  ASSERT_EQ(Geometry(IPAddressAndPort(kFF12_1, 30000), 7,
                     {{Block(0, 7), Location(0, 0, 22, 8, 1)}, {Block(8, 15), Location(1, 0, 22, 8, 1)}})
                .SaveToArchive(archive),
            zorbel::kOK);
  // Done before the failure is armed, so that building the message cannot use it up.
  const Message received = OverTheWire(archive);
  // The old target and key differ from the archive's, so the last check can tell a kept value from
  // a restored one.
  MeterGeometry g = Geometry(IPAddressAndPort(kFF12_1, 1), 3, {});
  zorbel::InjectHashtableAllocationFailures(1);
  // The status is stored and the injection switched off before anything is checked, so that the
  // comparisons below, which build geometries, run normally.
  const zorbel::status_t ret = g.SetFromArchive(received);
  zorbel::InjectHashtableAllocationFailures(0);
  EXPECT_EQ(ret, zorbel::kOutOfMemory);
  // The result equals a default geometry: neither the old target and key nor the newly read ones
  // remain.
  EXPECT_EQ(g, MeterGeometry());
}

TEST(MeterGeometryTest, Equality) {
  const IPAddressAndPort target(kFF12_1, 30000);
  // Both tables below are made from these two pairs, so each row differs from g in just the one
  // thing its name says.
  const auto a = std::make_pair(Block(0, 7), Location(0, 0, 22, 8, 1));
  const auto b = std::make_pair(Block(8, 15), Location(1, 0, 22, 8, 1));
  const MeterGeometry g = Geometry(target, 7, {a, b});
  // The order in which pairs were stored does not count, while the interface index of the target,
  // its port, the key, the number of pairs and each field of a location do.
  struct Case {
    const char* name;
    MeterGeometry other;
    bool equal;
  } cases[] = {
      {"same pairs in another order", Geometry(target, 7, {b, a}), true},
      {"another interface index", Geometry(IPAddressAndPort(IPAddress(1, 0xFF12000000000000ull, 6), 30000), 7, {a, b}),
       false},
      {"another port", Geometry(IPAddressAndPort(kFF12_1, 30001), 7, {a, b}), false},
      {"another key", Geometry(target, 8, {a, b}), false},
      {"one pair fewer", Geometry(target, 7, {a}), false},
      {"another bytesPerValue", Geometry(target, 7, {a, {b.first, Location(1, 0, 22, 8, 2)}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g == c.other, c.equal);
    // The comparison is made from both sides, so that a table with fewer pairs is noticed
    // whichever operand it is.
    EXPECT_EQ(c.other == g, c.equal);
  }
  // Swapped corners name another key.
  BlockAddressSet swapped;
  // The same inputs with first and last corner exchanged. Keys are compared corner by corner, so
  // this is a different block even though it spans the same addresses.
  swapped.SetCorners(b.first.GetCorner(1), b.first.GetCorner(0));
  EXPECT_NE(g, Geometry(target, 7, {a, {swapped, b.second}}));
}

TEST(MeterGeometryTest, TextListsLocationsThenStreamsInAscendingOrder) {
  // Two of the three pairs use group 7 and group 2 is stored between them, so both the sorting and
  // the merging of groups show in the text.
  const MeterGeometry g = Geometry(
      IPAddressAndPort(kFF12_1, 30000), 42,
      {{Block(0, 7), Location(7, 0, 22, 8, 1)}, {Block(8, 15), Location(2, 1, 30, 8, 2)}, {Block(16, 23), Location(7, 3, 46, 8, 4)}});
  // Locations appear in the order stored, with inputs counted from 1, while each group is listed
  // once in ascending order. Group 2 adds 2 to the low half of the target, ff12::1, giving
  // ff12::3, and its port is 20000 + 30002 = 50002.
  EXPECT_EQ(std::string(g.ToString().GetChars()),
            "MeterGeometry:  MulticastTarget is [[ff12::1@5]:30000], SystemKey is 42\n"
            "   [Input 1-8 Level] -> [MeterDataLocation:  group=7 page=0 byteOffset=22 numValues=8 bytesPerValue=1]\n"
            "   [Input 9-16 Level] -> [MeterDataLocation:  group=2 page=1 byteOffset=30 numValues=8 bytesPerValue=2]\n"
            "   [Input 17-24 Level] -> [MeterDataLocation:  group=7 page=3 byteOffset=46 numValues=8 bytesPerValue=4]\n"
            "  Multicast group #2 is at location [ff12::3@5]:50002\n"
            "  Multicast group #7 is at location [ff12::8@5]:50007\n");
}

}  // namespace
