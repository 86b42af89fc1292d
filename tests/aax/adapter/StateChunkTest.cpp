// The adapter's state chunk over the test processor: the chunk list (the base's chunks, then
// 'orva'), a size query and a fetch as one pair per host thread, the bytes serialised once, the
// comparison by size and bytes, a restore that pushes every host parameter, the base's chunks
// passed to the base both ways, and the warning of each null argument.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AdapterTestSupport.h"
#include "support/plugin/SpdlogCapture.h"

namespace {

using AAXClasses::JuceAAX_Processor;
using adaptertest::AdapterFixture;

using StateChunk = AdapterFixture;

constexpr uint32_t kOrva = JuceAAX_Processor::kStateChunkID;
constexpr uint32_t kBaseChunk = AAX_CEffectParameters::kParameterChunkID;

/** A host's chunk record with room for capacity bytes, holding bytes when given. */
class ChunkRecord {
 public:
  explicit ChunkRecord(size_t capacity, uint32_t chunkId = kOrva)
      : mStorage(AAX_SPlugInChunk::RecordSize(capacity) / sizeof(uint64_t) + 1) {
    mRecord = new (mStorage.data()) AAX_SPlugInChunk();
    mRecord->fChunkID = chunkId;
  }
  ChunkRecord(const std::string& bytes, uint32_t chunkId) : ChunkRecord(bytes.size(), chunkId) {
    mRecord->fSize = static_cast<int32_t>(bytes.size());
    std::memcpy(mRecord->Data(), bytes.data(), bytes.size());
  }

  AAX_SPlugInChunk* get() { return mRecord; }
  std::string Bytes() const { return std::string(mRecord->Data(), static_cast<size_t>(mRecord->fSize)); }

 private:
  std::vector<uint64_t> mStorage;  // aligned for the header
  AAX_SPlugInChunk* mRecord;
};

juce::MemoryBlock BlockOf(const std::string& bytes) { return juce::MemoryBlock(bytes.data(), bytes.size()); }

/** GetChunkSize then GetChunk of 'orva' on the calling thread: the bytes, or "(result N)". */
std::string SaveState(JuceAAX_Processor& adapter) {
  uint32_t size = 0;
  AAX_Result result = adapter.GetChunkSize(kOrva, &size);
  if (result != AAX_SUCCESS) return "(result " + std::to_string(result) + ")";
  ChunkRecord record(size);
  result = adapter.GetChunk(kOrva, record.get());
  if (result != AAX_SUCCESS) return "(result " + std::to_string(result) + ")";
  return record.Bytes();
}

TEST_F(StateChunk, ComesAfterTheBasesChunksUnderItsOwnId) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  int32_t baseCount = -1;
  ASSERT_EQ(adapter->AAX_CEffectParameters::GetNumberOfChunks(&baseCount), AAX_SUCCESS);
  int32_t count = -1;
  ASSERT_EQ(adapter->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, baseCount + 1);
  uint32_t id = 0;
  EXPECT_EQ(adapter->GetChunkIDFromIndex(count - 1, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kOrva);
  EXPECT_EQ(adapter->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kBaseChunk) << "the base's chunks keep their indices";
  EXPECT_EQ(adapter->GetChunkIDFromIndex(count, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
}

TEST_F(StateChunk, AFetchDeliversTheBytesOfThisThreadsSizeQueryOnce) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  processor->state = BlockOf("first state");
  aaxhost::HostThread other("other");
  ChunkRecord record(64);
  struct Step {
    const char* what;
    std::function<AAX_Result()> call;
    AAX_Result result;
  };
  uint32_t size = 0;
  const Step steps[] = {
      {"a fetch before any size query", [&] { return adapter->GetChunk(kOrva, record.get()); },
       AAX_RESULT_NO_PENDING_CHUNK_DATA},
      {"the size query", [&] { return adapter->GetChunkSize(kOrva, &size); }, AAX_SUCCESS},
      {"a fetch on another thread", [&] {
         AAX_Result result = -1;
         EXPECT_TRUE(adaptertest::RunOn(other, [&] { result = adapter->GetChunk(kOrva, record.get()); }));
         return result;
       }, AAX_RESULT_NO_PENDING_CHUNK_DATA},
      {"the fetch", [&] {
         // The state changed after the size query: the fetch still gives what was measured.
         processor->state = BlockOf("a later, longer state");
         return adapter->GetChunk(kOrva, record.get());
       }, AAX_SUCCESS},
      {"a second fetch", [&] { return adapter->GetChunk(kOrva, record.get()); }, AAX_RESULT_NO_PENDING_CHUNK_DATA},
  };
  for (const Step& step : steps) EXPECT_EQ(step.call(), step.result) << step.what;
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(record.get()->fChunkID, kOrva);
  EXPECT_EQ(record.Bytes(), "first state") << "exactly the processor's bytes, no header of the wrapper's";
  EXPECT_EQ(processor->stateSaves, 1) << "serialised once, by the size query";

  // Each thread has its own pair: a size query on another thread does not disturb this one's.
  EXPECT_EQ(adapter->GetChunkSize(kOrva, &size), AAX_SUCCESS);
  std::string otherBytes;
  ASSERT_TRUE(adaptertest::RunOn(other, [&] { otherBytes = SaveState(*adapter); }));
  EXPECT_EQ(otherBytes, "a later, longer state");
  processor->state = BlockOf("");
  EXPECT_EQ(adapter->GetChunk(kOrva, record.get()), AAX_SUCCESS);
  EXPECT_EQ(record.Bytes(), "a later, longer state");
  // An empty state is a chunk of no bytes, not a missing one.
  EXPECT_EQ(SaveState(*adapter), "");
}

TEST_F(StateChunk, ComparesWithThePendingBytesBySizeAndBytes) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  processor->state = BlockOf("channel 5");
  bool equal = true;
  ChunkRecord same(std::string("channel 5"), kOrva);
  EXPECT_EQ(adapter->CompareActiveChunk(same.get(), &equal), AAX_RESULT_NO_PENDING_CHUNK_DATA);
  uint32_t size = 0;
  ASSERT_EQ(adapter->GetChunkSize(kOrva, &size), AAX_SUCCESS);
  struct Case {
    const char* bytes;
    bool equal;
  };
  const Case cases[] = {{"channel 5", true}, {"channel 6", false}, {"channel 55", false}, {"", false}};
  for (const Case& c : cases) {
    ChunkRecord record(std::string(c.bytes), kOrva);
    equal = !c.equal;
    EXPECT_EQ(adapter->CompareActiveChunk(record.get(), &equal), AAX_SUCCESS) << c.bytes;
    EXPECT_EQ(equal, c.equal) << c.bytes;
  }
  // Comparing consumes nothing: the fetch still has its bytes.
  ChunkRecord fetched(size);
  EXPECT_EQ(adapter->GetChunk(kOrva, fetched.get()), AAX_SUCCESS);
  EXPECT_EQ(adapter->CompareActiveChunk(same.get(), &equal), AAX_RESULT_NO_PENDING_CHUNK_DATA);
}

TEST_F(StateChunk, ARestoreHandsTheBytesOverAndPushesEveryHostParameter) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  int32_t numHostParameters = 0;
  adapter->GetNumberOfParameters(&numHostParameters);
  processor->restoreSetsGain = 0.25f;
  int gainNotices = 0;
  struct Counter : juce::AudioProcessorParameter::Listener {
    explicit Counter(int& n) : count(n) {}
    void parameterValueChanged(int, float) override { count++; }
    void parameterGestureChanged(int, bool) override {}
    int& count;
  } counter(gainNotices);
  processor->parameter(0).addListener(&counter);

  ChunkRecord chunk(std::string("saved\0state", 11), kOrva);
  EXPECT_EQ(adapter->SetChunk(kOrva, chunk.get()), AAX_SUCCESS);
  processor->parameter(0).removeListener(&counter);

  ASSERT_EQ(processor->restoredStates.size(), 1u);
  EXPECT_EQ(processor->restoredStates[0], BlockOf(std::string("saved\0state", 11)));
  // Every host parameter got the value its processor parameter holds after the restore, and the
  // processor's listeners heard nothing of it.
  EXPECT_EQ(record().Count(), size_t(numHostParameters));
  double gain = 0.0;
  ASSERT_TRUE(record().LatestValue("gain", &gain));
  EXPECT_NEAR(gain, 0.25, 1e-6);
  double hostGain = 0.0;
  adapter->GetParameterNormalizedValue("gain", &hostGain);
  EXPECT_NEAR(hostGain, 0.25, 1e-6);
  EXPECT_EQ(gainNotices, 0);
}

TEST_F(StateChunk, TheBasesChunksGoToTheBaseBothWays) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  adapter->SetParameterNormalizedValue("gain", 0.75);
  uint32_t size = 0;
  ASSERT_EQ(adapter->GetChunkSize(kBaseChunk, &size), AAX_SUCCESS);
  ChunkRecord saved(size, kBaseChunk);
  ASSERT_EQ(adapter->GetChunk(kBaseChunk, saved.get()), AAX_SUCCESS);
  bool equal = false;
  EXPECT_EQ(adapter->CompareActiveChunk(saved.get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  // A base chunk handed back restores the host parameters (and the processor's), and a failed or
  // unknown restore says so rather than answering success.
  adapter->SetParameterNormalizedValue("gain", 0.1);
  EXPECT_EQ(adapter->SetChunk(kBaseChunk, saved.get()), AAX_SUCCESS);
  double gain = 0.0;
  adapter->GetParameterNormalizedValue("gain", &gain);
  EXPECT_NEAR(gain, 0.75, 1e-6);
  EXPECT_NEAR(processor->parameter(0).getValue(), 0.75f, 1e-6);
  ChunkRecord garbage(std::string("\x01\x02\x03", 3), kBaseChunk);
  EXPECT_EQ(adapter->SetChunk(kBaseChunk, garbage.get()), AAX_ERROR_INVALID_CHUNK_DATA);
  const uint32_t unknown = AAX_FourCharCode("what");
  EXPECT_EQ(adapter->SetChunk(unknown, saved.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(adapter->GetChunkSize(unknown, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(processor->restoredStates.empty()) << "no base chunk reaches the processor";
}

/** A base chunk's bytes: each identifier, its terminator, its value as a little-endian double. */
std::string BaseChunkOf(const std::vector<std::pair<std::string, double>>& entries) {
  std::string bytes;
  for (const auto& [id, value] : entries) {
    bytes += id;
    bytes.push_back('\0');
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; i++) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  return bytes;
}

TEST_F(StateChunk, ADamagedBaseChunksValuesOutsideTheirRangeAreTakenAsTheNearestEnd) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  struct Case {
    const char* id;
    int index;  // of the processor parameter
    double saved;
    double restored;
  };
  const Case cases[] = {
      {"mute", 1, 5.0, 1.0},   // a switch of 5
      {"mute", 1, -3.0, 0.0},
      {"gain", 0, -3.0, 0.0},
      {"gain", 0, 1.5, 1.0},
      {"mode", 2, 0.5, 0.5},  // within its range: as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.saved));
    adapter->SetParameterNormalizedValue(c.id, 0.5);
    ChunkRecord chunk(BaseChunkOf({{c.id, c.saved}}), kBaseChunk);
    EXPECT_EQ(adapter->SetChunk(kBaseChunk, chunk.get()), AAX_SUCCESS);
    double host = -1.0;
    adapter->GetParameterNormalizedValue(c.id, &host);
    EXPECT_NEAR(host, c.restored, 1e-6);
    EXPECT_NEAR(processor->parameter(c.index).getValue(), c.restored, 1e-6);
  }
}

TEST_F(StateChunk, ANullArgumentIsAnsweredAfterOneWarningNamingTheOperation) {
  ASSERT_EQ(MakeAndInitialize(), AAX_SUCCESS);
  uint32_t size = 0;
  ASSERT_EQ(adapter->GetChunkSize(kOrva, &size), AAX_SUCCESS);
  ChunkRecord record(std::string("x"), kOrva);
  struct Case {
    const char* function;
    std::function<AAX_Result()> call;
  };
  const Case cases[] = {
      {"AAXClasses::JuceAAX_Processor::GetChunkSize", [&] { return adapter->GetChunkSize(kOrva, nullptr); }},
      {"AAXClasses::JuceAAX_Processor::GetChunk", [&] { return adapter->GetChunk(kOrva, nullptr); }},
      {"AAXClasses::JuceAAX_Processor::SetChunk", [&] { return adapter->SetChunk(kOrva, nullptr); }},
      {"AAXClasses::JuceAAX_Processor::CompareActiveChunk",
       [&] { return adapter->CompareActiveChunk(record.get(), nullptr); }},
      {"AAXClasses::JuceAAX_Processor::CompareActiveChunk",
       [&] { return adapter->CompareActiveChunk(nullptr, nullptr); }},
      {"AAXClasses::JuceAAX_Processor::GetNumberOfChanges", [&] { return adapter->GetNumberOfChanges(nullptr); }},
  };
  for (const Case& c : cases) {
    testsupport::SpdlogCapture log;
    EXPECT_EQ(c.call(), AAX_ERROR_NULL_ARGUMENT) << c.function;
    const std::vector<testsupport::SpdlogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u) << c.function;
    EXPECT_EQ(lines[0].text, "Invalid argument");
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_EQ(lines[0].function, c.function);
  }
  // Nothing else changed: the pending bytes are still there, and nothing was restored.
  ChunkRecord fetched(size);
  EXPECT_EQ(adapter->GetChunk(kOrva, fetched.get()), AAX_SUCCESS);
  EXPECT_TRUE(processor->restoredStates.empty());
}

}  // namespace
