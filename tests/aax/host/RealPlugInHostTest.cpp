// The test host over the plug-in library itself: its entry points, start-up on the host's main
// thread (JUCE's message thread from then on), the message loop in the host's idle time, a clean
// shut-down and unload, and the registration it answers: the whole transcript against the golden
// one for a host without stem-format information, the components a host's per-property answers
// give, the page-table line in the plug-in's log once per registration, and an exception escaping
// registration.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "HostTestSupport.h"
#include "TestHost.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

using aaxhost::HostFeatures;
using aaxhost::RecordingComponentDescriptor;
using aaxhost::TestHost;

constexpr char kGoldenRegistration[] = AAX_GOLDEN_DIR "/RealPlugInRegistration.txt";
/** Set (to anything) to write the golden transcript afresh instead of comparing with it. */
constexpr char kUpdateGoldenVariable[] = "ZGL_UPDATE_GOLDEN";
constexpr char kPageTableLine[] = "Added custom page table file: ZonegramControllerPageTable.xml";

/** The stem formats in the order registration walks them. */
constexpr int32_t kStemFormatOrder[] = {
    AAX_eStemFormat_Mono,      AAX_eStemFormat_Stereo,     AAX_eStemFormat_LCR,        AAX_eStemFormat_LCRS,
    AAX_eStemFormat_Quad,      AAX_eStemFormat_5_0,        AAX_eStemFormat_5_1,        AAX_eStemFormat_6_0,
    AAX_eStemFormat_6_1,       AAX_eStemFormat_7_0_SDDS,   AAX_eStemFormat_7_1_SDDS,   AAX_eStemFormat_7_0_DTS,
    AAX_eStemFormat_7_1_DTS,   AAX_eStemFormat_7_0_2,      AAX_eStemFormat_7_1_2,      AAX_eStemFormat_Ambi_1_ACN,
    AAX_eStemFormat_Ambi_2_ACN, AAX_eStemFormat_Ambi_3_ACN};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

/** A host with the plug-in library loaded and started. */
class RealPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PRIVATE_NETWORK();
    std::string error;
    ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
  }

  /** The main stem formats of the last registration's components, in order. */
  std::vector<std::pair<int32_t, int32_t>> ComponentFormats() {
    std::vector<std::pair<int32_t, int32_t>> formats;
    if (host.Effect() == nullptr) return formats;
    for (const RecordingComponentDescriptor* component : host.Effect()->Components()) {
      int32_t input = 0;
      int32_t output = 0;
      component->NativeProperty(AAX_eProperty_InputStemFormat, &input);
      component->NativeProperty(AAX_eProperty_OutputStemFormat, &output);
      formats.emplace_back(input, output);
    }
    return formats;
  }

  TestHost host;
};

TEST(RealPlugInLibrary, StartsUpPumpsItsMessageLoopAndShutsDown) {
  REQUIRE_PRIVATE_NETWORK();
  TestHost host;
  std::string error;
  ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
  EXPECT_EQ(host.Library().ResolvedEntryPoints().size(), 7u);

  AAX_Result service = -1;
  ASSERT_EQ(host.Startup(&service), AAX_SUCCESS);
  EXPECT_EQ(service, AAX_SUCCESS);
  EXPECT_EQ(host.Pump(10), AAX_SUCCESS);
  AAX_Result elsewhere = AAX_SUCCESS;
  std::unique_ptr<AAX_IMessageLoopService> loop(host.Library().CreateMessageLoopService(&service));
  ASSERT_NE(loop, nullptr);
  std::thread notTheMessageThread([&] { elsewhere = loop->RunMessageLoop(1); });
  notTheMessageThread.join();
  EXPECT_EQ(elsewhere, AAX_ERROR_NOT_MESSAGE_THREAD);
  loop.reset();

  // Registration builds a processor and deletes it again: nothing of it stays alive.
  EXPECT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
  ASSERT_NE(host.Effect(), nullptr);

  EXPECT_EQ(host.Library().CanUnloadNow(), AAX_RESULT_OBJECTS_ALIVE);
  EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
  EXPECT_EQ(host.Library().CanUnloadNow(), AAX_SUCCESS);

  // A second start-up after the shut-down works as the first.
  ASSERT_EQ(host.Startup(&service), AAX_SUCCESS);
  EXPECT_EQ(host.Pump(1), AAX_SUCCESS);
  EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
}

TEST_F(RealPlugIn, RegistersAsTheGoldenTranscriptSays) {
  ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
  const std::string transcript = host.LastRegistration()->GetTranscript().Text();
  if (std::getenv(kUpdateGoldenVariable) != nullptr) {
    std::ofstream(kGoldenRegistration, std::ios::binary) << transcript;
    GTEST_SKIP() << "wrote " << kGoldenRegistration;
  }
  const std::string golden = FileText(kGoldenRegistration);
  ASSERT_FALSE(golden.empty()) << "no golden transcript at " << kGoldenRegistration;
  EXPECT_EQ(transcript, golden) << "set " << kUpdateGoldenVariable << " to write it afresh";

  // What the golden transcript holds, in words: 13 components, mono/mono to 7.1 DTS/7.1 DTS.
  const int32_t expected[] = {AAX_eStemFormat_Mono,     AAX_eStemFormat_Stereo,    AAX_eStemFormat_LCR,
                              AAX_eStemFormat_LCRS,     AAX_eStemFormat_Quad,      AAX_eStemFormat_5_0,
                              AAX_eStemFormat_5_1,      AAX_eStemFormat_6_0,       AAX_eStemFormat_6_1,
                              AAX_eStemFormat_7_0_SDDS, AAX_eStemFormat_7_1_SDDS,  AAX_eStemFormat_7_0_DTS,
                              AAX_eStemFormat_7_1_DTS};
  std::vector<std::pair<int32_t, int32_t>> equalPairs;
  for (const int32_t format : expected) equalPairs.emplace_back(format, format);
  EXPECT_EQ(ComponentFormats(), equalPairs);
  const aaxhost::RecordingCollection& collection = *host.LastRegistration();
  EXPECT_EQ(collection.ManufacturerName(), "Orvane Acoustics, Inc");
  EXPECT_EQ(collection.PackageNames(), (std::vector<std::string>{"Zonegram Live Plugin", "Zonegram Live Plugin"}));
  EXPECT_EQ(collection.PackageVersion(), 1u);
  ASSERT_EQ(collection.Effects().size(), 1u);
  EXPECT_EQ(collection.Effects()[0].effectId, "com.orvane.");
}

TEST_F(RealPlugIn, RegistersTheFormatsTheHostAnswersForWithEqualInputAndOutput) {
  auto byProperty = [](aaxhost::PropertyList answers) {
    HostFeatures f;
    f.hasStemFormatInfo = true;
    f.supportLevel = AAX_eSupportLevel_ByProperty;
    f.properties = std::move(answers);
    return f;
  };
  HostFeatures noDescriptionHost;
  noDescriptionHost.hasDescriptionHost = false;
  struct Case {
    const char* what;
    HostFeatures features;
    std::vector<int32_t> added;    // beyond mono to 7.1 DTS
    std::vector<int32_t> removed;  // of mono to 7.1 DTS
  };
  const Case cases[] = {
      {"no description host", noDescriptionHost, {}, {}},
      {"ambisonics order 2 supported", byProperty({{uint32_t(AAX_eStemFormat_Ambi_2_ACN), 2}}),
       {AAX_eStemFormat_Ambi_1_ACN, AAX_eStemFormat_Ambi_2_ACN}, {}},
      {"stereo unsupported, 7.1.2 supported",
       byProperty({{uint32_t(AAX_eStemFormat_Stereo), 0}, {uint32_t(AAX_eStemFormat_7_1_2), 2}}),
       {AAX_eStemFormat_7_1_2}, {AAX_eStemFormat_Stereo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(host.Register(c.features), AAX_SUCCESS);
    std::vector<int32_t> formats;
    for (const int32_t format : kStemFormatOrder) {
      const bool isDefault = AAX_StemFormatIndex(format) <= 12;
      const bool added = std::find(c.added.begin(), c.added.end(), format) != c.added.end();
      const bool removed = std::find(c.removed.begin(), c.removed.end(), format) != c.removed.end();
      if ((isDefault && !removed) || added) formats.push_back(format);
    }
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (const int32_t format : formats) expected.emplace_back(format, format);
    EXPECT_EQ(ComponentFormats(), expected);
    for (const RecordingComponentDescriptor* component : host.Effect()->Components())
      EXPECT_FALSE(component->NativeProperty(AAX_eProperty_SupportsSideChainInput, nullptr)) << component->Name();
    EXPECT_EQ(host.LastRegistration()->OutstandingFeatureInfos(), 0);
  }
}

TEST_F(RealPlugIn, WritesThePageTableLineOncePerRegistration) {
  ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
  ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
  const std::string log =
      host.HomeFolder() + "/.config/Orvane Acoustics, Inc/Zonegram Live Plugin/Zonegram Live Plugin.log";
  // The log is flushed every second.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((Occurrences(FileText(log), kPageTableLine) < 2) && (std::chrono::steady_clock::now() < deadline))
    host.Pump(50);
  host.Pump(1500);
  EXPECT_EQ(Occurrences(FileText(log), kPageTableLine), 2u) << FileText(log);
}

TEST_F(RealPlugIn, AnswersAnExceptionEscapingRegistrationAsUnexpected) {
  HostFeatures features;
  features.hasStemFormatInfo = true;
  EXPECT_EQ(host.Register(features, true), AAX_Result(0x8000FFFF));
  EXPECT_EQ(host.LastRegistration()->OutstandingFeatureInfos(), 0) << "the information is given back";
  EXPECT_TRUE(host.LastRegistration()->Effects().empty());
  // The library goes on as before.
  EXPECT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
}

}  // namespace
