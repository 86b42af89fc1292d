// The test host over the fake plug-in library of these tests: loading and entry points, start-up
// and shut-down, registration with its transcript and the host's stem-format answers, exceptions
// escaping the library's entries, and an instance's life through the recorded procedures with
// host threads and the message loop.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "HostTestSupport.h"
#include "StemFormatNames.h"
#include "TestHost.h"
#include "support/ScopedEnvironment.h"

namespace {

using aaxhost::HostFeatures;
using aaxhost::HostInstance;
using aaxhost::ParameterEvent;
using aaxhost::TestHost;

const char kFakePlugIn[] = AAX_FAKE_PLUGIN_PATH;

/** A host with the fake library loaded and started. */
class FakePlugInHost : public ::testing::Test {
 protected:
  // The order load, start, register is the one the library needs, and the fixture does all three
  // so that test bodies can use host.Effect() at once. A skip or a failed ASSERT returns from
  // here, and googletest then leaves the test body out, so no test meets a half-prepared host.
  void SetUp() override {
    if (!aaxhosttest::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root)";
    std::string error;
    ASSERT_TRUE(host.Load(kFakePlugIn, error)) << error;
    // Starts at a value that is not success, so a start-up that never wrote the service's result
    // would fail the second check below.
    AAX_Result service = -1;
    ASSERT_EQ(host.Startup(&service), AAX_SUCCESS);
    ASSERT_EQ(service, AAX_SUCCESS);
    // Default features mean a host that has a description host but no stem-format information, for
    // which the fake library registers all three of its components.
    ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
  }

  /** An instance initialised with equal stem formats. */
  HostInstance* NewInstance(const std::string& name, int32_t stemFormat = AAX_eStemFormat_Stereo) {
    // Null stands for a failed creation as well as a failed initialisation, so callers need one
    // check only. The pointer is borrowed from the host: tests end an instance through
    // DestroyInstance with its name and never delete it.
    HostInstance* instance = host.CreateInstance(name);
    if ((instance != nullptr) && (instance->Initialize(stemFormat, stemFormat, host.Effect()) != AAX_SUCCESS))
      return nullptr;
    return instance;
  }

  // googletest builds a new fixture object for each test, so no instance or registration is
  // carried from one test to the next.
  TestHost host;
};

// Goes through a whole life by hand instead of using the fixture, because it checks answers before
// the start-up and after the shut-down. The inner block ends the host's life early, so that the
// lines after it can check what its destruction puts back.
TEST(FakePlugInLibrary, LoadsWithItsEntryPointsAndCountsWhatLivesUntilShutDown) {
  REQUIRE_PRIVATE_NETWORK();
  const char* homeBefore = getenv("HOME");
  // Copied before the host changes the environment, since the pointer getenv returned may not stay
  // valid after that. An unset HOME and an empty one both become the empty string, here and in the
  // comparison at the end.
  const std::string oldHome = homeBefore ? homeBefore : "";
  std::string home;
  {
    TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(kFakePlugIn, error)) << error;
    // Vectors compare element by element, so the entry points must be resolved in the order of the
    // SDK's own list, with none left out.
    const std::vector<std::string> expected(std::begin(AAX_kEntryPointNames), std::end(AAX_kEntryPointNames));
    EXPECT_EQ(host.Library().ResolvedEntryPoints(), expected);

    // HOME is a fresh folder of its own while the host lives.
    home = host.HomeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(std::string(getenv("HOME")), home);
    struct stat info;
    EXPECT_EQ(stat(home.c_str(), &info), 0);

    uint64_t version = 0;
    EXPECT_EQ(host.Library().GetSDKVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, 0x000200030002u);
    EXPECT_EQ(host.Library().GetSDKVersion(nullptr), AAX_ERROR_NULL_ARGUMENT);
    AAX_UID classId{};
    // The index counts through the library's components from 0. Two exist, so 0 and 1 each give a
    // class id and 2, one past the end, gives the error that ends such a count.
    EXPECT_EQ(host.Library().RegisterComponent(0, &classId), AAX_SUCCESS);
    EXPECT_TRUE(classId == AAX_kClassID_MessageLoopService);
    EXPECT_EQ(host.Library().RegisterComponent(1, &classId), AAX_SUCCESS);
    EXPECT_TRUE(classId == AAX_kClassID_DiagnosticsService);
    EXPECT_EQ(host.Library().RegisterComponent(2, &classId), AAX_ERROR_NULL_OBJECT);
    // A non-null value that is never dereferenced: it shows that a refused request writes null to
    // the caller's pointer and does not just leave it alone.
    AAX_IClassFactory* factory = reinterpret_cast<AAX_IClassFactory*>(1);
    const AAX_UID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(host.Library().GetClassFactory(&other, &factory), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(host.Library().RegisterPlugin(nullptr), AAX_ERROR_NULL_ARGUMENT);

    // The answer changes with the life cycle: success before the start-up, objects alive after it,
    // and success again once the instance is destroyed and the host is shut down.
    EXPECT_EQ(host.Library().CanUnloadNow(), AAX_SUCCESS);
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    EXPECT_EQ(host.Library().CanUnloadNow(), AAX_RESULT_OBJECTS_ALIVE);  // started, and the service lives
    ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
    ASSERT_NE(host.CreateInstance("a"), nullptr);
    host.DestroyInstance("a");
    EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
    EXPECT_EQ(host.Library().CanUnloadNow(), AAX_SUCCESS);
    EXPECT_EQ(host.Library().Shutdown(), AAX_SUCCESS);  // an unmatched shut-down does nothing
    // Unloaded by hand so that the result can be checked; the host's destructor afterwards finds
    // the library already gone.
    EXPECT_TRUE(host.Library().Unload());
  }
  // HOME back as it was, the folder gone.
  const char* homeAfter = getenv("HOME");
  EXPECT_EQ(std::string(homeAfter ? homeAfter : ""), oldHome);
  struct stat info;
  EXPECT_NE(stat(home.c_str(), &info), 0);
}

// The symbol list is compared as one text, a name to a line in alphabetical order, so a single
// additional export fails the test as surely as a missing one. The fake and the real library must
// meet the same list.
TEST(FakePlugInLibrary, ExportsOnlyTheSevenEntryPoints) {
  const std::string expected =
      "ACFCanUnloadNow\nACFGetClassFactory\nACFGetSDKVersion\nACFRegisterComponent\nACFRegisterPlugin\n"
      "ACFShutdown\nACFStartup\n";
  EXPECT_EQ(aaxhosttest::DefinedDynamicSymbols(kFakePlugIn), expected);
  EXPECT_EQ(aaxhosttest::DefinedDynamicSymbols(AAX_REAL_PLUGIN_PATH), expected);
}

// Each case makes one call throw and expects that call alone to answer "unexpected", with the
// exception stopped at the entry point. The variable is set just before the call that is to throw,
// so the earlier calls of the same case must still succeed.
TEST(FakePlugInLibrary, AnExceptionEscapingStartUpShutDownOrRegistrationIsUnexpected) {
  REQUIRE_PRIVATE_NETWORK();
  struct Case {
    const char* name;
    const char* throwIn;        // FAKE_AAX_THROW, or null
    bool collectionThrows;      // the host's NewDescriptor throws
  };
  const Case cases[] = {
      {"the plug-in's descriptions", "descriptions", false},
      {"the host's collection", nullptr, true},
      {"start-up", "startup", false},
      {"shut-down", "shutdown", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, because a variable left over would spoil the next one: the
    // "shutdown" case directly follows the "startup" case and needs its own start-up to succeed.
    testsupport::ScopedEnvironment env;
    TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(kFakePlugIn, error)) << error;
    const bool inStartup = c.throwIn && (std::strcmp(c.throwIn, "startup") == 0);
    const bool inShutdown = c.throwIn && (std::strcmp(c.throwIn, "shutdown") == 0);
    if (inStartup) env.Set("FAKE_AAX_THROW", c.throwIn);
    const AAX_Result startup = host.Startup();
    EXPECT_EQ(startup, inStartup ? AAX_RESULT_UNEXPECTED : AAX_SUCCESS);
    // After a failed start-up there is nothing to register with or to shut down, so the case ends
    // here.
    if (inStartup) continue;
    // Of the cases that get this far, only "descriptions" passes this condition; the "shutdown"
    // case waits until its registration is done.
    if (c.throwIn && !inShutdown) env.Set("FAKE_AAX_THROW", c.throwIn);
    const AAX_Result registration = host.Register(HostFeatures(), c.collectionThrows);
    // The conditional operator binds more loosely than the "or", so the whole "or" chooses the
    // result. For "descriptions" its left side is true, for the host's collection its right side,
    // and for "shutdown" neither, which leaves success.
    EXPECT_EQ(registration, (c.throwIn && !inShutdown) || c.collectionThrows ? AAX_RESULT_UNEXPECTED : AAX_SUCCESS);
    if (inShutdown) env.Set("FAKE_AAX_THROW", c.throwIn);
    EXPECT_EQ(host.Shutdown(), inShutdown ? AAX_RESULT_UNEXPECTED : AAX_SUCCESS);
    // Holds after a throwing shut-down too: although that call reports an error, nothing may stay
    // alive in the library.
    EXPECT_EQ(host.Library().CanUnloadNow(), AAX_SUCCESS);
  }
}

// The beginning, with the whole first component, and the ending are compared word for word.
// Between them just one line each of the second and third property maps is looked for. Objects are
// numbered by kind in the order they are made, so a changed order of calls shows up as changed
// numbers.
TEST_F(FakePlugInHost, TheTranscriptShowsEveryCallOfTheRegistration) {
  const std::string expected =
      "collection DescriptionHost -> descriptionhost\n"
      "descriptionhost AcquireFeatureProperties {729DD3E6-D3DC-484C-9169-F064A012601D} -> (null)\n"
      "collection NewDescriptor -> effect#1\n"
      "effect#1 AddName \"Fake Plug-In\"\n"
      "effect#1 AddName \"Fake\"\n"
      "effect#1 AddCategory 1\n"
      "effect#1 AddProcPtr 1 proc\n"
      "effect#1 AddProcPtr 0 proc\n"
      "effect#1 NewComponentDescriptor -> component#1\n"
      "component#1 AddAudioIn 0\n"
      "component#1 AddAudioOut 1\n"
      "component#1 AddAudioBufferLength 2\n"
      "component#1 AddDataInPort 3 size 4 type 1\n"
      "component#1 AddPrivateData 4 size 4 options 0\n"
      "component#1 NewPropertyMap -> map#1\n"
      "map#1 AddProperty 11 = 1180789605 'Fake'\n"
      "map#1 AddProperty 12 = 1415934836 'Test'\n"
      "map#1 AddProperty 51 = 1\n"
      "map#1 AddProperty 52 = 1\n"
      "component#1 AddProcessProcNative proc map#1\n"
      "effect#1 AddComponent component#1\n";
  const std::string text = host.LastRegistration()->GetTranscript().Text();
  // Stops a short transcript here. The ending is shorter than this beginning, so the check also
  // keeps the subtraction of sizes below from wrapping around and making substr throw.
  ASSERT_GE(text.size(), expected.size()) << text;
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  const std::string ending =
      "collection AddEffect \"com.example.fake\" effect#1\n"
      "collection SetManufacturerName \"Example\"\n"
      "collection AddPackageName \"Fake Package\"\n"
      "collection SetPackageVersion 1\n";
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
  EXPECT_NE(text.find("map#2 AddProperty 51 = 65538\n"), std::string::npos) << text;
  EXPECT_NE(text.find("map#3 AddProperty 51 = 393222\n"), std::string::npos) << text;
}

// The host is registered again for each case, on top of the fixture's registration. A component is
// dropped only when the support level is "by property" and the answer for its format is
// "unsupported".
TEST_F(FakePlugInHost, TheHostsStemFormatAnswersDecideTheComponents) {
  struct Case {
    const char* name;
    HostFeatures features;
    std::vector<int32_t> formats;  // of the components, in order
    bool featureAsked;
  };
  HostFeatures noHost;
  noHost.hasDescriptionHost = false;
  HostFeatures byProperty;
  byProperty.hasStemFormatInfo = true;
  byProperty.supportLevel = AAX_eSupportLevel_ByProperty;
  // Mono has no entry, and the expected list still contains it: a format the host says nothing
  // about is kept.
  byProperty.properties = {{AAX_eStemFormat_Stereo, AAX_eProperty_Value_Unsupported},
                           {AAX_eStemFormat_5_1, AAX_eProperty_Value_Supported}};
  // Keeps the "unsupported" answer for stereo and changes the level alone, so this case shows that
  // the properties are ignored at another level.
  HostFeatures otherLevel = byProperty;
  otherLevel.supportLevel = AAX_eSupportLevel_Supported;
  const Case cases[] = {
      {"no description host", noHost, {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_5_1}, false},
      {"no feature information", HostFeatures(), {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_5_1}, true},
      {"per property", byProperty, {AAX_eStemFormat_Mono, AAX_eStemFormat_5_1}, true},
      {"a level that is not per property", otherLevel, {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_5_1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(host.Register(c.features), AAX_SUCCESS);
    // Fetched again in each round, because Effect() has to describe the registration just made and
    // not that of the case before.
    const aaxhost::RecordingEffectDescriptor* effect = host.Effect();
    ASSERT_NE(effect, nullptr);
    std::vector<int32_t> formats;
    for (const auto* component : effect->Components()) {
      // Stays 0 if the component lacks the property, so the comparison of the lists fails as well
      // as the check on the call.
      int32_t input = 0;
      EXPECT_TRUE(component->NativeProperty(AAX_eProperty_InputStemFormat, &input));
      formats.push_back(input);
    }
    EXPECT_EQ(formats, c.formats);
    EXPECT_EQ(host.LastRegistration()->OutstandingFeatureInfos(), 0);  // every info given back
    const std::string text = host.LastRegistration()->GetTranscript().Text();
    EXPECT_EQ(text.find("AcquireFeatureProperties") != std::string::npos, c.featureAsked) << text;
  }
}

TEST_F(FakePlugInHost, AnInstanceLivesThroughTheRecordedProcedures) {
  HostInstance* instance = host.CreateInstance("a");
  ASSERT_NE(instance, nullptr);
  // No component was registered for mono in and stereo out, so the initialisation is refused.
  // Uninitialize then makes the same instance ready for a second attempt with formats that do
  // match.
  EXPECT_EQ(instance->Initialize(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, host.Effect()), AAX_ERROR_UNIMPLEMENTED);
  instance->Uninitialize();
  AAX_Result resets = -1;
  ASSERT_EQ(instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect(), &resets), AAX_SUCCESS);
  EXPECT_EQ(resets, AAX_SUCCESS);
  EXPECT_EQ(instance->Controller().ReportedLatency(), 64);
  ASSERT_NE(instance->Context(), nullptr);
  // Block 4 is the private data field of 4 bytes that the registration describes. The fake plug-in
  // keeps its channel count there as an int32, which is 2 for stereo.
  const std::vector<uint8_t>& channels = instance->Context()->PrivateBlock(4);
  ASSERT_EQ(channels.size(), 4u);
  int32_t count = 0;
  std::memcpy(&count, channels.data(), sizeof(count));
  EXPECT_EQ(count, 2);

  // The console's idle time renders through the native procedure.
  for (int c = 0; c < 2; c++)
    for (int i = 0; i < 32; i++) instance->Context()->Input(c)[static_cast<size_t>(i)] = static_cast<float>(i + c);
  ASSERT_TRUE(instance->Context()->Render(instance->Controller(), 32));
  // The last sample of channel 1 went in as 31 + 1 = 32 and comes out as 16, so the native
  // procedure ran on the second channel and up to the end of the buffer, at half gain.
  EXPECT_FLOAT_EQ(instance->Context()->Output(1)[31], 16.0f);

  // The bypass reaches its data port through the coefficients.
  ASSERT_TRUE(host.RunOn("host", [&] {
    instance->Effect().UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Automation);
    instance->Effect().GenerateCoefficients();
  }));
  // Port 3 is the data port of 4 bytes from the registration. The packet is read on this thread
  // straight after RunOn, which relies on RunOn returning only when its work is done.
  const std::vector<uint8_t> packet = instance->Controller().LatestPacket(3);
  ASSERT_EQ(packet.size(), 4u);
  EXPECT_EQ(packet[0], 1);
}

// The plug-in's "Echo" parameter follows "Gain", but through the message loop. The test therefore
// checks first that nothing was told back for "Gain", then runs the loop and checks the order and
// the thread of the echoed events.
TEST_F(FakePlugInHost, AHostUpdateOnAHostThreadComesBackOnTheMessageThreadOnlyWhileTheLoopRuns) {
  HostInstance* instance = NewInstance("a");
  ASSERT_NE(instance, nullptr);
  std::thread::id hostThread;
  ASSERT_TRUE(host.RunOn("automation", [&] {
    hostThread = std::this_thread::get_id();
    // An EXPECT and not an ASSERT, since a failed ASSERT would return from the lambda only and let
    // the test go on.
    EXPECT_EQ(instance->Effect().UpdateParameterNormalizedValue("Gain", 0.125, AAX_eUpdateSource_Automation),
              AAX_SUCCESS);
  }));
  EXPECT_NE(hostThread, std::this_thread::get_id());
  // The host's own update is not told back; the follower waits for the message loop.
  EXPECT_TRUE(instance->ParameterRecord().EventsOf("Gain").empty());
  // Runs the message loop on this thread through the pumper while it waits. The ten seconds are an
  // upper limit; the wait ends as soon as the value is there.
  ASSERT_TRUE(instance->ParameterRecord().WaitForValue("Echo", 0.125, 1e-9, std::chrono::seconds(10), host.Pumper()));
  const std::vector<ParameterEvent> echo = instance->ParameterRecord().EventsOf("Echo");
  ASSERT_EQ(echo.size(), 3u);
  EXPECT_EQ(echo[0].kind, ParameterEvent::kTouch);
  EXPECT_EQ(echo[1].kind, ParameterEvent::kValue);
  EXPECT_EQ(echo[2].kind, ParameterEvent::kRelease);
  for (const ParameterEvent& event : echo) EXPECT_EQ(event.thread, std::this_thread::get_id());
}

// The second instance never hears of the track name or the mode except through the chunks, so what
// it holds and saves again can come from the restore alone.
TEST_F(FakePlugInHost, SavedChunksRestoreAnotherInstanceFromAnotherHostThread) {
  HostInstance* first = NewInstance("first");
  ASSERT_NE(first, nullptr);
  const char kTrack[] = "Lead vocal";
  // The size passed includes the terminating zero, 11 bytes for this name. The chunk checked below
  // holds the 10 characters without it.
  ASSERT_EQ(first->Effect().NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, kTrack, sizeof(kTrack)),
            AAX_SUCCESS);
  ASSERT_EQ(first->Effect().UpdateParameterNormalizedValue("Mode", 0.5, AAX_eUpdateSource_Automation), AAX_SUCCESS);
  std::vector<aaxhost::SavedChunk> saved;
  AAX_Result result = -1;
  ASSERT_TRUE(host.RunOn("save", [&] { result = first->SaveChunks(saved); }));
  ASSERT_EQ(result, AAX_SUCCESS);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].chunkId, AAX_FourCharCode("prmv"));  // the base's chunk first, then the plug-in's
  EXPECT_EQ(saved[1].chunkId, AAX_FourCharCode("fkst"));
  EXPECT_EQ(std::string(saved[1].data.begin(), saved[1].data.end()), "Lead vocal");

  HostInstance* second = NewInstance("second");
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(host.RunOn("restore", [&] { result = second->RestoreChunks(saved); }));
  EXPECT_EQ(result, AAX_SUCCESS);
  double mode = 0;
  EXPECT_EQ(second->Effect().GetParameterNormalizedValue("Mode", &mode), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(mode, 0.5);
  std::vector<aaxhost::SavedChunk> again;
  // Saved this time on the test's own thread. Equal bytes in both chunks show that saving,
  // restoring and saving again loses nothing.
  ASSERT_EQ(second->SaveChunks(again), AAX_SUCCESS);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].data, saved[0].data);
  EXPECT_EQ(again[1].data, saved[1].data);
}

TEST_F(FakePlugInHost, TheViewOpensInTheOffscreenContainerAndCloses) {
  HostInstance* instance = NewInstance("a");
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
  ASSERT_NE(instance->GUI(), nullptr);
  AAX_Point size;
  ASSERT_EQ(instance->GUI()->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 400.0f);
  EXPECT_EQ(size.vert, 300.0f);
  // Opening asks the container for a size once, and the container's window takes on the 400 that
  // the view itself reports.
  ASSERT_EQ(instance->ViewContainer().SizeRequests().size(), 1u);
  EXPECT_EQ(instance->ViewContainer().WindowSize().horz, 400.0f);
  // Taking the container away ends the view but not the GUI object, which still answers, now with
  // a null-object error. CloseView must succeed even so, and it is what lets go of the GUI object.
  ASSERT_EQ(instance->GUI()->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(instance->GUI()->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(instance->CloseView(), AAX_SUCCESS);
  EXPECT_EQ(instance->GUI(), nullptr);
}

TEST_F(FakePlugInHost, TheMessageLoopRunsOnlyOnTheMessageThread) {
  AAX_Result result = AAX_SUCCESS;
  // A local of the test body, so the service is released before the fixture's host, and the
  // library with it, goes away.
  std::unique_ptr<AAX_IMessageLoopService> service(host.Library().CreateMessageLoopService(&result));
  ASSERT_EQ(result, AAX_SUCCESS);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->RunMessageLoop(1), AAX_SUCCESS);
  // A negative duration is accepted and does not count as an error.
  EXPECT_EQ(service->RunMessageLoop(-5), AAX_SUCCESS);
  AAX_Result elsewhere = AAX_SUCCESS;
  std::thread other([&] { elsewhere = service->RunMessageLoop(1); });
  // The join comes before the result is read, so the two threads never touch it at the same time.
  other.join();
  EXPECT_EQ(elsewhere, AAX_ERROR_NOT_MESSAGE_THREAD);
}

}  // namespace
