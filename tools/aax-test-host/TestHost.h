// aaxhost::TestHost: a console host for one plug-in library, for tests and the demonstration. It
// loads the library (only in a private network namespace, with HOME in a temporary folder unless
// told otherwise), starts it up on the calling thread, which becomes the plug-in's message thread
// and pumps the library's message loop between steps, registers with a recording collection,
// creates instances through the registered procedures, and makes parameter and chunk calls on host
// threads of its own while the main thread keeps pumping.
//
//   aaxhost::TestHost host;
//   std::string error;
//   if (!host.Load(path, error)) ...;
//   host.Startup();
//   host.Register(aaxhost::HostFeatures());
//   aaxhost::HostInstance* a = host.CreateInstance("a");
//   host.RunOn("host", [&] { a->Effect().UpdateParameterNormalizedValue("Gain", 0.5, ...); });
//
// Lives on the main thread; everything but RunOn's tasks is called there.
#ifndef AAXHOST_TESTHOST_H
#define AAXHOST_TESTHOST_H

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "HostFeatures.h"
#include "HostInstance.h"
#include "HostThread.h"
#include "PlugInLibrary.h"
#include "RecordingCollection.h"
#include "TemporaryHome.h"

namespace aaxhost {

struct TestHostOptions {
  /** HOME for the plug-in: empty makes a temporary folder (removed at the end unless keepHome). */
  std::string homeFolder;
  bool keepHome = false;
  /** Leaves HOME as it is (only for a caller that has already pointed it somewhere safe). */
  bool leaveHomeAlone = false;
  /** The folder the diagnostics service may write snapshots into (empty: the current folder). */
  std::string snapshotFolder;
};

class TestHost {
 public:
  explicit TestHost(const TestHostOptions& options = TestHostOptions());
  /** Destroys the instances, shuts the library down if it was started, ends the host threads and
   *  unloads the library. */
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  /** Points HOME as the options say, then loads the library (PlugInLibrary::Load). */
  bool Load(const std::string& path, std::string& error);
  PlugInLibrary& Library() { return mLibrary; }
  /** The plug-in's HOME while the host lives (empty when left alone). */
  const std::string& HomeFolder() const { return mHome.Folder(); }

  /** ACFStartup, then the library's message-loop service (outServiceResult: its result) and its
   *  diagnostics service, when it offers one, with the snapshot folder of the options named. */
  AAX_Result Startup(AAX_Result* outServiceResult = nullptr);
  /** Deletes the services, then ACFShutdown. */
  AAX_Result Shutdown();
  /** The library's diagnostics service while started; null when it offers none. */
  AAX_IDiagnosticsService* Diagnostics() { return mDiagnostics.get(); }
  bool IsStarted() const { return mStarted; }

  /** A registration with a new recording collection, kept until the next one. */
  AAX_Result Register(const HostFeatures& features, bool throwFromNewDescriptor = false);
  /** Null before the first registration. */
  RecordingCollection* LastRegistration() { return mRegistration.get(); }
  /** The first effect of the last registration; null when none was added. */
  const RecordingEffectDescriptor* Effect() const;

  /** A new instance through the effect's procedure 0; null and the reason when there is no
   *  effect, no procedure, or it gives no object. An existing name is replaced (destroyed first). */
  HostInstance* CreateInstance(const std::string& name, std::string* outError = nullptr);
  HostInstance* Instance(const std::string& name);
  /** Uninitialises (when initialised) and deletes the instance; false when there is none. */
  bool DestroyInstance(const std::string& name);
  /** The effect's GUI procedure (procedure 1), null when none. */
  AAX_CreateEffectGUIProc GUIProc() const;

  /** Runs task on the named host thread (made on first use; "main" runs it here at once) and
   *  pumps the message loop until it has run; false when it has not run within timeout. */
  bool RunOn(const std::string& thread, const std::function<void()>& task,
             std::chrono::milliseconds timeout = std::chrono::seconds(60));
  /** Runs the plug-in's message loop for milliseconds (sleeps when the library offers none). */
  AAX_Result Pump(int32_t milliseconds);
  /** A pump function for waiters: one short round of the message loop. */
  std::function<void()> Pumper();
  /** "main" for the thread that made the host, a host thread's name, else "another thread". */
  std::string ThreadName(std::thread::id thread) const;

 private:
  TestHostOptions mOptions;
  const std::thread::id mMainThread;
  TemporaryHome mHome;
  PlugInLibrary mLibrary;
  bool mStarted = false;
  std::unique_ptr<AAX_IMessageLoopService> mMessageLoop;
  std::unique_ptr<AAX_IDiagnosticsService> mDiagnostics;
  std::unique_ptr<RecordingCollection> mRegistration;
  std::map<std::string, std::unique_ptr<HostInstance>> mInstances;
  std::map<std::string, std::unique_ptr<HostThread>> mThreads;
};

}  // namespace aaxhost

#endif
