// The 24 automated parameters: their definitions, groups and host order; the bindings from the
// host to the system and back (nothing the system reports is written back); the switch setters
// with the mix/channel interplay; the three snapshot families with their confirm timer; touches;
// and the snapshot numbers in the saved state. A gateway that keeps its writes stands for the
// connection; the confirm "second" is shortened through the confirmation's seam.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestAudioProcessor.h"
#include "plugin/AutomatedPluginParameters.h"
#include "plugin/ConfirmationAudioParameter.h"
#include "plugin/DiscreteAudioParameterInt.h"
#include "plugin/zonegram/ChannelSubscriberTestSupport.h"
#include "plugin/RestoreHold.h"
#include "support/FakeRunTimeClock.h"
#include "support/plugin/SpdlogCapture.h"
#include "system/SetupSystem.h"
#include "zonegram/ZonegramClient.h"

namespace {

using namespace zonegramtest;
using orvacommon::CPK_Status;

using Ids = PluginParametersBase::Ids;

constexpr int kShortSecondMs = 20;  // the confirmation's 5 s become 100 ms

template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  return done();
}

std::string joined(const std::vector<std::string>& words) {
  std::string all;
  for (const auto& w : words) all += (all.empty() ? "" : ", ") + w;
  return all;
}

/** The processor's parameter of that id (a failure, and the first one, when there is none). */
juce::RangedAudioParameter& parameterOf(juce::AudioProcessor& processor, const juce::String& id) {
  for (auto* p : processor.getParameters())
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
      if (ranged->getParameterID() == id) return *ranged;
  ADD_FAILURE() << "no parameter " << id;
  return *dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[0]);
}

/** The host or console sets a plain value, on the message thread. */
void setByHost(juce::AudioProcessor& processor, const juce::String& id, float plain) {
  juce::RangedAudioParameter& p = parameterOf(processor, id);
  p.setValueNotifyingHost(p.convertTo0to1(plain));
}

/** The plain value the host sees. */
float plainOf(juce::AudioProcessor& processor, const juce::String& id) {
  juce::RangedAudioParameter& p = parameterOf(processor, id);
  return p.convertFrom0to1(p.getValue());
}

/** One instance as the host sees it: a processor holding the parameters, a client, and a gateway
 *  that keeps every write. */
struct Rig {
  Rig() { parameters.ChangeGateway(&gateway, false); }
  ~Rig() { parameters.ChangeGateway(nullptr, false); }

  juce::RangedAudioParameter& parameter(const juce::String& id) { return parameterOf(processor, id); }
  void hostSets(const juce::String& id, float plain) { setByHost(processor, id, plain); }
  float plain(const juce::String& id) { return plainOf(processor, id); }
  void report(const ControlPointAddress& address, const ControlPointValue& value) {
    parameters.ControlPointValueUpdated(address, value);
  }
  /** The channel the host selects (1-based) with both maps assigned. */
  void selectWithMaps(int parameterValue) {
    hostSets("ZGL_SelectedChannelIndex", float(parameterValue));
    const auto row = zorbel::uint16(parameterValue - 1);
    report(MapA(row), Int(1));
    report(MapB(row), Int(2));
  }
  bool treeHas(const juce::Identifier& property) { return bool(parameters.getTree()[property]); }

  testsupport::TestAudioProcessor processor;
  ZonegramClient client;
  WriteRecordingGateway gateway;
  AutomatedPluginParameters parameters{processor, client};
};

/** Words of several parameters in one order: "<tag> begin", "<tag> value", "<tag> end". */
class SharedRecorder : public juce::AudioProcessorParameter::Listener {
 public:
  SharedRecorder(juce::AudioProcessorParameter& p, std::string tag, std::vector<std::string>& log)
      : parameter(p), tag(std::move(tag)), log(log) {
    parameter.addListener(this);
  }
  ~SharedRecorder() override { parameter.removeListener(this); }
  void parameterValueChanged(int, float) override { log.push_back(tag + " value"); }
  void parameterGestureChanged(int, bool starting) override { log.push_back(tag + (starting ? " begin" : " end")); }

 private:
  juce::AudioProcessorParameter& parameter;
  const std::string tag;
  std::vector<std::string>& log;
};

// ======== Definitions

enum class Kind { Float, Choice, Bool, Discrete };

struct Definition {
  const char* id;
  const char* name;
  Kind kind;
  float start, end, interval, skew;
  bool symmetric;
  float defaultValue;  // plain
  const char* group;
};

const Definition kDefinitions[] = {
    {"ZGL_X", "X", Kind::Float, -1000, 1000, 0.01f, 1, false, 0, "position"},
    {"ZGL_Y", "Y", Kind::Float, -1000, 1000, 0.01f, 1, false, 0, "position"},
    {"ZGL_Crossfade", "Crossfade", Kind::Float, -100, 100, 0.1f, 1, false, -100, "channel"},
    {"ZGL_Spread", "Spread", Kind::Float, 0, 100, 0.1f, 1, false, 0, "channel"},
    {"ZGL_Rate", "Rate", Kind::Float, -10, 10, 0.1f, 0.6f, true, 1, "channel"},
    {"ZGL_TrajectoryState", "Trajectory state", Kind::Choice, 0, 2, 1, 1, false, 0, "channel"},
    {"ZGL_MixSnapshotsEnabled", "Mix snapshots enabled", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_ChannelSnapshotsEnabled", "Channel snapshots enabled", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_SystemSnapshotsEnabled", "System snapshots enabled", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_SelectedChannelIndex", "Selected channel", Kind::Discrete, 0, 32, 1, 1, false, 1, "snapshots"},
    {"ZGL_MixSnapshot100s", "Mix snapshot 100s", Kind::Discrete, 0, 30, 1, 1, false, 0, "snapshots"},
    {"ZGL_MixSnapshot10s", "Mix snapshot 10s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_MixSnapshot1s", "Mix snapshot 1s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_MixSnapshotConfirmation", "Mix snapshot confirm", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_ChannelSnapshot100s", "Channel snapshot 100s", Kind::Discrete, 0, 30, 1, 1, false, 0, "snapshots"},
    {"ZGL_ChannelSnapshot10s", "Channel snapshot 10s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_ChannelSnapshot1s", "Channel snapshot 1s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_ChannelSnapshotConfirmation", "Channel snapshot confirm", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_SystemSnapshot100s", "System snapshot 100s", Kind::Discrete, 0, 30, 1, 1, false, 0, "snapshots"},
    {"ZGL_SystemSnapshot10s", "System snapshot 10s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_SystemSnapshot1s", "System snapshot 1s", Kind::Discrete, 0, 9, 1, 1, false, 0, "snapshots"},
    {"ZGL_SystemSnapshotConfirmation", "System snapshot confirm", Kind::Bool, 0, 1, 1, 1, false, 0, "snapshots"},
    {"ZGL_MixLevel", "Mix level", Kind::Float, -90, 10, 0.01f, 2.0f, true, 0, "system"},
    {"ZGL_MixLevelEnabled", "Mix level enabled", Kind::Bool, 0, 1, 1, 1, false, 0, "system"},
};

TEST(AutomatedPluginParametersTest, TheHostSeesTheTwentyFourParametersInTableOrderWithTheirDefinitions) {
  Rig rig;
  const auto all = rig.processor.getParameters();
  ASSERT_EQ(all.size(), int(std::size(kDefinitions)));
  const juce::AudioProcessorParameterGroup& tree = rig.processor.getParameterTree();
  for (int i = 0; i < all.size(); i++) {
    const Definition& d = kDefinitions[i];
    SCOPED_TRACE(d.id);
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(all[i]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParameterID(), d.id);
    EXPECT_EQ(p->getName(100), d.name);
    EXPECT_EQ(p->getLabel(), "");
    EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ(range.start, d.start);
    EXPECT_FLOAT_EQ(range.end, d.end);
    EXPECT_FLOAT_EQ(range.interval, d.interval);
    EXPECT_FLOAT_EQ(range.skew, d.skew);
    EXPECT_EQ(range.symmetricSkew, d.symmetric);
    EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), d.defaultValue);
    EXPECT_FLOAT_EQ(rig.plain(d.id), d.defaultValue) << "starts at its default";
    switch (d.kind) {
      case Kind::Float: EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr); break;
      case Kind::Bool: EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr); break;
      case Kind::Discrete:
        ASSERT_NE(dynamic_cast<DiscreteAudioParameterInt*>(p), nullptr);
        EXPECT_TRUE(p->isDiscrete());
        break;
      case Kind::Choice:
        ASSERT_NE(dynamic_cast<juce::AudioParameterChoice*>(p), nullptr);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(p)->choices, juce::StringArray({"Stop", "Pause", "Play"}));
        break;
    }
    // The chain from the processor's own root: the root group "group", then the parameter's.
    const auto groups = tree.getGroupsForParameter(p);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->getID(), "group");
    EXPECT_EQ(groups[1]->getID(), d.group);
    // The snapshot families keep their own proxies; every other parameter's is filed by id.
    const juce::String id(d.id);
    const bool filed = !id.contains("Snapshot") || id.endsWith("Enabled");
    EXPECT_EQ(rig.parameters.getProxy(d.id) != nullptr, filed);
  }

  struct Group {
    const char* id;
    const char* name;
    const char* separator;
  };
  const Group groups[] = {{"position", "Position", " | "},
                          {"channel", "Channel", " | "},
                          {"snapshots", "Snapshots", " | "},
                          {"system", "System", " | "}};
  ASSERT_EQ(tree.getSubgroups(false).size(), 1);
  const juce::AudioProcessorParameterGroup* root = tree.getSubgroups(false)[0];
  EXPECT_EQ(root->getID(), "group");
  EXPECT_EQ(root->getName(), "");
  EXPECT_EQ(root->getSeparator(), "");
  const auto subgroups = root->getSubgroups(false);
  ASSERT_EQ(subgroups.size(), int(std::size(groups)));
  for (int i = 0; i < subgroups.size(); i++) {
    EXPECT_EQ(subgroups[i]->getID(), groups[i].id);
    EXPECT_EQ(subgroups[i]->getName(), groups[i].name);
    EXPECT_EQ(subgroups[i]->getSeparator(), groups[i].separator);
  }
}

TEST(AutomatedPluginParametersTest, TheSpreadIsALogarithmicViewOfThePercentBothWays) {
  struct Case {
    float parameter;    // the host's value
    const char* text;   // what it shows
    float sent;         // what goes to the system
  };
  const Case cases[] = {{0, "0.0", 0.0f}, {50, "9.0", 0.0905f}, {100, "100.0", 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    Rig rig;
    juce::RangedAudioParameter& spread = rig.parameter("ZGL_Spread");
    EXPECT_EQ(spread.getText(spread.convertTo0to1(c.parameter), 0), c.text);
    rig.hostSets("ZGL_Spread", 25.0f);  // so that every case below is a change
    rig.gateway.writes.clear();
    rig.hostSets("ZGL_Spread", c.parameter);
    ASSERT_EQ(rig.gateway.writes.size(), 1u);
    const std::string prefix = "MatrixRow Trajectory Spread = ";
    ASSERT_EQ(rig.gateway.writes[0].rfind(prefix, 0), 0u) << rig.gateway.writes[0];
    EXPECT_NEAR(std::stof(rig.gateway.writes[0].substr(prefix.size())), c.sent, 1e-4f);
  }

  // The system reports 100 percent (1.0 as it travels): the parameter shows 100.0, nothing goes back.
  Rig rig;
  rig.report(Trajectory(orvacommon::CPK_Spread, 0), Float(1.0f));
  EXPECT_NEAR(rig.plain("ZGL_Spread"), 100.0f, 1e-3f);
  EXPECT_EQ(rig.parameter("ZGL_Spread").getCurrentValueAsText(), "100.0");
  rig.report(Trajectory(orvacommon::CPK_Spread, 0), Float(0.25f));
  EXPECT_NEAR(rig.plain("ZGL_Spread"), 70.6f, 1e-3f);  // 100 log10(26) / log10(101), in steps of 0.1
  EXPECT_EQ(joined(rig.gateway.writes), "");
}

// ======== Bindings

struct BindingCase {
  const char* name;
  void (*act)(Rig&);
  const char* written;
  std::vector<std::pair<const char*, float>> shown;  // parameters the host sees afterwards
};

const BindingCase kBindingCases[] = {
    {"X while the channel's trajectory plays: nothing",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.report(Trajectory(CPK_Status, 2), Int(2));
       r.hostSets("ZGL_X", 100.0f);
     },
     "",
     {{"ZGL_X", 100.0f}}},
    {"X after the trajectory stopped: with Y's value (its default before any change)",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.report(Trajectory(CPK_Status, 2), Int(2));
       r.report(Trajectory(CPK_Status, 2), Int(0));
       r.hostSets("ZGL_X", 100.0f);
     },
     "MatrixRow Position 2 = (100, 0)",
     {}},
    {"Y with the X the system reported",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.report(Position(2), At(-250.5f, 10.0f));
       r.hostSets("ZGL_Y", 30.0f);
     },
     "MatrixRow Position 2 = (-250.5, 30)",
     {{"ZGL_X", -250.5f}, {"ZGL_Y", 30.0f}}},
    {"the system's position is shown and not sent back",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.report(Position(2), At(12.5f, -7.25f));
     },
     "",
     {{"ZGL_X", 12.5f}, {"ZGL_Y", -7.25f}}},
    {"crossfade 50 travels as 0.5",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.hostSets("ZGL_Crossfade", 50.0f);
     },
     "MatrixRow Trajectory Crossfade 2 = 0.5",
     {}},
    {"crossfade 0.5 reported becomes 50 and is not sent back",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.report(Trajectory(orvacommon::CPK_Crossfade, 2), Float(0.5f));
     },
     "",
     {{"ZGL_Crossfade", 50.0f}}},
    {"rate both ways",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.hostSets("ZGL_Rate", 2.5f);
       r.report(Trajectory(orvacommon::CPK_Rate, 2), Float(-1.5f));
     },
     "MatrixRow Trajectory Rate 2 = 2.5",
     {{"ZGL_Rate", -1.5f}}},
    {"trajectory state both ways",
     [](Rig& r) {
       r.selectWithMaps(3);
       r.hostSets("ZGL_TrajectoryState", 2.0f);
       r.report(Trajectory(CPK_Status, 2), Int(1));
     },
     "MatrixRow Trajectory Status 2 = 2",
     {{"ZGL_TrajectoryState", 1.0f}}},
    {"mix level while its switch is off: nothing",
     [](Rig& r) { r.hostSets("ZGL_MixLevel", -6.0f); },
     "",
     {}},
    {"mix level with its switch on, and the system's level not sent back",
     [](Rig& r) {
       r.hostSets("ZGL_MixLevelEnabled", 1.0f);
       r.hostSets("ZGL_MixLevel", -6.0f);
       r.report(kSystemLevel, Float(-12.0f));
     },
     "System Level = -6",
     {{"ZGL_MixLevel", -12.0f}}},
};

TEST(AutomatedPluginParametersTest, BindingsWriteHostChangesAndShowSystemValuesWithoutWritingThemBack) {
  for (const BindingCase& c : kBindingCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.act(rig);
    EXPECT_EQ(joined(rig.gateway.writes), c.written);
    for (const auto& [id, value] : c.shown) EXPECT_NEAR(rig.plain(id), value, 1e-3f) << id;
  }
}

/** An instance on a connection's value stack (connected, nothing behind it), following channel 3
 *  (index 2), which the system answered at (250, 800) on maps 1 and 2, stopped. */
struct StackRig {
  StackRig() {
    parameters.ChangeGateway(&stack, false);
    hostSets("ZGL_SelectedChannelIndex", 3.0f);
    answer(2, 1, 0, 250.0f, 800.0f);
  }
  ~StackRig() { parameters.ChangeGateway(nullptr, false); }

  void hostSets(const juce::String& id, float plain) { setByHost(processor, id, plain); }
  float plain(const juce::String& id) { return plainOf(processor, id); }
  /** The row's answer to the subscription, as a system sends it: maps (map B map A + 1, or none
   *  with -1), transport state, then the position computed at the end of the batch. */
  void answer(zorbel::uint16 row, int mapA, int state, float x, float y) {
    parameters.ControlPointValueUpdated(MapA(row), Int(mapA));
    parameters.ControlPointValueUpdated(MapB(row), Int((mapA < 0) ? -1 : mapA + 1));
    parameters.ControlPointValueUpdated(Trajectory(CPK_Status, row), Int(state));
    parameters.ControlPointValueUpdated(Position(row), At(x, y));
  }

  testsupport::TestAudioProcessor processor;
  ZonegramClient client;
  WriteRecordingStack stack;
  AutomatedPluginParameters parameters{processor, client};
};

TEST(AutomatedPluginParametersTest, AnAxisOrACrossfadeWrittenRightAfterAChannelChangeWaitsForTheNewRowsAnswer) {
  // Channel 4 (row 3, at (-100, 300)) is selected and an axis written before the row answered:
  // the previous row's (250, 800) must not be written to it.
  struct Case {
    const char* name;
    void (*steps)(StackRig&);
    const char* written;
    float x, y;  // what the host shows afterwards
  };
  const Case cases[] = {
      {"X",
       [](StackRig& r) {
         r.hostSets("ZGL_X", 300.0f);
         EXPECT_EQ(joined(r.stack.writes), "") << "before the row answered";
         r.answer(3, 1, 0, -100.0f, 300.0f);
       },
       "MatrixRow Position 3 = (300, 300)", 300.0f, 300.0f},
      {"Y, then X",
       [](StackRig& r) {
         r.hostSets("ZGL_Y", 700.0f);
         r.hostSets("ZGL_X", 300.0f);
         r.answer(3, 1, 0, -100.0f, 300.0f);
       },
       "MatrixRow Position 3 = (300, 700)", 300.0f, 700.0f},
      {"X twice: the latest",
       [](StackRig& r) {
         r.hostSets("ZGL_X", 100.0f);
         r.hostSets("ZGL_X", 300.0f);
         r.answer(3, 1, 0, -100.0f, 300.0f);
       },
       "MatrixRow Position 3 = (300, 300)", 300.0f, 300.0f},
      {"X after the row answered",
       [](StackRig& r) {
         r.answer(3, 1, 0, -100.0f, 300.0f);
         r.hostSets("ZGL_X", 300.0f);
       },
       "MatrixRow Position 3 = (300, 300)", 300.0f, 300.0f},
      {"X, and the new row's trajectory plays: the system moves it",
       [](StackRig& r) {
         r.hostSets("ZGL_X", 300.0f);
         r.answer(3, 1, 2, -100.0f, 300.0f);
       },
       "", 300.0f, 300.0f},
      {"X, and the new row has no map",
       [](StackRig& r) {
         r.hostSets("ZGL_X", 300.0f);
         r.answer(3, -1, 0, -100.0f, 300.0f);
       },
       "", 300.0f, 300.0f},
      // The crossfade goes only to a row with both maps: row 3's, not the previous row's.
      {"a crossfade, and the new row has both maps",
       [](StackRig& r) {
         r.hostSets("ZGL_Crossfade", 50.0f);
         EXPECT_EQ(joined(r.stack.writes), "") << "before the row answered";
         r.answer(3, 3, 0, -100.0f, 300.0f);
       },
       "MatrixRow Trajectory Crossfade 3 = 0.5", -100.0f, 300.0f},
      {"a crossfade, and the new row has no map",
       [](StackRig& r) {
         r.hostSets("ZGL_Crossfade", 50.0f);
         r.answer(3, -1, 0, -100.0f, 300.0f);
       },
       "", -100.0f, 300.0f},
      {"X, then channel 5 before row 3 answered: not for row 4",
       [](StackRig& r) {
         r.hostSets("ZGL_X", 300.0f);
         r.hostSets("ZGL_SelectedChannelIndex", 5.0f);
         r.answer(4, 1, 0, 10.0f, 20.0f);
       },
       "", 10.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackRig rig;
    rig.hostSets("ZGL_SelectedChannelIndex", 4.0f);
    c.steps(rig);
    EXPECT_EQ(joined(rig.stack.writes), c.written);
    EXPECT_FLOAT_EQ(rig.plain("ZGL_X"), c.x);
    EXPECT_FLOAT_EQ(rig.plain("ZGL_Y"), c.y);
  }

  // A row that never answers does not keep the axis for good: past the wait it goes over the
  // values the host holds, once, and the next one at once.
  testsupport::FakeClock clock;
  StackRig rig;
  testsupport::SpdlogCapture log;
  rig.hostSets("ZGL_SelectedChannelIndex", 4.0f);
  rig.hostSets("ZGL_X", 300.0f);
  clock.AdvanceMillis(ZonegramSingleChannelSubscriber::kAnswerWaitMillis + 1);
  ASSERT_TRUE(pumpUntil([&] { return !rig.stack.writes.empty(); }));
  rig.hostSets("ZGL_X", 350.0f);
  EXPECT_EQ(joined(rig.stack.writes), "MatrixRow Position 3 = (300, 800), MatrixRow Position 3 = (350, 800)");
  EXPECT_EQ(log.Count("Channel 4 of [] has not answered its position within 3000 ms: the axes written go over the "
                      "host's values"),
            1u);
}

TEST(AutomatedPluginParametersTest, TheSelectedChannelCountsFromOneAndZeroIsNoChannel) {
  Rig rig;
  std::vector<std::string> heard;
  struct ChannelListener : PluginParametersBase::Listener {
    std::vector<std::string>* heard;
    void selectedChannelIndexChanged(int index) override { heard->push_back("index " + std::to_string(index)); }
  } listener;
  listener.heard = &heard;
  auto remove = rig.parameters.addListener(&listener, false);

  rig.hostSets("ZGL_SelectedChannelIndex", 0.0f);
  EXPECT_EQ(rig.parameters.getChannel(), -1);
  EXPECT_EQ(int(rig.parameters.getTree()[PluginParametersBase::getIds().selectedChannelIndex]), -1);
  rig.hostSets("ZGL_SelectedChannelIndex", 3.0f);
  EXPECT_EQ(rig.parameters.getChannel(), 2);
  EXPECT_EQ(joined(heard), "index -1, index 2");

  // The editor's choice: the host sees it within a gesture, the excluded listener hears nothing.
  testsupport::ParameterRecorder host(rig.parameter("ZGL_SelectedChannelIndex"));
  heard.clear();
  rig.parameters.setSelectedChannelIndex(4, &listener);
  EXPECT_EQ(rig.parameters.getChannel(), 4);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_SelectedChannelIndex"), 5.0f);
  ASSERT_EQ(host.events.size(), 3u);
  EXPECT_EQ(host.events.front(), "begin");
  EXPECT_EQ(host.events.back(), "end");
  EXPECT_TRUE(heard.empty());
  remove();
}

TEST(AutomatedPluginParametersTest, ChannelSnapshotsNeedMixSnapshots) {
  const Ids& ids = PluginParametersBase::getIds();
  Rig rig;
  rig.hostSets("ZGL_ChannelSnapshotsEnabled", 1.0f);
  EXPECT_TRUE(rig.treeHas(ids.channelSnapshotsEnabled));
  EXPECT_TRUE(rig.treeHas(ids.mixSnapshotsEnabled)) << "switched on with it";
  EXPECT_FLOAT_EQ(rig.plain("ZGL_MixSnapshotsEnabled"), 1.0f);

  // Mix off: the host sees channel snapshots off too, the tree keeps that switch; a channel
  // recall needs both and sends nothing.
  rig.hostSets("ZGL_MixSnapshotsEnabled", 0.0f);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_ChannelSnapshotsEnabled"), 0.0f);
  EXPECT_TRUE(rig.treeHas(ids.channelSnapshotsEnabled));
  rig.hostSets("ZGL_ChannelSnapshot1s", 4.0f);
  rig.hostSets("ZGL_ChannelSnapshotConfirmation", 0.0f);
  EXPECT_EQ(joined(rig.gateway.writes), "");

  // Mix on again: channel snapshots come back as the tree kept them.
  rig.parameters.setMixSnapshotsEnabled(true);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_MixSnapshotsEnabled"), 1.0f);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_ChannelSnapshotsEnabled"), 1.0f);
  rig.parameters.setChannelSnapshotsEnabled(false);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_ChannelSnapshotsEnabled"), 0.0f);
  EXPECT_TRUE(rig.treeHas(ids.mixSnapshotsEnabled));

  rig.parameters.setMixLevelEnabled(true);
  rig.parameters.setSystemSnapshotsEnabled(true);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_MixLevelEnabled"), 1.0f);
  EXPECT_FLOAT_EQ(rig.plain("ZGL_SystemSnapshotsEnabled"), 1.0f);
  EXPECT_TRUE(rig.treeHas(ids.mixLevelEnabled));
  EXPECT_TRUE(rig.treeHas(ids.systemSnapshotsEnabled));
}

// ======== Snapshot families

struct Family {
  const char* name;
  const char* prefix;  // of the parameter ids: "ZGL_Mix" ...
  void (*enable)(AutomatedPluginParameters&);
  const char* recalled;  // the write of 923
  void (*report)(AutomatedPluginParameters&, int);
};

const Family kFamilies[] = {
    {"mix", "ZGL_Mix", [](AutomatedPluginParameters& p) { p.setMixSnapshotsEnabled(true); },
     "CueListPlayer Active Cue ID 2 = 923", [](AutomatedPluginParameters& p, int n) { p.mixSnapshotChanged(n); }},
    {"channel", "ZGL_Channel", [](AutomatedPluginParameters& p) { p.setChannelSnapshotsEnabled(true); },
     "CueListPlayer Active Cue ID 3 = 923", [](AutomatedPluginParameters& p, int n) { p.channelSnapshotChanged(n); }},
    {"system", "ZGL_System", [](AutomatedPluginParameters& p) { p.setSystemSnapshotsEnabled(true); },
     "CueListPlayer Active Cue ID 1 = 923", [](AutomatedPluginParameters& p, int n) { p.systemSnapshotChanged(n); }},
};

class SnapshotFamilyTest : public ::testing::Test {
 protected:
  SnapshotFamilyTest() { ConfirmationAudioParameter::setMillisecondsPerSecond(kShortSecondMs); }
  ~SnapshotFamilyTest() override { ConfirmationAudioParameter::setMillisecondsPerSecond(1000); }

  static juce::String id(const Family& f, const char* part) { return juce::String(f.prefix) + "Snapshot" + part; }
  static std::vector<float> digits(Rig& rig, const Family& f) {
    return {rig.plain(id(f, "100s")), rig.plain(id(f, "10s")), rig.plain(id(f, "1s"))};
  }
};

TEST_F(SnapshotFamilyTest, DigitsAndAConfirmRecallTheNumberOnlyWhenTheFamilyIsOn) {
  for (const Family& f : kFamilies) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (on ? " on" : " off"));
      Rig rig;
      if (on) f.enable(rig.parameters);
      rig.hostSets(id(f, "100s"), 9.0f);
      EXPECT_FLOAT_EQ(rig.plain(id(f, "Confirmation")), 1.0f) << "a digit raises the confirm";
      rig.hostSets(id(f, "10s"), 2.0f);
      rig.hostSets(id(f, "1s"), 3.0f);
      EXPECT_EQ(joined(rig.gateway.writes), "") << "nothing before the confirm";
      rig.hostSets(id(f, "Confirmation"), 0.0f);
      EXPECT_EQ(joined(rig.gateway.writes), on ? f.recalled : "");
    }
  }
}

TEST_F(SnapshotFamilyTest, WithoutAConfirmTheDigitsReturnToTheLastNumberWhenTheTimeIsUp) {
  for (const Family& f : kFamilies) {
    SCOPED_TRACE(f.name);
    Rig rig;
    f.enable(rig.parameters);
    f.report(rig.parameters, 42);
    rig.hostSets(id(f, "100s"), 9.0f);
    rig.hostSets(id(f, "1s"), 7.0f);
    EXPECT_EQ(digits(rig, f), (std::vector<float>{9, 4, 7}));
    ASSERT_TRUE(pumpUntil([&] { return rig.plain(id(f, "Confirmation")) == 0.0f; }));
    EXPECT_EQ(digits(rig, f), (std::vector<float>{0, 4, 2}));
    EXPECT_EQ(joined(rig.gateway.writes), "");
  }
}

TEST_F(SnapshotFamilyTest, ASystemReportShowsInTheDigitsUnlessAConfirmationIsPending) {
  const Family& f = kFamilies[0];
  Rig rig;
  std::vector<std::string> heard;
  SharedRecorder hundreds(rig.parameter(id(f, "100s")), "100s", heard);
  SharedRecorder tens(rig.parameter(id(f, "10s")), "10s", heard);
  SharedRecorder units(rig.parameter(id(f, "1s")), "1s", heard);
  f.report(rig.parameters, 942);
  EXPECT_EQ(digits(rig, f), (std::vector<float>{9, 4, 2}));
  EXPECT_EQ(heard, (std::vector<std::string>{"100s begin", "10s begin", "1s begin", "100s value", "10s value",
                                             "1s value", "100s end", "10s end", "1s end"}));
  EXPECT_FLOAT_EQ(rig.plain(id(f, "Confirmation")), 0.0f);
  EXPECT_EQ(joined(rig.gateway.writes), "") << "not sent back";

  // Pending: the console's entry stays; the report becomes the last number, shown at the timeout.
  rig.hostSets(id(f, "1s"), 5.0f);
  f.report(rig.parameters, 17);
  EXPECT_EQ(digits(rig, f), (std::vector<float>{9, 4, 5}));
  ASSERT_TRUE(pumpUntil([&] { return rig.plain(id(f, "Confirmation")) == 0.0f; }));
  EXPECT_EQ(digits(rig, f), (std::vector<float>{0, 1, 7}));
}

// ======== Touches

TEST(AutomatedPluginParametersTest, SystemTouchesOfTheOwnChannelBracketTheirParametersInAGesture) {
  struct Case {
    const char* name;
    int channel;
    int subject;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"position: X then Y", 2, 1, {"X begin", "Y begin", "X end", "Y end"}},
      {"crossfade", 2, 2, {"crossfade begin", "crossfade end"}},
      {"spread", 2, 3, {"spread begin", "spread end"}},
      {"rate", 2, 4, {"rate begin", "rate end"}},
      {"crossfade of another channel", 3, 2, {}},
      {"mix level on channel 0, this instance on channel index 2", 0, 5, {}},
      {"an unknown subject", 2, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.hostSets("ZGL_SelectedChannelIndex", 3.0f);
    std::vector<std::string> heard;
    SharedRecorder x(rig.parameter("ZGL_X"), "X", heard), y(rig.parameter("ZGL_Y"), "Y", heard),
        crossfade(rig.parameter("ZGL_Crossfade"), "crossfade", heard),
        spread(rig.parameter("ZGL_Spread"), "spread", heard), rate(rig.parameter("ZGL_Rate"), "rate", heard),
        level(rig.parameter("ZGL_MixLevel"), "level", heard);
    rig.parameters.touchBegan(c.channel, c.subject);
    rig.parameters.touchEnded(c.channel, c.subject);
    EXPECT_EQ(heard, c.heard);
  }
}

TEST(AutomatedPluginParametersTest, AGestureASystemTouchBeganEndsOnceWhateverHappensToTheChannelOrTheLink) {
  // The system touches the position of channel index 2; then something happens; the host must see
  // the gesture end, and the instance's next position write is no longer held back.
  struct Case {
    const char* name;
    void (*event)(Rig&);
    const char* written;  // the write of X = 100 afterwards; null: not looked at (another gateway)
  };
  const Case cases[] = {
      {"the system ends its touch", [](Rig& r) { r.report(Scratch(32 + 2), Bool(false)); },
       "MatrixRow Position 2 = (100, 0)"},
      {"another channel is selected", [](Rig& r) { r.hostSets("ZGL_SelectedChannelIndex", 5.0f); },
       "MatrixRow Position 4 = (100, 0)"},
      {"no channel is selected", [](Rig& r) { r.hostSets("ZGL_SelectedChannelIndex", 0.0f); }, ""},
      {"the link goes down",
       [](Rig& r) {
         r.gateway.connected = false;
         r.parameters.MixerGatewayConnectionStateChanged();
       },
       "MatrixRow Position 2 = (100, 0)"},
      {"the link reports the flag unset", [](Rig& r) { r.report(Scratch(32 + 2), ControlPointValue()); },
       "MatrixRow Position 2 = (100, 0)"},
      {"another system is connected", [](Rig& r) { (void)r.client.connectWithIpAddress("::1"); }, nullptr},
  };
  const zorbel::CompleteSetupSystem setup(false);  // a connection module needs it (to loopback only)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.selectWithMaps(3);
    std::vector<std::string> heard;
    SharedRecorder x(rig.parameter("ZGL_X"), "X", heard), y(rig.parameter("ZGL_Y"), "Y", heard);
    rig.report(Scratch(32 + 2), Bool(true));
    ASSERT_EQ(heard, (std::vector<std::string>{"X begin", "Y begin"}));
    c.event(rig);
    EXPECT_EQ(heard, (std::vector<std::string>{"X begin", "Y begin", "X end", "Y end"}));
    // The flag arrives again (a system still touching says so after it reconnects): no second end
    // for the first touch, a new gesture only for the current channel.
    heard.clear();
    rig.report(Scratch(32 + 2), Bool(false));
    EXPECT_EQ(joined(heard), "") << "each gesture ends once";
    if (c.written == nullptr) continue;
    rig.gateway.writes.clear();
    rig.hostSets("ZGL_X", 100.0f);
    EXPECT_EQ(joined(rig.gateway.writes), c.written);
  }
}

TEST(AutomatedPluginParametersTest, OnlyAnInstanceOnTheFirstChannelBracketsMixLevelTouches) {
  testsupport::TestAudioProcessor otherProcessor;
  Rig rig;  // on channel index 0
  AutomatedPluginParameters other(otherProcessor, rig.client);
  other.setSelectedChannelIndex(2, nullptr);
  testsupport::ParameterRecorder first(rig.parameter("ZGL_MixLevel"));
  testsupport::ParameterRecorder second(*dynamic_cast<juce::RangedAudioParameter*>(otherProcessor.getParameters()[22]));

  // The client counts the mix level on channel 0 and tells every listener.
  TouchCounter::ReleaseFunction release = rig.client.touchMixLevel();
  EXPECT_EQ(first.events, (std::vector<std::string>{"begin"}));
  release();
  EXPECT_EQ(first.events, (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(second.events.empty());
}

// ======== Saved numbers

TEST_F(SnapshotFamilyTest, SavingWritesTheLastNumbersNotTheDigits) {
  const Ids& ids = PluginParametersBase::getIds();
  Rig rig;
  rig.parameters.mixSnapshotChanged(5);
  rig.parameters.systemSnapshotChanged(7);
  rig.hostSets("ZGL_MixSnapshot100s", 3.0f);  // an entry pending: not a number yet
  juce::ValueTree parent("ZonegramControllerState");
  rig.parameters.getStateInformation(parent);
  const juce::ValueTree numbers = parent.getChild(0).getChildWithName(ids.audioProcessorParameters);
  EXPECT_EQ(int(numbers[ids.mixSnapshots]), 5);
  EXPECT_EQ(int(numbers[ids.channelSnapshots]), 0);
  EXPECT_EQ(int(numbers[ids.systemSnapshots]), 7);

  // A confirmed entry is a number; a host thread's save holds it as well.
  rig.hostSets("ZGL_MixSnapshotConfirmation", 0.0f);
  juce::ValueTree fromHost("ZonegramControllerState");
  std::thread host([&] { rig.parameters.getStateInformation(fromHost); });
  host.join();
  EXPECT_EQ(int(fromHost.getChild(0).getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 305);
  EXPECT_EQ(int(fromHost.getChild(0).getChildWithName(ids.audioProcessorParameters)[ids.systemSnapshots]), 7);
}

TEST_F(SnapshotFamilyTest, AConfirmationARestoreRaisesOrSetsFiresNothing) {
  // A restore with its values as the host hands them back: the digits of a show saved while an
  // entry was pending, and its confirm parameter still up; or a 0 over the instance's own entry.
  struct Case {
    const char* name;
    void (*before)(Rig&);    // before the restore
    void (*restore)(Rig&);   // the host's values of the restore
    void (*after)(Rig&);     // the host afterwards, within the confirmation's time
  };
  auto confirm = [](Rig& r) { r.hostSets("ZGL_SystemSnapshotConfirmation", 0.0f); };
  const Case cases[] = {
      {"restored digits, then the host's 0", [](Rig&) {},
       [](Rig& r) {
         r.hostSets("ZGL_SystemSnapshot100s", 9.0f);
         r.hostSets("ZGL_SystemSnapshot10s", 2.0f);
         r.hostSets("ZGL_SystemSnapshot1s", 3.0f);
         r.hostSets("ZGL_SystemSnapshotConfirmation", 1.0f);
       },
       confirm},
      {"the confirmation restored up alone, then the host's 0", [](Rig&) {},
       [](Rig& r) { r.hostSets("ZGL_SystemSnapshotConfirmation", 1.0f); }, confirm},
      {"an entry pending, and the restore's 0",
       [](Rig& r) { r.hostSets("ZGL_SystemSnapshot1s", 7.0f); },
       [](Rig& r) { r.hostSets("ZGL_SystemSnapshotConfirmation", 0.0f); }, [](Rig&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.parameters.setSystemSnapshotsEnabled(true);
    rig.parameters.systemSnapshotChanged(42);
    c.before(rig);
    rig.parameters.setRestoreUnderWay(true);
    c.restore(rig);
    rig.parameters.setRestoreUnderWay(false);
    c.after(rig);
    EXPECT_EQ(joined(rig.gateway.writes), "") << "no recall";
    // Its time runs out as a raised one's does: the digits show the last number again.
    ASSERT_TRUE(pumpUntil([&] { return rig.plain("ZGL_SystemSnapshotConfirmation") == 0.0f &&
                                       rig.plain("ZGL_SystemSnapshot1s") == 2.0f; }));
    EXPECT_EQ(digits(rig, kFamilies[2]), (std::vector<float>{0, 4, 2}));
    // The console's own entry after the restore recalls as ever.
    rig.hostSets("ZGL_SystemSnapshot1s", 5.0f);
    rig.hostSets("ZGL_SystemSnapshotConfirmation", 0.0f);
    EXPECT_EQ(joined(rig.gateway.writes), "CueListPlayer Active Cue ID 1 = 45");
  }
}

juce::ValueTree savedState(bool mix, bool channel, bool system, bool withNumbers) {
  const Ids& ids = PluginParametersBase::getIds();
  juce::ValueTree parameters(ids.pluginParameters);
  parameters.setProperty(ids.mixSnapshotsEnabled, mix, nullptr)
      .setProperty(ids.channelSnapshotsEnabled, channel, nullptr)
      .setProperty(ids.systemSnapshotsEnabled, system, nullptr);
  if (withNumbers)
    parameters.appendChild(juce::ValueTree(ids.audioProcessorParameters)
                               .setProperty(ids.mixSnapshots, 3, nullptr)
                               .setProperty(ids.channelSnapshots, 4, nullptr)
                               .setProperty(ids.systemSnapshots, 7, nullptr),
                           nullptr);
  juce::ValueTree state("ZonegramControllerState");
  state.appendChild(parameters, nullptr);
  return state;
}

TEST(AutomatedPluginParametersTest, ARestoreRecallsTheSavedNumbersOfTheFamiliesThatAreOnSystemFirst) {
  struct Case {
    const char* name;
    juce::ValueTree state;
    const char* written;
    bool restoredLine;
  };
  const Case cases[] = {
      {"all on", savedState(true, true, true, true),
       "CueListPlayer Active Cue ID 1 = 7, CueListPlayer Active Cue ID 2 = 3, CueListPlayer Active Cue ID 3 = 4", true},
      {"system on", savedState(false, false, true, true), "CueListPlayer Active Cue ID 1 = 7", true},
      {"channel without mix", savedState(false, true, false, true), "", true},
      {"no numbers saved", savedState(true, true, true, false), "", false},
  };
  const Ids& ids = PluginParametersBase::getIds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    testsupport::SpdlogCapture log;
    rig.parameters.setStateInformation(c.state);
    EXPECT_EQ(joined(rig.gateway.writes), c.written);
    // One line tells of the restore; the tree itself, beyond it, only at the debug level.
    EXPECT_EQ(log.Contains("Restored state:", spdlog::level::info), c.restoredLine);
    bool treeAtDebug = false;
    for (const auto& line : log.Lines())
      if (line.text.rfind("<?xml", 0) == 0) treeAtDebug = (line.level == spdlog::level::debug);
    EXPECT_EQ(treeAtDebug, c.restoredLine);
    EXPECT_EQ(log.Contains("No valid AudioProcessorParameters found", spdlog::level::warn), !c.restoredLine);
    if (c.restoredLine) {
      // Taken as reported: the digits show them and the next save holds them.
      EXPECT_FLOAT_EQ(rig.plain("ZGL_SystemSnapshot1s"), 7.0f);
      EXPECT_FLOAT_EQ(rig.plain("ZGL_ChannelSnapshot1s"), 4.0f);
      juce::ValueTree parent("ZonegramControllerState");
      rig.parameters.getStateInformation(parent);
      EXPECT_EQ(int(parent.getChild(0).getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 3);
    }
  }
}

// ======== What a restore sends

/** The saved state of a restore whose client child names the system by name or by address. */
juce::ValueTree stateNaming(const char* property, const char* system) {
  juce::ValueTree state("ZonegramControllerState");
  juce::ValueTree client(ZonegramClient::kStateType);
  if (property != nullptr) client.setProperty(property, system, nullptr);
  state.appendChild(client, nullptr);
  return state;
}

TEST(AutomatedPluginParametersTest, WhatARestoreSendsIsHeldForTheSystemItNamesAndTheHoldAlwaysEnds) {
  // The instance is connected to [::1] (its gateway stands for that connection) on channel 3; a
  // restore sets X and Y and recalls system snapshot 7; then the state is read, naming a system,
  // and the system answers the channel's transport state, or does not.
  struct Case {
    const char* name;
    juce::ValueTree state;
    bool reconnectionPending;  // the client's reconnection for the state is still to come
    void (*then)(Rig&, testsupport::FakeClock&);
    const char* written;  // by the restore
    const char* warning;  // logged once as the hold ends undelivered; null: none
  };
  auto answers = [](Rig& r, testsupport::FakeClock&) { r.report(Trajectory(CPK_Status, 2), Int(0)); };
  const Case cases[] = {
      {"the system connected now: written there once it answered the channel",
       stateNaming(ZonegramClient::kConnectedSystemIpAddressProperty, "::1"), false, answers,
       "MatrixRow Position 2 = (100, 50), CueListPlayer Active Cue ID 1 = 7", nullptr},
      {"a state without a system: the connection now", stateNaming(nullptr, nullptr), false, answers,
       "MatrixRow Position 2 = (100, 50), CueListPlayer Active Cue ID 1 = 7", nullptr},
      {"another system, to which no connection is being made",
       stateNaming(ZonegramClient::kConnectedSystemNameProperty, "Elsewhere"), false, answers, "",
       "Restored values for [Elsewhere] not sent: no connection to it is being made"},
      {"a saved address that does not parse (it makes no module)",
       stateNaming(ZonegramClient::kConnectedSystemIpAddressProperty, "10.0.0.5:38002"), true, answers, "",
       "Restored values for [10.0.0.5:38002] not sent: no connection to it is being made"},
      {"the system connected now never answers the channel",
       stateNaming(ZonegramClient::kConnectedSystemIpAddressProperty, "::1"), false,
       [](Rig&, testsupport::FakeClock& clock) {
         clock.AdvanceMillis(ZonegramSingleChannelSubscriber::kAnswerWaitMillis + 1);
       },
       "", "Restored values for [::1] not sent: it has not answered channel 3 within 3000 ms of connecting"},
      {"another system is connected before the named one answered",
       stateNaming(ZonegramClient::kConnectedSystemIpAddressProperty, "::1"), false,
       [](Rig& r, testsupport::FakeClock&) {
         (void)r.client.connectWithIpAddress("127.0.0.1");
         // The gateway stands for that one now, its channel answered.
         r.parameters.ChangeGateway(&r.gateway, false);
         r.parameters.subscribeToChannel(2);
         r.report(Trajectory(CPK_Status, 2), Int(0));
       },
       "", "Restored values for [::1] not sent: no connection to it is being made"},
  };
  const zorbel::CompleteSetupSystem setup(false);  // a connection module needs it (to loopback only)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FakeClock clock;
    Rig rig;
    (void)rig.client.connectWithIpAddress("::1");
    rig.parameters.ChangeGateway(&rig.gateway, false);
    rig.selectWithMaps(3);
    rig.parameters.setSystemSnapshotsEnabled(true);
    RestoreHold hold(rig.parameters, rig.client);
    testsupport::SpdlogCapture log;
    hold.restoreBegins();
    rig.hostSets("ZGL_X", 100.0f);
    rig.hostSets("ZGL_Y", 50.0f);
    rig.parameters.sendSystemSnapshot(7);
    // Meanwhile the system's own values of the held kinds do not overwrite the restored ones;
    // others are shown.
    rig.report(Position(2), At(-1.0f, -1.0f));
    rig.report(Trajectory(orvacommon::CPK_Rate, 2), Float(2.5f));
    EXPECT_FLOAT_EQ(rig.plain("ZGL_X"), 100.0f);
    EXPECT_NEAR(rig.plain("ZGL_Rate"), 2.5f, 1e-3f);
    hold.stateRestored(c.state, c.reconnectionPending);
    EXPECT_EQ(joined(rig.gateway.writes), "") << "the channel's transport state is not known yet";
    c.then(rig, clock);
    if (!pumpUntil([&] { return !rig.parameters.isHoldingSends(); })) {
      ADD_FAILURE() << "the hold does not end";
      continue;
    }
    EXPECT_EQ(joined(rig.gateway.writes), c.written);
    size_t warnings = 0;
    for (const auto& line : log.Lines())
      if (line.text.rfind("Restored values for", 0) == 0) warnings += (line.level == spdlog::level::warn) ? 1u : 0u;
    EXPECT_EQ(warnings, (c.warning == nullptr) ? 0u : 1u);
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.Contains(c.warning, spdlog::level::warn));
    }
    // The instance writes again, and the system's position reaches the host.
    rig.gateway.writes.clear();
    rig.hostSets("ZGL_X", 300.0f);
    EXPECT_EQ(joined(rig.gateway.writes), "MatrixRow Position 2 = (300, 50)");
    rig.report(Position(2), At(-20.0f, 40.0f));
    EXPECT_FLOAT_EQ(rig.plain("ZGL_X"), -20.0f);
  }
}

}  // namespace
