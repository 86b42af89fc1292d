#include "juce/JUCEDispatchHub.h"

#include <new>

#include "juce/JUCECallbackMechanism.h"

namespace zorbel {

namespace {
// The hub and its users, guarded by gHubMutex. The hub lives in static storage, so that making it
// cannot fail for want of memory; nothing is left to destroy when the library unloads, since the
// last mechanism destroyed the hub.
std::mutex gHubMutex;
alignas(JUCEDispatchHub) unsigned char gHubStorage[sizeof(JUCEDispatchHub)];
JUCEDispatchHub* gHub = nullptr;
uint32 gHubUsers = 0;
}  // namespace

JUCEDispatchHub* JUCEDispatchHub::Acquire() {
  std::lock_guard<std::mutex> lock(gHubMutex);
  if (gHub == nullptr) gHub = new (gHubStorage) JUCEDispatchHub();
  gHubUsers++;
  return gHub;
}

void JUCEDispatchHub::Release(JUCEDispatchHub* hub, JUCECallbackMechanism* mechanism) {
  {
    std::lock_guard<std::mutex> lock(hub->mMutex);
    if (mechanism->mListed) {
      JUCECallbackMechanism* previous = nullptr;
      for (JUCECallbackMechanism* m = hub->mFirst; m != mechanism; m = m->mNextListed) previous = m;
      (previous != nullptr ? previous->mNextListed : hub->mFirst) = mechanism->mNextListed;
      if (hub->mLast == mechanism) hub->mLast = previous;
      mechanism->mNextListed = nullptr;
      mechanism->mListed = false;
      hub->mNumListed--;
    }
  }
  std::lock_guard<std::mutex> lock(gHubMutex);
  if (--gHubUsers == 0) {
    gHub->~JUCEDispatchHub();
    gHub = nullptr;
  }
}

JUCEDispatchHub::~JUCEDispatchHub() { cancelPendingUpdate(); }

void JUCEDispatchHub::Signal(JUCECallbackMechanism* mechanism) {
  bool wasEmpty;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mechanism->mListed) return;
    wasEmpty = (mFirst == nullptr);
    mechanism->mListed = true;
    mechanism->mNextListed = nullptr;
    (mLast != nullptr ? mLast->mNextListed : mFirst) = mechanism;
    mLast = mechanism;
    mNumListed++;
  }
  // Posted outside the mutex: the framework's queue takes a lock of its own.
  if (wasEmpty) triggerAsyncUpdate();
}

JUCECallbackMechanism* JUCEDispatchHub::TakeFirst(bool& moreListed) {
  std::lock_guard<std::mutex> lock(mMutex);
  JUCECallbackMechanism* first = mFirst;
  if (first != nullptr) {
    mFirst = first->mNextListed;
    if (mFirst == nullptr) mLast = nullptr;
    first->mNextListed = nullptr;
    first->mListed = false;
    mNumListed--;
  }
  moreListed = (mFirst != nullptr);
  return first;
}

void JUCEDispatchHub::handleAsyncUpdate() {
  // At most as many dispatches as were listed now: a subscriber that asks again from inside its
  // callback, or a worker that keeps signalling, waits for the next message instead of holding the
  // message thread here.
  uint32 budget;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    budget = mNumListed;
  }
  for (; budget > 0; budget--) {
    bool moreListed;
    JUCECallbackMechanism* mechanism = TakeFirst(moreListed);
    if (mechanism == nullptr) break;
    // The rest of the list has a message waiting before this dispatch begins: a modal loop inside
    // it then still serves the other mechanisms, and what stays listed past the budget is served
    // next. (A signal that finds the list empty posts its own.) The message finds nothing to do
    // when this one gets through the list first.
    if (moreListed) triggerAsyncUpdate();
    mechanism->DispatchCallbacks();
  }
}

}  // namespace zorbel
