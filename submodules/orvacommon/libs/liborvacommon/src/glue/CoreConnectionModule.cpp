/*
 * Guards the connection thread with a started mark, so that repeated Start or Stop calls do
 * nothing, and passes callback bits on to the implementation, which does the work.
 */
#include "glue/CoreConnectionModule.h"

#include "glue/ConnectionProtocol.h"

namespace orvacommon {

using zorbel::status_t;

CoreConnectionModule::CoreConnectionModule(zorbel::ICallbackMechanism* mechanism, const CoreConnectionTarget& target)
    : zorbel::ICallbackSubscriber(mechanism), mTarget(target), mStarted(false),
      mMaxInflatedMessageSize(kDefaultMaxInflatedBytes), mImplementation(this) {}

CoreConnectionModule::CoreConnectionModule(zorbel::ICallbackMechanism* mechanism, const zorbel::String& systemName)
    : zorbel::ICallbackSubscriber(mechanism),
      mSystemName(systemName),
      mTarget(),
      mStarted(false),
      mMaxInflatedMessageSize(kDefaultMaxInflatedBytes),
      mImplementation(this) {}

CoreConnectionModule::~CoreConnectionModule() {}

status_t CoreConnectionModule::Start() {
  if (mStarted) return zorbel::kOK;
  // Runs even though the module is not started, so that the new thread begins with reset
  // destinations.
  mImplementation.ShutdownAndResetDestinations();
  ZRETURN_ON_ERROR(mImplementation.StartConnectionThread());
  // Reached only on success; after an error the mark stays false, and Start can be called again.
  mStarted = true;
  return zorbel::kOK;
}

void CoreConnectionModule::Stop() {
  if (!mStarted) return;
  mImplementation.ShutdownAndResetDestinations();
  mStarted = false;
}

void CoreConnectionModule::DispatchCallbacks(zorbel::uint32 eventBits) { mImplementation.DispatchCallbacks(eventBits); }

}  // namespace orvacommon
