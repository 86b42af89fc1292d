// The whole value stack over a fake transmitter: the road of one write out and its report back,
// the resubscription after a reconnection, the one-shot requests and the routing of their replies
// (a reply's key comes from the wire: it reaches a subscriber only when it names one registered
// here with that key pending), and taking the stack apart while records still hold inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "orvacommon/gateways/GatewayTestSupport.h"
#include "util/CoreUtilityFunctions.h"

namespace gwtest {
namespace {

using orvacommon::CompleteControlPointValueUpdateGateway;
using orvacommon::ConstControlPointAddressSetRef;
using orvacommon::ConstControlPointValueSetRef;

/** A value the system keeps and sends (a row's computed position would not do: it never leaves as
 *  itself). */
ControlPointAddress OffsetX(zorbel::uint16 row) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, orvacommon::CPK_Offset,
                             orvacommon::CPK_X, row);
}

/** A subscriber that also records the replies to its requests. */
class RequestingSubscriber : public RecordingSubscriber {
 public:
  void RequestedControlPointValuesReceived(const zorbel::String& key, const ConstControlPointAddressSetRef& a,
                                           const ConstControlPointValueSetRef&) override {
    replies.push_back(key.GetChars());
    if (a()) repliedAddresses = Walk(*a());
  }
  std::vector<std::string> replies;
  std::vector<ControlPointAddress> repliedAddresses;
};

zorbel::MessageRef ValuesReport(uint32 what, const ControlPointAddress& a, const ControlPointValue& v,
                                const char* key = nullptr) {
  const orvacommon::SingleAddressSet addresses(a);
  const orvacommon::SingleValueSet values(v);
  zorbel::MessageRef m = orvacommon::CreateGatewayMessage(what, &addresses, &values, 0);
  if (key) { EXPECT_EQ(m()->AddString("k", key), zorbel::kOK); }
  return m;
}

class CompleteGatewayTest : public ::testing::Test {
 protected:
  CompleteGatewayTest() {
    stack.ServerConnected();
    tx.Clear();  // the time-base request of the connection
  }
  /** One dispatch of the connection: held writes first, then what the session received. */
  void Dispatch(const std::vector<zorbel::MessageRef>& received = {}) {
    if (stack.HasDataToSend()) stack.GenerateData();
    stack.BeginMessageBatch();
    for (const auto& m : received) EXPECT_EQ(stack.MessageReceived(m), zorbel::kOK);
    stack.EndMessageBatch();
  }
  zorbel::MessageRef Report(const ControlPointAddress& a, const ControlPointValue& v) {
    return ValuesReport(zorbel::FourCC("qnr1"), a, v);
  }

  FakeTransmitter tx;
  CompleteControlPointValueUpdateGateway stack{nullptr, nullptr, &tx, 0, 200};
};

TEST_F(CompleteGatewayTest, AWriteLeavesAtTheNextDispatchAndItsReportReachesEverySubscriber) {
  RecordingSubscriber writer, other;
  writer.ChangeGateway(&stack, false);
  other.ChangeGateway(&stack, false);
  ASSERT_EQ(stack.AddMixerSubscription(orvacommon::SingleAddressSet(OffsetX(1)), &writer), zorbel::kOK);
  ASSERT_EQ(stack.AddMixerSubscription(orvacommon::SingleAddressSet(OffsetX(1)), &other), zorbel::kOK);
  ASSERT_EQ(tx.Codes(), std::vector<std::string>{"qnt1"});  // one subscription for both
  Dispatch({Report(OffsetX(1), ControlPointValue(0.0f))});  // the answer to it
  ASSERT_EQ(writer.updates.size(), 1u);
  ASSERT_EQ(other.updates.size(), 1u);
  tx.Clear();

  const orvacommon::SingleValueSet moved(ControlPointValue(10.0f));
  uint32 flags = 0;
  ASSERT_EQ(stack.SetControlPointValues(orvacommon::SingleAddressSet(OffsetX(1)), moved, &writer, flags), zorbel::kOK);
  EXPECT_TRUE(tx.sent.empty());  // held until the dispatch
  EXPECT_EQ(tx.dataRequests, 1);
  EXPECT_EQ(other.updates.size(), 2u);  // the other subscribers hear the write at once
  EXPECT_EQ(writer.updates.size(), 1u);

  Dispatch();
  ASSERT_EQ(tx.Codes(), std::vector<std::string>{"qnt4"});
  const orvacommon::ControlPointAddressSetRef sentAddresses = orvacommon::GetAddressSetFromMessage(*tx.sent[0]());
  const orvacommon::ControlPointValueSetRef sentValues = orvacommon::GetValueSetFromMessage(*tx.sent[0]());
  ASSERT_TRUE(sentAddresses() && sentValues());
  EXPECT_EQ(Walk(*sentAddresses()), std::vector<ControlPointAddress>{OffsetX(1)});
  EXPECT_EQ(WalkValues(*sentValues(), 1)[0].GetFloat(), 10.0f);

  // The system reports the value it took: every subscriber hears it, the writer included,
  // since the report may differ from what was written.
  Dispatch({Report(OffsetX(1), ControlPointValue(9.5f))});
  ASSERT_EQ(writer.updates.size(), 2u);
  ASSERT_EQ(other.updates.size(), 3u);
  EXPECT_EQ(writer.updates.back().value.GetFloat(), 9.5f);
  EXPECT_EQ(other.updates.back().value.GetFloat(), 9.5f);
}

TEST_F(CompleteGatewayTest, AReconnectionSubscribesEverythingHeldOnceAndRemovalsInBetweenStaySilent) {
  RecordingSubscriber s;
  s.ChangeGateway(&stack, false);
  ASSERT_EQ(stack.AddMixerSubscription(List({Level(1), Level(2), Level(3)}), &s), zorbel::kOK);
  ASSERT_EQ(tx.Codes(), std::vector<std::string>{"qnt1"});
  tx.Clear();

  stack.ServerDisconnected();
  EXPECT_FALSE(stack.IsConnected());
  EXPECT_EQ(s.connectionChanges, 1);
  EXPECT_TRUE(tx.sent.empty());  // nobody to tell: the server forgot the subscriptions with the session

  stack.ServerConnected();
  EXPECT_TRUE(stack.IsConnected());
  // Everything held once, then the time base, asked of the server.
  ASSERT_EQ(tx.Codes(), (std::vector<std::string>{"qnt1", "qnt7"}));
  EXPECT_EQ(Walk(*orvacommon::GetAddressSetFromMessage(*tx.sent[0]())()),
            (std::vector<ControlPointAddress>{Level(1), Level(2), Level(3)}));
}

TEST_F(CompleteGatewayTest, AReconnectionAsksForEverythingHeldAndEveryEventPatternAgainOnce) {
  RecordingSubscriber s1, s2;
  s1.ChangeGateway(&stack, false);
  s2.ChangeGateway(&stack, false);
  ASSERT_EQ(stack.AddMixerSubscription(List({Level(1), Level(2)}), &s1), zorbel::kOK);
  ASSERT_EQ(stack.AddMixerSubscription(List({Level(2), Level(3)}), &s2), zorbel::kOK);
  ASSERT_EQ(stack.AddEventSubscription("mix*", &s1), zorbel::kOK);
  ASSERT_EQ(stack.AddEventSubscription("mix*", &s2), zorbel::kOK);
  ASSERT_EQ(stack.AddEventSubscription("cue?", &s2), zorbel::kOK);
  ASSERT_EQ(tx.Codes(), (std::vector<std::string>{"qnt1", "qnt1", "qntL", "qntL"}));
  Dispatch({Report(Level(2), ControlPointValue(0.5f))});
  tx.Clear();
  s1.Forget();
  s2.Forget();

  stack.ServerDisconnected();
  EXPECT_TRUE(tx.sent.empty());
  // Every held address is cleared (its value gone or never come), then the notice.
  EXPECT_EQ(s1.log, (std::vector<std::string>{ValueLine(Level(1)), ValueLine(Level(2)), "disconnected"}));
  EXPECT_EQ(stack.GetCachedControlPointValue(Level(2))->GetType(), orvacommon::CPV_TYPE_UNSET);

  stack.ServerConnected();
  EXPECT_EQ(s1.log.back(), "connected");
  // The patterns go at once, the held addresses when the connection's group closes, then the time
  // base is asked for.
  ASSERT_EQ(tx.Codes(), (std::vector<std::string>{"qntL", "qntL", "qnt1", "qnt7"}));
  std::vector<std::string> patterns;
  for (int i : {0, 1}) {
    zorbel::String pattern;
    ASSERT_EQ(tx.sent[i]()->FindString("evn", pattern), zorbel::kOK);
    patterns.push_back(pattern.GetChars());
  }
  EXPECT_EQ(patterns, (std::vector<std::string>{"mix*", "cue?"}));
  EXPECT_EQ(Walk(*orvacommon::GetAddressSetFromMessage(*tx.sent[2]())()),
            (std::vector<ControlPointAddress>{Level(1), Level(2), Level(3)}));
  zorbel::String key;
  ASSERT_EQ(tx.sent[3]()->FindString("k", key), zorbel::kOK);
  EXPECT_EQ(std::string(key.GetChars()), "___fake_time___");

  // The server's values and events reach the subscribers again, each event once per subscriber.
  zorbel::MessageRef events(new zorbel::Message(zorbel::FourCC("qnr5")));
  ASSERT_EQ(events()->AddString("evn", "mix1"), zorbel::kOK);
  s1.Forget();
  s2.Forget();
  Dispatch({Report(Level(2), ControlPointValue(0.7f)), events});
  EXPECT_EQ(s1.log, (std::vector<std::string>{ValueLine(Level(2)), "event mix1"}));
  EXPECT_EQ(s2.log, (std::vector<std::string>{ValueLine(Level(2)), "event mix1"}));
}

TEST_F(CompleteGatewayTest, UnregisteringASubscriberSendsItsRemovalsAndNoRemoveAllForIt) {
  RecordingSubscriber s;
  s.ChangeGateway(&stack, false);
  ASSERT_EQ(stack.AddMixerSubscription(List({Level(1), Level(2)}), &s), zorbel::kOK);
  tx.Clear();
  s.ChangeGateway(nullptr, false);
  // The network end refuses a remove-all for one subscriber: the hub must settle those itself.
  EXPECT_EQ(tx.Codes(), std::vector<std::string>{"qnt2"});
  EXPECT_EQ(stack.RemoveAllEventSubscriptions(&s), zorbel::kError);  // no longer registered
  // Nor does the hub send one for everyone: each pattern leaves on its own, and none is held.
  EXPECT_EQ(stack.RemoveAllEventSubscriptions(nullptr), zorbel::kOK);
  EXPECT_EQ(tx.Codes(), std::vector<std::string>{"qnt2"});
}

// ---- One-shot requests and their replies

class CompleteGatewayRequestTest : public CompleteGatewayTest {
 protected:
  void SetUp() override {
    asker.ChangeGateway(&stack, false);
    ASSERT_EQ(Request(asker, "mine"), zorbel::kOK);
    tx.Clear();
  }
  status_t Request(RequestingSubscriber& s, const char* key) {
    uint32 flags = 0;
    return stack.RequestControlPointValues(key, ConstControlPointAddressSetRef(new orvacommon::SingleAddressSet(Level(5))),
                                           flags, &s);
  }
  zorbel::MessageRef ReplyTo(const std::string& key) {
    return ValuesReport(zorbel::FourCC("qnr2"), Level(5), ControlPointValue(0.5f), key.c_str());
  }
  std::string KeyOf(const void* subscriber, const char* own) {
    return std::string(orvacommon::UInt64ToLetterString(zorbel::uint64(reinterpret_cast<std::uintptr_t>(subscriber)))
                           .GetChars()) + ":" + own;
  }

  RequestingSubscriber asker;
};

TEST_F(CompleteGatewayRequestTest, TheRequestCarriesTheSubscribersLettersAndItsReplyEndsIt) {
  RequestingSubscriber again;
  again.ChangeGateway(&stack, false);
  ASSERT_EQ(Request(again, "x"), zorbel::kOK);
  ASSERT_EQ(tx.Codes(), std::vector<std::string>{"qnt7"});
  zorbel::String key;
  ASSERT_EQ(tx.sent[0]()->FindString("k", key), zorbel::kOK);
  EXPECT_EQ(std::string(key.GetChars()), KeyOf(&again, "x"));

  EXPECT_TRUE(stack.IsRequestPending(&asker, "mine"));
  Dispatch({ReplyTo(KeyOf(&asker, "mine")), ReplyTo(KeyOf(&asker, "mine"))});
  EXPECT_EQ(asker.replies, std::vector<std::string>{"mine"});  // the second reply finds nothing pending
  EXPECT_EQ(asker.repliedAddresses, std::vector<ControlPointAddress>{Level(5)});
  EXPECT_FALSE(stack.IsRequestPending(&asker, "mine"));
}

TEST_F(CompleteGatewayRequestTest, RepliesThatNameNoPendingRequestAreDroppedWithoutTouchingWhatTheyName) {
  // A subscriber that was registered and is gone: its letters name freed memory, which the
  // stack must never reach through (AddressSanitizer reports any access).
  auto gone = std::make_unique<RequestingSubscriber>();
  gone->ChangeGateway(&stack, false);
  ASSERT_EQ(Request(*gone, "mine"), zorbel::kOK);
  const std::string goneKey = KeyOf(gone.get(), "mine");
  gone.reset();  // unregisters, forgetting its request

  RequestingSubscriber bystander;  // registered, but never asked
  bystander.ChangeGateway(&stack, false);
  const int localNotASubscriber = 0;

  const std::string keys[] = {
      goneKey,
      KeyOf(&localNotASubscriber, "mine"),
      KeyOf(reinterpret_cast<const void*>(std::uintptr_t(0xDEADBEEF)), "mine"),
      KeyOf(&bystander, "mine"),
      KeyOf(&asker, "other"),
      "ABCDEFGH:mine",                        // too short to name anyone
      KeyOf(&asker, "mine").erase(16, 1),     // no separator after the letters
      "AAAAAAAAAAAAAAAA:mine",                // names nobody
      "",
      ":mine",
  };
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(stack.MessageReceived(ReplyTo(key)), zorbel::kOK);
  }
  EXPECT_TRUE(asker.replies.empty());
  EXPECT_TRUE(bystander.replies.empty());
  EXPECT_TRUE(stack.IsRequestPending(&asker, "mine"));  // still waiting for its own reply
}

TEST_F(CompleteGatewayRequestTest, ACancelledRequestsReplyIsDropped) {
  EXPECT_EQ(stack.CancelControlPointValuesRequest("mine", &asker), zorbel::kOK);
  EXPECT_EQ(tx.Codes(), std::vector<std::string>{"qnt;"});
  EXPECT_EQ(stack.CancelControlPointValuesRequest("mine", &asker), zorbel::kDataNotFound);
  Dispatch({ReplyTo(KeyOf(&asker, "mine"))});
  EXPECT_TRUE(asker.replies.empty());
}

TEST_F(CompleteGatewayRequestTest, ARequestThatCannotGoOutIsNotPending) {
  RequestingSubscriber unregistered;
  EXPECT_EQ(Request(unregistered, "k"), zorbel::kError);
  tx.answer = zorbel::kIOError;
  EXPECT_EQ(Request(asker, "failed"), zorbel::kIOError);
  EXPECT_FALSE(stack.IsRequestPending(&asker, "failed"));
  tx.answer = zorbel::kOK;
  stack.ServerDisconnected();
  EXPECT_EQ(Request(asker, "offline"), zorbel::kError);
  EXPECT_FALSE(stack.IsRequestPending(&asker, "offline"));
}

TEST_F(CompleteGatewayRequestTest, TheTimeBaseReplyIsTheHubsOwn) {
  const ControlPointAddress timeBase(orvacommon::CPK_System, orvacommon::CPK_TimeBase);
  const zorbel::int64 before = stack.GetLastTimeBaseSampleNanos();
  Dispatch({ValuesReport(zorbel::FourCC("qnr2"), Level(5), ControlPointValue(zorbel::int64(7)), "___fake_time___")});
  EXPECT_EQ(stack.GetLastTimeBaseSampleNanos(), before);  // another address: ignored
  Dispatch({ValuesReport(zorbel::FourCC("qnr2"), timeBase, ControlPointValue(zorbel::int64(123456789)),
                         "___fake_time___")});
  EXPECT_EQ(stack.GetLastTimeBaseSampleNanos(), 123456789);
  EXPECT_GE(stack.GetLastTimeBaseSampleArrivalMicros(), 0);
  EXPECT_TRUE(asker.replies.empty());
}

// ---- Taking the stack apart

TEST(CompleteGatewayLifeTest, DestroyingTheStackWhileADerivedRecordHoldsInputsSendsNothingAndReachesNothingGone) {
  FactoryProbe::Get() = FactoryProbe();
  FactoryProbe::Get().derived.push_back({Level(100), {Level(1), Level(2)}});
  FakeTransmitter tx;
  RecordingSubscriber s;
  {
    CompleteControlPointValueUpdateGateway stack(nullptr, nullptr, &tx, 0, 200);
    stack.SetCallbackRecordFactory(&FactoryProbe::Make);
    stack.ServerConnected();
    s.ChangeGateway(&stack, false);
    ASSERT_EQ(stack.AddMixerSubscription(orvacommon::SingleAddressSet(Level(100)), &s), zorbel::kOK);
    ASSERT_EQ(FakeDerivedRecord::sAlive, 1);
    uint32 flags = 0;
    ASSERT_EQ(stack.SetControlPointValues(orvacommon::SingleAddressSet(Level(1)), orvacommon::SingleValueSet(ControlPointValue(1.0f)),
                                          nullptr, flags),
              zorbel::kOK);
    tx.Clear();
    s.SetRegisteredGateway(nullptr);  // the owner detaches its subscribers first
  }
  EXPECT_EQ(FakeDerivedRecord::sAlive, 0);
  EXPECT_TRUE(tx.sent.empty());  // neither the held write nor the inputs' removal
}

}  // namespace
}  // namespace gwtest
