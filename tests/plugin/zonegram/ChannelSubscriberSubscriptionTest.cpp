// The single-channel subscriber's subscriptions for a channel, in their order, and what its
// destruction lets go of.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "glue/CoreConnectionModule.h"
#include "juce/JUCECallbackMechanism.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;
using namespace orvacommon;

namespace {

// Checks the subscriptions a channel subscriber makes by comparing the address texts a recording
// value stack keeps with lists built here. The fixture attaches one subscriber to that stack; a
// call to subscribeToChannel then produces a round of system-wide addresses, the channel's own
// rows and its touch flags, with "remove all" ahead of a later round. Whole vectors are compared,
// so a changed order fails just as a missing address does. The remaining tests build their own
// objects to cover other gateways, the release of held touches on destruction, and a newly created
// connection module.
std::vector<std::string> ChannelSubscriptions(const char* ch) {
  const std::string c = ch;
  return {"MatrixRow Position " + c,          "MatrixRow ZoneGram ID A " + c,
          "MatrixRow ZoneGram ID B " + c,     "MatrixRow Trajectory Crossfade " + c,
          "MatrixRow Trajectory Spread " + c, "MatrixRow Trajectory Rate " + c,
          "MatrixRow Trajectory ID " + c,     "MatrixRow Trajectory Status " + c};
}

// Joins the parts in the order given and keeps duplicates, so an expected round reads as its
// blocks in sequence.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The order 2, 3, 1 is part of the expectation. The size counts too: the failing-call test relies
// on these four calls coming before a channel's own.
const std::vector<std::string> kSystemWide = {"CueListPlayer Active Cue ID 2", "CueListPlayer Active Cue ID 3",
                                              "CueListPlayer Active Cue ID 1", "System Level"};

// The subscriber is declared last because it is built from references to client and heard; members
// are destroyed in reverse, so it goes before them and before the stack.
class SubscriptionTest : public ::testing::Test {
 protected:
  // The stack must know whom to watch before anything is subscribed, or the addresses would go
  // unrecorded. Attaching may notify, so heard is emptied and a test sees just what its own calls
  // cause.
  SubscriptionTest() {
    stack.watched = &subscriber;
    subscriber.ChangeGateway(&stack, false);
    heard.clear();
  }
  // Detaches while the stack is still alive, before member destruction starts.
  ~SubscriptionTest() override { subscriber.ChangeGateway(nullptr, false); }

  SubscriptionRecordingStack stack;
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber subscriber{client, heard};
};

// Touch flags lie in ranges 32 apart: channel 3 gives 32 + 3 = 35, then 67, 99 and 131. Channel 31
// is the last that fits, its highest flag 128 + 31 = 159 ending just below 160, the mix level's
// flag, which is subscribed with either channel.
TEST_F(SubscriptionTest, AChannelSubscribesTheSystemWideValuesThenItsOwnInTheirOrder) {
  subscriber.subscribeToChannel(3);
  EXPECT_EQ(stack.subscribed, Concat({kSystemWide,
                                      ChannelSubscriptions("3"),
                                      {"Scratch Enable 35", "Scratch Enable 67", "Scratch Enable 99",
                                       "Scratch Enable 131", "Scratch Enable 160"}}));
  // Emptied so that the second round stands alone; its leading "remove all" shows that the old
  // channel's subscriptions go before new ones are made.
  stack.subscribed.clear();
  subscriber.subscribeToChannel(31);
  EXPECT_EQ(stack.subscribed, Concat({{"remove all"},
                                      kSystemWide,
                                      ChannelSubscriptions("31"),
                                      {"Scratch Enable 63", "Scratch Enable 95", "Scratch Enable 127",
                                       "Scratch Enable 159", "Scratch Enable 160"}}));
  EXPECT_EQ(Joined(heard), "") << "a change to another channel does not reset the channel state";
}

TEST_F(SubscriptionTest, NoChannelSubscribesOnlyTheSystemWideValuesAndResetsTheChannelState) {
  subscriber.subscribeToChannel(3);
  // Two touches are held before the channel is dropped: 35 belongs to channel 3, 160 to the mix
  // level. Only the first may show up as ended below.
  subscriber.ControlPointValueUpdated(Scratch(32 + 3), Bool(true));
  subscriber.ControlPointValueUpdated(Scratch(160), Bool(true));
  heard.clear();
  stack.subscribed.clear();
  subscriber.subscribeToChannel(-1);
  EXPECT_EQ(stack.subscribed, Concat({{"remove all"}, kSystemWide}));
  // The channel's touch ends first, while it is still the channel; the mix level's is not released.
  EXPECT_EQ(Joined(heard),
            "ended 3/1, maps -1 -1, mapName A , mapName B , trajId -1, trajName , state -1, spread 0, rate 0");
  EXPECT_EQ(subscriber.getChannel(), -1);
}

// 32768 is one more than a signed 16-bit number holds. Cut to 16 bits, 70000 would become 70000 -
// 65536 = 4464 and -40000 would become 25536, both plausible rows, so the range has to be checked
// before any narrowing.
TEST_F(SubscriptionTest, AnIndexBeyond16BitsGivesNoChannel) {
  testsupport::SpdlogCapture captured;
  for (int index : {32768, 70000}) {
    // Starts each pass from a real channel, so that there is something to remove and a state to
    // reset. No touch is held, which is why the reset's "maps -1 -1" is the first word heard.
    subscriber.subscribeToChannel(3);
    stack.subscribed.clear();
    heard.clear();
    subscriber.subscribeToChannel(index);
    EXPECT_TRUE(captured.Contains("Index out-of-bounds (" + std::to_string(index) + ")", spdlog::level::err));
    EXPECT_EQ(subscriber.getChannel(), -1);
    EXPECT_EQ(stack.subscribed, Concat({{"remove all"}, kSystemWide}));
    EXPECT_EQ(heard.front(), "maps -1 -1");
  }
  subscriber.subscribeToChannel(-40000);
  EXPECT_EQ(subscriber.getChannel(), -1) << "a large negative index does not wrap into a row";
}

// 32 + 40 = 72 would be channel 8's flag in the next range (64 + 8), so a channel above 31 must
// not subscribe by that sum. The mix level's flag does not depend on the channel and stays.
TEST_F(SubscriptionTest, AChannelPastTheTouchRangesHasNoTouchFlagsOfItsOwn) {
  subscriber.subscribeToChannel(40);
  EXPECT_EQ(stack.subscribed, Concat({kSystemWide, ChannelSubscriptions("40"), {"Scratch Enable 160"}}));
}

TEST_F(SubscriptionTest, AFailedSubscriptionIsLoggedAndTheOthersAreStillMade) {
  testsupport::SpdlogCapture captured;
  stack.failAt = 5;  // MatrixRow Position
  subscriber.subscribeToChannel(2);
  // The stack records an address before it refuses it, so the refused one is counted as well: 4 +
  // 8 + 5 = 17.
  EXPECT_EQ(stack.subscribed.size(), kSystemWide.size() + 8 + 5);
  EXPECT_TRUE(captured.Contains(
      "mixerGateway->AddMixerSubscription(orvacommon::SingleAddressSet(addr), this) returned error: Out of Memory",
      spdlog::level::err));
  stack.subscribed.clear();
  // The stack's call count runs on from the first round's 17, and "remove all" does not raise it.
  // Twelve calls, four system-wide and eight for the rows, precede the thirteenth. The logged text
  // names addrBegin instead of addr, which tells this failure from the one above.
  stack.failAt = 17 + 13;  // the first Scratch Enable of the second round
  subscriber.subscribeToChannel(2);
  EXPECT_TRUE(captured.Contains(
      "mixerGateway->AddMixerSubscription(orvacommon::SingleAddressSet(addrBegin), this) returned error: Out of Memory",
      spdlog::level::err));
}

// The plain gateway is a proxy that counts subscription calls. The channel is taken over in both
// cases, so it does not depend on having a gateway that can be subscribed.
TEST(ChannelSubscriberGateways, OnlyAConnectionsValueStackIsSubscribed) {
  ZonegramClient client;
  std::vector<std::string> heard;
  RecordingChannelSubscriber s(client, heard);
  WriteRecordingGateway plain;
  s.ChangeGateway(&plain, false);
  s.subscribeToChannel(3);
  EXPECT_EQ(s.getChannel(), 3);
  EXPECT_EQ(plain.subscriptions, 0);
  // Lets go of plain, which is declared after s and so destroyed before it.
  s.ChangeGateway(nullptr, false);
  s.subscribeToChannel(4);  // the null gateway: nothing to subscribe, nothing fails
  EXPECT_EQ(s.getChannel(), 4);
}

TEST(ChannelSubscriberLifetime, DestructionReleasesTheHeldTouchesMixLevelFirstAndLeavesGatewayAndClient) {
  ZonegramClient client;
  std::vector<std::string> clientHeard, heard;
  RecordingListener listener(clientHeard);
  client.addListener(&listener);
  SubscriptionRecordingStack stack;
  auto s = std::make_unique<RecordingChannelSubscriber>(client, heard);
  // Taken while the object exists; after the reset it serves only as a key to ask the stack about,
  // and must not be dereferenced.
  const orvacommon::IControlPointValueSubscriber* const asSubscriber = s.get();
  s->ChangeGateway(&stack, false);
  s->subscribeToChannel(3);
  // Begins subject 1, the mix level's and subject 3 in that order. The mix level's touch is
  // neither first nor last here, so its ending first shows that the release does not simply follow
  // or reverse the order of beginning.
  for (zorbel::uint16 index : {32 + 3, 160, 96 + 3}) s->ControlPointValueUpdated(Scratch(index), Bool(true));
  EXPECT_EQ(Joined(clientHeard), "began 3/1, began 0/5, began 3/3");
  ASSERT_TRUE(stack.IsSubscriberRegistered(asSubscriber));

  clientHeard.clear();
  s.reset();
  EXPECT_EQ(Joined(clientHeard), "ended 0/5, ended 3/3, ended 3/1");
  EXPECT_FALSE(stack.IsSubscriberRegistered(asSubscriber));
  EXPECT_FALSE(stack.HasMixerSubscriptions(asSubscriber));
  // A fresh touch on the same channel makes the client notify again, which would reach the
  // destroyed subscriber if it were still registered.
  TouchCounter::ReleaseFunction release = client.touchXY(3);  // the client no longer knows it
  release();
  client.removeListener(&listener);
}

// The channel is chosen before any gateway exists, so the subscriptions checked here have to be
// made when the module is announced. A cached value that is not null serves as the sign that an
// address was subscribed; for channel -1 the trajectory rate must have none.
TEST(ChannelSubscriberModules, ANewModulesGatewaysAreHeldAndSubscribedAlsoWithoutAChannel) {
  struct Case {
    int channel;
    bool channelSubscribed;
  };
  for (const Case& c : {Case{2, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.channel);
    // Declared ahead of the module, which is given its address, and the subscriber comes after
    // both, so destruction runs from the user back to what it uses.
    zorbel::JUCECallbackMechanism mechanism;
    // Never started: no thread, nothing leaves; its gateways exist all the same.
    orvacommon::CoreConnectionModule module(&mechanism, orvacommon::CoreConnectionTarget());
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingChannelSubscriber s(client, heard);
    s.subscribeToChannel(c.channel);
    s.coreConnectionModuleCreated(module);
    EXPECT_EQ(s.GetRegisteredGateway(), module.GetMixerGateway());
    EXPECT_EQ(s.GetRegisteredAutomationGateway(), module.GetAutomationGateway());
    EXPECT_NE(module.GetMixerGateway()->GetCachedControlPointValue(ActiveCue(2)), nullptr) << "the system-wide values";
    EXPECT_NE(module.GetMixerGateway()->GetCachedControlPointValue(kSystemLevel), nullptr);
    EXPECT_EQ(module.GetMixerGateway()->GetCachedControlPointValue(Trajectory(CPK_Rate, 2)) != nullptr,
              c.channelSubscribed);
  }
}

}  // namespace
