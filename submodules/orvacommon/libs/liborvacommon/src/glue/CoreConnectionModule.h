// orvacommon::CoreConnectionModule: the owner's handle on the live link to one Zonegram system.
//
// The plug-in's client makes one per connection attempt, by address or by system name, bound to
// its callback mechanism; starts it; lends its two gateways to its listeners; and stops and deletes
// it when the user connects elsewhere or the instance goes away. The module owns a
// CoreConnectionImplementation: the connection thread with its two TCP sessions and the two gateway
// stacks, held inside the module so that a module always has both. The gateway pointers are good from construction to destruction and never change.
//
//   CoreConnectionTarget target;
//   (void)target.SetFromString("[::1]");                 // processor index 0: 38002 and 38001
//   CoreConnectionModule* module = new (std::nothrow) CoreConnectionModule(&mechanism, target);
//   (void)module->Start();
//   subscriber.ChangeGateway(module->GetMixerGateway(), true);
//   ...
//   delete module;                                       // joins the thread; the stacks hear the loss
//
// Lives on the owner thread (its callback mechanism's dispatch thread): construction, Start, Stop,
// DispatchCallbacks and destruction run there. The connection thread reads the name and the target
// only while it starts.
#ifndef ORVACOMMON_GLUE_CORECONNECTIONMODULE_H
#define ORVACOMMON_GLUE_CORECONNECTIONMODULE_H

#include "glue/CoreConnectionImplementation.h"
#include "glue/CoreConnectionTarget.h"
#include "system/ICallbackSubscriber.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class CoreConnectionModule : public zorbel::ICallbackSubscriber, public zorbel::RefCountable {
 public:
  /** Connects by address: the target's port word names the processor index (see
   *  CoreConnectionTarget); the name stays empty. The thread does not run yet. */
  CoreConnectionModule(zorbel::ICallbackMechanism* mechanism, const CoreConnectionTarget& target);
  /** Connects by name: the sessions look the system up (the target is the reset one). */
  CoreConnectionModule(zorbel::ICallbackMechanism* mechanism, const zorbel::String& systemName);
  /** The implementation goes first: it joins the thread and resets the destinations. */
  ~CoreConnectionModule() override;

  /** Success and nothing else when started. Otherwise stops any thread and resets the
   *  destinations (as Stop does), then starts the connection thread: success marks the module
   *  started; the thread's error leaves it stopped. */
  zorbel::status_t Start();
  /** When started: joins the thread, resets both destinations, clears the started mark. */
  void Stop();
  bool IsStarted() const { return mStarted; }

  /** Largest size a compressed Message from the system may inflate to (a frame whose body states
   *  more is refused and its session reconnects); kDefaultMaxInflatedBytes (64 MiB) at
   *  first. Read by the connection thread when it starts: set it before Start. */
  void SetMaxInflatedMessageSize(zorbel::uint32 maxBytes) { mMaxInflatedMessageSize = maxBytes; }
  zorbel::uint32 GetMaxInflatedMessageSize() const { return mMaxInflatedMessageSize; }

  /** Passes the bits (1 and 8) to the implementation unchanged. */
  void DispatchCallbacks(zorbel::uint32 eventBits) override;

  CompleteControlPointValueUpdateGateway* GetMixerGateway() { return &mImplementation.GetControlPointStack(); }
  CompleteAutomationUpdateGateway* GetAutomationGateway() { return &mImplementation.GetAutomationStack(); }

  const zorbel::String& GetSystemName() const { return mSystemName; }
  const CoreConnectionTarget& GetTarget() const { return mTarget; }
  CoreConnectionImplementation& GetImplementation() { return mImplementation; }

 private:
  friend class CoreConnectionImplementation;
  /** Asks the mechanism for a dispatch of this module with the bits (any thread). */
  void RequestEventBits(zorbel::uint32 setBits) { RequestCallback(setBits, 0); }

  const zorbel::String mSystemName;
  const CoreConnectionTarget mTarget;
  bool mStarted;
  zorbel::uint32 mMaxInflatedMessageSize;
  CoreConnectionImplementation mImplementation;  // last: built once the fields above are set
};

typedef zorbel::Ref<CoreConnectionModule> CoreConnectionModuleRef;

}  // namespace orvacommon

#endif
