/*
 * Drives one plug-in library through its life: load, startup, registration, instances, shutdown
 * and unload. Registration fills a recording collection, from whose first effect the instance and
 * GUI procedures are looked up. Calls meant for other threads are posted to named workers while
 * the calling thread keeps the message loop turning. Objects made by the library are released
 * before it is unloaded.
 */
#include "TestHost.h"

#include <thread>

namespace aaxhost {

namespace {

constexpr char kMainThreadName[] = "main";
// RunOn looks at the task's ticket between slices, so this is roughly how late it may notice the
// end of a task or the deadline.
constexpr int32_t kPumpSliceMilliseconds = 2;

}  // namespace

// The constructing thread is recorded as the main one, which ThreadName later compares against.
TestHost::TestHost(const TestHostOptions& options) : mOptions(options), mMainThread(std::this_thread::get_id()) {}

// The order matters: instances go while the library is still started, and the workers end before
// Unload, since their tasks may run code that lives in the library.
TestHost::~TestHost() {
  mInstances.clear();
  if (mStarted) Shutdown();
  mThreads.clear();
  mRegistration.reset();
  mLibrary.Unload();
}

bool TestHost::Load(const std::string& path, std::string& error) {
  // A folder already set means an earlier Load arranged HOME, so another Load reuses it instead of
  // making a second one.
  if (!mOptions.leaveHomeAlone && mHome.Folder().empty()) {
    if (!mOptions.homeFolder.empty()) {
      mHome.UseFolder(mOptions.homeFolder);
    } else if (!mHome.Create(error)) {
      return false;
    }
    if (mOptions.keepHome) mHome.Keep();
  }
  return mLibrary.Load(path, error);
}

// When the library's startup fails, mStarted stays false and the destructor skips Shutdown. A
// message-loop service that fails does not change the returned result; it shows in
// outServiceResult, and Pump sleeps if no service was given.
AAX_Result TestHost::Startup(AAX_Result* outServiceResult) {
  const AAX_Result result = mLibrary.Startup();
  if (result != AAX_SUCCESS) return result;
  mStarted = true;
  AAX_Result serviceResult = AAX_SUCCESS;
  mMessageLoop.reset(mLibrary.CreateMessageLoopService(&serviceResult));
  if (outServiceResult) *outServiceResult = serviceResult;
  mDiagnostics.reset(mLibrary.CreateDiagnosticsService(nullptr));
  // A folder that cannot be named leaves every snapshot refused, which the steps report.
  if (mDiagnostics)
    (void)mDiagnostics->SetSnapshotFolder(mOptions.snapshotFolder.empty() ? "." : mOptions.snapshotFolder.c_str());
  return result;
}

// The services are deleted first because they belong to the library being shut down. Clearing
// mStarted keeps the destructor from shutting down a second time.
AAX_Result TestHost::Shutdown() {
  mDiagnostics.reset();
  mMessageLoop.reset();
  mStarted = false;
  return mLibrary.Shutdown();
}

// Replaces the previous collection before the library is called, so the earlier registration is
// gone even if this one fails. Fetch Effect() again afterwards.
AAX_Result TestHost::Register(const HostFeatures& features, bool throwFromNewDescriptor) {
  mRegistration = std::make_unique<RecordingCollection>(features);
  mRegistration->ThrowFromNewDescriptor(throwFromNewDescriptor);
  return mLibrary.RegisterPlugin(mRegistration.get());
}

const RecordingEffectDescriptor* TestHost::Effect() const {
  if (!mRegistration || mRegistration->Effects().empty()) return nullptr;
  return mRegistration->Effects().front().descriptor;
}

// The early failures leave an existing instance of that name alone. Once the procedure is known,
// the old instance is destroyed before the new object is made, so a procedure that gives no object
// leaves the name empty, and pointers to the old instance are no longer valid.
HostInstance* TestHost::CreateInstance(const std::string& name, std::string* outError) {
  const RecordingEffectDescriptor* effect = Effect();
  auto fail = [outError](const char* why) -> HostInstance* {
    if (outError) *outError = why;
    return nullptr;
  };
  if (effect == nullptr) return fail("no effect registered");
  auto create = reinterpret_cast<AAX_CreateEffectParametersProc>(effect->ProcPtr(AAX_ProcPtrID_Create_EffectParameters));
  if (create == nullptr) return fail("the effect registered no effect-parameters procedure");
  DestroyInstance(name);
  AAX_IEffectParameters* parameters = create();
  if (parameters == nullptr) return fail("the effect-parameters procedure gave no object");
  // The slot is made after the null check, so a failed creation adds no empty entry to the map.
  auto& slot = mInstances[name];
  slot = std::make_unique<HostInstance>(name, parameters);
  return slot.get();
}

HostInstance* TestHost::Instance(const std::string& name) {
  const auto found = mInstances.find(name);
  return (found == mInstances.end()) ? nullptr : found->second.get();
}

bool TestHost::DestroyInstance(const std::string& name) { return mInstances.erase(name) != 0; }

AAX_CreateEffectGUIProc TestHost::GUIProc() const {
  const RecordingEffectDescriptor* effect = Effect();
  return effect ? reinterpret_cast<AAX_CreateEffectGUIProc>(effect->ProcPtr(AAX_ProcPtrID_Create_EffectGUI)) : nullptr;
}

// On the main thread the task runs inline and timeout has no effect. Elsewhere the wait pumps
// rather than blocks, so a task that needs the message loop to make progress can finish. After a
// false return the task is not withdrawn and may still run, so whatever it captured by reference
// must outlive it.
bool TestHost::RunOn(const std::string& thread, const std::function<void()>& task, std::chrono::milliseconds timeout) {
  if (thread.empty() || (thread == kMainThreadName)) {
    task();
    return true;
  }
  auto& worker = mThreads[thread];
  if (!worker) worker = std::make_unique<HostThread>(thread);
  const HostThread::Ticket done = worker->Post(task);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Completion is tested before the deadline, so a task that ended during the last slice still
  // counts as done.
  while (!done->load()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(kPumpSliceMilliseconds);
  }
  return true;
}

AAX_Result TestHost::Pump(int32_t milliseconds) {
  if (mMessageLoop) return mMessageLoop->RunMessageLoop(milliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return AAX_SUCCESS;
}

// The returned function holds this host's address and must not be called after the host is gone.
std::function<void()> TestHost::Pumper() {
  return [this] { Pump(kPumpSliceMilliseconds); };
}

std::string TestHost::ThreadName(std::thread::id thread) const {
  if (thread == mMainThread) return kMainThreadName;
  for (const auto& entry : mThreads)
    if (entry.second && (entry.second->Id() == thread)) return entry.first;
  return "another thread";
}

}  // namespace aaxhost
