// The host parameter mapping over the test processor: the host parameters built at EffectInit
// (order, attributes, identifiers and their hashes), every host-to-processor operation with known
// and unknown identifiers, the processor-to-host notices (values, gestures, renames, latency),
// the per-thread mark that keeps a host write from coming back to the host, the change count and
// the editor's lookups.
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AdapterTestSupport.h"
#include "aax/AlgorithmContext.h"
#include "aax/ParameterIdHash.h"
#include "aax/sdk/AAX_CParameter.h"
#include "support/plugin/SpdlogCapture.h"

namespace {

using AAXClasses::JuceAAX_Processor;
using aaxhost::ParameterEvent;
using adaptertest::AdapterFixture;
using adaptertest::AdapterTestProcessor;
using adaptertest::NextProcessor;
using adaptertest::RunOn;
using adaptertest::TestProcessorOptions;

/** The adapter with its parameter manager in reach, for the host parameters' own attributes. */
class InspectableAdapter : public JuceAAX_Processor {
 public:
  using AAX_CEffectParameters::ParameterManager;
};

/** Notices one processor parameter gives its own listeners (where the proxy sits). */
class NoticeCounter : public juce::AudioProcessorParameter::Listener {
 public:
  explicit NoticeCounter(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
  ~NoticeCounter() override { parameter.removeListener(this); }
  void parameterValueChanged(int, float v) override { values.push_back(v); }
  void parameterGestureChanged(int, bool) override {}
  std::vector<float> values;

 private:
  juce::AudioProcessorParameter& parameter;
};

/** "value <id> <v>", "touch <id>", "release <id>" of every event since mark. */
std::vector<std::string> EventWords(const aaxhost::HostParameterRecord& record, size_t mark = 0) {
  std::vector<std::string> words;
  for (const ParameterEvent& e : record.EventsSince(mark)) {
    switch (e.kind) {
      case ParameterEvent::kValue:
        words.push_back("value " + e.id + " " + juce::String(e.value, 3).toStdString());
        break;
      case ParameterEvent::kTouch: words.push_back("touch " + e.id); break;
      case ParameterEvent::kRelease: words.push_back("release " + e.id); break;
    }
  }
  return words;
}

int32_t Changes(JuceAAX_Processor& adapter) {
  int32_t changes = -1;
  adapter.GetNumberOfChanges(&changes);
  return changes;
}

using ParameterMapping = AdapterFixture;

// ======== Building

TEST(ParameterMappingBuild, OneHostParameterPerNonMeterParameterInOrderWithTheBypassLast) {
  aaxhost::HostController controller;
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  NextProcessor::options = TestProcessorOptions();
  InspectableAdapter adapter;
  AdapterTestProcessor& processor = *NextProcessor::last;
  processor.parameter(0).setValue(0.2f);  // a value the processor holds before the host initialises
  ASSERT_EQ(adapter.Initialize(&controller), AAX_SUCCESS);

  struct Expected {
    const char* id;
    const char* name;
    const char* shortName;
    int32_t steps;
    AAX_EParameterType type;
    AAX_EParameterOrientation orientation;
    double defaultValue;
    double value;
  };
  const AAX_EParameterType kContinuous = AAX_eParameterType_Continuous;
  const AAX_EParameterType kDiscrete = AAX_eParameterType_Discrete;
  const Expected expected[] = {
      {"gain", "Gain", "Gain", 2048, kContinuous, 0, 0.5, 0.2},
      {"mute", "Mute", "Mute", 2, kDiscrete, 0, 0.0, 0.0},
      {"mode", "Mode", "Mode", 3, kDiscrete, 0, 0.5, 0.5},
      {"position", "Position", "Posi", 2048, kContinuous, 0, 0.5, 0.5},
      {"pan", "Pan of the channel across the w", "Pan ", 2048, kContinuous, 19, 0.5, 0.5},
      // "level" is a meter: no host parameter. The parameter without an identifier of its own
      // is known by its index.
      {"6", "Plain", "Plai", 2048, kContinuous, 0, 0.25, 0.25},
      {"channel", "Channel", "Chan", 33, kContinuous, 0, 1.0 / 32.0, 1.0 / 32.0},
      {"MasterBypassID", "Master Bypass", "Mast", 2, kDiscrete, 0, 0.0, 0.0},
  };
  int32_t count = 0;
  ASSERT_EQ(adapter.GetNumberOfParameters(&count), AAX_SUCCESS);
  ASSERT_EQ(count, int32_t(std::size(expected)));
  for (int32_t i = 0; i < count; i++) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.id);
    std::string id;
    ASSERT_EQ(adapter.GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
    EXPECT_EQ(id, e.id);
    const AAX_IParameter* host = adapter.ParameterManager().GetParameterByID(e.id);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Name(), e.name);
    EXPECT_EQ(host->ShortenedName(4), e.shortName);
    EXPECT_EQ(host->GetNumberOfSteps(), e.steps);
    EXPECT_EQ(host->GetType(), e.type);
    EXPECT_EQ(host->GetOrientation(), e.orientation);
    EXPECT_NEAR(host->GetNormalizedDefaultValue(), e.defaultValue, 1e-6);
    EXPECT_NEAR(host->GetNormalizedValue(), e.value, 1e-6);
    EXPECT_TRUE(host->Automatable());
  }
  // The processor's list with the bypass appended: the editor's indices are the processor's.
  EXPECT_STREQ(adapter.getParameterIdForIndex(5), "level");
  EXPECT_STREQ(adapter.getParameterIdForIndex(8), "MasterBypassID");
  EXPECT_EQ(adapter.getParameterIdForIndex(9), nullptr);
  EXPECT_EQ(adapter.getParameterIdForIndex(-1), nullptr);
  EXPECT_EQ(adapter.getParameterIndexForId("channel"), 7);
  EXPECT_EQ(adapter.getParameterIndexForId("nope"), -1);
  EXPECT_EQ(adapter.getParameterIndexForId(nullptr), -1);
  // Building adds no change the host sees, and announces nothing to the host.
  EXPECT_EQ(Changes(adapter), 0);
  EXPECT_TRUE(controller.GetParameterRecord().Events().empty());

  // The bypass feeds the bypass field of the algorithm context.
  EXPECT_EQ(adapter.GenerateCoefficients(), AAX_SUCCESS);
  EXPECT_EQ(controller.PacketCount(AAXClasses::AlgorithmContext::kBypass), 1);
  adapter.Uninitialize();
}

TEST(ParameterMappingBuild, AProcessorsOwnBypassIsTheMasterBypassAndNoneIsAdded) {
  aaxhost::HostController controller;
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  NextProcessor::options = TestProcessorOptions();
  NextProcessor::options.offersBypass = true;
  InspectableAdapter adapter;
  NextProcessor::options = TestProcessorOptions();
  ASSERT_EQ(adapter.Initialize(&controller), AAX_SUCCESS);
  int32_t count = 0;
  adapter.GetNumberOfParameters(&count);
  EXPECT_EQ(count, 7);
  EXPECT_STREQ(adapter.getParameterIdForIndex(1), "MasterBypassID");
  EXPECT_EQ(adapter.ParameterManager().GetParameterByID("mute"), nullptr);
  EXPECT_EQ(adapter.getParameterIndexForId("MasterBypassID"), 1);
  adapter.Uninitialize();
}

TEST(ParameterIdHash, FoldsSignedBytesTimes31) {
  struct Case {
    const char* id;
    int32_t hash;
  };
  const Case cases[] = {
      {"", 0}, {"a", 97}, {"ab", 97 * 31 + 98}, {"\xC3\xA9", -61 * 31 - 87}, {"MasterBypassID", 818394277},
  };
  for (const Case& c : cases) EXPECT_EQ(AAXClasses::getParameterIdHash(c.id), c.hash) << c.id;
  EXPECT_EQ(AAXClasses::getParameterIdHash(nullptr), 0);
}

TEST_F(ParameterMapping, IdentifiersOfEqualHashShareOneEntryTheLaterWinning) {
  TestProcessorOptions options;
  options.collidingIds = true;
  ASSERT_EQ(AAXClasses::getParameterIdHash("Aa"), AAXClasses::getParameterIdHash("BB"));
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  double value = 0.0;
  EXPECT_EQ(adapter->GetParameterNormalizedValue("Aa", &value), AAX_SUCCESS);
  EXPECT_NEAR(value, 0.9, 1e-6);
}

// ======== Host to processor

TEST_F(ParameterMapping, HostQueriesAnswerFromTheProcessorParameter) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  std::string text;
  EXPECT_EQ(adapter->GetParameterName("pan", &text), AAX_SUCCESS);
  EXPECT_EQ(text, "Pan of the channel across the w");
  EXPECT_EQ(adapter->GetParameterNameOfLength("pan", &text, 6), AAX_SUCCESS);
  EXPECT_EQ(text, "Pan of");
  double value = -1.0;
  EXPECT_EQ(adapter->GetParameterDefaultNormalizedValue("6", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 0.25);
  processor->parameter(2).setValue(1.0f);
  EXPECT_EQ(adapter->GetParameterNormalizedValue("mode", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 1.0);
  // Texts both ways are the processor parameter's own, not the host parameter's numbers.
  EXPECT_EQ(adapter->GetParameterStringFromValue("mode", 0.0, &text, 8), AAX_SUCCESS);
  EXPECT_EQ(text, "A");
  EXPECT_EQ(adapter->GetParameterValueFromString("mode", &value, "B"), AAX_SUCCESS);
  EXPECT_EQ(value, 0.5);
  EXPECT_EQ(adapter->GetParameterValueFromString("6", &value, "0.75"), AAX_SUCCESS);
  EXPECT_EQ(value, 0.75);
  // Queries left to the base answer from the host parameters.
  EXPECT_EQ(adapter->GetParameterValueString("gain", &text, 8), AAX_SUCCESS);
  EXPECT_EQ(text, "0.500");
  EXPECT_EQ(adapter->GetParameterName("gain", nullptr), AAX_ERROR_NULL_ARGUMENT);
}

TEST_F(ParameterMapping, AnUnknownIdentifierSucceedsWithZeroOrAnUntouchedOutputAndChangesNothing) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  const char kUntouched[] = "untouched";
  struct Case {
    const char* what;
    std::function<AAX_Result(JuceAAX_Processor&, std::string&, double&)> call;
    bool valueIsZeroed;
  };
  const Case cases[] = {
      {"name", [](JuceAAX_Processor& a, std::string& t, double&) { return a.GetParameterName("nope", &t); }, false},
      {"name of length",
       [](JuceAAX_Processor& a, std::string& t, double&) { return a.GetParameterNameOfLength("nope", &t, 4); }, false},
      {"text of a value",
       [](JuceAAX_Processor& a, std::string& t, double&) { return a.GetParameterStringFromValue("nope", 0.5, &t, 8); },
       false},
      {"default",
       [](JuceAAX_Processor& a, std::string&, double& v) { return a.GetParameterDefaultNormalizedValue("nope", &v); },
       true},
      {"value", [](JuceAAX_Processor& a, std::string&, double& v) { return a.GetParameterNormalizedValue("nope", &v); },
       true},
      {"null identifier",
       [](JuceAAX_Processor& a, std::string&, double& v) { return a.GetParameterNormalizedValue(nullptr, &v); }, true},
      {"set", [](JuceAAX_Processor& a, std::string&, double&) { return a.SetParameterNormalizedValue("nope", 0.5); },
       false},
      {"relative",
       [](JuceAAX_Processor& a, std::string&, double&) { return a.SetParameterNormalizedRelative("nope", 0.5); },
       false},
      {"update",
       [](JuceAAX_Processor& a, std::string&, double&) {
         return a.UpdateParameterNormalizedValue("nope", 0.5, AAX_eUpdateSource_Automation);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kUntouched;
    double value = 0.5;
    EXPECT_EQ(c.call(*adapter, text, value), AAX_SUCCESS);
    EXPECT_EQ(text, kUntouched);
    EXPECT_EQ(value, c.valueIsZeroed ? 0.0 : 0.5);
  }
  EXPECT_TRUE(record().Events().empty());
  for (int i = 0; i < 8; i++) EXPECT_EQ(processor->parameter(i).getValue(), processor->parameter(i).getDefaultValue());
  // Text to value for an identifier it does not know is the base's answer.
  double value = 0.5;
  EXPECT_EQ(adapter->GetParameterValueFromString("nope", &value, "1"), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(value, 0.5);
}

TEST_F(ParameterMapping, AHostWriteOfTheValueHeldAlreadyTellsNobody) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  NoticeCounter gain(processor->parameter(0));
  EXPECT_EQ(adapter->UpdateParameterNormalizedValue("gain", 0.5, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(adapter->SetParameterNormalizedValue("gain", 0.5), AAX_SUCCESS);
  EXPECT_TRUE(gain.values.empty());
  EXPECT_EQ(adapter->UpdateParameterNormalizedValue("gain", 0.7, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(gain.values, std::vector<float>{0.7f});
  // Not a number is no value to pass on.
  EXPECT_EQ(adapter->UpdateParameterNormalizedValue("gain", std::nan(""), AAX_eUpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(gain.values, std::vector<float>{0.7f});
  EXPECT_NEAR(processor->parameter(0).getValue(), 0.7f, 1e-6);
}

TEST_F(ParameterMapping, ARelativeChangeClampsTheProcessorValueToItsRange) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  struct Case {
    double delta;
    float processorValue;
  };
  const Case cases[] = {{0.25, 0.75f}, {0.5, 1.0f}, {-0.2, 0.8f}, {-1.5, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    const size_t mark = record().Count();
    EXPECT_EQ(adapter->SetParameterNormalizedRelative("gain", c.delta), AAX_SUCCESS);
    EXPECT_NEAR(processor->parameter(0).getValue(), c.processorValue, 1e-6);
    // The host parameter keeps itself in 0..1 and tells the host.
    EXPECT_EQ(EventWords(record(), mark),
              std::vector<std::string>{"value gain " + juce::String(c.processorValue, 3).toStdString()});
  }
}

TEST_F(ParameterMapping, TheChangeCountGrowsWithEveryHostUpdateAndNothingElse) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  struct Step {
    const char* what;
    std::function<void()> run;
    int32_t changes;
  };
  const Step steps[] = {
      {"an update", [&] { adapter->UpdateParameterNormalizedValue("gain", 0.1, AAX_eUpdateSource_Automation); }, 1},
      {"an update of the same value",
       [&] { adapter->UpdateParameterNormalizedValue("gain", 0.1, AAX_eUpdateSource_ControlSurface); }, 2},
      {"an update of an unknown identifier",
       [&] { adapter->UpdateParameterNormalizedValue("nope", 0.1, AAX_eUpdateSource_Chunk); }, 3},
      {"a set", [&] { adapter->SetParameterNormalizedValue("gain", 0.4); }, 3},
      {"a relative change", [&] { adapter->SetParameterNormalizedRelative("gain", 0.1); }, 3},
      {"a processor change", [&] { processor->parameter(0).setValueNotifyingHost(0.9f); }, 3},
      {"a processor announcement",
       [&] { processor->updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true)); }, 3},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(Changes(*adapter), step.changes) << step.what;
  }
  testsupport::SpdlogCapture log;
  EXPECT_EQ(adapter->GetNumberOfChanges(nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(log.Count("Invalid argument"), 1u);
}

// ======== The way back, and the echo mark

TEST_F(ParameterMapping, AHostWriteOnAHostThreadReachesTheProcessorOnceAndNeverReturnsToTheHost) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  aaxhost::HostThread host("automation");
  NoticeCounter gain(processor->parameter(0));
  ASSERT_TRUE(RunOn(host, [&] { adapter->UpdateParameterNormalizedValue("gain", 0.8, AAX_eUpdateSource_Automation); }));
  // It takes effect on the message thread, and the host reads back what it wrote meanwhile.
  double readBack = 0.0;
  adapter->GetParameterNormalizedValue("gain", &readBack);
  EXPECT_NEAR(readBack, 0.8, 1e-6);
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return !gain.values.empty(); }));
  adaptertest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(gain.values, std::vector<float>{0.8f});
  EXPECT_TRUE(record().Events().empty()) << "the host's own write came back to it";
  std::string text;
  adapter->GetParameterValueString("gain", &text, 8);
  EXPECT_EQ(text, "0.800");
  // The mark went with the write: the processor's next change on that thread reaches the host.
  ASSERT_TRUE(RunOn(host, [&] { processor->parameter(0).setValueNotifyingHost(0.3f); }));
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{"value gain 0.300"});
}

TEST_F(ParameterMapping, ValuesTheHostsWriteSetsOffOnTheMessageThreadReachTheHostAndTheWriteDoesNot) {
  // A change of channel written on the message thread: the channel's listener runs inside the
  // write and delivers the new channel's gain at once. That gain must reach the host; the
  // channel must not come back to it.
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  processor->armChannelFollowsGain(0.3f);
  const double channelFive = 5.0 / 32.0;
  EXPECT_EQ(adapter->UpdateParameterNormalizedValue("channel", channelFive, AAX_eUpdateSource_ControlSurface),
            AAX_SUCCESS);
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{"value gain 0.300"});
  EXPECT_NEAR(processor->parameter(7).getValue(), channelFive, 1e-6);
}

TEST_F(ParameterMapping, HostWritesFromAHostThreadTakeEffectInTheirOrderAndNoneComesBackToTheHost) {
  // A change of channel sets the gain at once (a new channel's values arriving); the host wrote a
  // gain after the channel. One at a time on the message thread the host's gain comes last; in one
  // burst from a host thread it must too, and the host, whose gain is newer than the channel's,
  // hears neither that gain nor its own back.
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  processor->armChannelFollowsGain(0.3f);
  NoticeCounter gain(processor->parameter(0));
  std::thread host([&] {
    adapter->UpdateParameterNormalizedValue("channel", 5.0 / 32.0, AAX_eUpdateSource_Automation);
    adapter->UpdateParameterNormalizedValue("gain", 0.7, AAX_eUpdateSource_Automation);
  });
  host.join();  // nothing of it has taken effect: the message thread has not run
  EXPECT_TRUE(gain.values.empty());
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return gain.values.size() == 2; }));
  adaptertest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(gain.values, (std::vector<float>{0.3f, 0.7f}));
  EXPECT_NEAR(processor->parameter(0).getValue(), 0.7f, 1e-6);
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{});
}

TEST_F(ParameterMapping, ABurstFromAHostThreadThatWritesAParameterAgainTellsTheHostNothing) {
  // The host sets its own parameters at once; the processor takes the writes later, one by one,
  // and must not set the host back through the burst when it does.
  struct Write {
    const char* id;
    float value;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
  };
  std::vector<Write> twenty;
  for (int i = 0; i < 20; i++) twenty.push_back({"gain", 0.6f + 0.01f * float(i)});
  const Case cases[] = {
      {"X, X", {{"gain", 0.3f}, {"gain", 0.35f}}},
      {"X, Y, X", {{"gain", 0.3f}, {"pan", 0.7f}, {"gain", 0.35f}}},
      {"twenty of X", twenty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
    std::thread host([&] {
      for (const Write& w : c.writes) adapter->UpdateParameterNormalizedValue(w.id, w.value, AAX_eUpdateSource_Automation);
    });
    host.join();
    ASSERT_TRUE(adaptertest::PumpUntil([&] {
      return std::abs(processor->parameter(0).getValue() - c.writes.back().value) < 1e-5f;
    }));
    adaptertest::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(EventWords(record()), std::vector<std::string>{});
    std::map<std::string, float> last;
    for (const Write& w : c.writes) last[w.id] = w.value;
    for (const auto& [id, value] : last) {
      double held = -1.0;
      adapter->GetParameterNormalizedValue(id.c_str(), &held);
      EXPECT_NEAR(held, value, 1e-5) << id;
    }
  }
}

TEST_F(ParameterMapping, AProcessorChangeMadeWhileTheHostsNewerWriteWaitsDoesNotReachTheHost) {
  // As a system's report of an earlier write arrives while the host's newer one still waits for
  // the message thread: the host holds the newer value and must not be stepped back to the older.
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  std::thread host([&] { adapter->UpdateParameterNormalizedValue("gain", 0.71, AAX_eUpdateSource_Automation); });
  host.join();
  processor->parameter(0).setValueNotifyingHost(0.70f);
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return std::abs(processor->parameter(0).getValue() - 0.71f) < 1e-6f; }));
  adaptertest::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{});
  // Once the host's write is taken, the processor's own changes reach it again.
  processor->parameter(0).setValueNotifyingHost(0.5f);
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{"value gain 0.500"});
}

TEST_F(ParameterMapping, AHostWriteOfTheBypassLeavesNoMarkBehind) {
  // The adapter's own bypass belongs to no processor, so no notice of it comes back to consume
  // the mark; the processor's next change on the same thread must still reach the host.
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  aaxhost::HostThread host("surface");
  ASSERT_TRUE(RunOn(host, [&] {
    adapter->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_ControlSurface);
    processor->parameter(0).setValueNotifyingHost(0.6f);
  }));
  EXPECT_EQ(EventWords(record()), std::vector<std::string>{"value gain 0.600"});
  double bypass = 0.0;
  adapter->GetParameterNormalizedValue("MasterBypassID", &bypass);
  EXPECT_EQ(bypass, 1.0);
}

TEST_F(ParameterMapping, AnEditorGestureReachesTheHostAsTouchValueAndRelease) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  NoticeCounter gain(processor->parameter(0));
  juce::AudioProcessorParameter& p = processor->parameter(0);
  p.beginChangeGesture();
  p.setValueNotifyingHost(0.6f);
  p.endChangeGesture();
  EXPECT_EQ(EventWords(record()), (std::vector<std::string>{"touch gain", "value gain 0.600", "release gain"}));
  EXPECT_EQ(gain.values, std::vector<float>{0.6f});
  // The host records the change and plays it back: nothing new for the processor's listeners.
  EXPECT_EQ(adapter->UpdateParameterNormalizedValue("gain", 0.6f, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(gain.values, std::vector<float>{0.6f});
  // A meter's notices have no host parameter to go to.
  processor->parameter(5).setValueNotifyingHost(0.9f);
  EXPECT_EQ(record().Count(), 3u);
}

/** A host that, while the instance tells it of a processor change (a value, a gesture's begin or
 *  end, a latency), waits for a call into the instance that another of its threads makes, as a
 *  host does that takes a lock of its own there which that thread holds while it calls in. The
 *  wait is bounded: a call that cannot get in within it is counted, and then let in. */
class HostCallingInMeanwhile : public aaxhost::HostController, public AAX_IAutomationDelegate {
 public:
  AAX_IAutomationDelegate* AutomationDelegate() override { return this; }
  AAX_Result SetSignalLatency(int32_t samples) override {
    callIn();
    return HostController::SetSignalLatency(samples);
  }
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override {
    callIn();
    return GetParameterRecord().PostSetValueRequest(id, value);
  }
  AAX_Result PostTouchRequest(AAX_CParamID id) override {
    callIn();
    return GetParameterRecord().PostTouchRequest(id);
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override {
    callIn();
    return GetParameterRecord().PostReleaseRequest(id);
  }

  std::function<void()> callInto;  // what the other thread calls; empty: nothing
  int calls = 0;
  int stuck = 0;  // calls that could not get in while the instance was telling the host

 private:
  void callIn() {
    if (!callInto) return;
    calls++;
    const aaxhost::HostThread::Ticket done = other.Post(callInto);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done->load() && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done->load()) stuck++;
  }

  aaxhost::HostThread other{"surface"};
};

TEST(ParameterMappingHostCalls, TheHostIsToldOfProcessorChangesWithNoLockOfTheInstanceHeld) {
  HostCallingInMeanwhile controller;
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  NextProcessor::options = TestProcessorOptions();
  JuceAAX_Processor adapter;
  AdapterTestProcessor& processor = *NextProcessor::last;
  ASSERT_EQ(adapter.Initialize(&controller), AAX_SUCCESS);
  controller.callInto = [&] {
    double value = 0.0;
    adapter.GetParameterNormalizedValue("gain", &value);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a value", [&] { processor.parameter(0).setValueNotifyingHost(0.6f); }},
      {"a gesture begins", [&] { processor.parameter(0).beginChangeGesture(); }},
      {"a gesture ends", [&] { processor.parameter(0).endChangeGesture(); }},
      {"the latency", [&] { processor.setLatencySamples(64); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int calls = controller.calls;
    const int stuck = controller.stuck;
    c.change();
    EXPECT_EQ(controller.calls, calls + 1) << "the host was told";
    EXPECT_EQ(controller.stuck, stuck) << "the host's other thread could not get in meanwhile";
  }
  controller.callInto = nullptr;
  EXPECT_EQ(EventWords(controller.GetParameterRecord()),
            (std::vector<std::string>{"value gain 0.600", "touch gain", "release gain"}));
  adapter.Uninitialize();
}

TEST_F(ParameterMapping, AnInstanceInitialisedAgainAndAgainKeepsOneBypassAndAQueuedWriteOfItLands) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  juce::AudioProcessorParameter* const bypass = adapter->getHostBypassParameter();
  ASSERT_NE(bypass, nullptr);
  std::thread host([&] { adapter->UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Automation); });
  host.join();
  for (int i = 0; i < 100; i++) {
    ASSERT_EQ(adapter->Uninitialize(), AAX_SUCCESS);
    ASSERT_EQ(adapter->Initialize(&controller), AAX_SUCCESS);
  }
  EXPECT_EQ(adapter->getHostBypassParameter(), bypass) << "a bypass parameter per initialisation";
  double value = -1.0;
  adapter->GetParameterNormalizedValue("MasterBypassID", &value);
  EXPECT_EQ(value, 1.0) << "the host reads back what it wrote";
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return bypass->getValue() == 1.0f; }));
  // A new initialisation puts it back to off, as a bypass made anew would be.
  ASSERT_EQ(adapter->Uninitialize(), AAX_SUCCESS);
  ASSERT_EQ(adapter->Initialize(&controller), AAX_SUCCESS);
  adapter->GetParameterNormalizedValue("MasterBypassID", &value);
  EXPECT_EQ(value, 0.0);
}

TEST_F(ParameterMapping, ProcessorAnnouncementsRenameHostParametersAndReportTheLatency) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  processor->plain().name = "A name much longer than thirty-one characters";
  processor->updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true));
  std::string name;
  // The base's answer comes from the host parameter, and the host sees the new name there.
  EXPECT_EQ(adapter->AAX_CEffectParameters::GetParameterName("6", &name), AAX_SUCCESS);
  EXPECT_EQ(name, "A name much longer than thirty-");
  processor->setLatencySamples(128);
  EXPECT_EQ(controller.ReportedLatency(), 128);
  EXPECT_TRUE(record().Events().empty());
}

}  // namespace
