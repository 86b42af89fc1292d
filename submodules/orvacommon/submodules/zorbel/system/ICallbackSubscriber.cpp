/*
 * Ties a subscriber to at most one mechanism, leaving the old before joining the new, and forwards
 * its requests there.
 */
#include "system/ICallbackSubscriber.h"

#include "system/ICallbackMechanism.h"

namespace zorbel {

// Null first, because SetCallbackMechanism reads the old value.
ICallbackSubscriber::ICallbackSubscriber(ICallbackMechanism* mechanism) : mMechanism(nullptr) {
  SetCallbackMechanism(mechanism);
}

ICallbackSubscriber::~ICallbackSubscriber() { SetCallbackMechanism(nullptr); }

void ICallbackSubscriber::SetCallbackMechanism(ICallbackMechanism* mechanism) {
  if (mechanism == mMechanism) return;
  if (mMechanism) mMechanism->UnregisterSubscriber(this);
  mMechanism = mechanism;
  if (mMechanism) mMechanism->RegisterSubscriber(this);
}

void ICallbackSubscriber::RequestCallback(uint32 setBits, uint32 clearBits) {
  // With 0x5 pending, setBits 0x2 and clearBits 0x1 give 0x6.
  if (mMechanism) mMechanism->RequestCallback(this, setBits, clearBits);
}

}  // namespace zorbel
