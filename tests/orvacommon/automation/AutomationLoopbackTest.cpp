// The complete automation stack against the simulated system over loopback TCP: a subscriber
// gets the existing entries once, then the changes another console makes, then their removals;
// a second subscriber of the same pattern gets the existing entries alone.
//
// The test plays the connection (SimulatedSessionSupport.h).
#include <gtest/gtest.h>

#include "SimulatedSessionSupport.h"

using namespace orvacommon;
using namespace autotest;
using zorbel::ConstQueryFilterRef;

namespace {

size_t CountEntries(const std::vector<std::string>& events) {
  size_t n = 0;
  for (const auto& e : events)
    if (e.rfind("entry ", 0) == 0) n++;
  return n;
}

zonegramsim::Scenario MapsScenario() {
  return ScenarioWithEntries({{"default/maps/1", Record("Stage")},
                              {"default/maps/2", Record("Hall")},
                              {"default/maps/1/nodes/1", Record("L")}});
}

}  // namespace

TEST(AutomationLoopback, ExistingEntriesOnceThenChangesThenRemovals) {
  SimulatedAutomationSystem system(MapsScenario());
  ASSERT_EQ(system.Problem(), "");
  simtest::RunningSimulator& sim = system.sim;
  zonegramsim::FramedMessageClient& session = *system.session;
  zonegramsim::FramedMessageClient& console = *system.console;
  CompleteAutomationUpdateGateway& stack = system.stack;
  RecordingSubscriber first, second;
  first.ChangeAutomationGateway(&stack);
  second.ChangeAutomationGateway(&stack);
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &first, false), zorbel::kOK);

  // The connection comes: the subscription made before it goes out and is answered.
  stack.ServerConnected();
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return CountEntries(first.events) == 2; })) << sim.AllLog();
  PumpQuietly(session, stack);
  EXPECT_EQ(first.Take(), (std::vector<std::string>{"state up", "begin", "entry default/maps/1 {dbop o_name=\"Stage\"}",
                                                    "entry default/maps/2 {dbop o_name=\"Hall\"}", "end"}));

  // A second subscriber of the pattern: the answer is its alone. (It heard of the connection once as
  // a registered subscriber and once more with its first subscription.)
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &second, false), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return CountEntries(second.events) == 2; })) << sim.AllLog();
  PumpQuietly(session, stack);
  EXPECT_EQ(second.Take(),
            (std::vector<std::string>{"state up", "state up", "begin", "entry default/maps/1 {dbop o_name=\"Stage\"}",
                                      "entry default/maps/2 {dbop o_name=\"Hall\"}", "end"}));
  EXPECT_TRUE(first.Take().empty());

  // Another console renames map 2, then removes it: both hear of each, once.
  MessageRef rename = zorbel::GetMessageFromPool(FourCC("CueB"));
  ASSERT_EQ(rename()->AddMessage("default/maps/2", Record("Balcony")), zorbel::kOK);
  ASSERT_EQ(console.Send(rename), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return (first.events.size() == 3) && (second.events.size() == 3); }))
      << sim.AllLog();
  for (RecordingSubscriber* s : {&first, &second})
    EXPECT_EQ(s->Take(), (std::vector<std::string>{"begin", "entry default/maps/2 {dbop o_name=\"Balcony\"}", "end"}));

  ASSERT_EQ(console.Send(Strings(FourCC("CueH"), {{"!SnKy", "default/maps/2"}})), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return (first.events.size() == 3) && (second.events.size() == 3); }))
      << sim.AllLog();
  PumpQuietly(session, stack);
  for (RecordingSubscriber* s : {&first, &second})
    EXPECT_EQ(s->Take(), (std::vector<std::string>{"begin", "entry default/maps/2 null", "end"}));

  // A ping finds its way back through the three layers and the server.
  ASSERT_EQ(stack.PingAutomationServer("zg_dld", false, &first), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return !first.events.empty(); })) << sim.AllLog();
  EXPECT_EQ(first.Take(), std::vector<std::string>{"ping zg_dld"});

  first.ChangeAutomationGateway(nullptr);
  second.ChangeAutomationGateway(nullptr);
  PumpQuietly(session, stack);
  EXPECT_TRUE(stack.GetPathSubscriptions().IsEmpty());
}

TEST(AutomationLoopback, AnswersToSubscriptionsMadeInAnUndoGroupReachOnlyTheirSubscribers) {
  simtest::RunningSimulator sim(MapsScenario());
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();
  auto session = sim.Connect(zonegramsim::kAutomationChannel);
  ASSERT_FALSE(session->IsClosed());

  SessionTransmitter transmitter(*session);
  CompleteAutomationUpdateGateway stack(nullptr, false, true, &transmitter, 1);
  RecordingSubscriber first, second, third;
  for (RecordingSubscriber* s : {&first, &second, &third}) s->ChangeAutomationGateway(&stack);
  stack.ServerConnected();
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &first, false), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(*session, stack, [&] { return CountEntries(first.events) == 2; })) << sim.AllLog();
  PumpQuietly(*session, stack);
  for (RecordingSubscriber* s : {&first, &second, &third}) (void)s->Take();

  // Two more views of the maps open in one undo group: the group leaves as one transaction whose
  // subscription is bracketed by "sub_src" pings naming the two of them.
  transmitter.Clear();
  stack.BeginUndoGroup("Open two views");
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &second, false), zorbel::kOK);
  ASSERT_EQ(stack.AddAutomationSubscription("default/maps/*", ConstQueryFilterRef(), &third, false), zorbel::kOK);
  stack.EndUndoGroup(nullptr);
  ASSERT_FALSE(transmitter.sent.empty());
  const std::string transaction = Describe(transmitter.sent.front());
  EXPECT_EQ(transaction.rfind("!Pc= !SnKy={!Pc9 sub_src=\"", 0), 0u) << transaction;

  ASSERT_TRUE(PumpUntil(*session, stack,
                        [&] { return (CountEntries(second.events) == 2) && (CountEntries(third.events) == 2); }))
      << sim.AllLog();
  PumpQuietly(*session, stack);
  for (RecordingSubscriber* s : {&second, &third}) {
    std::vector<std::string> entries;
    for (const auto& e : s->Take())
      if (e.rfind("entry ", 0) == 0) entries.push_back(e);
    EXPECT_EQ(entries, (std::vector<std::string>{"entry default/maps/1 {dbop o_name=\"Stage\"}",
                                                 "entry default/maps/2 {dbop o_name=\"Hall\"}"}));
  }
  EXPECT_TRUE(first.Take().empty()) << "the first subscriber had its answer already";
  EXPECT_EQ(sim.CountLog("warn refused"), 0) << sim.AllLog();

  for (RecordingSubscriber* s : {&first, &second, &third}) s->ChangeAutomationGateway(nullptr);
  PumpQuietly(*session, stack);
}
