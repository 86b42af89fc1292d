// The plug-in's editor through the test host, as the console opens it: the view in the host's
// (offscreen) container lists the simulated system found on a veth peer, a click on its row
// connects and the page switches to the single-channel page, the system going away switches it
// back; the view's size at the framework's scale 1 and 2; closing and reopening the view leaves
// the instance's state, its host parameters and its connection as they were. Snapshots of the
// view as the host's diagnostics service writes them.
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "SystemOnVeth.h"
#include "TestHost.h"
#include "ViewInspector.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

using aaxhost::HostInstance;
using aaxhost::TestHost;
using aaxhost::ViewInspector;

constexpr int kWaitMs = 20000;  // discovery queries every half second; a lookup by name takes a few
constexpr char kDiscovery[] = "PluginEditor/RootView/DiscoveryView";
constexpr char kSingleChannel[] = "PluginEditor/RootView/SingleChannelView";
constexpr char kRow[] =
    "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/DiscoveredSystemsListView::Row";
constexpr char kSystemButton[] = "PluginEditor/RootView/SingleChannelView/SystemConfigPaneView/CustomTextButton";
constexpr char kSelector[] =
    "PluginEditor/RootView/SingleChannelView/ControlPaneView/ChannelSelectorView/juce::ComboBox";

/** The system: named, with one module, channel 1 named. */
constexpr char kSystem[] =
    R"("system": {"name": "Stage", "modules": [{"sernum": 1001, "mlname": "Core A"}]}, )"
    R"("controlPoints": [{"address": "MatrixRow Name 0", "value": "Lead Vocal"}])";

/** What closing the view must not change. */
struct InstanceState {
  std::vector<aaxhost::SavedChunk> chunks;
  std::vector<double> values;

  static InstanceState Of(HostInstance& instance) {
    InstanceState s;
    EXPECT_EQ(instance.SaveChunks(s.chunks), AAX_SUCCESS);
    int32_t count = 0;
    EXPECT_EQ(instance.Effect().GetNumberOfParameters(&count), AAX_SUCCESS);
    for (int32_t i = 0; i < count; i++) {
      std::string id;
      double value = -1.0;
      EXPECT_EQ(instance.Effect().GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
      EXPECT_EQ(instance.Effect().GetParameterNormalizedValue(id.c_str(), &value), AAX_SUCCESS);
      s.values.push_back(value);
    }
    return s;
  }
  bool operator==(const InstanceState& o) const {
    if (values != o.values || chunks.size() != o.chunks.size()) return false;
    for (size_t i = 0; i < chunks.size(); i++)
      if (chunks[i].chunkId != o.chunks[i].chunkId || chunks[i].data != o.chunks[i].data) return false;
    return true;
  }
};

/** Session lines of the system's log: "open cp#", "close auto#" and the like. */
int CountIn(const std::string& log, const std::string& what) {
  int n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
  return n;
}

/** The folder beside the test program that the snapshots go to (made when missing). */
std::string SnapshotFolder() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string folder = (n > 0) ? std::string(self, size_t(n)) : std::string("./x");
  folder = folder.substr(0, folder.rfind('/')) + "/gui-snapshots";
  aaxhosttest::RunCommand("mkdir -p '" + folder + "'");
  return folder;
}

std::string SnapshotPath(const std::string& name) { return SnapshotFolder() + "/" + name + ".png"; }

aaxhost::TestHostOptions WithSnapshotFolder() {
  aaxhost::TestHostOptions options;
  options.snapshotFolder = SnapshotFolder();
  return options;
}

class EditorThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PRIVATE_NETWORK();
    system = std::make_unique<aaxhosttest::SystemOnVeth>(kSystem);
    ASSERT_TRUE(system->Ready()) << system->Error();
    std::string error;
    ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    ASSERT_NE(host.Diagnostics(), nullptr) << "the library's diagnostics service";
    ASSERT_EQ(host.Register(aaxhost::HostFeatures()), AAX_SUCCESS);
    instance = host.CreateInstance("a", &error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_EQ(instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect()), AAX_SUCCESS);
  }
  void TearDown() override {
    host.DestroyInstance("a");
    if (host.IsStarted()) host.Shutdown();
    system.reset();
  }
  ViewInspector View() { return ViewInspector(host.Diagnostics(), instance->GUI()); }
  bool Shows(const std::string& path, const std::map<std::string, std::string>& fields, int timeoutMs = kWaitMs) {
    return View().WaitFor(path, fields, timeoutMs, host.Pumper());
  }
  std::string Description() {
    std::string text;
    View().Describe(text);
    return text;
  }
  AAX_Point Size() {
    AAX_Point size;
    EXPECT_EQ(instance->GUI()->GetViewSize(&size), AAX_SUCCESS);
    return size;
  }

  std::unique_ptr<aaxhosttest::SystemOnVeth> system;
  TestHost host{WithSnapshotFolder()};
  HostInstance* instance = nullptr;
};

TEST_F(EditorThroughHost, DiscoveryListsTheSystemAClickConnectsAndTheDroppedConnectionSwitchesBack) {
  ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
  ASSERT_NE(instance->GUI(), nullptr);
  ASSERT_TRUE(Shows(kDiscovery, {{"visible", "1"}}, 1000)) << Description();
  ASSERT_TRUE(Shows(std::string(kRow) + "/StaticLabel#0", {{"text", "Stage"}})) << Description() << system->Log();
  EXPECT_TRUE(Shows(std::string(kRow) + "/StaticLabel#1", {{"text", "Core A"}}, 1000));
  EXPECT_EQ(View().Snapshot(SnapshotPath("Host-discoveryFoundStage"), 1), AAX_SUCCESS);

  ASSERT_EQ(View().Click(kRow), AAX_SUCCESS);
  EXPECT_TRUE(Shows(kSingleChannel, {{"visible", "1"}}, 1000)) << "the click switched at once";
  EXPECT_TRUE(Shows(kSystemButton, {{"text", "Stage"}}, 1000));
  // Connected by name: both sessions open, the page stays, the channel's name arrives.
  ASSERT_TRUE(Shows(kSelector, {{"text", "1: Lead Vocal"}})) << Description() << system->Log();
  // The system's log is written by its own process, which may get to a session's line after the
  // plug-in has seen the session work.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((CountIn(system->Log(), " open auto#") == 0) && (std::chrono::steady_clock::now() < deadline))
    host.Pump(10);
  EXPECT_GE(CountIn(system->Log(), " open cp#"), 1);
  EXPECT_GE(CountIn(system->Log(), " open auto#"), 1);
  EXPECT_TRUE(Shows(kSingleChannel, {{"visible", "1"}}, 1000));
  EXPECT_EQ(View().Snapshot(SnapshotPath("Host-singleChannelConnected"), 2), AAX_SUCCESS);

  system->Stop();
  EXPECT_TRUE(Shows(kDiscovery, {{"visible", "1"}})) << Description();
  EXPECT_TRUE(Shows(kSingleChannel, {{"visible", "0"}}, 1000));
}

TEST_F(EditorThroughHost, TheViewSizeFollowsTheFrameworksScale) {
  AAX_Point size;
  ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
  struct Case {
    float scale;
    float width, height;
  };
  for (const Case& c : {Case{1.0f, 800.0f, 512.0f}, Case{2.0f, 1600.0f, 1024.0f}, Case{1.0f, 800.0f, 512.0f}}) {
    SCOPED_TRACE(c.scale);
    ASSERT_EQ(host.Diagnostics()->SetGlobalScaleFactor(c.scale), AAX_SUCCESS);
    size = Size();
    EXPECT_EQ(size.horz, c.width);
    EXPECT_EQ(size.vert, c.height);
  }
}

TEST_F(EditorThroughHost, ClosingAndReopeningTheViewLeavesTheInstanceAsItWas) {
  ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
  ASSERT_TRUE(Shows(kRow, {{"visible", "1"}})) << Description() << system->Log();
  ASSERT_EQ(View().Click(kRow), AAX_SUCCESS);
  ASSERT_TRUE(Shows(kSelector, {{"text", "1: Lead Vocal"}})) << Description() << system->Log();
  host.Pump(200);

  const InstanceState before = InstanceState::Of(*instance);
  const std::string logBefore = system->Log();
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_EQ(instance->CloseView(), AAX_SUCCESS);
    host.Pump(100);
    ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
    EXPECT_TRUE(Shows(kSingleChannel, {{"visible", "1"}}, 1000)) << "a new view opens on the live connection";
    EXPECT_TRUE(Shows(kSystemButton, {{"text", "Stage"}}, 1000));
    EXPECT_TRUE(Shows(kSelector, {{"text", "1: Lead Vocal"}}));
    host.Pump(100);
    EXPECT_TRUE(InstanceState::Of(*instance) == before);
  }
  const std::string logAfter = system->Log();
  EXPECT_EQ(CountIn(logAfter, " open cp#"), CountIn(logBefore, " open cp#")) << "no new session";
  EXPECT_EQ(CountIn(logAfter, " close cp#"), CountIn(logBefore, " close cp#")) << "none dropped";
  EXPECT_EQ(CountIn(logAfter, " close auto#"), CountIn(logBefore, " close auto#"));
}

}  // namespace
