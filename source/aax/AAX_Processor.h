// AAXClasses::JuceAAX_Processor: the object the host makes for every inserted instance. It owns
// the plug-in's processor (made through createPluginFilter) and presents it to the host as the
// instance's effect parameters: it prepares the processor when the host initialises the
// instance, fills the private fields of the algorithm context, passes the host's notifications
// on, answers the processor's play-head questions from the host transport, and keeps the host
// parameters and the processor's parameters in step both ways.
//
// The host parameters are built from the processor's parameter list at EffectInit, one per
// parameter that is not a meter, plus a "MasterBypassID" parameter of the adapter's own. A host
// write (UpdateParameterNormalizedValue on a host thread) is stored in the processor parameter
// and announced to its listeners, whose proxy forwards it to the system; the processor's own
// changes (the system's values, the editor's gestures) are pushed to the host through
// SetParameterNormalizedValue, TouchParameter and ReleaseParameter. A per-thread mark keeps a
// host write from coming back to the host as the processor's change.
//
// The processor's saved state travels as one chunk of its own, 'orva', after the base's chunks:
// the size query serialises the state into a record of the calling thread and the fetch on the
// same thread delivers exactly those bytes, so the room the host made always fits; a restore
// hands the bytes to the processor and then pushes every host parameter's current value.
//
// algorithmProcessCallback is the native audio procedure of every component: it passes the input
// channels through and silences the surplus outputs, reading nothing but its contexts, so it may
// run on the host's render thread at any time, even after the adapter has gone.
//
// Threads: the host calls from its threads (Initialize and Uninitialize overlap no other host
// call); processor notices come on whatever thread changed a parameter, the message thread for
// the proxies and the editor, at any time, also while a host thread initialises or uninitialises
// the instance. The parameter lists, the table and the host parameters are written only by
// EffectInit and Uninitialize, under a small lock that every reader on the processor's side takes
// too; what is needed of them is looked up under it, and the host (its automation delegate, its
// controller) is called only once it is released, so that a host that calls back into the
// instance, or takes a lock of its own that another of its threads holds while calling in, cannot
// deadlock with it. A host write made on a host thread is applied on the message thread, in the
// order the host made its writes (HostWriteQueue): what it sets off in the processor is then what
// the same write made on the message thread sets off. The host hears nothing back of its own
// writes, whatever thread made them: while one of a parameter waits, the processor's changes of
// that parameter are not passed on (the host's word is the newer), and once it is applied the
// processor holds the host's value. Before each of its chunks is restored the processor is told
// (HostStateRestoreListener), in the same order. Create may run on any host thread.
#ifndef AAX_AAX_PROCESSOR_H
#define AAX_AAX_PROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aax/HostChangeMark.h"
#include "aax/HostWriteQueue.h"
#include "aax/ScopedFrameworkInitialiser.h"
#include "aax/sdk/AAX_CEffectParameters.h"

/** The plug-in's processor factory (defined by the plug-in, with the wrapper type for the next
 *  plug-in set); null when the processor cannot be made. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace AAXClasses {

class JuceAAX_Processor : public AAX_CEffectParameters,
                          public juce::AudioPlayHead,
                          public juce::AudioProcessorListener,
                          private juce::AsyncUpdater {
 public:
  /** The host identifier and name of the bypass parameter the adapter adds. */
  static constexpr char kBypassParameterId[] = "MasterBypassID";
  static constexpr char kBypassParameterName[] = "Master Bypass";
  /** Longest host parameter name, and the shortened name added to each. */
  static constexpr int kMaxParameterNameLength = 31;
  static constexpr int kShortParameterNameLength = 4;
  /** Largest number of steps a host parameter is registered with. */
  static constexpr int kMaxParameterSteps = 2048;
  /** Orientation of a processor parameter whose orientation is inverted: minimum at the top, at
   *  the right, and at the right of a rotary control. */
  static constexpr AAX_EParameterOrientation kInvertedOrientation = AAX_eParameterOrientation_TopMinBottomMax |
                                                                    AAX_eParameterOrientation_RightMinLeftMax |
                                                                    AAX_eParameterOrientation_RotaryRightMinLeftMax;
  /** Block size the processor is prepared with. */
  static constexpr int32_t kDefaultBufferSize = 1024;
  /** Room the (never filled) MIDI buffer gets on preparation. */
  static constexpr int kMidiBufferBytes = 2048;
  /** The id of the chunk that carries the processor's saved state (its bytes, nothing else). */
  static constexpr uint32_t kStateChunkID = AAX_FourCharCode("orva");

  /** The native audio procedure: for each algorithm context of [contextsBegin, contextsEnd)
   *  (AlgorithmContext), copies the first min(inputs, outputs) input channels to the outputs and
   *  zeroes the remaining outputs, for the context's sample count; a count of 0 or less changes
   *  nothing. The channel counts are the ones the adapter wrote into fields 4 and 5, never taken
   *  from the buffers. Touches nothing but the contexts: no allocation, no lock, no adapter. */
  static void algorithmProcessCallback(void* const* contextsBegin, void* const* contextsEnd);

  /** The host's factory procedure (effect parameters): the wrapper type set to AAX, the
   *  AudioSuite question installed the first time, then a new adapter; null when the processor
   *  or the adapter cannot be made. */
  static AAX_CEffectParameters* Create();

  /** Makes the processor through createPluginFilter (wrapper type AAX for it only), becomes its
   *  play head and listener, and joins the process's list of live adapters. */
  JuceAAX_Processor();
  /** Leaves the list and the processor's listeners, then deletes the processor. */
  ~JuceAAX_Processor() override;
  JuceAAX_Processor(const JuceAAX_Processor&) = delete;
  JuceAAX_Processor& operator=(const JuceAAX_Processor&) = delete;

  /** The processor; null only inside a failed Create. */
  juce::AudioProcessor* getPluginInstance() const { return pluginInstance.get(); }
  bool hasPluginInstance(const juce::AudioProcessor& processor) const { return pluginInstance.get() == &processor; }
  /** Whether the host runs this instance as AudioSuite (its controller answers above 0). */
  bool isRunningAsAudioSuite() const;
  /** The processor has been prepared for the host and not released since. */
  bool isPrepared() const { return prepared; }

  // ---- Lookups of the editor window
  /** The host identifier of the parameter at index of the parameter list; null outside it. */
  const char* getParameterIdForIndex(int index) const;
  /** The processor parameter the host knows as "MasterBypassID": the processor's own bypass, or
   *  the one the adapter made (kept for the adapter's life); null before the first EffectInit. */
  juce::AudioProcessorParameter* getHostBypassParameter() const;
  /** The processor parameter index of a host identifier; -1 when none has it. */
  int getParameterIndexForId(AAX_CParamID id) const;

  // ---- The host's effect-parameters interface
  AAX_Result Uninitialize() override;
  AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) override;
  AAX_Result GetParameterName(AAX_CParamID id, std::string* outName) override;
  AAX_Result GetParameterNameOfLength(AAX_CParamID id, std::string* outName, int32_t maxLength) override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* outValue) override;
  AAX_Result GetParameterValueFromString(AAX_CParamID id, double* outValue, const std::string& text) override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, std::string* outText,
                                         int32_t maxLength) override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* outValue) override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double delta) override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) override;
  AAX_Result GetNumberOfChanges(int32_t* outChanges) override;

  // ---- The state chunk (the base's chunks keep their indices; 'orva' comes after them)
  AAX_Result GetNumberOfChunks(int32_t* outCount) override;
  AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) override;
  /** 'orva': serialises the processor's state into the calling thread's record. */
  AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* outSize) override;
  /** 'orva': delivers the calling thread's pending bytes once (20700 when none are pending). */
  AAX_Result GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) override;
  /** 'orva': restores the processor, then pushes every host parameter; 0 even when the processor
   *  finds the state invalid (it says so in its log). Another id: the base's restore. */
  AAX_Result SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) override;
  /** 'orva': equal when size and bytes match the calling thread's pending bytes (20700 when none
   *  are pending). */
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* outIsEqual) override;
  AAX_Result GetCurveData(uint32_t curveType, const float* inValues, uint32_t count, float* outValues) override;
  AAX_Result GetCurveDataMeterIds(uint32_t curveType, uint32_t* outXMeterId, uint32_t* outYMeterId) override;
  AAX_Result GetCurveDataDisplayRange(uint32_t curveType, float* outXMin, float* outXMax, float* outYMin,
                                      float* outYMax) override;

  // ---- The processor's play head
  juce::Optional<PositionInfo> getPosition() const override;

  // ---- The processor's listener
  void audioProcessorParameterChanged(juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
  void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override;
  void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* processor, int parameterIndex) override;
  void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* processor, int parameterIndex) override;

 protected:
  /** Prepares the processor for the host's stem formats and sample rate, then builds the host
   *  parameters; AAX_ERROR_UNIMPLEMENTED (and no host parameters) when preparation fails. */
  AAX_Result EffectInit() override;

 private:
  void handleAsyncUpdate() override;

  /** Brings the processor's layout, rate and block size in line with the host: 0, or
   *  AAX_ERROR_UNIMPLEMENTED with the processor unprepared. */
  AAX_Result preparePlugin();
  /** Applies a pending side-chain connection or disconnection. */
  void updateSidechainState();
  void rebuildChannelMapArrays();

  /** Fills the parameter lists and the table, and registers one host parameter per entry. */
  void addAudioProcessorParameters();
  void addHostParameter(juce::AudioProcessorParameter& parameter, const juce::String& id, bool isBypass);
  /** The processor parameter of a host identifier; null when the table has none. */
  juce::AudioProcessorParameter* parameterForId(AAX_CParamID id) const;
  /** The value the host last gave the parameter: its queued write not applied yet, or its own. */
  float currentValueOf(const juce::AudioProcessorParameter& parameter) const;

  /** What telling the host needs, looked up under the mapping lock, for the call made after it:
   *  the host's automation delegate (none: nothing to tell), the identifier (a counted copy of
   *  the list's, or the caller's own text, either valid once the lock is released) and the
   *  value. */
  struct HostCall {
    AAX_IAutomationDelegate* delegate = nullptr;
    juce::String keptId;
    const char* id = nullptr;
    double value = 0.0;
  };
  /** Under the mapping lock: the host parameter of the identifier takes the value (as the host
   *  parameter holds it, within its taper) and call is made ready to tell the host; nothing when
   *  there is no such host parameter or the value is not a number. */
  void stageHostValue(const char* id, float value, HostCall& call);
  using GestureRequest = AAX_Result (AAX_IAutomationDelegate::*)(AAX_CParamID);
  /** The host's delegate told of a gesture on the host parameter of the processor parameter's
   *  index (looked up under the mapping lock, told outside it); nothing when there is none. */
  void postHostGesture(int parameterIndex, GestureRequest request);
  /** Outside the lock: the host's delegate told of the value staged. */
  static void postHostValue(const HostCall& call);

  /** A host value for the processor parameter of the identifier, kept within 0..1, with staged
   *  (what the host parameter takes of it) run under the mapping lock first: queued on a host
   *  thread, staged under the queue's lock too, so that no processor change comes in between
   *  (null returned); on the message thread the parameter to apply the value to at once, once the
   *  lock is released (applyAtOnce). Null too when there is no such processor parameter or the
   *  value is not a number (staged still runs). */
  template <typename Staging>
  juce::AudioProcessorParameter* stageHostWrite(AAX_CParamID id, double value, float& outValue, Staging&& staged);
  /** Message thread: the host's writes from its threads first (they were made before), then this
   *  one. */
  void applyAtOnce(juce::AudioProcessorParameter& parameter, float value);
  /** Message thread: stores a host value in the processor parameter and tells its listeners,
   *  unless it holds that value already. */
  void applyHostValue(juce::AudioProcessorParameter& parameter, float value);
  /** Tells the processor that one of the chunks of a saved state comes next, in order with the
   *  host's writes. */
  void announceRestore();
  void tellRestoreBegins();
  /** The processor's curve of a host curve type; false for another type or a curve without a
   *  function. */
  bool getCurve(uint32_t curveType, juce::AudioProcessor::CurveData& outCurve) const;

  ScopedFrameworkInitialiser guiInitialiser;
  std::unique_ptr<juce::AudioProcessor> pluginInstance;
  bool prepared = false;
  juce::MidiBuffer midiBuffer;
  /** The number of chunks of the base: the index of the processor's state chunk. */
  int32_t stateChunkIndex = 0;
  float sampleRate = 0.0f;
  int32_t lastBufferSize = kDefaultBufferSize;
  int32_t maxBufferSize = kDefaultBufferSize;
  bool hasSideChain = false;
  bool canDisableSideChain = false;
  bool lastSideChainState = false;
  std::atomic<bool> sideChainChangePending{false};
  std::atomic<bool> sideChainWanted{false};
  /** maxBufferSize zeroed floats from the last preparation. */
  juce::HeapBlock<float> sideChainBuffer;
  /** Per direction, the host's channel positions over all enabled buses (see HostChannelOrder). */
  juce::Array<int> inputLayoutMap;
  juce::Array<int> outputLayoutMap;

  /** The host identifier of the entry of parameterList at the same index. */
  juce::StringArray parameterIds;
  /** Processor parameters by the hash of their host identifier (101 slots, doubled above 1.5
   *  entries per slot). */
  juce::HashMap<int32_t, juce::AudioProcessorParameter*> parameterTable;
  /** The processor's parameters in its own order, then the bypass parameter; not owned (but for
   *  the bypass). The index here is a parameter's index everywhere in the mapping. */
  juce::Array<juce::AudioProcessorParameter*> parameterList;
  /** Made by the first EffectInit when the processor has no bypass of its own, and kept (its value
   *  put back to off by each later one): a host write queued before an initialisation may name
   *  it, and an instance initialised again and again keeps one. */
  std::unique_ptr<juce::AudioParameterBool> ownedBypassParameter;
  /** Parameters of a meter category: they get no host parameter. */
  juce::Array<juce::AudioProcessorParameter*> meterParameters;

  /** One thread's pending state chunk: the bytes its last size query serialised, valid until a
   *  fetch on the same thread has delivered them. */
  struct ChunkMemoryBlock {
    juce::MemoryBlock data;
    bool isValid = false;
  };
  /** The calling thread's record is found by thread identity; a thread's first use links a new
   *  record in without a lock (compare-and-swap). Records live as long as the adapter. */
  juce::ThreadLocalValue<ChunkMemoryBlock> chunkBlocks;

  HostChangeMark inHostChange;
  /** Host updates received through UpdateParameterNormalizedValue (wrapping). */
  std::atomic<int32_t> changeCounter{0};

  /** Guards parameterIds, parameterTable, parameterList, meterParameters, the bypass parameter
   *  and the base's parameter manager between the host thread that (un)initialises and the
   *  processor's notices. Recursive: a notice handled under it may set off another. Never held
   *  while the processor is prepared or tells its listeners of a host value, nor while the host
   *  is called. Taken before the host writes' own lock, never after it. */
  juce::CriticalSection mappingLock;
  /** The host's writes from its threads, applied on the message thread in order, and the host's
   *  latest word on each parameter. Goes before the members above it. */
  HostWriteQueue hostWrites{[this](const HostWriteQueue::Write& write) {
    if (write.parameter == nullptr)
      tellRestoreBegins();
    else
      applyHostValue(*write.parameter, write.value);
  }};
};

}  // namespace AAXClasses

#endif
