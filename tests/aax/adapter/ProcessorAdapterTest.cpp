// The processor adapter over the test processor: its making through the host's factory
// procedure, the host's initialisation (preparation at the host's rate and the default block size,
// latency, refused layouts, side chain, AudioSuite), the private fields of the algorithm context,
// the notifications, the play head and the response curves, and the process's list of live
// adapters under host threads.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "AdapterTestSupport.h"
#include "aax/AlgorithmContext.h"
#include "aax/LiveAdapterList.h"

namespace {

using AAXClasses::AlgorithmContext;
using AAXClasses::JuceAAX_Processor;
using adaptertest::AdapterFixture;
using adaptertest::AdapterTestProcessor;
using adaptertest::NextProcessor;
using adaptertest::TestProcessorOptions;
using juce::AudioChannelSet;
using juce::AudioProcessor;

using ProcessorAdapter = AdapterFixture;

// The count starts at -1, so a call that fails without writing it cannot pass for an adapter with
// zero parameters.
int32_t NumHostParameters(JuceAAX_Processor& adapter) {
  int32_t count = -1;
  adapter.GetNumberOfParameters(&count);
  return count;
}

// ======== Making and initialising

TEST_F(ProcessorAdapter, IsMadeAsAnAAXPlugInThatOwnsItsProcessorAndAnswersTheAudioSuiteQuestion) {
  ASSERT_NE(Make(), nullptr);
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(NextProcessor::madeWith, AudioProcessor::wrapperType_AAX);
  EXPECT_EQ(juce::PluginHostType::getPluginLoadedAs(), AudioProcessor::wrapperType_AAX);
  EXPECT_EQ(adapter->getPluginInstance(), processor);
  // The adapter is itself the play head: its pointer converts to the play head base for the
  // comparison, so equality means that no separate object answers for the transport.
  EXPECT_EQ(processor->getPlayHead(), adapter.get());
  // Only the adapter's own processor is made as AAX: the type of the next one is reset.
  const AdapterTestProcessor madeElsewhere{TestProcessorOptions()};
  EXPECT_EQ(madeElsewhere.wrapperType, AudioProcessor::wrapperType_Undefined);

  // The framework's question goes to the adapter that owns the processor, and from it to the host.
  const auto& question = juce::PluginHostType::jucePlugInIsRunningInAudioSuiteFn;
  // The reference names the framework's own static function object, so it shows whatever is
  // installed there now. It must be non-empty before the calls below, since calling an empty one
  // throws.
  ASSERT_TRUE(question);
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(adapter->Initialize(&controller), AAX_SUCCESS);
  EXPECT_FALSE(question(*processor));
  // The host's answer changes after Initialize and no second Initialize follows, so the next call
  // passes only if the adapter asks the controller again instead of keeping the first answer.
  controller.SetAudioSuite(true);
  EXPECT_TRUE(question(*processor));
  AdapterTestProcessor stranger{TestProcessorOptions()};
  // The controller still reports AudioSuite here, so this false can only come from finding no
  // adapter that owns the stranger.
  EXPECT_FALSE(question(stranger));
}

// The switch that makes the factory yield nothing is static and would reach later tests, so it is
// put back right after the call, before any expectation can fail.
TEST_F(ProcessorAdapter, GivesTheHostNoObjectWhenTheProcessorCannotBeMade) {
  NextProcessor::makeNothing = true;
  AAX_CEffectParameters* made = JuceAAX_Processor::Create();
  NextProcessor::makeNothing = false;
  EXPECT_EQ(made, nullptr);
  // The list is shared by the whole process, so zero means both that the failed making left no
  // entry and that earlier tests deleted their adapters.
  EXPECT_EQ(AAXClasses::LiveAdapterList::instance().size(), 0);
}

TEST_F(ProcessorAdapter, InitialisesOnlyForEqualStemFormatsAndPreparesAtTheHostRate) {
  struct Case {
    int32_t input;
    int32_t output;
    AAX_Result result;
  };
  // Both sides must name the same format with channels: stereo to stereo is taken, while mono to
  // stereo is refused although each format would be accepted when paired with itself or is at
  // least a named one.
  const Case cases[] = {
      {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, AAX_SUCCESS},
      {AAX_eStemFormat_5_1, AAX_eStemFormat_5_1, AAX_SUCCESS},
      {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_ERROR_UNIMPLEMENTED},
      {AAX_eStemFormat_Stereo, AAX_eStemFormat_Mono, AAX_ERROR_UNIMPLEMENTED},
      // A code of no named format, and a side without channels where the processor has a bus.
      {0x100009, 0x100009, AAX_ERROR_UNIMPLEMENTED},
      {AAX_eStemFormat_Empty, AAX_eStemFormat_Stereo, AAX_ERROR_UNIMPLEMENTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.input << " -> " << c.output);
    TestProcessorOptions options;
    options.latencySamples = 64;
    controller.SetSampleRate(44100.0f);
    // One controller serves all the rows, so its report counter keeps growing. A refused row is
    // compared with the value taken here, not with zero.
    const int latencyReports = controller.LatencyReports();
    ASSERT_EQ(MakeAndInitialize(c.input, c.output, options), c.result);
    if (c.result == AAX_SUCCESS) {
      // This has to be an assertion that stops the test, because the next lines index the first
      // preparation.
      ASSERT_EQ(processor->preparations.size(), 1u);
      EXPECT_EQ(processor->preparations[0].sampleRate, 44100.0);
      EXPECT_EQ(processor->preparations[0].blockSize, 1024);
      EXPECT_EQ(processor->getSampleRate(), 44100.0);
      EXPECT_EQ(processor->getBlockSize(), 1024);
      // The expected number comes from the stem format code of the row: 2 for stereo, 6 for 5.1.
      EXPECT_EQ(processor->getMainBusNumInputChannels(), AAX_StemFormatChannelCount(c.input));
      EXPECT_EQ(controller.ReportedLatency(), 64);
      EXPECT_TRUE(adapter->isPrepared());
      // 7 processor parameters and the bypass; the meter has none.
      EXPECT_EQ(NumHostParameters(*adapter), 8);
    } else {
      // A refused layout must leave no trace: nothing prepared, no latency told to the host and no
      // parameters registered, so that even index 0 has no identifier.
      EXPECT_TRUE(processor->preparations.empty());
      EXPECT_EQ(controller.LatencyReports(), latencyReports);
      EXPECT_FALSE(adapter->isPrepared());
      EXPECT_EQ(NumHostParameters(*adapter), 0);
      EXPECT_EQ(adapter->getParameterIdForIndex(0), nullptr);
    }
  }
}

TEST_F(ProcessorAdapter, UninitialiseReleasesTheProcessorAndEmptiesTheHostParameters) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  // Initialising alone releases nothing, so the single release counted below belongs to
  // Uninitialize.
  ASSERT_EQ(processor->releases, 0);
  EXPECT_EQ(adapter->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(processor->releases, 1);
  EXPECT_FALSE(adapter->isPrepared());
  EXPECT_EQ(NumHostParameters(*adapter), 0);
  // Released once: a second Uninitialize finds it unprepared.
  EXPECT_EQ(adapter->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(processor->releases, 1);
}

TEST_F(ProcessorAdapter, AFailedPreparationReleasesAPreparedProcessorFirst) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  // The host reconfigures the instance to a layout the processor refuses, then resets the flag.
  controller.SetStemFormats(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
  // The flag starts at 0, so the 1 expected below can only have been written by the reset of the
  // field.
  int32_t flag = 0;
  // Resetting this field is also what makes the adapter prepare. The host gets success even though
  // the layout is refused; the failure shows only in isPrepared and in the release count.
  EXPECT_EQ(adapter->ResetFieldData(AlgorithmContext::kPrepared, &flag, sizeof(flag)), AAX_SUCCESS);
  EXPECT_EQ(flag, 1) << "the flag is written even when preparing fails";
  EXPECT_EQ(processor->releases, 1);
  EXPECT_FALSE(adapter->isPrepared());
  // Back to a layout it takes: prepared again, with a new layout.
  controller.SetStemFormats(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  // The flag still holds 1 from the call before and proves nothing this time, so the checks below
  // look at the adapter and the processor.
  EXPECT_EQ(adapter->ResetFieldData(AlgorithmContext::kPrepared, &flag, sizeof(flag)), AAX_SUCCESS);
  EXPECT_TRUE(adapter->isPrepared());
  EXPECT_EQ(processor->getMainBusNumInputChannels(), 1);
  // One preparation came from Initialize and one from the mono layout; the refused layout between
  // them added none.
  EXPECT_EQ(processor->preparations.size(), 2u);
}

TEST_F(ProcessorAdapter, ThePreparedFieldPreparesAProcessorTheHostCouldNotInitialise) {
  // The refused Initialize must still leave the adapter able to read this controller, because the
  // later field reset takes the new stem formats from it.
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo), AAX_ERROR_UNIMPLEMENTED);
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  int32_t flag = 0;
  EXPECT_EQ(adapter->ResetFieldData(AlgorithmContext::kPrepared, &flag, sizeof(flag)), AAX_SUCCESS);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(adapter->isPrepared());
  EXPECT_EQ(processor->preparations.size(), 1u);
  // Already prepared for this layout: not prepared again.
  EXPECT_EQ(adapter->ResetFieldData(AlgorithmContext::kPrepared, &flag, sizeof(flag)), AAX_SUCCESS);
  EXPECT_EQ(processor->preparations.size(), 1u);
}

TEST_F(ProcessorAdapter, AnAudioSuiteInstanceGetsOnlyItsMainOutput) {
  TestProcessorOptions options;
  options.secondOutput = true;
  // AudioSuite mode is set before each instance is initialised, since the bus layout is chosen
  // during that step.
  controller.SetAudioSuite(false);
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  EXPECT_EQ(processor->getChannelCountOfBus(false, 1), 2);
  // The total is 2 channels of the main output plus 2 of the second; with the second bus switched
  // off in the AudioSuite case below, 2 remain.
  EXPECT_EQ(processor->getTotalNumOutputChannels(), 4);
  controller.SetAudioSuite(true);
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  EXPECT_EQ(processor->getChannelCountOfBus(false, 1), 0);
  EXPECT_EQ(processor->getTotalNumOutputChannels(), 2);
}

TEST_F(ProcessorAdapter, ADisableableSideChainStartsOffAndFollowsTheHostsConnections) {
  TestProcessorOptions options;
  options.sideChain = true;
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  // Bus 1 on the input side is the side chain. Having no channels means the bus exists but is
  // disabled.
  EXPECT_EQ(processor->getChannelCountOfBus(true, 1), 0);

  struct Step {
    uint32_t notification;
    int sideChainChannels;
    size_t preparations;
  };
  // The rows run in order on one instance and the preparation counts add up: 1 from Initialize, 2
  // after connecting, still 2 after the repeated connection, 3 after disconnecting. A change of
  // layout thus costs one new preparation.
  const Step steps[] = {
      {AAX_eNotificationEvent_SideChainBeingConnected, 1, 2},
      {AAX_eNotificationEvent_SideChainBeingConnected, 1, 2},  // already connected: nothing
      {AAX_eNotificationEvent_SideChainBeingDisconnected, 0, 3},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(adapter->NotificationReceived(step.notification, nullptr, 0), AAX_SUCCESS);
    EXPECT_EQ(processor->getChannelCountOfBus(true, 1), step.sideChainChannels);
    EXPECT_EQ(processor->preparations.size(), step.preparations);
    EXPECT_TRUE(adapter->isPrepared());
  }
  EXPECT_EQ(processor->getTotalNumInputChannels(), 2);

  // A side chain the processor cannot do without stays connected.
  options.sideChainRequired = true;
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  EXPECT_EQ(processor->getChannelCountOfBus(true, 1), 1);
  adapter->NotificationReceived(AAX_eNotificationEvent_SideChainBeingDisconnected, nullptr, 0);
  EXPECT_EQ(processor->getChannelCountOfBus(true, 1), 1);
  // The count is that of the new instance. Staying at 1 shows that a disconnection the processor
  // cannot accept does not even prepare it again.
  EXPECT_EQ(processor->preparations.size(), 1u);
}

// ======== Algorithm context and notifications

TEST_F(ProcessorAdapter, FillsThePrivateFieldsSlotBySlotAndNothingBelowOneSlot) {
  // With 5.1 the channel count is 6, which cannot be confused with the prepared flag of 1 or the
  // zero of the meter taps.
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_5_1, AAX_eStemFormat_5_1), AAX_SUCCESS);
  const uint8_t kUntouched = 0xAB;
  // The value is copied out of the bytes instead of read through a cast pointer, which avoids
  // alignment and aliasing trouble. A slot is 4 bytes here and 8 in the pointer version, which
  // therefore needs 64-bit pointers.
  auto int32At = [](const std::vector<uint8_t>& block, size_t slot) {
    int32_t value = 0;
    std::memcpy(&value, block.data() + 4 * slot, 4);
    return value;
  };
  auto pointerAt = [](const std::vector<uint8_t>& block, size_t slot) {
    void* value = nullptr;
    std::memcpy(&value, block.data() + 8 * slot, 8);
    return value;
  };
  struct Case {
    AAX_CFieldIndex field;
    uint32_t size;
    /** Bytes written from the start; the rest stays untouched. */
    uint32_t written;
  };
  // The bytes written are the size rounded down to whole slots: 10 bytes hold two 4-byte slots, so
  // 8 are written; 20 bytes hold two pointers, so 16; 7 bytes hold none. The last three fields are
  // not filled by the adapter and stay untouched at full size, yet still return success.
  const Case cases[] = {
      {AlgorithmContext::kInputChannelCount, 4, 4},
      {AlgorithmContext::kInputChannelCount, 10, 8},
      {AlgorithmContext::kInputChannelCount, 3, 0},
      {AlgorithmContext::kOutputChannelCount, 8, 8},
      {AlgorithmContext::kOutputChannelCount, 0, 0},
      {AlgorithmContext::kInstance, 8, 8},
      {AlgorithmContext::kInstance, 20, 16},
      {AlgorithmContext::kInstance, 7, 0},
      {AlgorithmContext::kPrepared, 4, 4},
      {AlgorithmContext::kPrepared, 9, 8},
      {AlgorithmContext::kPrepared, 2, 0},
      {AlgorithmContext::kMeterTaps, 8, 8},
      {AlgorithmContext::kMeterTaps, 20, 16},
      {AlgorithmContext::kMeterTaps, 7, 0},
      {AlgorithmContext::kBypass, 4, 0},
      {AlgorithmContext::kSideChain, 8, 0},
      {AlgorithmContext::kBufferLength, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << ", " << c.size << " bytes");
    // One byte more than the size told to the adapter catches a write past the end, and also keeps
    // the block pointer non-null when the size is 0.
    std::vector<uint8_t> block(c.size + 1, kUntouched);
    EXPECT_EQ(adapter->ResetFieldData(c.field, block.data(), c.size), AAX_SUCCESS);
    // For a size of 10 with 8 written, this checks bytes 8 and 9 and the extra byte 10.
    for (uint32_t i = c.written; i < block.size(); i++) EXPECT_EQ(block[i], kUntouched) << "byte " << i;
    if (c.field == AlgorithmContext::kInstance) {
      for (uint32_t slot = 0; slot < c.written / 8; slot++) EXPECT_EQ(pointerAt(block, slot), adapter.get());
      continue;
    }
    // Six channels each way (5.1), the flag 1, the meter taps zero.
    const int32_t expected = (c.field == AlgorithmContext::kPrepared)    ? 1
                             : (c.field == AlgorithmContext::kMeterTaps) ? 0
                                                                         : 6;
    // Meter taps are pointer-sized but are read here in 4-byte halves: 16 bytes written make four
    // zero values. Fields with nothing written skip the loop, so the 6 chosen for them above is
    // not used.
    for (uint32_t slot = 0; slot < c.written / 4; slot++) EXPECT_EQ(int32At(block, slot), expected) << "slot " << slot;
  }
  // A host that gives no block gets success and nothing happens.
  EXPECT_EQ(adapter->ResetFieldData(AlgorithmContext::kInstance, nullptr, 8), AAX_SUCCESS);
}

TEST_F(ProcessorAdapter, NotificationsSwitchOfflineModeAndNameTheTrackOnlyWithWellFormedData) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  const int32_t startPass = AAX_eProcessingState_StartPass;
  const int32_t beginGroup = AAX_eProcessingState_BeginPassGroup;
  const int32_t stop = AAX_eProcessingState_Stop;
  const char vocals[] = "Vocals";
  // Two characters follow the four that the notification declares, so a reader that ignores the
  // size would take in the exclamation marks as well.
  const char unterminated[] = {'B', 'a', 's', 's', '!', '!'};
  struct Case {
    const char* what;
    uint32_t type;
    const void* data;
    uint32_t size;
    bool nonRealtime;  // after the notification
    const char* trackName;
  };
  // All rows act on one instance, so each expectation includes what earlier rows left behind. The
  // 2-byte stop, for instance, must leave offline mode on, as the pass group before it set it; had
  // it been obeyed, the mode would be off.
  const Case cases[] = {
      {"start of a pass", AAX_eNotificationEvent_ASProcessingState, &startPass, 4, true, "(none)"},
      {"stop", AAX_eNotificationEvent_ASProcessingState, &stop, 4, false, "(none)"},
      {"begin of a pass group", AAX_eNotificationEvent_ASProcessingState, &beginGroup, 4, true, "(none)"},
      {"a state of 2 bytes", AAX_eNotificationEvent_ASProcessingState, &stop, 2, true, "(none)"},
      {"a state without data", AAX_eNotificationEvent_ASProcessingState, nullptr, 4, true, "(none)"},
      {"leaving offline mode", AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0, false, "(none)"},
      {"entering offline mode", AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0, true, "(none)"},
      {"a track name", AAX_eNotificationEvent_TrackNameChanged, vocals, sizeof(vocals), true, "Vocals"},
      {"a track name without data", AAX_eNotificationEvent_TrackNameChanged, nullptr, 8, true, "Vocals"},
      {"a name not terminated in its size", AAX_eNotificationEvent_TrackNameChanged, unterminated, 4, true, "Bass"},
      {"a type of no meaning here", AAX_FourCharCode("XXXX"), vocals, 4, true, "Bass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(adapter->NotificationReceived(c.type, c.data, c.size), AAX_SUCCESS);
    EXPECT_EQ(processor->isNonRealtime(), c.nonRealtime);
    EXPECT_EQ(processor->trackName, juce::String(c.trackName));
  }
  // Only the two well-formed names, Vocals and Bass, reach the processor. The count catches a
  // repeated call with the same name, which comparing the text would miss.
  EXPECT_EQ(processor->trackNameCalls, 2);
}

// ======== Play head and curves

TEST_F(ProcessorAdapter, ThePlayHeadAnswersFromTheHostTransportOnceInitialised) {
  ASSERT_NE(Make(), nullptr);
  EXPECT_FALSE(processor->getPlayHead()->getPosition().hasValue()) << "no host before Initialize";
  aaxhost::TransportState state;
  state.tempo = 96.0;
  state.playing = true;
  // At the 48000 Hz set below, 96000 samples are 2.0 seconds, and three quarters' worth of ticks
  // give a position of 3.0 quarter notes.
  state.sampleLocation = 96000;
  state.tickPosition = 3 * AAX_kTicksPerQuarter;
  controller.GetTransport().SetState(state);
  controller.SetSampleRate(48000.0f);
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(adapter->Initialize(&controller), AAX_SUCCESS);
  const juce::Optional<juce::AudioPlayHead::PositionInfo> position = processor->getPlayHead()->getPosition();
  // The position must hold a value before the lines below dereference it and its fields.
  ASSERT_TRUE(position.hasValue());
  EXPECT_EQ(*position->getBpm(), 96.0);
  EXPECT_TRUE(position->getIsPlaying());
  EXPECT_EQ(*position->getTimeInSamples(), 96000);
  EXPECT_EQ(*position->getTimeInSeconds(), 2.0);
  EXPECT_EQ(*position->getPpqPosition(), 3.0);
}

TEST_F(ProcessorAdapter, CurvesComeFromTheProcessorAndAreUnimplementedWithoutOne) {
  TestProcessorOptions options;
  options.eqCurve = true;
  ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, options), AAX_SUCCESS);
  // The test processor's curve doubles its input. These values and their doubles are exact in
  // binary floating point, so plain equality is enough.
  const float in[] = {1.0f, 2.5f, -3.0f};
  float out[] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(adapter->GetCurveData(AAX_eCurveType_EQ, in, 3, out), AAX_SUCCESS);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{2.0f, 5.0f, -6.0f}));
  // Missing input points are answered with success, unlike a curve type the processor does not
  // have.
  EXPECT_EQ(adapter->GetCurveData(AAX_eCurveType_EQ, nullptr, 3, out), AAX_SUCCESS);
  EXPECT_EQ(adapter->GetCurveData(AAX_eCurveType_Dynamics, in, 3, out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(adapter->GetCurveData(AAX_FourCharCode("XXXX"), in, 3, out), AAX_ERROR_UNIMPLEMENTED);

  // "level" is the processor's one meter; "nothing" names none: one past the meters.
  uint32_t x = 0;
  uint32_t y = 0;
  EXPECT_EQ(adapter->GetCurveDataMeterIds(AAX_eCurveType_EQ, &x, &y), AAX_SUCCESS);
  // A meter's identifier is the base code plus its index, so the single meter has offset 0, and
  // offset 1 is an identifier no meter of this processor uses.
  EXPECT_EQ(x, AAX_FourCharCode("Metr") + 0);
  EXPECT_EQ(y, AAX_FourCharCode("Metr") + 1);
  EXPECT_EQ(adapter->GetCurveDataMeterIds(AAX_eCurveType_Reduction, &x, &y), AAX_ERROR_UNIMPLEMENTED);

  float xMin = 0.0f;
  float yMax = 0.0f;
  // The host may ask for some of the limits only: null pointers are skipped and the remaining two
  // are still filled.
  EXPECT_EQ(adapter->GetCurveDataDisplayRange(AAX_eCurveType_EQ, &xMin, nullptr, nullptr, &yMax), AAX_SUCCESS);
  EXPECT_EQ(xMin, 20.0f);
  EXPECT_EQ(yMax, 24.0f);

  // The processor without curves: every question is unimplemented.
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  EXPECT_EQ(adapter->GetCurveData(AAX_eCurveType_EQ, in, 3, out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(adapter->GetCurveDataMeterIds(AAX_eCurveType_EQ, &x, &y), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(adapter->GetCurveDataDisplayRange(AAX_eCurveType_EQ, &xMin, nullptr, nullptr, &yMax),
            AAX_ERROR_UNIMPLEMENTED);
}

// ======== The process's live adapters

TEST(LiveAdapters, AreMadeAndDeletedOnHostThreadsWhileAnotherThreadAsksAboutOne) {
  // The controller is declared before the adapter, so it is destroyed after it and the adapter's
  // host outlives it.
  aaxhost::HostController controller;
  controller.SetStemFormats(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  // With AudioSuite on, the right answer is true, while a processor missing from the list gets
  // false. A lookup disturbed by the other threads would therefore show up as a wrong answer.
  controller.SetAudioSuite(true);
  std::unique_ptr<JuceAAX_Processor> asked(static_cast<JuceAAX_Processor*>(JuceAAX_Processor::Create()));
  ASSERT_NE(asked, nullptr);
  ASSERT_EQ(asked->Initialize(&controller), AAX_SUCCESS);
  AudioProcessor& processor = *asked->getPluginInstance();
  // The adapter being asked about is already counted here, so the final comparison shows whether
  // the makers' entries were all removed.
  const int before = AAXClasses::LiveAdapterList::instance().size();

  constexpr int kMakers = 3;
  constexpr int kInstancesEach = 25;
  std::atomic<bool> making{true};
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> answers{0};
  std::thread asker([&] {
    // The minimum of 100 answers keeps the test meaningful when the makers finish before this
    // thread has properly started.
    while (making.load() || answers.load() < 100) {
      if (!juce::PluginHostType::jucePlugInIsRunningInAudioSuiteFn(processor)) wrongAnswers++;
      answers++;
    }
  });
  std::vector<std::thread> makers;
  for (int m = 0; m < kMakers; m++)
    makers.emplace_back([&] {
      // Every pass adds an entry to the shared list and removes it again, 75 times over the three
      // threads, while the asker searches the same list.
      for (int i = 0; i < kInstancesEach; i++) delete JuceAAX_Processor::Create();
    });
  for (std::thread& t : makers) t.join();
  // The flag is cleared only after the makers are joined, so the asker can keep asking for as long
  // as entries come and go. Its own join then makes the counters final before they are read.
  making = false;
  asker.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_EQ(AAXClasses::LiveAdapterList::instance().size(), before);
  // The framework lives on through all those instances.
  EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
  // The adapter is uninitialised while its controller still exists; both are destroyed when the
  // test returns.
  asked->Uninitialize();
}

}  // namespace
