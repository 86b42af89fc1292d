// The complete automation stack against the simulated system over loopback TCP: a subscriber
// gets the existing entries once, then the changes another console makes, then their removals;
// a second subscriber of the same pattern gets the existing entries alone.
//
// The test plays the connection: a transmitter writes each Message to the automation session as
// it is, and every burst the session delivers is handed to the stack as one delivery.
#include <gtest/gtest.h>

#include <functional>

#include "AutomationTestSupport.h"
#include "system/TimeUtilityFunctions.h"
#include "zonegram_sim/SimTestSupport.h"

using namespace orvacommon;
using namespace autotest;
using simtest::kReplyWait;
using simtest::kSilenceWait;
using zonegramsim::FramedMessageClient;
using zorbel::ConstQueryFilterRef;
using zorbel::uint64;

namespace {

/** Writes what the stack sends to the automation session. */
class SessionTransmitter : public RecordingTransmitter {
 public:
  explicit SessionTransmitter(FramedMessageClient& session) : mSession(session) {}
  status_t SendMessageToServer(const MessageRef& message, uint32 flag) override {
    (void)RecordingTransmitter::SendMessageToServer(message, flag);
    return mSession.Send(message);
  }

 private:
  FramedMessageClient& mSession;
};

/** Hands what the session received to the stack, a burst at a time, until done answers true or the
 *  time runs out; false then. */
bool PumpUntil(FramedMessageClient& session, INetworkReceiver& stack, const std::function<bool()>& done,
               uint64 timeoutMicros = kReplyWait) {
  const uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (!done()) {
    const uint64 now = zorbel::GetRunTimeMicros();
    if (now >= deadline) return false;
    MessageRef first = session.Receive(std::min<uint64>(deadline - now, 20000));
    if (first() == nullptr) continue;
    stack.BeginMessageBatch();
    for (MessageRef m = first; m(); m = session.Receive(0))
      EXPECT_EQ(stack.MessageReceived(m), zorbel::kOK) << Describe(m);
    stack.EndMessageBatch();
  }
  return true;
}

/** Lets the session run for a while: whatever arrives is delivered. */
void PumpQuietly(FramedMessageClient& session, INetworkReceiver& stack) {
  (void)PumpUntil(
      session, stack, [] { return false; }, kSilenceWait);
}

size_t CountEntries(const std::vector<std::string>& events) {
  size_t n = 0;
  for (const auto& e : events)
    if (e.rfind("entry ", 0) == 0) n++;
  return n;
}

zonegramsim::Scenario MapsScenario() {
  zonegramsim::Scenario s;
  for (const auto& e : {std::make_pair("default/maps/1", "Stage"), std::make_pair("default/maps/2", "Hall"),
                        std::make_pair("default/maps/1/nodes/1", "L")}) {
    zonegramsim::ScenarioEntry entry;
    entry.path = e.first;
    entry.data = Record(e.second);
    EXPECT_EQ(s.entries.AddTail(entry), zorbel::kOK);
  }
  return s;
}

}  // namespace

TEST(AutomationLoopback, ExistingEntriesOnceThenChangesThenRemovals) {
  simtest::RunningSimulator sim(MapsScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto session = sim.Connect(zonegramsim::kAutomationChannel);
  auto console = sim.Connect(zonegramsim::kAutomationChannel);  // another client of the system
  ASSERT_FALSE(session->IsClosed());
  ASSERT_FALSE(console->IsClosed());

  SessionTransmitter transmitter(*session);
  CompleteAutomationUpdateGateway stack(nullptr, false, true, &transmitter, 1);
  RecordingSubscriber first, second;
  first.ChangeAutomationGateway(&stack);
  second.ChangeAutomationGateway(&stack);
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &first, false), zorbel::kOK);

  // The connection comes: the subscription made before it goes out and is answered.
  stack.ServerConnected();
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return CountEntries(first.events) == 2; })) << sim.AllLog();
  PumpQuietly(*session, stack);
  EXPECT_EQ(first.Take(), (std::vector<std::string>{"state up", "begin", "entry default/maps/1 {dbop o_name=\"Stage\"}",
                                                    "entry default/maps/2 {dbop o_name=\"Hall\"}", "end"}));

  // A second subscriber of the pattern: the answer is its alone. (It heard of the connection once as
  // a registered subscriber and once more with its first subscription.)
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &second, false), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return CountEntries(second.events) == 2; })) << sim.AllLog();
  PumpQuietly(*session, stack);
  EXPECT_EQ(second.Take(),
            (std::vector<std::string>{"state up", "state up", "begin", "entry default/maps/1 {dbop o_name=\"Stage\"}",
                                      "entry default/maps/2 {dbop o_name=\"Hall\"}", "end"}));
  EXPECT_TRUE(first.Take().empty());

  // Another console renames map 2, then removes it: both hear of each, once.
  MessageRef rename = zorbel::GetMessageFromPool(FourCC("CueB"));
  ASSERT_EQ(rename()->AddMessage("default/maps/2", Record("Balcony")), zorbel::kOK);
  ASSERT_EQ(console->Send(rename), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return (first.events.size() == 3) && (second.events.size() == 3); }))
      << sim.AllLog();
  for (RecordingSubscriber* s : {&first, &second})
    EXPECT_EQ(s->Take(), (std::vector<std::string>{"begin", "entry default/maps/2 {dbop o_name=\"Balcony\"}", "end"}));

  ASSERT_EQ(console->Send(Strings(FourCC("CueH"), {{"!SnKy", "default/maps/2"}})), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return (first.events.size() == 3) && (second.events.size() == 3); }))
      << sim.AllLog();
  PumpQuietly(*session, stack);
  for (RecordingSubscriber* s : {&first, &second})
    EXPECT_EQ(s->Take(), (std::vector<std::string>{"begin", "entry default/maps/2 null", "end"}));

  // A ping finds its way back through the three layers and the server.
  ASSERT_EQ(stack.PingAutomationServer("zg_dld", false, &first), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return !first.events.empty(); })) << sim.AllLog();
  EXPECT_EQ(first.Take(), std::vector<std::string>{"ping zg_dld"});

  first.ChangeAutomationGateway(nullptr);
  second.ChangeAutomationGateway(nullptr);
  PumpQuietly(*session, stack);
  EXPECT_TRUE(stack.GetPathSubscriptions().IsEmpty());
}
