// orvacommon::CoreDiscoveryModule: the owner's side of the multicast discovery of Zonegram systems.
//
// The module runs one discovery thread (CoreDiscoveryImplementation), which pings the network once
// per query interval and posts each system whose information changed into a hand-over table; or,
// searching the host's own interfaces, it shares that thread with every module of the process that
// has the same settings (SharedCoreDiscovery), which posts into its table alike. The
// module takes that table at each dispatch of its callback mechanism, keeps the systems currently
// known and tells every attached IDiscoveryNotificationTarget, in attach order, about each system
// found, changed or gone, and about sleep and wake. However often a system changes between two
// dispatches, each target hears of it once, with its latest state.
//
//   CoreDiscoveryModule* module = new (std::nothrow) CoreDiscoveryModule(&mechanism);
//   target.SetDiscoveryModule(module);
//   (void)module->Start(500000);         // one ping every half second
//   ...
//   target.SetDiscoveryModule(nullptr);
//   delete module;                        // stops and joins the discovery thread
//
// Lives on its owner thread (the thread of its callback mechanism's dispatch): construction, Start,
// destruction, the targets and all their calls run there, with no lock held. Only the hand-over
// table is shared with the discovery thread, under the implementation's mutex.
#ifndef ORVACOMMON_GLUE_COREDISCOVERYMODULE_H
#define ORVACOMMON_GLUE_COREDISCOVERYMODULE_H

#include "message/Message.h"
#include "system/ICallbackSubscriber.h"
#include "util/Hashtable.h"
#include "util/IMulticastInterfaceProbe.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class CoreDiscoveryImplementation;
class IDiscoveryNotificationTarget;

/** Systems by name, each with its information Message. */
using DiscoveredSystemTable = zorbel::Hashtable<zorbel::String, zorbel::ConstMessageRef>;

class CoreDiscoveryModule : public zorbel::ICallbackSubscriber, public zorbel::RefCountable {
 public:
  /** Systems known at once by default: far above any show network, so that only a flood of
   *  forged replies meets the bound. */
  static constexpr zorbel::uint32 kDefaultMaxKnownSystems = 256;

  /** Event bits of the module. Sleep and wake each clear the other when requested. */
  enum : zorbel::uint32 {
    kEventUpdatesWaiting = 1,  // the hand-over table holds updates, or a new target waits
    kEventAboutToSleep = 2,
    kEventJustWokeUp = 4,
  };

  /** Registers with mechanism (none: the module never dispatches). optProbe chooses the discovery
   *  interfaces instead of the host's own (tests); it must outlive the module. The discovery
   *  thread is not started. */
  explicit CoreDiscoveryModule(zorbel::ICallbackMechanism* mechanism, IMulticastInterfaceProbe* optProbe = nullptr);

  /** Stops the discovery thread and waits for its end (leaves a shared one), forgets the known
   *  systems and detaches the targets that are still attached, without calling them. */
  ~CoreDiscoveryModule() override;

  /** (Re)starts discovery with a ping every queryIntervalMicros (which must be above 0): stops a
   *  running thread and waits for it, forgets the known systems without telling the targets (the
   *  systems found again arrive as ordinary updates) and starts a new thread. The error of starting
   *  the thread, and then the interval is the one from before the call. */
  zorbel::status_t Start(zorbel::uint64 queryIntervalMicros);

  /** Delivers what the bits announce to the targets: updates, then sleep, then wake. */
  void DispatchCallbacks(zorbel::uint32 eventBits) override;

  /** The interval of the running (or last) thread; 0 before the first Start. */
  zorbel::uint64 GetQueryInterval() const { return mQueryInterval; }

  /** Most systems known at once (kDefaultMaxKnownSystems until set). Replies of further systems
   *  are ignored, with one warning, until known ones expire, so that forged replies cannot grow
   *  the tables or the owner's work without end. Owner thread; a new bound takes effect at the
   *  next Start. */
  void SetMaxKnownSystems(zorbel::uint32 maxKnownSystems) { mMaxKnownSystemsSetting = maxKnownSystems; }
  zorbel::uint32 GetMaxKnownSystems() const { return mMaxKnownSystemsSetting; }

  /** The systems as last reported to the targets, in the order of their first report. */
  const DiscoveredSystemTable& GetKnownSystems() const { return mKnownSystems; }

  /** The discovery thread's object; the discovery thread posts through it. */
  CoreDiscoveryImplementation* GetImplementation() const { return mImplementation; }

  /** The probe given at construction; null for the host's interfaces. */
  IMulticastInterfaceProbe* GetInterfaceProbe() const { return mProbe; }

  /** Whether Start joins the process's shared discovery thread of its settings
   *  (SharedCoreDiscovery) instead of starting a thread of its own: the default for a module that
   *  searches the host's own interfaces, never for one with a probe. Takes effect at the next
   *  Start. */
  void SetSharesDiscoveryThread(bool shares) { mSharesThread = shares && mProbe == nullptr; }
  bool SharesDiscoveryThread() const { return mSharesThread; }

 private:
  friend class IDiscoveryNotificationTarget;
  friend class CoreDiscoveryImplementation;

  /** Asks the mechanism, if any, for a dispatch with these bits (any thread). */
  void RequestEventBits(zorbel::uint32 setBits, zorbel::uint32 clearBits);

  /** Bit 1: the batch and, first, the known systems for targets attached since the last time. */
  void DispatchUpdates();
  /** Calls each attached target in attach order, while it stays attached. */
  template <class Call>
  void ForEachTarget(const Call& call);

  zorbel::uint64 mQueryInterval;  // 0 until Start; read by the thread once at its start
  zorbel::uint32 mMaxKnownSystemsSetting;  // the owner's; copied by Start while no thread runs
  zorbel::uint32 mMaxKnownSystems;         // the running thread's; read by it once at its start
  // Attached targets in attach order; true while one still waits for the known systems.
  zorbel::Hashtable<IDiscoveryNotificationTarget*, bool> mTargets;
  DiscoveredSystemTable mKnownSystems;  // never holds a null Message
  IMulticastInterfaceProbe* mProbe;     // not owned; null: the host's interfaces
  CoreDiscoveryImplementation* mImplementation;  // owned; null only when it could not be made
  bool mSharesThread;  // Start joins the shared thread instead of starting mImplementation's
  bool mJoinedShared;  // mImplementation listens to a shared thread now
};

typedef zorbel::Ref<CoreDiscoveryModule> CoreDiscoveryModuleRef;

}  // namespace orvacommon

#endif
