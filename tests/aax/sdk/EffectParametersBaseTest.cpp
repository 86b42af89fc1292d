// The layer's own base behaviour: what AAX_CEffectParameters answers where a plug-in does not
// override it, seen through the host's controller and parameter record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostController.h"
#include "aax/sdk/AAX_CEffectParameters.h"
#include "aax/sdk/AAX_CParameter.h"

namespace {

// The three flags combine to 19, the number the attribute table below expects for "Mode".
constexpr AAX_EParameterOrientation kInverted = AAX_eParameterOrientation_TopMinBottomMax |
                                                AAX_eParameterOrientation_RightMinLeftMax |
                                                AAX_eParameterOrientation_RotaryRightMinLeftMax;

class TestEffect : public AAX_CEffectParameters {
 public:
  using AAX_CEffectParameters::PacketDispatcher;
  using AAX_CEffectParameters::ParameterManager;

 protected:
  // The order of registration fixes the indices the tests use: Gain 0, Mode 1, Fine 2 and the
  // master bypass 3. A parameter added here changes the counts they expect.
  AAX_Result EffectInit() override {
    Add("Gain", "Output Gain", 0.25f, 128, AAX_eParameterType_Continuous, AAX_eParameterOrientation_Default, "Gn");
    Add("Mode", "Mode", 0.0f, 3, AAX_eParameterType_Discrete, kInverted, nullptr);
    Add("Fine", "Fine", 1.0f, 100000, AAX_eParameterType_Continuous, AAX_eParameterOrientation_Default, nullptr);
    Add(AAX_kMasterBypassID, "Master Bypass", 0.0f, 2, AAX_eParameterType_Discrete, AAX_eParameterOrientation_Default,
        nullptr);
    // Ties the bypass parameter to field 3, the field whose packets the dispatch test counts.
    PacketDispatcher().RegisterPacket(AAX_kMasterBypassID, 3);
    return AAX_SUCCESS;
  }

 private:
  void Add(const char* id, const char* name, float value, int32_t steps, AAX_EParameterType type,
           AAX_EParameterOrientation orientation, const char* shortName) {
    // The linear taper from 0 to 1 makes the normalised value equal to the real one, so the tests
    // can use one number for both: 0.25 is stored as 0.25 and shown with three decimals as
    // "0.250".
    auto* p = new AAX_CParameter<float>(id, name, value, AAX_CLinearTaper<float>(0.0f, 1.0f),
                                        AAX_CNumberDisplay<float>(3), true);
    p->SetNumberOfSteps(steps);
    p->SetType(type);
    p->SetOrientation(orientation);
    if (shortName) p->AddShortenedName(shortName);
    ParameterManager().AddParameter(p);
  }
};

// Each test gets a new controller and an effect initialised with it. The controller is declared
// first and so is destroyed last, after the effect that was given its address.
class EffectParametersBase : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on an effect that has no parameters.
  void SetUp() override { ASSERT_EQ(effect.Initialize(&controller), AAX_SUCCESS); }

  aaxhost::HostParameterRecord& Record() { return controller.GetParameterRecord(); }

  /** A chunk record with room for size bytes. */
  static std::unique_ptr<AAX_SPlugInChunk, decltype(&std::free)> NewRecord(size_t size) {
    // The length comes from RecordSize and not from the type, hence calloc, with free as the
    // matching deleter. All bytes start at zero; a test that needs an identifier or size in the
    // record sets it itself.
    auto* raw = static_cast<AAX_SPlugInChunk*>(std::calloc(1, AAX_SPlugInChunk::RecordSize(size)));
    return {raw, &std::free};
  }

  aaxhost::HostController controller;
  TestEffect effect;
};

TEST_F(EffectParametersBase, AnswersQueriesFromTheRegisteredHostParameters) {
  std::string text;
  double value = -1;
  int32_t number = -1;
  bool flag = false;
  AAX_EParameterType type = AAX_eParameterType_Continuous;
  AAX_EParameterOrientation orientation = -1;

  EXPECT_EQ(effect.GetNumberOfParameters(&number), AAX_SUCCESS);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(effect.GetParameterName("Gain", &text), AAX_SUCCESS);
  EXPECT_EQ(text, "Output Gain");
  struct NameCase {
    int32_t length;
    const char* expected;
  };
  // The whole name when it fits, else the longest shortened name that fits, else the name cut.
  const NameCase names[] = {{31, "Output Gain"}, {11, "Output Gain"}, {4, "Gn"}, {2, "Gn"}, {1, "O"}, {0, ""}};
  // "Output Gain" has 11 characters, so 31 and 11 keep it whole. At 4 and 2 the two characters of
  // "Gn" fit, at 1 not even those do and the full name is cut to "O". Length 0 gives an empty text
  // and still succeeds.
  for (const NameCase& c : names) {
    EXPECT_EQ(effect.GetParameterNameOfLength("Gain", &text, c.length), AAX_SUCCESS);
    EXPECT_EQ(text, c.expected) << "length " << c.length;
  }
  EXPECT_EQ(effect.GetParameterDefaultNormalizedValue("Gain", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_EQ(effect.GetParameterNormalizedValue("Gain", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.25);
  EXPECT_EQ(effect.GetParameterValueString("Gain", &text, 31), AAX_SUCCESS);
  EXPECT_EQ(text, "0.250");
  // The first three characters of "0.250": the limit cuts the text.
  EXPECT_EQ(effect.GetParameterValueString("Gain", &text, 3), AAX_SUCCESS);
  EXPECT_EQ(text, "0.2");
  // Formats the value passed in, not the 0.25 the parameter holds at this point.
  EXPECT_EQ(effect.GetParameterStringFromValue("Gain", 0.5, &text, 31), AAX_SUCCESS);
  EXPECT_EQ(text, "0.500");
  // Blanks around the number are accepted, unlike the letters after it in the "0.5dB" case below.
  EXPECT_EQ(effect.GetParameterValueFromString("Gain", &value, " 0.75 "), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.75);
  EXPECT_EQ(effect.GetParameterValueFromString("Gain", &value, "1.5"), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 1.0);  // the taper keeps it in range
  // Marks the output, so that the check after the refused text shows it was not written.
  value = -1;
  EXPECT_EQ(effect.GetParameterValueFromString("Gain", &value, "0.5dB"), AAX_ERROR_INVALID_STRING_VALUE);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(effect.GetParameterIsAutomatable("Gain", &flag), AAX_SUCCESS);
  EXPECT_TRUE(flag);
  EXPECT_EQ(effect.GetParameterIndex("Mode", &number), AAX_SUCCESS);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(effect.GetParameterIDFromIndex(2, &text), AAX_SUCCESS);
  EXPECT_EQ(text, "Fine");
  EXPECT_EQ(effect.GetMasterBypassParameter(&text), AAX_SUCCESS);
  EXPECT_EQ(text, "MasterBypassID");

  // Steps, type and orientation as registered: the layer caps nothing (a caller that must cap
  // does so before registering).
  struct AttributeCase {
    const char* id;
    int32_t steps;
    AAX_EParameterType type;
    AAX_EParameterOrientation orientation;
  };
  // "Fine" shows that a large step count comes back as it was given, and "Mode" that combined
  // orientation flags survive unchanged.
  const AttributeCase attributes[] = {
      {"Gain", 128, AAX_eParameterType_Continuous, 0},
      {"Mode", 3, AAX_eParameterType_Discrete, 19},
      {"Fine", 100000, AAX_eParameterType_Continuous, 0},
      {"MasterBypassID", 2, AAX_eParameterType_Discrete, 0},
  };
  // The outputs are shared by all rows, so each answer is checked right after its call.
  for (const AttributeCase& c : attributes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(effect.GetParameterNumberOfSteps(c.id, &number), AAX_SUCCESS);
    EXPECT_EQ(number, c.steps);
    EXPECT_EQ(effect.GetParameterType(c.id, &type), AAX_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(effect.GetParameterOrientation(c.id, &orientation), AAX_SUCCESS);
    EXPECT_EQ(orientation, c.orientation);
  }
}

TEST_F(EffectParametersBase, UnknownIdentifiersAndNullOutputsLeaveOutputsUntouched) {
  // The outputs are marked before the calls and checked after a group of them, so one check covers
  // every call since the mark was set.
  std::string text = "untouched";
  double value = -1;
  int32_t number = -7;
  bool flag = true;
  const AAX_Result unknown = AAX_ERROR_INVALID_PARAMETER_ID;
  EXPECT_EQ(effect.GetParameterName("Nope", &text), unknown);
  EXPECT_EQ(effect.GetParameterNameOfLength("Nope", &text, 4), unknown);
  EXPECT_EQ(effect.GetParameterValueString("Nope", &text, 4), unknown);
  EXPECT_EQ(effect.GetParameterStringFromValue("Nope", 0.5, &text, 4), unknown);
  // With four parameters the valid indices are 0 to 3; these two calls try the nearest ones
  // outside.
  EXPECT_EQ(effect.GetParameterIDFromIndex(4, &text), unknown);
  EXPECT_EQ(effect.GetParameterIDFromIndex(-1, &text), unknown);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(effect.GetParameterNormalizedValue("Nope", &value), unknown);
  EXPECT_EQ(effect.GetParameterDefaultNormalizedValue(nullptr, &value), unknown);
  EXPECT_EQ(effect.GetParameterValueFromString("Nope", &value, "0.5"), unknown);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(effect.GetParameterNumberOfSteps("Nope", &number), unknown);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(effect.GetParameterIsAutomatable("Nope", &flag), unknown);
  EXPECT_TRUE(flag);
  EXPECT_EQ(effect.GetParameterIndex("Nope", &number), unknown);
  // The exception among these calls: an unknown identifier sets the index to -1 as well as
  // returning the error. The mark is -7 so that the two can be told apart.
  EXPECT_EQ(number, -1);
  EXPECT_EQ(effect.SetParameterNormalizedValue("Nope", 0.5), unknown);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("Nope", 0.5, AAX_eUpdateSource_Automation), unknown);
  EXPECT_EQ(effect.TouchParameter("Nope"), unknown);
  // The refused set, update and touch above must not have reached the host either.
  EXPECT_EQ(Record().Count(), 0u);

  // The identifier is a known one here, so the error can come only from the missing output.
  EXPECT_EQ(effect.GetParameterName("Gain", nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.GetParameterNormalizedValue("Gain", nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.GetNumberOfChanges(nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.GetNumberOfChunks(nullptr), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.GetChunk(AAX_CEffectParameters::kParameterChunkID, nullptr), AAX_ERROR_NULL_ARGUMENT);
}

TEST_F(EffectParametersBase, ThePlugInsChangesReachTheHostAndTheHostsOwnDoNot) {
  int32_t changes = -1;
  double value = 0;
  ASSERT_EQ(effect.GetNumberOfChanges(&changes), AAX_SUCCESS);
  // Registering the parameters with their defaults does not count as a change.
  EXPECT_EQ(changes, 0);

  // Update is the host's direction and Set the plug-in's: both change the value, but only Set is
  // recorded at the host.
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("Gain", 0.5, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  EXPECT_EQ(Record().Count(), 0u);  // the host's own change is not told back to it
  EXPECT_EQ(effect.GetParameterNormalizedValue("Gain", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.5);

  EXPECT_EQ(effect.TouchParameter("Gain"), AAX_SUCCESS);
  EXPECT_EQ(effect.SetParameterNormalizedValue("Gain", 0.75), AAX_SUCCESS);
  EXPECT_EQ(effect.SetParameterNormalizedRelative("Gain", 0.5), AAX_SUCCESS);  // 1.25 kept at 1
  EXPECT_EQ(effect.ReleaseParameter("Gain"), AAX_SUCCESS);
  const std::vector<aaxhost::ParameterEvent> events = Record().Events();
  // Fatal, because the lines below index four events: the touch, the values 0.75 and 1.0, and the
  // release.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, aaxhost::ParameterEvent::kTouch);
  EXPECT_EQ(events[1].kind, aaxhost::ParameterEvent::kValue);
  EXPECT_DOUBLE_EQ(events[1].value, 0.75);
  EXPECT_DOUBLE_EQ(events[2].value, 1.0);
  EXPECT_EQ(events[3].kind, aaxhost::ParameterEvent::kRelease);
  for (const auto& event : events) EXPECT_EQ(event.id, "Gain");

  // The counter follows values, not gestures: the host's update counts although it left no event,
  // while touch and release do not.
  ASSERT_EQ(effect.GetNumberOfChanges(&changes), AAX_SUCCESS);
  EXPECT_EQ(changes, 3);  // update, set, relative
}

TEST_F(EffectParametersBase, ItsOwnChunkCarriesEveryParameterValueAndRefusesOtherIdsAndBadData) {
  int32_t count = 0;
  uint32_t id = 0;
  ASSERT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_FourCharCode("prmv"));
  EXPECT_EQ(effect.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);

  const uint32_t other = AAX_FourCharCode("othr");
  uint32_t size = 0;
  // A record with room for data and a foreign identifier, so that the refusals below concern the
  // identifier. CompareActiveChunk gets no identifier of its own and can only judge by the one in
  // the record.
  auto spare = NewRecord(16);
  spare->fChunkID = other;
  bool equal = true;
  EXPECT_EQ(effect.GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(effect.GetChunk(other, spare.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(effect.SetChunk(other, spare.get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(effect.CompareActiveChunk(spare.get(), &equal), AAX_ERROR_INVALID_CHUNK_ID);

  // Moves "Mode" off its default of 0, so that restoring the chunk later cannot be mistaken for a
  // return to the defaults.
  ASSERT_EQ(effect.UpdateParameterNormalizedValue("Mode", 0.5, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  ASSERT_EQ(effect.GetChunkSize(id, &size), AAX_SUCCESS);
  // The size must be asked for first, as the caller provides the memory that GetChunk fills. It
  // counts the data alone, and fSize repeats it.
  auto saved = NewRecord(size);
  ASSERT_EQ(effect.GetChunk(id, saved.get()), AAX_SUCCESS);
  EXPECT_EQ(saved->fSize, static_cast<int32_t>(size));
  ASSERT_EQ(effect.CompareActiveChunk(saved.get(), &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);

  // Other values, same size: the comparison sees the bytes.
  ASSERT_EQ(effect.UpdateParameterNormalizedValue("Mode", 1.0, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  // Changes a second parameter as well, so the restore has to bring back both: "Mode" to 0.5 and
  // "Gain" to 0.25.
  ASSERT_EQ(effect.UpdateParameterNormalizedValue("Gain", 0.0, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  uint32_t sizeNow = 0;
  ASSERT_EQ(effect.GetChunkSize(id, &sizeNow), AAX_SUCCESS);
  EXPECT_EQ(sizeNow, size);
  ASSERT_EQ(effect.CompareActiveChunk(saved.get(), &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);

  // Restored through the plug-in's setter: the host hears every value.
  ASSERT_EQ(effect.SetChunk(id, saved.get()), AAX_SUCCESS);
  double value = 0;
  EXPECT_EQ(effect.GetParameterNormalizedValue("Mode", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_EQ(effect.GetParameterNormalizedValue("Gain", &value), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(value, 0.25);
  // The two earlier updates of "Mode" came from the host and left no event, so the single one is
  // from SetChunk.
  EXPECT_EQ(Record().EventsOf("Mode").size(), 1u);

  // Data that are not such a chunk change nothing.
  struct BadCase {
    const char* name;
    int32_t size;  // -1: the saved size minus one byte
  };
  // The entry -1 stands for a size known only at run time; the other two are used as they are.
  // Three bytes end before the first identifier does.
  const BadCase bad[] = {{"negative size", -5}, {"cut inside a value", -1}, {"no terminator", 3}};
  // The saved data hold 0.5 for "Mode", so a value applied before the bad size was noticed would
  // show up against this 1.0.
  ASSERT_EQ(effect.UpdateParameterNormalizedValue("Mode", 1.0, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  for (const BadCase& c : bad) {
    SCOPED_TRACE(c.name);
    auto record = NewRecord(size);
    // The bytes are complete in each case and only fSize is wrong, so the refusal has to come from
    // the size.
    std::memcpy(record->Data(), saved->Data(), size);
    record->fChunkID = id;
    record->fSize = (c.size == -1) ? static_cast<int32_t>(size) - 1 : c.size;
    EXPECT_EQ(effect.SetChunk(id, record.get()), AAX_ERROR_INVALID_CHUNK_DATA);
    EXPECT_EQ(effect.GetParameterNormalizedValue("Mode", &value), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(value, 1.0);
  }
}

TEST_F(EffectParametersBase, PacketsGoToTheirFieldOnceAndAgainOnlyWhenTheStateChanges) {
  // The index that EffectInit registered for the master bypass.
  const AAX_CFieldIndex field = 3;
  struct Case {
    const char* step;
    double bypass;  // < 0: no change before dispatching
    int packets;
    int32_t latest;
  };
  // The rows build on each other and must keep their order, since the packet counts are running
  // totals. The first dispatch sends state 0, bypassing sends 1 as the second packet, 0.6 is still
  // the on state and sends nothing, and 0.0 sends 0 as the third.
  const Case cases[] = {{"first dispatch", -1, 1, 0},  {"unchanged", -1, 1, 0}, {"bypassed", 1.0, 2, 1},
                        {"still on above half", 0.6, 2, 1}, {"off again", 0.0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    if (c.bypass >= 0) {
      ASSERT_EQ(effect.UpdateParameterNormalizedValue("MasterBypassID", c.bypass, AAX_eUpdateSource_Automation),
                AAX_SUCCESS);
    }
    EXPECT_EQ(effect.GenerateCoefficients(), AAX_SUCCESS);
    EXPECT_EQ(controller.PacketCount(field), c.packets);
    // The packet comes as plain bytes, so its size is checked first and the number is then copied
    // out with memcpy rather than read through a cast pointer.
    const std::vector<uint8_t> packet = controller.LatestPacket(field);
    ASSERT_EQ(packet.size(), sizeof(int32_t));
    int32_t state = -1;
    std::memcpy(&state, packet.data(), sizeof(state));
    EXPECT_EQ(state, c.latest);
  }
}

TEST_F(EffectParametersBase, UninitializeForgetsTheParametersAndTheDefaultsOfTheOtherSlots) {
  unsigned char block[12];
  // Filled with a value other than zero, so that the zeros found afterwards must come from
  // ResetFieldData.
  std::memset(block, 0xAB, sizeof(block));
  EXPECT_EQ(effect.ResetFieldData(5, block, sizeof(block)), AAX_SUCCESS);
  for (unsigned char byte : block) EXPECT_EQ(byte, 0);
  EXPECT_EQ(effect.ResetFieldData(5, nullptr, 4), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(effect.NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0), AAX_SUCCESS);
  float in = 1, out = 0;
  uint32_t x = 0, y = 0;
  EXPECT_EQ(effect.GetCurveData(AAX_eCurveType_EQ, &in, 1, &out), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(effect.GetCurveDataMeterIds(AAX_eCurveType_Dynamics, &x, &y), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(effect.GetCurveDataDisplayRange(AAX_eCurveType_Reduction, &in, &out, &in, &out), AAX_ERROR_UNIMPLEMENTED);

  EXPECT_EQ(effect.Uninitialize(), AAX_SUCCESS);
  int32_t count = -1;
  // The query still succeeds after Uninitialize and reports an empty set; dispatching with nothing
  // registered is no error either.
  EXPECT_EQ(effect.GetNumberOfParameters(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(effect.GenerateCoefficients(), AAX_SUCCESS);
  // Refused without a controller, and the refusal does not stand in the way of the proper
  // initialisation that follows.
  EXPECT_EQ(effect.Initialize(nullptr), AAX_ERROR_NULL_ARGUMENT);
  // A second initialisation registers the parameters afresh, without duplicates.
  EXPECT_EQ(effect.Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(effect.GetNumberOfParameters(&count), AAX_SUCCESS);
  // Four and not eight: had Uninitialize kept the first set, the new one would have met its own
  // identifiers.
  EXPECT_EQ(count, 4);
}

TEST(ParameterManager, RefusesASecondParameterWithTheSameIdentifier) {
  AAX_CParameterManager manager;
  // Makes a new object at each call, so the second "A" is refused for its identifier and not for
  // being the same pointer.
  auto make = [](const char* id) {
    return new AAX_CParameter<float>(id, id, 0.0f, AAX_CLinearTaper<float>(), AAX_CNumberDisplay<float>(), true);
  };
  EXPECT_EQ(manager.AddParameter(make("A")), AAX_SUCCESS);
  EXPECT_EQ(manager.AddParameter(make("A")), AAX_ERROR_DUPLICATE_PARAMETER_ID);
  EXPECT_EQ(manager.AddParameter(nullptr), AAX_ERROR_NULL_ARGUMENT);
  // Neither the duplicate nor the null pointer was added, which leaves index 0 as the only valid
  // one.
  EXPECT_EQ(manager.NumParameters(), 1);
  EXPECT_EQ(manager.GetParameterByID(nullptr), nullptr);
  EXPECT_EQ(manager.GetParameter(1), nullptr);
}

}  // namespace
