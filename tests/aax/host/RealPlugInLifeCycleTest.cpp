// One instance's whole life in the console through the test host, over the plug-in library
// itself: inserted, automated from a host thread, rendered through the registered pass-through
// procedure (with the bypass on and off), its window opened at the editor's size, its state saved
// in a show and recalled into another instance, and a recalled show bringing back the system it
// was connected to, by name or by address.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "SavedStateWriter.h"
#include "TestHost.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

using aaxhost::HostFeatures;
using aaxhost::HostInstance;
using aaxhost::SavedChunk;
using aaxhost::TestHost;
using aaxhost::SavedStateWriter;

constexpr uint32_t kOrva = AAX_FourCharCode("orva");
constexpr char kChannel[] = "ZGL_SelectedChannelIndex";
constexpr char kMixSnapshots[] = "ZGL_MixSnapshotsEnabled";
constexpr char kBypass[] = "MasterBypassID";
constexpr auto kWait = std::chrono::seconds(20);

double ValueOf(HostInstance& instance, const char* id) {
  double value = -1.0;
  instance.Effect().GetParameterNormalizedValue(id, &value);
  return value;
}

/** A host with the plug-in library loaded, started and registered. */
class RealPlugInInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PRIVATE_NETWORK();
    std::string error;
    ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
    ASSERT_NE(host.Effect(), nullptr);
  }

  HostInstance* Insert(const std::string& name) {
    HostInstance* instance = host.CreateInstance(name);
    if ((instance == nullptr) ||
        (instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect()) != AAX_SUCCESS))
      return nullptr;
    return instance;
  }

  /** The instance's 'orva' chunk as a host thread saves it; empty when there is none. */
  std::string SavedState(HostInstance& instance) {
    std::vector<SavedChunk> chunks;
    AAX_Result result = -1;
    EXPECT_TRUE(host.RunOn("show", [&] { result = instance.SaveChunks(chunks); }));
    EXPECT_EQ(result, AAX_SUCCESS);
    for (const SavedChunk& chunk : chunks)
      if (chunk.chunkId == kOrva) return std::string(chunk.data.begin(), chunk.data.end());
    return std::string();
  }

  /** Hands the state back to the instance on a host thread, as a recalled show does. */
  AAX_Result RecallState(HostInstance& instance, const std::string& bytes) {
    AAX_Result result = -1;
    const std::vector<SavedChunk> chunks = {{kOrva, std::vector<char>(bytes.begin(), bytes.end())}};
    EXPECT_TRUE(host.RunOn("show", [&] { result = instance.RestoreChunks(chunks); }));
    return result;
  }

  /** Pumps the message loop until done answers true, or the wait is over (false). */
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      host.Pump(5);
    }
    return true;
  }

  TestHost host;
};

TEST_F(RealPlugInInstance, LivesThroughInsertAutomationRenderingTheWindowAndAShow) {
  HostInstance* a = Insert("a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->Context(), nullptr);

  // Automation from a host thread.
  ASSERT_TRUE(host.RunOn("automation", [&] {
    a->Effect().UpdateParameterNormalizedValue(kChannel, 5.0 / 32.0, AAX_eUpdateSource_Automation);
    a->Effect().UpdateParameterNormalizedValue(kMixSnapshots, 1.0, AAX_eUpdateSource_Automation);
  }));
  EXPECT_NEAR(ValueOf(*a, kChannel), 5.0 / 32.0, 1e-6);

  // The registered procedure passes the audio through, whatever the bypass says.
  for (const double bypass : {0.0, 1.0, 0.0}) {
    SCOPED_TRACE(bypass);
    a->Effect().UpdateParameterNormalizedValue(kBypass, bypass, AAX_eUpdateSource_ControlSurface);
    ASSERT_EQ(a->Effect().GenerateCoefficients(), AAX_SUCCESS);
    for (int k = 0; k < 2; k++)
      for (int i = 0; i < 256; i++) a->Context()->Input(k)[size_t(i)] = std::sin(0.01f * float(i + 100 * k));
    ASSERT_TRUE(a->Context()->Render(a->Controller(), 256));
    for (int k = 0; k < 2; k++)
      EXPECT_TRUE(std::equal(a->Context()->Input(k).begin(), a->Context()->Input(k).begin() + 256,
                             a->Context()->Output(k).begin()))
          << "channel " << k;
  }

  // The window opens at the editor's size.
  ASSERT_EQ(a->OpenView(host.GUIProc()), AAX_SUCCESS);
  AAX_Point size;
  ASSERT_EQ(a->GUI()->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.vert, 512.0f);
  EXPECT_EQ(size.horz, 800.0f);
  EXPECT_EQ(a->CloseView(), AAX_SUCCESS);

  // The show keeps every chunk; recalled into another instance, the host parameters come back
  // (the base's chunk carries them) and so does the processor's state.
  std::vector<SavedChunk> show;
  AAX_Result saved = -1;
  ASSERT_TRUE(host.RunOn("show", [&] { saved = a->SaveChunks(show); }));
  ASSERT_EQ(saved, AAX_SUCCESS);
  ASSERT_EQ(show.size(), 2u);
  EXPECT_EQ(show.back().chunkId, kOrva);
  HostInstance* b = Insert("b");
  ASSERT_NE(b, nullptr);
  AAX_Result recalled = -1;
  ASSERT_TRUE(host.RunOn("show", [&] { recalled = b->RestoreChunks(show); }));
  EXPECT_EQ(recalled, AAX_SUCCESS);
  EXPECT_NEAR(ValueOf(*b, kChannel), 5.0 / 32.0, 1e-6);
  EXPECT_EQ(ValueOf(*b, kMixSnapshots), 1.0);
  double recorded = -1.0;
  EXPECT_TRUE(b->ParameterRecord().LatestValue(kChannel, &recorded));
  EXPECT_NEAR(recorded, 5.0 / 32.0, 1e-6);
  // The state holds the channel (counted from 0) and the switch; the recalled instance saves them
  // too, once the message thread has restored them (in its own order of properties).
  const std::string channelFive = SavedStateWriter::NumberProperty(kChannel, 4);
  const std::string mixOn = SavedStateWriter::SwitchProperty(kMixSnapshots, true);
  const std::string state(show.back().data.begin(), show.back().data.end());
  EXPECT_NE(state.find(channelFive), std::string::npos);
  EXPECT_NE(state.find(mixOn), std::string::npos);
  std::string recalledState;
  EXPECT_TRUE(PumpUntil([&] {
    recalledState = SavedState(*b);
    return (recalledState.find(channelFive) != std::string::npos) && (recalledState.find(mixOn) != std::string::npos);
  }));
  EXPECT_EQ(recalledState.size(), state.size());
}

TEST_F(RealPlugInInstance, ARecalledShowBringsBackTheSystemByNameOrByAddress) {
  struct Case {
    const char* what;
    const char* property;
    const char* value;
  };
  const Case cases[] = {
      {"by name", "ZonegramClient_ConnectedSystemName", "Stage Left"},
      {"by address", "ZonegramClient_ConnectedSystemIpAddress", "::1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SavedStateWriter::Tree client{"ZonegramClient_ZonegramClient", {{c.property, c.value}}, {}, {}};
    const std::string show = SavedStateWriter::Flattened({"ZonegramControllerState", {}, {}, {client}});
    const std::string property = SavedStateWriter::TextProperty(c.property, c.value);
    HostInstance* first = Insert("first" + std::to_string(n));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RecallState(*first, show), AAX_SUCCESS);
    std::string saved;
    ASSERT_TRUE(PumpUntil([&] { return (saved = SavedState(*first)).find(property) != std::string::npos; }))
        << "the recalled system is not in the state saved after it";
    // Saved again and recalled into another instance: the same state.
    HostInstance* second = Insert("second" + std::to_string(n++));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RecallState(*second, saved), AAX_SUCCESS);
    EXPECT_TRUE(PumpUntil([&] { return SavedState(*second) == saved; }));
  }
}

}  // namespace
