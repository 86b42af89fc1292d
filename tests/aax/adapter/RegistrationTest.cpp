// Registration over the test processor, which has what the plug-in's own processor lacks: a meter,
// optionally a mono side-chain input and a second output, and a display name of its own. With the
// recording collection of the test host: the names, the meter and its field, the side-chain field
// and property, the auxiliary output stem, the host's stem-format answers, the page-table line, and
// the host's feature information given back however registration ends.
#include <algorithm>
#include <string>
#include <vector>

#include "AdapterTestSupport.h"
#include "RecordingCollection.h"
#include "aax/PlugInDescription.h"
#include "aax/sdk/AAX_PlugInBinding.h"
#include "support/plugin/SpdlogCapture.h"

namespace {

using aaxhost::FieldRecord;
using aaxhost::HostFeatures;
using aaxhost::RecordingCollection;
using aaxhost::RecordingComponentDescriptor;
using adaptertest::NextProcessor;
using adaptertest::TestProcessorOptions;

const uint32_t kMetr = AAX_FourCharCode("Metr");

/** Registration with the next test processor made with these options. */
class Registration : public ::testing::Test {
 protected:
  void TearDown() override {
    NextProcessor::options = TestProcessorOptions();
    NextProcessor::makeNothing = false;
  }
  AAX_Result Register(RecordingCollection& collection, const TestProcessorOptions& options = TestProcessorOptions()) {
    NextProcessor::options = options;
    return GetEffectDescriptions(&collection);
  }
};

const FieldRecord* FieldOf(const RecordingComponentDescriptor& component, AAX_CFieldIndex field) {
  for (const FieldRecord& f : component.Fields())
    if (f.field == field) return &f;
  return nullptr;
}

TEST_F(Registration, MetersASideChainAndASecondOutputShapeEveryComponent) {
  RecordingCollection collection{HostFeatures()};
  TestProcessorOptions options;
  options.sideChain = true;
  options.secondOutput = true;
  testsupport::SpdlogCapture log;
  ASSERT_EQ(Register(collection, options), AAX_SUCCESS);
  ASSERT_EQ(collection.Effects().size(), 1u);
  const aaxhost::RecordingEffectDescriptor& effect = *collection.Effects()[0].descriptor;

  EXPECT_EQ(effect.Names(), (std::vector<std::string>{"Zonegram Live Plugin", "Adapter Test"}));
  ASSERT_EQ(effect.Meters().size(), 1u);
  EXPECT_EQ(effect.Meters()[0].meterId, kMetr);
  EXPECT_EQ(effect.Meters()[0].name, "Level");
  EXPECT_EQ(effect.Meters()[0].properties,
            (aaxhost::PropertyList{{AAX_eProperty_Meter_Type, AAX_eMeterType_Output},
                                   {AAX_eProperty_Meter_Orientation, AAX_eMeterOrientation_BottomLeft}}));

  // The layouts this processor takes with all its buses: stereo among them.
  ASSERT_NE(effect.FindComponent(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo), nullptr);
  for (const RecordingComponentDescriptor* component : effect.Components()) {
    SCOPED_TRACE(component->Name());
    const FieldRecord* meters = FieldOf(*component, 8);
    ASSERT_NE(meters, nullptr);
    EXPECT_EQ(meters->kind, FieldRecord::kMeters);
    EXPECT_EQ(meters->meterIds, std::vector<uint32_t>{kMetr});
    const FieldRecord* sideChain = FieldOf(*component, 9);
    ASSERT_NE(sideChain, nullptr);
    EXPECT_EQ(sideChain->kind, FieldRecord::kSideChainIn);
    int32_t value = 0;
    EXPECT_TRUE(component->NativeProperty(AAX_eProperty_SupportsSideChainInput, &value));
    EXPECT_EQ(value, 1);
    // The second output follows the main one, by channel count.
    int32_t output = 0;
    ASSERT_TRUE(component->NativeProperty(AAX_eProperty_OutputStemFormat, &output));
    ASSERT_EQ(component->AuxOutputStems().size(), 1u);
    EXPECT_EQ(component->AuxOutputStems()[0].name, "Aux");
    EXPECT_EQ(AAX_StemFormatChannelCount(component->AuxOutputStems()[0].stemFormat),
              AAX_StemFormatChannelCount(output));
  }
  // The information line, once, in the name of the function that writes it.
  const std::string line = "Added custom page table file: ZonegramControllerPageTable.xml";
  EXPECT_EQ(log.Count(line), 1u);
  for (const testsupport::SpdlogCapture::Line& l : log.Lines())
    if (l.text == line) {
      EXPECT_EQ(l.function, "AAXClasses::getPlugInDescription");
      EXPECT_EQ(l.level, spdlog::level::info);
    }
}

TEST_F(Registration, TakesTheHostsStemFormatAnswersOrFallsBackToMonoUpTo71DTS) {
  struct Case {
    const char* what;
    HostFeatures features;
    int32_t format;
    bool taken;
  };
  auto byProperty = [](aaxhost::PropertyList answers) {
    HostFeatures f;
    f.hasStemFormatInfo = true;
    f.supportLevel = AAX_eSupportLevel_ByProperty;
    f.properties = std::move(answers);
    return f;
  };
  HostFeatures supported;
  supported.hasStemFormatInfo = true;
  supported.supportLevel = AAX_eSupportLevel_Supported;
  HostFeatures failing = byProperty({{uint32_t(AAX_eStemFormat_7_1_2), AAX_eProperty_Value_Supported}});
  failing.levelQueryFails = true;
  const uint32_t ambi2 = uint32_t(AAX_eStemFormat_Ambi_2_ACN);
  const Case cases[] = {
      {"no information, 7.1 DTS", HostFeatures(), AAX_eStemFormat_7_1_DTS, true},
      {"no information, 7.1.2", HostFeatures(), AAX_eStemFormat_7_1_2, false},
      {"no information, empty", HostFeatures(), AAX_eStemFormat_Empty, true},
      {"supported, but not per property", supported, AAX_eStemFormat_Ambi_1_ACN, false},
      {"level query fails", failing, AAX_eStemFormat_7_1_2, false},
      {"per property: supported", byProperty({{uint32_t(AAX_eStemFormat_7_1_2), 2}}), AAX_eStemFormat_7_1_2, true},
      {"per property: unsupported", byProperty({{uint32_t(AAX_eStemFormat_Stereo), 0}}), AAX_eStemFormat_Stereo, false},
      {"per property: another value", byProperty({{uint32_t(AAX_eStemFormat_Stereo), 1}}), AAX_eStemFormat_Stereo,
       false},
      {"per property: none for it", byProperty({}), AAX_eStemFormat_Quad, true},
      {"per property: none for 7.0.2", byProperty({}), AAX_eStemFormat_7_0_2, false},
      {"ambisonics order 1 asks for order 2", byProperty({{ambi2, 2}}), AAX_eStemFormat_Ambi_1_ACN, true},
      {"order 2 unsupported refuses order 1", byProperty({{ambi2, 0}, {uint32_t(AAX_eStemFormat_Ambi_1_ACN), 2}}),
       AAX_eStemFormat_Ambi_1_ACN, false},
  };
  for (const Case& c : cases) {
    aaxhost::RegistrationRecorder recorder;
    aaxhost::RecordingDescriptionHost host(recorder, c.features);
    AAX_IFeatureInfo* info = host.AcquireFeatureProperties(AAX_eFeature_StemFormat);
    EXPECT_EQ(AAXClasses::hostSupportsStemFormat(c.format, info), c.taken) << c.what;
    if (info != nullptr) info->Release();
  }
}

TEST_F(Registration, GivesTheHostsFeatureInformationBackHoweverItEnds) {
  HostFeatures features;
  features.hasStemFormatInfo = true;
  struct Case {
    const char* what;
    bool refuseDescriptors;
    bool noProcessor;
    AAX_Result result;
  };
  const Case cases[] = {
      {"an effect", false, false, AAX_SUCCESS},
      {"no effect descriptor", true, false, AAX_ERROR_NULL_OBJECT},
      {"no processor", false, true, AAX_ERROR_NULL_OBJECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingCollection collection(features);
    collection.RefuseDescriptors(c.refuseDescriptors);
    NextProcessor::makeNothing = c.noProcessor;
    EXPECT_EQ(Register(collection), c.result);
    NextProcessor::makeNothing = false;
    EXPECT_EQ(collection.OutstandingFeatureInfos(), 0);
    EXPECT_EQ(collection.Effects().size(), (c.result == AAX_SUCCESS) ? 1u : 0u);
    EXPECT_EQ(collection.PackageNames().size(), (c.result == AAX_SUCCESS) ? 2u : 0u);
  }
  // An exception from the host goes out to the entry point (which answers it), and the
  // information is given back on the way.
  RecordingCollection throwing(features);
  throwing.ThrowFromNewDescriptor(true);
  EXPECT_THROW(Register(throwing), RecordingCollection::InjectedFailure);
  EXPECT_EQ(throwing.OutstandingFeatureInfos(), 0);
}

}  // namespace
