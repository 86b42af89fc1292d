// The discovery module on its owner's side: the hand-over of posted updates, their coalescing per
// system, the known systems a newly attached target is owed, the order of the event bits, and the
// targets' attachment. The discovery thread is never started: the tests post as it would.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sstream>

#include "DiscoveryTestSupport.h"
#include "glue/CoreDiscoveryImplementation.h"
#include "glue/SharedCoreDiscovery.h"

using namespace discoverytest;
using orvacommon::CoreDiscoveryImplementation;
using orvacommon::CoreDiscoveryModule;

namespace {

/** A module dispatched by hand, with one target. */
struct Scene {
  Scene() : module(&mechanism) {}
  ~Scene() { target.SetDiscoveryModule(nullptr); }

  CoreDiscoveryImplementation& Thread() { return *module.GetImplementation(); }

  /** Runs the steps: "post <name> <version>", "lose <name>", "sleep", "wake" (as the discovery
   *  thread posts them), "attach", "detach" (the target) and "dispatch" (the owner's turn). */
  void Run(const std::string& script) {
    std::istringstream steps(script);
    std::string step;
    while (std::getline(steps, step, ';')) {
      std::istringstream words(step);
      std::string verb, name;
      int version = 0;
      words >> verb >> name >> version;
      if (verb == "post") Thread().PostDiscoveryUpdate(name.c_str(), MakeInfo(version));
      else if (verb == "lose") Thread().PostDiscoveryUpdate(name.c_str(), ConstMessageRef());
      else if (verb == "sleep") Thread().PostSleepNotice();
      else if (verb == "wake") Thread().PostWakeNotice();
      else if (verb == "attach") target.SetDiscoveryModule(&module);
      else if (verb == "detach") target.SetDiscoveryModule(nullptr);
      else if (verb == "dispatch") mechanism.DispatchCallbacks();
      else ADD_FAILURE() << "unknown step: " << step;
    }
  }

  TestCallbackMechanism mechanism;
  CoreDiscoveryModule module;
  RecordingTarget target;
};

TEST(CoreDiscoveryModule, DispatchesUpdatesKnownSystemsAndEventsInOrder) {
  struct Case {
    const char* what;
    const char* script;
    const char* heard;  // by the target
    const char* known;  // the module's known systems afterwards
  };
  const Case cases[] = {
      {"a new target gets the known systems before the batch", "post A 1; post B 2; dispatch; attach; post C 3; dispatch",
       "A=1 B=2 C=3", "A=1 B=2 C=3"},
      {"a new target never gets the old state of a system the batch removes",
       "post A 1; post B 2; dispatch; attach; lose B; dispatch", "A=1 B-", "A=1"},
      {"a new target gets a changed system once, in its new state", "post A 1; dispatch; attach; post A 2; dispatch",
       "A=2", "A=2"},
      {"found and lost before a dispatch: delivered once, gone", "attach; post A 1; lose A; dispatch", "A-", ""},
      {"several changes before a dispatch: delivered once, the latest", "attach; post A 1; post A 2; post A 3; dispatch",
       "A=3", "A=3"},
      {"a replaced update keeps its place", "attach; post A 1; post B 1; post A 2; dispatch", "A=2 B=1", "A=2 B=1"},
      {"a known system that changes keeps its place", "post A 1; post B 1; dispatch; post A 2; dispatch", "", "A=2 B=1"},
      {"attaching alone brings the known systems", "post A 1; dispatch; attach; dispatch", "A=1", "A=1"},
      {"attaching to the same module again owes nothing", "attach; post A 1; dispatch; attach; dispatch", "A=1", "A=1"},
      {"attaching again after a detach owes everything again",
       "post A 1; dispatch; attach; dispatch; detach; attach; dispatch", "A=1 A=1", "A=1"},
      {"a detached target hears nothing", "attach; dispatch; detach; post A 1; sleep; dispatch", "", "A=1"},
      {"sleep then wake before a dispatch: only the wake", "attach; dispatch; sleep; wake; dispatch", "wake", ""},
      {"wake then sleep before a dispatch: only the sleep", "attach; dispatch; wake; sleep; dispatch", "sleep", ""},
      {"updates come before sleep", "attach; dispatch; sleep; post A 1; dispatch", "A=1 sleep", "A=1"},
      {"updates come before wake", "attach; dispatch; wake; lose B; post A 1; dispatch", "B- A=1 wake", "A=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.Run(c.script);
    EXPECT_EQ(scene.target.Take(), c.heard);
    EXPECT_EQ(DescribeSystems(scene.module.GetKnownSystems()), c.known);
  }
}

TEST(CoreDiscoveryModule, ABurstOfPostsSignalsTheOwnerOnce) {
  Scene scene;
  scene.Run("attach; post A 1; post B 1; post A 2; sleep; wake");
  EXPECT_EQ(scene.mechanism.GetNumSignals(), 1);
  scene.Run("dispatch");
  EXPECT_EQ(scene.target.Take(), "A=2 B=1 wake");
}

TEST(CoreDiscoveryModule, ATargetMovesBetweenModulesAndLeavesWhenDestroyed) {
  Scene first, second;
  first.Run("post A 1; dispatch");
  second.Run("post B 1; dispatch");

  RecordingTarget target(&first.module);
  first.Run("dispatch");
  EXPECT_EQ(target.Take(), "A=1");

  target.SetDiscoveryModule(&second.module);
  first.Run("post A 2; dispatch");
  second.Run("dispatch");
  EXPECT_EQ(target.Take(), "B=1");
  EXPECT_EQ(target.GetDiscoveryModule(), &second.module);

  {
    RecordingTarget shortLived(&second.module);
  }
  second.Run("post B 2; dispatch");  // must not reach the destroyed target
  EXPECT_EQ(target.Take(), "B=2");
  target.SetDiscoveryModule(nullptr);
}

TEST(CoreDiscoveryModule, ATargetThatLeavesInsideItsCallHearsNothingMore) {
  Scene scene;
  scene.Run("attach");
  RecordingTarget second(&scene.module);
  scene.target.onCall = [&scene](const std::string&) { scene.target.SetDiscoveryModule(nullptr); };
  scene.Run("post A 1; post B 1; dispatch");
  EXPECT_EQ(scene.target.Take(), "A=1");
  EXPECT_EQ(second.Take(), "A=1 B=1");
  second.SetDiscoveryModule(nullptr);
}

TEST(CoreDiscoveryModule, DestructionDetachesTheTargetsWithoutCallingThem) {
  TestCallbackMechanism mechanism;
  RecordingTarget outliving;
  auto* module = new CoreDiscoveryModule(&mechanism);
  outliving.SetDiscoveryModule(module);
  module->GetImplementation()->PostDiscoveryUpdate("A", MakeInfo(1));
  delete module;

  EXPECT_EQ(outliving.GetDiscoveryModule(), nullptr);
  mechanism.DispatchCallbacks();  // the module's pending bits went with it
  EXPECT_EQ(outliving.Take(), "");
  // Destroying the target now must not reach the freed module (the sanitizer build shows it).
}

TEST(CoreDiscoveryModule, AFailedStartKeepsThePreviousInterval) {
  // Both ways of starting: a thread of the module's own, and the process's shared thread, which a
  // refused start must not leave behind in the registry.
  for (const bool shares : {false, true}) {
    SCOPED_TRACE(shares ? "shared thread" : "own thread");
    TestCallbackMechanism mechanism;
    CoreDiscoveryModule module(&mechanism);
    module.SetSharesDiscoveryThread(shares);
    // Called while descriptors are free: UBSan's type check of a member call caches each object
    // type it has seen, and on a miss it probes the object's memory through a pipe, which the tight
    // limit below would refuse (a false "invalid vptr" report). So the limit only hits the thread's
    // sockets.
    EXPECT_FALSE(module.GetImplementation()->IsInternalThreadRunning());

    // The sanitizer's dynamic-type check reads the process's memory map through a descriptor: the
    // same calls made once before the limit fill its cache, so it has no need of one under the limit.
    module.GetImplementation()->ShutdownInternalThread(true);
    module.GetImplementation()->ClearPendingUpdates();
    (void)module.GetImplementation()->IsInternalThreadRunning();
    // The refused shared start makes and destroys the module that would hold the shared thread:
    // one made and destroyed here first, so that its destruction's checks are cached too.
    { CoreDiscoveryModule unstarted(nullptr); }

    // No descriptor is left for the thread's wake-up sockets, so the thread cannot start.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const status_t started = module.Start(500000);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_TRUE(started.IsError());
    EXPECT_EQ(module.GetQueryInterval(), 0u);
    EXPECT_FALSE(module.GetImplementation()->IsInternalThreadRunning());
    EXPECT_EQ(orvacommon::SharedCoreDiscovery::GetNumThreads(), 0u);
  }
}

}  // namespace

TEST(CoreDiscoveryModule, AListenerOfAnotherModulesThreadHearsItsKnownSystemsThenEveryPost) {
  // How the modules of several plug-in instances share one discovery thread: the thread's
  // implementation posts to each listener's as well; one added late first gets the systems known.
  Scene thread, early, late;
  thread.Thread().ServeListenersOnly();
  ASSERT_TRUE(thread.Thread().AddListener(&early.Thread()));
  early.Run("attach");
  thread.Run("attach; post A 1; post B 1; lose B; post C 1; post A 2");
  ASSERT_TRUE(thread.Thread().AddListener(&late.Thread()));
  late.Run("attach");
  thread.Run("sleep; post D 1");
  early.Run("dispatch");
  late.Run("dispatch");
  EXPECT_EQ(early.target.Take(), "A=2 B- C=1 D=1 sleep");
  EXPECT_EQ(late.target.Take(), "A=2 C=1 D=1 sleep");  // the gone one is not replayed

  thread.Thread().RemoveListener(&early.Thread());
  thread.Run("lose C; dispatch");
  early.Run("dispatch");
  late.Run("dispatch");
  EXPECT_EQ(early.target.Take(), "");
  EXPECT_EQ(late.target.Take(), "C-");
  EXPECT_EQ(thread.target.Take(), "");  // the holder's own module never hears anything
  thread.Thread().RemoveListener(&late.Thread());
}
