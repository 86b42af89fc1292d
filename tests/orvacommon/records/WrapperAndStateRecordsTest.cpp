// The wrapper records, (ASCII a) and (Normalized a), and the records whose value the gateway itself
// gives, (Info a) and (System Meter Fault), on a hub with the real record factory.
#include <gtest/gtest.h>

#include "TrajectoryRecordTestSupport.h"
#include "controlpoints/records/AddressInfoCallbackRecord.h"
#include "controlpoints/records/NormalizedWrapperCallbackRecord.h"
#include "controlpoints/records/StringWrapperCallbackRecord.h"
#include "controlpoints/records/UDPPanicCallbackRecord.h"
#include "core/ControlPointAddressInfoTable.h"

namespace gwtest {
namespace {

using orvacommon::CPK_ASCII;
using orvacommon::CPK_Info;
using orvacommon::CPK_Normalized;

// Puts the keyword in front of the address's own tokens, so the wrapper of Level(3) still carries
// the whole wrapped address after its first token.
ControlPointAddress Wrapped(zorbel::uint16 keyword, const ControlPointAddress& a) { return a.WithTokenInserted(0, keyword); }

/** An address whose value category has no normalizer. */
const ControlPointAddress kUnknown(orvacommon::CPK_System, orvacommon::CPK_Type);

class WrapperRecordTest : public TrajectoryRecordTest {};

// Subscribing the wrapper makes the hub subscribe the level in its place. A reported level is
// formatted into the text, and a written text is parsed and sent on as a float to the level.
TEST_F(WrapperRecordTest, TheTextWrapperShowsTheDisplayTextAndWritesTheParsedValue) {
  const ControlPointAddress ascii = Wrapped(CPK_ASCII, Level(3));
  auto& record = Subscribe<orvacommon::StringWrapperCallbackRecord>(ascii);
  EXPECT_EQ(record.GetWrappedAddress(), Level(3));
  EXPECT_FALSE(record.NeedsUpstreamSubscription());
  // Only the wrapped address goes to the server.
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses, std::vector<ControlPointAddress>{Level(3)});

  Deliver(Level(3), ControlPointValue(-12.5f));
  EXPECT_STREQ(ValueOf(ascii).GetString().GetChars(), "-12.5dB");

  upstream.calls.clear();
  // The text has no unit, so the parser has to take a bare number, while the text shown for the
  // same level carries one decimal and "dB".
  ASSERT_EQ(Write(ascii, ControlPointValue("-6")), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);  // the level, never the text address
  EXPECT_EQ(writes[0].first, Level(3));
  EXPECT_EQ(writes[0].second.GetFloat(), -6.0f);
  // The wrapper computes from the level the system reports, not from the write.
  Deliver(Level(3), ControlPointValue(-6.0f));
  EXPECT_STREQ(ValueOf(ascii).GetString().GetChars(), "-6.0dB");

  // A float is not a text: dropped.
  upstream.calls.clear();
  (void)Write(ascii, ControlPointValue(1.0f));
  // Only the absence of an upstream write is checked; the status the hub returns for a dropped
  // value is left open.
  EXPECT_TRUE(Writes().empty());
}

// Reported levels reach the subscriber normalized and written values reach the level denormalized,
// so the two conversions must undo each other for 0.75 to survive the round trip.
TEST_F(WrapperRecordTest, TheNormalizedWrapperConvertsBothWaysAndDropsOtherTypes) {
  const ControlPointAddress normalized = Wrapped(CPK_Normalized, Level(3));
  auto& record = Subscribe<orvacommon::NormalizedWrapperCallbackRecord>(normalized);
  // An assertion that ends the test, because the next lines call through this pointer.
  ASSERT_NE(record.GetNormalizer()(), nullptr);
  const zorbel::uint32 flags = 0;
  // The raw level is taken from the record's own normalizer, so the test does not depend on the
  // shape of the curve.
  const float rawAtThreeQuarters = record.GetNormalizer()()->Denormalize(ControlPointValue(0.75f), flags).GetFloat();

  Deliver(Level(3), ControlPointValue(rawAtThreeQuarters));
  // Normalizing the denormalized 0.75 may round, hence the tolerance. The write below is compared
  // exactly, as it denormalizes the same input.
  EXPECT_NEAR(ValueOf(normalized).GetFloat(), 0.75f, 1e-4);

  upstream.calls.clear();
  ASSERT_EQ(Write(normalized, ControlPointValue(0.75f)), zorbel::kOK);
  auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, Level(3));
  EXPECT_EQ(writes[0].second.GetFloat(), rawAtThreeQuarters);

  upstream.calls.clear();
  (void)Write(normalized, ControlPointValue("0.5"));
  // The text reads as a number and is dropped all the same: unlike the text wrapper, this one does
  // not parse strings.
  EXPECT_TRUE(Writes().empty());
}

TEST_F(WrapperRecordTest, WithoutANormalizerValuesPassUnchangedBothWays) {
  const ControlPointAddress normalized = Wrapped(CPK_Normalized, kUnknown);
  auto& record = Subscribe<orvacommon::NormalizedWrapperCallbackRecord>(normalized);
  EXPECT_EQ(record.GetNormalizer()(), nullptr);
  // An int32 goes one way and a float the other: without a normalizer the value's type is neither
  // checked nor converted.
  Deliver(kUnknown, ControlPointValue(zorbel::int32(42)));
  EXPECT_EQ(ValueOf(normalized).GetInt32(), 42);

  upstream.calls.clear();
  ASSERT_EQ(Write(normalized, ControlPointValue(3.5f)), zorbel::kOK);
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, kUnknown);
  EXPECT_EQ(writes[0].second.GetFloat(), 3.5f);
}

// When the wrapper's one subscriber leaves, both the record and the subscription it made on
// Level(3) must go, or the server would keep sending a level that nobody reads.
TEST_F(WrapperRecordTest, AResetWrapperForgetsItsAddressAndTheServerSubscription) {
  const ControlPointAddress ascii = Wrapped(CPK_ASCII, Level(3));
  Subscribe<orvacommon::StringWrapperCallbackRecord>(ascii);
  upstream.calls.clear();
  ASSERT_EQ(hub.RemoveMixerSubscription(orvacommon::SingleAddressSet(ascii), &subscriber), zorbel::kOK);
  EXPECT_EQ(hub.GetCallbackRecord(ascii), nullptr);
  ASSERT_EQ(upstream.Of(Op::kRemove).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kRemove)[0].addresses, std::vector<ControlPointAddress>{Level(3)});
  // Taken from the pool again, the record starts clean.
  auto& again = Subscribe<orvacommon::StringWrapperCallbackRecord>(Wrapped(CPK_ASCII, Level(4)));
  // The second address differs from the first, so a leftover of the earlier use would show here.
  // Nothing was delivered for Level(4), so a held value could only be a stale one.
  EXPECT_EQ(again.GetWrappedAddress(), Level(4));
  EXPECT_FALSE(again.HoldsValue());
}

TEST_F(WrapperRecordTest, AddressInfoIsTheArchiveOfTheWrappedAddressFacts) {
  const ControlPointAddress info = Wrapped(CPK_Info, Level(3));
  Subscribe<orvacommon::AddressInfoCallbackRecord>(info);
  // The facts are known without the server, so unlike the text wrapper this record does not even
  // subscribe the wrapped level upstream.
  EXPECT_TRUE(upstream.Of(Op::kAdd).empty());
  ASSERT_FALSE(subscriber.updates.empty());  // held at set-up, told at the subscription
  const zorbel::MessageRef archive = ValueOf(info).GetMessage();
  ASSERT_NE(archive(), nullptr);
  for (const char* field : {"i_win", "i_setp", "i_synp", "i_vc", "i_flag", "i_icat", "i_iidx", "i_nt", "i_vals"})
    EXPECT_NE(archive()->GetFieldTypeCode(field, 0), 0u) << field;
  zorbel::int32 category = -1;
  ASSERT_EQ(archive()->FindInt32("i_vc", 0, category), zorbel::kOK);
  // The expected category is looked up for Level(3), the wrapped address, not for the Info address
  // that was subscribed.
  EXPECT_EQ(category, orvacommon::GetControlPointAddressInfo(Level(3)).ValueCat);
}

TEST_F(WrapperRecordTest, MeterFaultIsFalseWithoutMeteringAndNeitherKindTakesWrites) {
  const ControlPointAddress fault(orvacommon::CPK_System, orvacommon::CPK_Meter, orvacommon::CPK_Fault);
  const ControlPointAddress info = Wrapped(CPK_Info, Level(3));
  Subscribe<orvacommon::UDPPanicCallbackRecord>(fault);
  Subscribe<orvacommon::AddressInfoCallbackRecord>(info);
  EXPECT_EQ(ValueOf(fault).GetType(), orvacommon::CPV_TYPE_BOOL);
  // The fallback is true, so a record that held no bool would fail here instead of passing as
  // false.
  EXPECT_FALSE(ValueOf(fault).GetBool(true));

  upstream.calls.clear();
  (void)Write(fault, ControlPointValue(true));
  (void)Write(info, ControlPointValue(zorbel::int32(1)));
  EXPECT_TRUE(Writes().empty());
}

/** One UDP multicast gateway for any geometry, whose streams have all panicked. */
class PanickedMetering : public orvacommon::IUDPGatewayRegistry {
 public:
  // Hands out the same gateway whatever geometry is asked for, and keeps the latest geometry so
  // that GetGeometry can point to it.
  orvacommon::ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const orvacommon::MeterGeometry& g,
                                                                      orvacommon::IMulticastUDPSocketProvider*) override {
    geometry = g;
    // The gateway is a member of this object, so the ref is made with false, as for the tests'
    // other gateways that are not on the heap.
    return orvacommon::ControlPointValueUpdateGatewayRef(&gateway, false);
  }
  void PurgeUnusedGateways() override {}
  const orvacommon::MeterGeometry* GetGeometry(const orvacommon::IControlPointValueUpdateGateway*) const override {
    return &geometry;
  }
  void SetClockUser(orvacommon::IControlPointValueUpdateGateway*, IControlPointValueSubscriber*, bool) override {}
  // True just for the gateway handed out above; a hub that has not taken it, or a null pointer,
  // counts as not panicked.
  bool IsMeteringPanicked(const orvacommon::IControlPointValueUpdateGateway* g) const override { return g == &gateway; }

  RecordingGateway gateway;
  orvacommon::MeterGeometry geometry;
};

// The panic must be in place before the fault record is set up. So the registry goes in first,
// then the geometry that gives the hub its metering gateway, and the subscription comes last.
TEST(MeterFaultRecord, IsTrueWhenTheHubsMeteringIsInPanicAtSetUp) {
  RecordingGateway upstream;
  PanickedMetering metering;  // outlives the hub
  orvacommon::BasicControlPointValueUpdateGateway hub(nullptr, orvacommon::ControlPointValueUpdateGatewayRef(&upstream, false),
                                                      nullptr);
  hub.SetUDPGatewayRegistry(&metering);
  orvacommon::MeterGeometry geometry;
  geometry.SetMulticastTarget(zorbel::IPAddressAndPort(zorbel::IPAddress(1, 0xFF02000000000000ull, 2), 5000));
  hub.SetMeterGeometry(geometry, false, nullptr);
  hub.NotifyUpstreamConnected();
  ASSERT_TRUE(hub.IsUDPMeteringPanicked());

  RecordingSubscriber subscriber;
  subscriber.ChangeGateway(&hub, false);
  const ControlPointAddress fault(orvacommon::CPK_System, orvacommon::CPK_Meter, orvacommon::CPK_Fault);
  ASSERT_EQ(hub.AddMixerSubscription(orvacommon::SingleAddressSet(fault), &subscriber), zorbel::kOK);
  ASSERT_NE(dynamic_cast<orvacommon::UDPPanicCallbackRecord*>(hub.GetCallbackRecord(fault)), nullptr);
  // Nothing was delivered from upstream, so this single update is the value the record held at
  // set-up, told at the subscription.
  ASSERT_EQ(subscriber.updates.size(), 1u);
  EXPECT_TRUE(subscriber.updates[0].value.GetBool(false));
  subscriber.ChangeGateway(nullptr, false);
  // Locals end in reverse order of declaration, so the metering and the upstream are still alive
  // when the hub detaches from them.
  hub.Detach();
}

}  // namespace
}  // namespace gwtest
