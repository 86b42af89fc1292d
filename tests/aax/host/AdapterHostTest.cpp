// The adapter over the plug-in's own processor, through the test host, in this program's network
// namespace: the host initialises instances (prepared for equal stem formats, refused for unequal
// ones), sets up their private fields and sends notifications; it sees the 25 host parameters in
// order with their attributes; and against the simulated system on [::1] a host write reaches the
// system once and never comes back, a system change reaches the host once and is not written back,
// a system gesture becomes touch and release, and the change count follows the host's updates only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "TestHost.h"
#include "aax/ParameterIdHash.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "support/ScopedEnvironment.h"
#include "support/SimScenarioValues.h"
#include "zonegram_sim/SimTestSupport.h"

namespace {

using testsupport::RowAtRest;

using aaxhost::HostFeatures;
using aaxhost::HostInstance;
using aaxhost::ParameterEvent;
using aaxhost::TestHost;
using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using namespace orvacommon;

const char kAdapterPlugIn[] = AAX_ADAPTER_PLUGIN_PATH;
constexpr auto kWait = std::chrono::seconds(20);

// Field indices of the algorithm context, as the adapter fills them.
constexpr AAX_CFieldIndex kInputChannelCount = 4;
constexpr AAX_CFieldIndex kOutputChannelCount = 5;
constexpr AAX_CFieldIndex kInstance = 6;
constexpr AAX_CFieldIndex kPrepared = 7;
constexpr AAX_CFieldIndex kMeterTaps = 8;

int32_t Int32Of(const std::vector<uint8_t>& block) {
  int32_t value = 0;
  if (block.size() >= 4) std::memcpy(&value, block.data(), 4);
  return value;
}

int32_t NumParameters(HostInstance& instance) {
  int32_t count = -1;
  instance.Effect().GetNumberOfParameters(&count);
  return count;
}

int32_t Changes(HostInstance& instance) {
  int32_t changes = -1;
  instance.Effect().GetNumberOfChanges(&changes);
  return changes;
}

/** A host with the test registration of the plug-in's library loaded, started and registered. */
class AdapterHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!aaxhosttest::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root)";
    std::string error;
    ASSERT_TRUE(host.Load(kAdapterPlugIn, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
    ASSERT_NE(host.Effect(), nullptr);
  }

  /** A new instance initialised with these stem formats; its Initialize result in result. */
  HostInstance* Insert(const std::string& name, int32_t input, int32_t output, AAX_Result* result = nullptr) {
    HostInstance* instance = host.CreateInstance(name);
    if (instance == nullptr) return nullptr;
    const AAX_Result initialised = instance->Initialize(input, output, host.Effect());
    if (result != nullptr) *result = initialised;
    return instance;
  }

  // The system outlives the host and its instances (members go in reverse order).
  std::unique_ptr<simtest::RunningSimulator> sim;
  testsupport::ScopedEnvironment env;
  TestHost host;
};

TEST_F(AdapterHost, EqualStemFormatsPrepareTheInstanceAndUnequalOnesAreRefusedWithoutParameters) {
  AAX_Result result = -1;
  HostInstance* stereo = Insert("stereo", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, &result);
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(result, AAX_SUCCESS);
  EXPECT_EQ(NumParameters(*stereo), 25);
  EXPECT_GE(stereo->Controller().LatencyReports(), 1);
  EXPECT_EQ(stereo->Controller().ReportedLatency(), 0);
  ASSERT_NE(stereo->Context(), nullptr);
  // The host set the private fields up as it built the context.
  EXPECT_EQ(Int32Of(stereo->Context()->PrivateBlock(kInputChannelCount)), 2);
  EXPECT_EQ(Int32Of(stereo->Context()->PrivateBlock(kOutputChannelCount)), 2);
  EXPECT_EQ(Int32Of(stereo->Context()->PrivateBlock(kPrepared)), 1);
  EXPECT_EQ(stereo->Context()->PrivateBlock(kMeterTaps), std::vector<uint8_t>(8, 0));
  const std::vector<uint8_t>& instanceField = stereo->Context()->PrivateBlock(kInstance);
  EXPECT_NE(instanceField, std::vector<uint8_t>(8, 0)) << "the adapter's address";

  HostInstance* mixed = Insert("mixed", AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, &result);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(result, AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(NumParameters(*mixed), 0);
  EXPECT_EQ(mixed->Context(), nullptr) << "no component has unequal formats";
  EXPECT_EQ(mixed->Controller().LatencyReports(), 0);

  // The host resets fields itself: the flag is written even though preparing fails, and a block
  // too short for one slot is left as it is.
  struct Reset {
    AAX_CFieldIndex field;
    uint32_t size;
    std::vector<uint8_t> after;
  };
  const std::vector<uint8_t> untouched(9, 0xAB);
  const Reset resets[] = {
      {kPrepared, 4, {1, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
      {kPrepared, 3, untouched},
      {kInputChannelCount, 8, {2, 0, 0, 0, 2, 0, 0, 0, 0xAB}},
      {kInputChannelCount, 3, untouched},
      {kMeterTaps, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0xAB}},
      {kMeterTaps, 7, untouched},
      {kInstance, 7, untouched},
  };
  for (const Reset& r : resets) {
    SCOPED_TRACE(testing::Message() << "field " << r.field << ", " << r.size << " bytes");
    std::vector<uint8_t> block = untouched;
    EXPECT_EQ(mixed->Effect().ResetFieldData(r.field, block.data(), r.size), AAX_SUCCESS);
    EXPECT_EQ(block, r.after);
  }
  // Once the host gives it equal formats, the same reset prepares it.
  mixed->Controller().SetStemFormats(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  std::vector<uint8_t> flag(4, 0);
  EXPECT_EQ(mixed->Effect().ResetFieldData(kPrepared, flag.data(), 4), AAX_SUCCESS);
  EXPECT_EQ(mixed->Controller().LatencyReports(), 1);
}

TEST_F(AdapterHost, NotificationsWithBadSizesOrWithoutDataAreTakenAndAnswered) {
  HostInstance* instance = Insert("a", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_NE(instance, nullptr);
  const int32_t startPass = 3;
  const char name[] = "Lead Vocal";
  struct Case {
    const char* what;
    uint32_t type;
    const void* data;
    uint32_t size;
  };
  const Case cases[] = {
      {"processing state", AAX_eNotificationEvent_ASProcessingState, &startPass, 4},
      {"processing state of 2 bytes", AAX_eNotificationEvent_ASProcessingState, &startPass, 2},
      {"processing state of 8 bytes", AAX_eNotificationEvent_ASProcessingState, &startPass, 8},
      {"processing state without data", AAX_eNotificationEvent_ASProcessingState, nullptr, 4},
      {"offline", AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0},
      {"online", AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0},
      {"track name", AAX_eNotificationEvent_TrackNameChanged, name, sizeof(name)},
      {"track name cut short", AAX_eNotificationEvent_TrackNameChanged, name, 4},
      {"track name without data", AAX_eNotificationEvent_TrackNameChanged, nullptr, 12},
      {"side chain connected", AAX_eNotificationEvent_SideChainBeingConnected, nullptr, 0},
      {"side chain disconnected", AAX_eNotificationEvent_SideChainBeingDisconnected, nullptr, 0},
      {"unknown", AAX_FourCharCode("what"), name, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(instance->Effect().NotificationReceived(c.type, c.data, c.size), AAX_SUCCESS) << c.what;
  EXPECT_EQ(NumParameters(*instance), 25);
}

TEST_F(AdapterHost, TheHostSees25ParametersInTheProcessorsOrderWithTheirAttributes) {
  HostInstance* instance = Insert("a", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_NE(instance, nullptr);
  constexpr AAX_EParameterType C = AAX_eParameterType_Continuous;
  constexpr AAX_EParameterType D = AAX_eParameterType_Discrete;
  struct Expected {
    const char* id;
    const char* name;
    const char* shortName;
    int32_t steps;
    AAX_EParameterType type;
    double defaultValue;
  };
  // Defaults are normalised: the mix level's 0 dB and the rate's 1.0 through their symmetric skews.
  const Expected expected[] = {
      {"ZGL_X", "X", "X", 2048, C, 0.5},
      {"ZGL_Y", "Y", "Y", 2048, C, 0.5},
      {"ZGL_Crossfade", "Crossfade", "Cros", 2048, C, 0.0},
      {"ZGL_Spread", "Spread", "Spre", 2048, C, 0.0},
      {"ZGL_Rate", "Rate", "Rate", 2048, C, 0.625594},
      {"ZGL_TrajectoryState", "Trajectory state", "Traj", 3, D, 0.0},
      {"ZGL_MixSnapshotsEnabled", "Mix snapshots enabled", "Mix ", 2, D, 0.0},
      {"ZGL_ChannelSnapshotsEnabled", "Channel snapshots enabled", "Chan", 2, D, 0.0},
      {"ZGL_SystemSnapshotsEnabled", "System snapshots enabled", "Syst", 2, D, 0.0},
      {"ZGL_SelectedChannelIndex", "Selected channel", "Sele", 33, D, 1.0 / 32.0},
      {"ZGL_MixSnapshot100s", "Mix snapshot 100s", "Mix ", 31, D, 0.0},
      {"ZGL_MixSnapshot10s", "Mix snapshot 10s", "Mix ", 10, D, 0.0},
      {"ZGL_MixSnapshot1s", "Mix snapshot 1s", "Mix ", 10, D, 0.0},
      {"ZGL_MixSnapshotConfirmation", "Mix snapshot confirm", "Mix ", 2, D, 0.0},
      {"ZGL_ChannelSnapshot100s", "Channel snapshot 100s", "Chan", 31, D, 0.0},
      {"ZGL_ChannelSnapshot10s", "Channel snapshot 10s", "Chan", 10, D, 0.0},
      {"ZGL_ChannelSnapshot1s", "Channel snapshot 1s", "Chan", 10, D, 0.0},
      {"ZGL_ChannelSnapshotConfirmation", "Channel snapshot confirm", "Chan", 2, D, 0.0},
      {"ZGL_SystemSnapshot100s", "System snapshot 100s", "Syst", 31, D, 0.0},
      {"ZGL_SystemSnapshot10s", "System snapshot 10s", "Syst", 10, D, 0.0},
      {"ZGL_SystemSnapshot1s", "System snapshot 1s", "Syst", 10, D, 0.0},
      {"ZGL_SystemSnapshotConfirmation", "System snapshot confirm", "Syst", 2, D, 0.0},
      {"ZGL_MixLevel", "Mix level", "Mix ", 2048, C, 0.82},
      {"ZGL_MixLevelEnabled", "Mix level enabled", "Mix ", 2, D, 0.0},
      {"MasterBypassID", "Master Bypass", "Mast", 2, D, 0.0},
  };
  AAX_IEffectParameters& effect = instance->Effect();
  ASSERT_EQ(NumParameters(*instance), int32_t(std::size(expected)));
  std::set<int32_t> hashes;
  size_t longest = 0;
  for (int32_t index = 0; index < int32_t(std::size(expected)); index++) {
    const Expected& e = expected[index];
    SCOPED_TRACE(e.id);
    std::string id;
    ASSERT_EQ(effect.GetParameterIDFromIndex(index, &id), AAX_SUCCESS);
    EXPECT_EQ(id, e.id);
    std::string text;
    EXPECT_EQ(effect.GetParameterName(e.id, &text), AAX_SUCCESS);
    EXPECT_EQ(text, e.name);
    // The name the host shows in four characters.
    EXPECT_EQ(effect.GetParameterNameOfLength(e.id, &text, 4), AAX_SUCCESS);
    EXPECT_EQ(text, e.shortName);
    int32_t steps = 0;
    EXPECT_EQ(effect.GetParameterNumberOfSteps(e.id, &steps), AAX_SUCCESS);
    EXPECT_EQ(steps, e.steps);
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    EXPECT_EQ(effect.GetParameterType(e.id, &type), AAX_SUCCESS);
    EXPECT_EQ(type, e.type);
    AAX_EParameterOrientation orientation = -1;
    EXPECT_EQ(effect.GetParameterOrientation(e.id, &orientation), AAX_SUCCESS);
    EXPECT_EQ(orientation, AAX_eParameterOrientation_Default);
    double value = -1.0;
    EXPECT_EQ(effect.GetParameterDefaultNormalizedValue(e.id, &value), AAX_SUCCESS);
    EXPECT_NEAR(value, e.defaultValue, 1e-5);
    bool automatable = false;
    EXPECT_EQ(effect.GetParameterIsAutomatable(e.id, &automatable), AAX_SUCCESS);
    EXPECT_TRUE(automatable);
    hashes.insert(AAXClasses::getParameterIdHash(e.id));
    longest = std::max(longest, std::strlen(e.id));
  }
  EXPECT_EQ(hashes.size(), std::size(expected)) << "the table files every identifier under a hash of its own";
  EXPECT_EQ(longest, size_t(AAX_kMaxParameterIdLength));
  std::string bypass;
  EXPECT_EQ(effect.GetMasterBypassParameter(&bypass), AAX_SUCCESS);
  EXPECT_EQ(bypass, "MasterBypassID");
}

// ======== Against the simulated system

ControlPointAddress RowAddress(zorbel::uint16 keyword, zorbel::uint16 row) {
  return ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, keyword, row);
}

/** Rows 0 and 3 at rest at (250, -500) and (-750, 500), with both maps assigned and their
 *  trajectories stopped. */
zonegramsim::Scenario TwoRows() {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  const struct {
    zorbel::uint16 row;
    float x;
    float y;
  } rows[] = {{0, 250.0f, -500.0f}, {3, -750.0f, 500.0f}};
  for (const auto& r : rows) {
    serve(RowAddress(CPK_TimeBase, r.row), RowAtRest(r.x, r.y));
    serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, r.row), ControlPointValue(zorbel::int32(1)));
    serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, r.row), ControlPointValue(zorbel::int32(2)));
    serve(RowAddress(CPK_Status, r.row), ControlPointValue(zorbel::int32(0)));
  }
  return s;
}

/** The session number the simulator gave the first client on the control point port. */
std::string FirstControlPointSession(simtest::RunningSimulator& sim) {
  std::istringstream in(sim.AllLog());
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" recv cp#");
    if (at == std::string::npos) continue;
    const size_t end = line.find(' ', at + 6);
    return line.substr(at + 6, end - at - 6);
  }
  return std::string();
}

/** The writes ('qnt4') a session sent to the system. */
std::vector<std::string> WritesOf(simtest::RunningSimulator& sim, const std::string& session) {
  std::vector<std::string> writes;
  std::istringstream in(sim.AllLog());
  for (std::string line; std::getline(in, line);)
    if ((line.find(" recv " + session + " ") != std::string::npos) && (line.find("'qnt4'") != std::string::npos))
      writes.push_back(line);
  return writes;
}

/** The kinds and values of the events of one host parameter since mark. */
std::vector<std::string> EventsOf(const aaxhost::HostParameterRecord& record, const std::string& id, size_t mark) {
  std::vector<std::string> words;
  for (const ParameterEvent& e : record.EventsSince(mark)) {
    if (e.id != id) continue;
    std::ostringstream word;
    if (e.kind == ParameterEvent::kValue) word << "value " << std::round(e.value * 10000.0) / 10000.0;
    if (e.kind == ParameterEvent::kTouch) word << "touch";
    if (e.kind == ParameterEvent::kRelease) word << "release";
    words.push_back(word.str());
  }
  return words;
}

/** Runs the host's message loop until done answers true (true) or the wait is over (false). */
bool PumpUntil(TestHost& host, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    host.Pump(2);
  }
  return true;
}

/** Every event of the record, one a line. */
std::string Described(const aaxhost::HostParameterRecord& record) {
  std::ostringstream out;
  for (const ParameterEvent& e : record.Events())
    out << (e.kind == ParameterEvent::kValue   ? "value "
            : e.kind == ParameterEvent::kTouch ? "touch "
                                               : "release ")
        << e.id << " " << e.value << "\n";
  return out.str();
}

TEST_F(AdapterHost, HostWritesReachTheSystemOnceAndSystemChangesReachTheHostOnceNeitherComingBack) {
  sim = std::make_unique<simtest::RunningSimulator>(TwoRows(), false);
  ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  env.Set("ZGL_TEST_SYSTEM_ADDRESS", "::1");
  HostInstance* instance = Insert("a", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_NE(instance, nullptr);
  aaxhost::HostParameterRecord& record = instance->ParameterRecord();

  // Connected by the restored state: row 0's position (250, -500) reaches the host (X and Y
  // run from -1000 to 1000).
  ASSERT_TRUE(record.WaitForValue("ZGL_X", 0.625, 1e-4, kWait, host.Pumper())) << Described(record);
  ASSERT_TRUE(record.WaitForValue("ZGL_Y", 0.25, 1e-4, kWait, host.Pumper())) << Described(record);
  const std::string session = FirstControlPointSession(*sim);
  ASSERT_FALSE(session.empty());
  host.Pump(300);
  ASSERT_TRUE(WritesOf(*sim, session).empty()) << "the system's values are not written back";
  const int32_t changes = Changes(*instance);

  // A host write of X on a host thread: one write of the point, nothing back to the host.
  size_t mark = record.Count();
  ASSERT_TRUE(host.RunOn("automation", [&] {
    instance->Effect().UpdateParameterNormalizedValue("ZGL_X", 0.75, AAX_eUpdateSource_Automation);
  }));
  // The write leaves from the message thread: the host's main thread pumps while it waits.
  ASSERT_TRUE(PumpUntil(host, [&] { return !WritesOf(*sim, session).empty(); })) << sim->AllLog();
  EXPECT_NE(WritesOf(*sim, session)[0].find("pt=(500.000000,-500.000000)"), std::string::npos);
  host.Pump(300);
  ASSERT_EQ(WritesOf(*sim, session).size(), 1u) << sim->AllLog();
  // Row 0's address: its index 0 is not printed.
  EXPECT_NE(WritesOf(*sim, session)[0].find("a=[MatrixRow Trajectory TimeBase](1)"), std::string::npos);
  EXPECT_TRUE(EventsOf(record, "ZGL_X", mark).empty()) << "the host's write came back to it";
  EXPECT_EQ(Changes(*instance), changes + 1);

  // Another console moves row 0: once to the host, and nothing written back.
  std::unique_ptr<zonegramsim::FramedMessageClient> console = sim->Connect(zonegramsim::kControlPointChannel);
  mark = record.Count();
  ASSERT_TRUE(console->Send(simtest::WriteRequest(RowAddress(CPK_TimeBase, 0), RowAtRest(100.0f, 200.0f))).IsOK());
  ASSERT_TRUE(record.WaitForValue("ZGL_Y", 0.6, 1e-4, kWait, host.Pumper()));
  host.Pump(300);
  EXPECT_EQ(EventsOf(record, "ZGL_X", mark), std::vector<std::string>{"value 0.55"});
  EXPECT_EQ(EventsOf(record, "ZGL_Y", mark), std::vector<std::string>{"value 0.6"});
  EXPECT_EQ(WritesOf(*sim, session).size(), 1u) << sim->AllLog();

  // The system starts row 0's trajectory: a gesture on the trajectory state, as a control moved
  // in the editor would make.
  mark = record.Count();
  ASSERT_TRUE(
      console->Send(simtest::WriteRequest(RowAddress(CPK_Status, 0), ControlPointValue(zorbel::int32(2)))).IsOK());
  ASSERT_TRUE(record.WaitForValue("ZGL_TrajectoryState", 1.0, 1e-4, kWait, host.Pumper()));
  host.Pump(100);
  EXPECT_EQ(EventsOf(record, "ZGL_TrajectoryState", mark), (std::vector<std::string>{"touch", "value 1", "release"}));
  EXPECT_EQ(Changes(*instance), changes + 1) << "only the host's updates count";

  // A change of channel written on the host's main thread (the message thread): the new row's
  // position reaches the host, the channel does not come back to it.
  mark = record.Count();
  instance->Effect().UpdateParameterNormalizedValue("ZGL_SelectedChannelIndex", 4.0 / 32.0,
                                                    AAX_eUpdateSource_ControlSurface);
  ASSERT_TRUE(record.WaitForValue("ZGL_X", 0.125, 1e-4, kWait, host.Pumper())) << sim->AllLog();
  ASSERT_TRUE(record.WaitForValue("ZGL_Y", 0.75, 1e-4, kWait, host.Pumper()));
  EXPECT_TRUE(EventsOf(record, "ZGL_SelectedChannelIndex", mark).empty());
  EXPECT_EQ(Changes(*instance), changes + 2);
  console->Close();
}

/** The values of the writes ('qnt4') a session sent, without times: "a=[...] v=[...]" each, a
 *  time base's creation time left out. */
std::vector<std::string> WrittenValuesOf(simtest::RunningSimulator& sim, const std::string& session) {
  std::vector<std::string> values;
  for (const std::string& line : WritesOf(sim, session)) {
    std::string value = line.substr(line.find("'qnt4'"));
    for (size_t at = value.find("cTime="); at != std::string::npos; at = value.find("cTime=", at + 1))
      value.erase(at + 6, value.find(' ', at) - at - 6);
    values.push_back(value);
  }
  return values;
}

/** Joined with "\n". */
std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST_F(AdapterHost, ABurstOfHostWritesFromAHostThreadGivesTheSystemWhatTheSameWritesOneAtATimeGive) {
  env.Set("ZGL_TEST_SYSTEM_ADDRESS", "::1");
  struct Write {
    const char* id;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    std::vector<const char*> recalled = {};  // the recalls the writes make, in order
    bool repeats = false;  // a parameter written again with nothing between: the burst may send the last
    const char* position = nullptr;  // the one position the writes make, if any
  };
  std::vector<Write> twentyX;
  for (int i = 0; i < 20; i++) twentyX.push_back({"ZGL_X", 0.5 + 0.01 * i});
  const Case cases[] = {
      // The confirmation's 0 comes right after the digits: it confirms what the digits raised.
      {"digits, then the confirmation",
       {{"ZGL_SystemSnapshot100s", 1.0 / 30}, {"ZGL_SystemSnapshot10s", 2.0 / 9}, {"ZGL_SystemSnapshot1s", 3.0 / 9},
        {"ZGL_SystemSnapshotConfirmation", 0.0}},
       {"v=[value(i)=123"}},
      {"two recalls: digits, the confirmation, a digit, the confirmation",
       {{"ZGL_SystemSnapshot100s", 2.0 / 30},
        {"ZGL_SystemSnapshot10s", 7.0 / 9},
        {"ZGL_SystemSnapshot1s", 1.0 / 9},
        {"ZGL_SystemSnapshotConfirmation", 0.0},
        {"ZGL_SystemSnapshot1s", 2.0 / 9},
        {"ZGL_SystemSnapshotConfirmation", 0.0}},
       {"v=[value(i)=271", "v=[value(i)=272"}},
      {"X, then Y, then X", {{"ZGL_X", 0.6}, {"ZGL_Y", 0.3}, {"ZGL_X", 0.7}}},
      {"X twice", {{"ZGL_X", 0.6}, {"ZGL_X", 0.7}}, {}, true},
      {"X twenty times", twentyX, {}, true},
      // Before row 3 has answered: the previous row's Y (-500) is not row 3's (500).
      {"a channel, then X", {{"ZGL_SelectedChannelIndex", 4.0 / 32}, {"ZGL_X", 0.6}}, {}, false,
       "pt=(200.000000,500.000000)"},
      {"a channel, then Y, then X", {{"ZGL_SelectedChannelIndex", 4.0 / 32}, {"ZGL_Y", 0.65}, {"ZGL_X", 0.6}}, {},
       false, "pt=(200.000000,300.000000)"},
  };
  for (const bool reportWritesBack : {false, true}) {
    SCOPED_TRACE(reportWritesBack ? "a system that reports writes back" : "a system that does not");
    zonegramsim::Scenario scenario = TwoRows();
    scenario.reportWritesBack = reportWritesBack;
    sim.reset();
    sim = std::make_unique<simtest::RunningSimulator>(scenario, false);
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
    // Each run starts from the system as the scenario made it.
    std::unique_ptr<zonegramsim::FramedMessageClient> console = sim->Connect(zonegramsim::kControlPointChannel);
    auto resetSystem = [&] {
      const std::pair<ControlPointAddress, ControlPointValue> values[] = {
          {RowAddress(CPK_TimeBase, 0), RowAtRest(250.0f, -500.0f)},
          {RowAddress(CPK_TimeBase, 3), RowAtRest(-750.0f, 500.0f)},
          {ControlPointAddress(CPK_CueListPlayer, CPK_Active, CPK_Cue, CPK_ID, 1),
           ControlPointValue(zorbel::int32(-1))}};
      for (const auto& [address, value] : values)
        ASSERT_TRUE(console->Send(simtest::WriteRequest(address, value)).IsOK());
    };
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> written[2];
      for (const bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "in one burst from a host thread" : "one at a time on the message thread");
        resetSystem();
        host.Pump(50);
        HostInstance* instance = Insert("i" + std::to_string(n++), AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
        ASSERT_NE(instance, nullptr);
        aaxhost::HostParameterRecord& record = instance->ParameterRecord();
        ASSERT_TRUE(record.WaitForValue("ZGL_X", 0.625, 1e-4, kWait, host.Pumper())) << "connected";
        instance->Effect().UpdateParameterNormalizedValue("ZGL_SystemSnapshotsEnabled", 1.0,
                                                          AAX_eUpdateSource_Automation);
        host.Pump(100);
        // The instance's session: the last one the system opened.
        const std::string log = sim->AllLog();
        const size_t open = log.rfind(" open cp#");
        ASSERT_NE(open, std::string::npos);
        const std::string session = log.substr(open + 6, log.find(' ', open + 6) - open - 6);
        // Where each write begins in the host's record: before it the plug-in may tell the host of
        // its own changes (a digit raises the confirmation).
        std::vector<size_t> marks(c.writes.size(), record.Count());
        auto writeAll = [&] {
          for (size_t i = 0; i < c.writes.size(); i++) {
            if (!burst) marks[i] = record.Count();
            instance->Effect().UpdateParameterNormalizedValue(c.writes[i].id, c.writes[i].value,
                                                              AAX_eUpdateSource_Automation);
          }
        };
        if (burst) {
          // All made before the message thread runs again, as a console's burst is.
          std::thread automation(writeAll);
          automation.join();
        } else {
          writeAll();
        }
        host.Pump(500);
        std::vector<std::string>& sent = written[burst ? 1 : 0];
        sent = WrittenValuesOf(*sim, session);
        if (c.position != nullptr) {
          ASSERT_EQ(sent.size(), 1u) << Lines(sent);
          EXPECT_NE(sent[0].find(c.position), std::string::npos) << sent[0];
          EXPECT_NE(sent[0].find("MatrixRow Trajectory TimeBase 3"), std::string::npos);
        }
        if (!c.recalled.empty()) {
          EXPECT_EQ(sent.size(), c.recalled.size()) << Lines(sent);
          for (size_t i = 0; i < std::min(sent.size(), c.recalled.size()); i++)
            EXPECT_NE(sent[i].find(c.recalled[i]), std::string::npos) << Lines(sent);
          // The confirmation is down again, as the host left it.
          double confirmation = -1.0;
          instance->Effect().GetParameterNormalizedValue("ZGL_SystemSnapshotConfirmation", &confirmation);
          EXPECT_EQ(confirmation, 0.0);
        }
        // The host hears no value of its own writes, none after its last write of a parameter,
        // and holds the last of each.
        for (size_t i = 0; i < c.writes.size(); i++) {
          const char* id = c.writes[i].id;
          size_t last = i;
          for (size_t j = 0; j < c.writes.size(); j++)
            if (std::strcmp(c.writes[j].id, id) == 0) last = j;
          if (last != i) continue;
          std::vector<std::string> heard;
          for (const ParameterEvent& e : record.EventsSince(marks[0])) {
            if ((e.kind != ParameterEvent::kValue) || (e.id != id)) continue;
            bool own = false;
            for (const Write& w : c.writes)
              own = own || ((std::strcmp(w.id, id) == 0) && (std::abs(e.value - w.value) < 1e-4));
            if (own) heard.push_back("its own " + std::to_string(e.value));
          }
          for (const std::string& e : EventsOf(record, id, marks[last]))
            if (e.rfind("value", 0) == 0) heard.push_back("after its last write: " + e);
          EXPECT_EQ(Lines(heard), "") << id << " came back to the host";
          double value = -1.0;
          instance->Effect().GetParameterNormalizedValue(id, &value);
          EXPECT_NEAR(value, c.writes[last].value, 1e-4) << id;
        }
        host.DestroyInstance(instance->Name());
      }
      if (c.repeats) {
        ASSERT_FALSE(written[0].empty());
        ASSERT_FALSE(written[1].empty());
        EXPECT_EQ(written[1].back(), written[0].back());
      } else {
        EXPECT_EQ(Lines(written[1]), Lines(written[0]));
      }
    }
    console->Close();
  }
}

TEST_F(AdapterHost, AHostThreadInitialisesAndUninitialisesAConnectedInstanceWhileTheSystemMovesItsChannel) {
  zonegramsim::Scenario s = TwoRows();
  zonegramsim::ScenarioAction move;
  move.kind = zonegramsim::ScenarioAction::kMovePositions;
  move.firstChannel = 0;
  move.numChannels = 1;
  move.repeatMicros = 2000;
  (void)s.actions.AddTail(move);
  sim = std::make_unique<simtest::RunningSimulator>(s, false);
  ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  env.Set("ZGL_TEST_SYSTEM_ADDRESS", "::1");
  HostInstance* instance = Insert("a", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_NE(instance, nullptr);
  aaxhost::HostParameterRecord& record = instance->ParameterRecord();
  // Connected: the moving row's values reach the host.
  ASSERT_TRUE(PumpUntil(host, [&] { return record.Count() > 20; })) << Described(record);
  // Meanwhile the message thread hands the system's changes to the host parameters.
  AAX_Result failed = AAX_SUCCESS;
  ASSERT_TRUE(host.RunOn("session", [&] {
    for (int round = 0; round < 400; round++) {
      const AAX_Result un = instance->Uninitialize();
      const AAX_Result init = instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect());
      if ((un != AAX_SUCCESS) || (init != AAX_SUCCESS)) failed = (un != AAX_SUCCESS) ? un : init;
    }
  }));
  EXPECT_EQ(failed, AAX_SUCCESS);
  EXPECT_EQ(NumParameters(*instance), 25);
  // Still bound both ways: the system's changes keep reaching the host.
  const size_t mark = record.Count();
  EXPECT_TRUE(PumpUntil(host, [&] { return record.Count() > mark + 10; }));
}

}  // namespace
