// The processor as the host wrapper meets it: its framework operations and bus layouts, the saved
// state written and read back (by name and by address, never connected, wrong type, damaged or
// empty data), the two orders of effects of a restore on and off the message thread, and saves
// from a host thread while the message thread changes the channel.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/PluginIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/zonegram/ZonegramTestSupport.h"
#include "support/Utf8Check.h"
#include "support/plugin/SpdlogCapture.h"

using namespace zonegramtest;

namespace {

constexpr char kStateType[] = "ZonegramControllerState";
constexpr char kClientType[] = "ZonegramClient_ZonegramClient";
constexpr char kNoPreviousSystem[] = "ZonegramClient state restored, but no previously connected system available";

using Ids = PluginParametersBase::Ids;

juce::MemoryBlock saved(PluginProcessor& processor) {
  juce::MemoryBlock block;
  processor.getStateInformation(block);
  return block;
}

juce::ValueTree parsed(const juce::MemoryBlock& block) {
  return juce::ValueTree::readFromData(block.getData(), block.getSize());
}

juce::MemoryBlock bytesOf(const juce::ValueTree& tree) {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  tree.writeToStream(out);
  out.flush();
  return block;
}

void restore(PluginProcessor& processor, const juce::MemoryBlock& block) {
  processor.setStateInformation(block.getData(), int(block.getSize()));
}

/** Words of a shared log: "params <channel index>" when the parameter tree's channel changes. */
class ChannelWords : public PluginParametersBase::Listener {
 public:
  explicit ChannelWords(std::vector<std::string>& log) : log(log) {}
  void selectedChannelIndexChanged(int index) override { log.push_back("params " + std::to_string(index)); }

 private:
  std::vector<std::string>& log;
};

/** The words of the log that begin with one of the prefixes. */
std::string wordsOf(const std::vector<std::string>& log, std::initializer_list<const char*> prefixes) {
  std::vector<std::string> kept;
  for (const std::string& w : log)
    for (const char* p : prefixes)
      if (w.rfind(p, 0) == 0) kept.push_back(w);
  return Joined(kept);
}

class PluginProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root): a processor starts discovery";
    processor = std::make_unique<PluginProcessor>();
  }
  std::unique_ptr<PluginProcessor> processor;
};

// ======== Framework operations

TEST_F(PluginProcessorTest, ItPassesAudioThroughAndAnswersTheFrameworkAsAPlugInWithoutPrograms) {
  EXPECT_EQ(processor->getName(), "Zonegram Live Plugin");
  EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
  EXPECT_FALSE(processor->acceptsMidi());
  EXPECT_FALSE(processor->producesMidi());
  EXPECT_TRUE(processor->hasEditor());
  EXPECT_EQ(processor->getNumPrograms(), 1);
  EXPECT_EQ(processor->getCurrentProgram(), 0);
  processor->setCurrentProgram(3);
  EXPECT_EQ(processor->getCurrentProgram(), 0);
  processor->changeProgramName(7, "Show");
  EXPECT_EQ(processor->getProgramName(0), "Show");
  EXPECT_EQ(processor->getProgramName(5), "Show");

  ASSERT_EQ(processor->getBusCount(true), 1);
  ASSERT_EQ(processor->getBusCount(false), 1);
  EXPECT_EQ(processor->getBus(true, 0)->getName(), "Input");
  EXPECT_EQ(processor->getBus(false, 0)->getName(), "Output");
  EXPECT_EQ(processor->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
  EXPECT_EQ(processor->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

  EXPECT_TRUE(processor->isSuspended()) << "until prepareToPlay";
  processor->prepareToPlay(48000.0, 64);
  EXPECT_FALSE(processor->isSuspended());

  juce::AudioBuffer<float> buffer(2, 64);
  for (int ch = 0; ch < 2; ch++)
    for (int i = 0; i < 64; i++) buffer.setSample(ch, i, float(ch * 100 + i) / 1000.0f);
  const juce::AudioBuffer<float> before(buffer);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
  processor->processBlock(buffer, midi);
  for (int ch = 0; ch < 2; ch++)
    for (int i = 0; i < 64; i++) ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i));
  EXPECT_EQ(midi.getNumEvents(), 1);
  processor->releaseResources();

  std::unique_ptr<juce::AudioProcessorEditor> editor(processor->createEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getWidth(), 800);
  EXPECT_EQ(editor->getHeight(), 512);
}

TEST_F(PluginProcessorTest, OnlyEqualMainLayoutsAreSupportedAndEachPairHasItsPlugInId) {
  using Set = juce::AudioChannelSet;
  struct Case {
    const char* name;
    std::vector<Set> inputs, outputs;
    bool supported;
  };
  const Case cases[] = {
      {"stereo to stereo", {Set::stereo()}, {Set::stereo()}, true},
      {"mono to mono", {Set::mono()}, {Set::mono()}, true},
      {"mono to stereo", {Set::mono()}, {Set::stereo()}, false},
      {"5.1 to stereo", {Set::create5point1()}, {Set::stereo()}, false},
      {"no input bus to stereo", {}, {Set::stereo()}, false},
      {"no buses at all", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.addArray(c.inputs.data(), int(c.inputs.size()));
    layout.outputBuses.addArray(c.outputs.data(), int(c.outputs.size()));
    EXPECT_EQ(processor->isBusesLayoutSupported(layout), c.supported);
  }
  const Set stereo = Set::stereo();
  const Set mono = Set::mono();
  EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(stereo, stereo, false),
            PluginIds::getPluginIdForMainBusConfig(stereo, stereo, PluginIds::kNative));
  EXPECT_EQ(processor->getAAXPluginIDForMainBusConfig(mono, mono, true),
            PluginIds::getPluginIdForMainBusConfig(mono, mono, PluginIds::kOffline));
  EXPECT_NE(processor->getAAXPluginIDForMainBusConfig(mono, mono, true),
            processor->getAAXPluginIDForMainBusConfig(mono, mono, false));
}

TEST_F(PluginProcessorTest, CreatePluginFilterMakesAWholeInstance) {
  testsupport::SpdlogCapture log;
  std::unique_ptr<juce::AudioProcessor> made(createPluginFilter());
  ASSERT_NE(dynamic_cast<PluginProcessor*>(made.get()), nullptr);
  EXPECT_TRUE(log.Contains("Running as: Undefined (ORVA_AVID_VENUE)", spdlog::level::info));
  EXPECT_TRUE(log.ContainsPart("Added plugin instance (now "));
  EXPECT_EQ(made->getParameters().size(), 24);
  made.reset();
  EXPECT_TRUE(log.ContainsPart("Removed plugin instance ("));
}

// ======== Saved state

TEST_F(PluginProcessorTest, TheFirstStateHoldsOnlyWhatWasSetAndTheEmptyClientChild) {
  // The block's earlier content is replaced, not appended to or left behind the state.
  juce::MemoryBlock reused(10000, true);
  processor->getStateInformation(reused);
  EXPECT_EQ(reused, saved(*processor));

  const juce::ValueTree state = parsed(saved(*processor));
  ASSERT_TRUE(state.hasType(kStateType));
  ASSERT_EQ(state.getNumChildren(), 2);
  const Ids& ids = PluginParametersBase::getIds();
  const juce::ValueTree parameters = state.getChildWithName(ids.pluginParameters);
  EXPECT_EQ(parameters.getNumProperties(), 0);
  EXPECT_TRUE(parameters.getChildWithName(ids.audioProcessorParameters).isValid());
  const juce::ValueTree client = state.getChildWithName(kClientType);
  ASSERT_TRUE(client.isValid());
  EXPECT_EQ(client.getNumProperties(), 0);

  // Restored elsewhere: nothing to connect to.
  PluginProcessor other;
  std::vector<std::string> heard;
  RecordingListener listener(heard);
  other.getZonegramClient().addListener(&listener);
  testsupport::SpdlogCapture log;
  restore(other, saved(*processor));
  ASSERT_TRUE(PumpUntil([&] { return log.Contains(kNoPreviousSystem, spdlog::level::info); }));
  EXPECT_EQ(wordsOf(heard, {"module"}), "");
  EXPECT_FALSE(other.getZonegramClient().isConnected());
  other.getZonegramClient().removeListener(&listener);
}

TEST_F(PluginProcessorTest, ARoundTripRestoresTheParameterTreeAndTheSystemByNameOrAddress) {
  struct Case {
    const char* name;
    void (*connect)(ZonegramClient&);
    const char* module;
  };
  const Case cases[] = {
      {"by name", [](ZonegramClient& c) { c.connectWithSystemName("Stage"); }, "module Stage"},
      {"by address", [](ZonegramClient& c) { (void)c.connectWithIpAddress("::1"); }, "module [::1]"},
  };
  const Ids& ids = PluginParametersBase::getIds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginProcessor source;
    c.connect(source.getZonegramClient());
    source.getPluginParameters().setSelectedChannelIndex(4, nullptr);
    source.getPluginParameters().setMixLevelEnabled(true);
    source.getPluginParameters().setChannelSnapshotsEnabled(true);
    source.getPluginParameters().mixSnapshotChanged(12);
    const juce::MemoryBlock bytes = saved(source);

    PluginProcessor target;
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    target.getZonegramClient().addListener(&listener);
    restore(target, bytes);
    ASSERT_TRUE(PumpUntil([&] { return !wordsOf(heard, {"module"}).empty(); })) << Joined(heard);
    EXPECT_EQ(wordsOf(heard, {"module"}), c.module);
    const juce::ValueTree tree = target.getPluginParameters().getTree();
    EXPECT_TRUE(tree.isEquivalentTo(source.getPluginParameters().getTree())) << tree.toXmlString();
    EXPECT_EQ(int(tree[ids.selectedChannelIndex]), 4);
    EXPECT_EQ(int(tree.getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 12);
    // And the restored instance saves what it was given.
    EXPECT_TRUE(parsed(saved(target)).isEquivalentTo(parsed(bytes)));
    target.getZonegramClient().removeListener(&listener);
  }
}

TEST_F(PluginProcessorTest, DataThatIsNotAWholeStateRestoresNothing) {
  juce::ValueTree parametersOnly("ZGL_PluginParameters");
  parametersOnly.setProperty("ZGL_SelectedChannelIndex", 9, nullptr);
  juce::ValueTree whole(kStateType);
  whole.appendChild(juce::ValueTree(kClientType), nullptr);
  juce::MemoryBlock damaged = bytesOf(whole);
  damaged.setSize(damaged.getSize() - 1);  // the client child's count of children is gone
  // Far wider or larger than any state the plug-in writes: refused before it is read.
  juce::MemoryBlock wide;
  {
    juce::MemoryOutputStream out(wide, false);
    out.writeString(kStateType);
    out.writeCompressedInt(80000);
    for (int i = 0; i < 80000; i++) {
      out.writeString("p" + juce::String(i));
      out.writeCompressedInt(0);  // no value
    }
    out.writeCompressedInt(0);
  }
  juce::ValueTree large(kStateType);
  large.appendChild(juce::ValueTree(kClientType)
                        .setProperty(ZonegramClient::kConnectedSystemNameProperty,
                                     juce::String::repeatedString("x", PluginProcessor::kMaxStateBytes), nullptr),
                    nullptr);
  struct Case {
    const char* name;
    juce::MemoryBlock bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"a tree of another type", bytesOf(parametersOnly),
       "Invalid type for restored state (expected: ZonegramControllerState, got: ZGL_PluginParameters)"},
      {"bytes that are no tree", juce::MemoryBlock("\0\0\0\0", 4), "Restored state invalid"},
      {"a damaged state", damaged, "Restored state invalid"},
      {"a count beyond the bytes", juce::MemoryBlock("Z\0\x04\xff\xff\xff\x7f", 7), "Restored state invalid"},
      {"80,000 properties", wide, "Restored state invalid"},
      {"a state larger than the bound", bytesOf(large), "Restored state invalid"},
  };
  const Ids& ids = PluginParametersBase::getIds();
  processor->getPluginParameters().setSelectedChannelIndex(2, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SpdlogCapture log;
    restore(*processor, c.bytes);
    EXPECT_TRUE(log.Contains(c.logged, spdlog::level::err));
    PumpFor(100);
    EXPECT_FALSE(log.Contains(kNoPreviousSystem));
    EXPECT_EQ(int(processor->getPluginParameters().getTree()[ids.selectedChannelIndex]), 2);
  }

  // An empty block: nothing at all.
  testsupport::SpdlogCapture log;
  processor->setStateInformation("", 0);
  processor->setStateInformation(nullptr, 0);
  PumpFor(100);
  for (const char* line : {"Restored state invalid", "Invalid type for restored state", "Invalid saved state for",
                           "No state information for", kNoPreviousSystem})
    EXPECT_FALSE(log.ContainsPart(line)) << line;
}

/** A whole state whose client child names a system by the bytes given, as they are: the writer
 *  would mend a name that is no UTF-8, a damaged or foreign chunk need not. */
juce::MemoryBlock stateNamingBytes(const std::string& name) {
  juce::MemoryBlock block;
  juce::MemoryOutputStream out(block, false);
  out.writeString(kStateType);
  out.writeCompressedInt(0);  // no properties
  out.writeCompressedInt(1);  // the client child
  out.writeString(kClientType);
  out.writeCompressedInt(1);
  out.writeString(ZonegramClient::kConnectedSystemNameProperty);
  out.writeCompressedInt(int(name.size()) + 2);  // the string marker, the bytes, the terminator
  out.writeByte(5);
  out.write(name.data(), name.size());
  out.writeByte(0);
  out.writeCompressedInt(0);
  out.writeCompressedInt(0);
  out.flush();
  return block;
}

TEST_F(PluginProcessorTest, TextsOfARestoredStateAreWellFormedBeforeAnyStringOperationWorksOnThem) {
  // "A", C0 80 (an overlong NUL) and 4,000 x "B", restored from a host thread, then a state naming
  // another system: the first restore's held sends end undelivered, and their warning cuts the
  // name out of its key. A string that sizes itself by decoding stops at C0 80 but copies the
  // bytes up to the real end.
  const std::string overlong = std::string("A\xc0\x80") + std::string(4000, 'B');
  const juce::String mended = juce::String::fromUTF8("A\xe2\x80\xb9" "C0\xe2\x80\xba\xe2\x80\xb9" "80\xe2\x80\xba") +
                              juce::String::repeatedString("B", 4000);
  const juce::MemoryBlock named = stateNamingBytes(overlong);
  const juce::MemoryBlock other = stateNamingBytes("Other");
  ZonegramClient& client = processor->getZonegramClient();
  testsupport::SpdlogCapture log;
  for (int pair = 0; pair < 3; pair++) {
    SCOPED_TRACE(pair);
    std::thread host([&] { restore(*processor, named); });
    host.join();
    ASSERT_TRUE(PumpUntil([&] { return client.getConnectionKey().startsWith("name:A"); }));
    EXPECT_EQ(client.getConnectionKey(), "name:" + mended);
    juce::ValueTree state = parsed(saved(*processor)).getChildWithName(kClientType);
    EXPECT_TRUE(testsupport::IsWellFormedUtf8(state[ZonegramClient::kConnectedSystemNameProperty].toString().toStdString()));
    std::thread second([&] { restore(*processor, other); });
    second.join();
    ASSERT_TRUE(PumpUntil([&] { return client.getConnectionKey() == "name:Other"; }));
  }
  for (const auto& line : log.Lines()) EXPECT_TRUE(testsupport::IsWellFormedUtf8(line.text)) << line.text;
}

// ======== Orders of effects

class RestoreOrderTest : public PluginProcessorTest {
 protected:
  void SetUp() override {
    PluginProcessorTest::SetUp();
    if (!processor) return;
    PluginProcessor source;
    (void)source.getZonegramClient().connectWithIpAddress("::1");
    source.getPluginParameters().setSelectedChannelIndex(6, nullptr);
    bytes = saved(source);
    processor->getZonegramClient().addListener(&clientWords);
    removeChannelWords = processor->getPluginParameters().addListener(&channelWords, false);
  }
  void TearDown() override {
    if (!processor) return;
    removeChannelWords();
    processor->getZonegramClient().removeListener(&clientWords);
  }
  std::string order() const { return wordsOf(log, {"module", "params"}); }

  juce::MemoryBlock bytes;
  std::vector<std::string> log;
  RecordingListener clientWords{log};
  ChannelWords channelWords{log};
  std::function<void()> removeChannelWords;
};

TEST_F(RestoreOrderTest, OnTheMessageThreadTheParametersComeFirstAndTheReconnectionAfterTheCall) {
  restore(*processor, bytes);
  EXPECT_EQ(order(), "params 6");
  ASSERT_TRUE(PumpUntil([&] { return order() == "params 6, module [::1]"; })) << order();
}

TEST_F(RestoreOrderTest, FromAHostThreadTheReconnectionComesFirstThenTheParameters) {
  std::thread host([&] { restore(*processor, bytes); });
  host.join();
  EXPECT_EQ(order(), "") << "nothing happens on the host's thread";
  ASSERT_TRUE(PumpUntil([&] { return order() == "module [::1], params 6"; })) << order();
}

TEST_F(RestoreOrderTest, RestoresFromAHostThreadPileUpNothingTheLatestReplacesThoseNotAppliedYet) {
  // A host restoring again and again before the message thread comes round: one restore is
  // applied, the last one's, with its reconnection.
  std::vector<juce::MemoryBlock> states;
  for (int channel : {3, 4}) {
    PluginProcessor source;
    (void)source.getZonegramClient().connectWithIpAddress("::1");
    source.getPluginParameters().setSelectedChannelIndex(channel, nullptr);
    states.push_back(saved(source));
  }
  std::thread host([&] {
    for (int i = 0; i < 200; i++) restore(*processor, states[size_t(i % 2)]);
    restore(*processor, bytes);  // channel 6, the last
  });
  host.join();
  ASSERT_TRUE(PumpUntil([&] { return order() == "module [::1], params 6"; })) << order();
  PumpFor(300);
  EXPECT_EQ(order(), "module [::1], params 6");
}

// ======== Saves from a host thread

TEST_F(PluginProcessorTest, HostThreadSavesWarnAndAreWholeWhileTheMessageThreadChangesTheChannel) {
  testsupport::SpdlogCapture log;
  juce::MemoryBlock once;
  std::thread single([&] { processor->getStateInformation(once); });
  single.join();
  EXPECT_TRUE(parsed(once).hasType(kStateType));
  EXPECT_EQ(log.Count("getStateInformation called from other than Message thread"), 1u);
  EXPECT_EQ(log.Count("saveState called from non-MessageManager thread"), 1u);

  (void)processor->getZonegramClient().connectWithSystemName("Stage");
  const Ids& ids = PluginParametersBase::getIds();
  // Thousands of warnings are not worth printing.
  spdlog::logger& logger = *spdlog::default_logger();
  const spdlog::level::level_enum level = logger.level();
  logger.set_level(spdlog::level::err);
  processor->getPluginParameters().setMixLevelEnabled(true);
  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::atomic<int> broken{0};
  std::thread host([&] {
    while (!done.load()) {
      juce::MemoryBlock block;
      processor->getStateInformation(block);
      const juce::ValueTree state = parsed(block);
      const juce::ValueTree parameters = state.getChildWithName(ids.pluginParameters);
      const int channel = int(parameters[ids.selectedChannelIndex]);
      const bool whole = state.hasType(kStateType) && (state.getNumChildren() == 2) &&
                         (channel >= 0) && (channel < 32) && parameters.hasProperty(ids.mixLevelEnabled) &&
                         parameters.getChildWithName(ids.audioProcessorParameters).isValid() &&
                         (state.getChildWithName(kClientType)[ZonegramClient::kConnectedSystemNameProperty] == "Stage");
      if (!whole) ++broken;
      ++saves;
    }
  });
  for (int i = 0; (i < 3000) || (saves.load() < 100); i++) {
    processor->getPluginParameters().setSelectedChannelIndex(i % 32, nullptr);
    if ((i % 100) == 0) processor->getPluginParameters().mixSnapshotChanged(i);
  }
  done = true;
  host.join();
  logger.set_level(level);
  EXPECT_EQ(broken.load(), 0) << "of " << saves.load() << " saves";
}

}  // namespace
