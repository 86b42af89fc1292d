/*
 * Keeps one thread-local pointer to the outermost batch, through which HoldSignal collects
 * mechanisms without a lock and nested batches stay passive.
 */
#include "system/CallbackSignalBatch.h"

#include "system/ICallbackMechanism.h"

namespace zorbel {

namespace {
thread_local CallbackSignalBatch* tOutermostBatch = nullptr;
}  // namespace

CallbackSignalBatch::CallbackSignalBatch() : mOuter(tOutermostBatch) {
  if (mOuter == nullptr) tOutermostBatch = this;
}

CallbackSignalBatch::~CallbackSignalBatch() {
  if (mOuter != nullptr) return;  // the outermost batch sends
  // Cleared before sending: a request made during the loop could otherwise match an entry already
  // sent and lose its signal.
  tOutermostBatch = nullptr;
  for (uint32 i = 0; i < mNumHeld; i++) ICallbackMechanism::SendHeldSignal(mHeld[i]);
}

bool CallbackSignalBatch::HoldSignal(ICallbackMechanism* mechanism) {
  CallbackSignalBatch* batch = tOutermostBatch;
  if (batch == nullptr) return false;
  for (uint32 i = 0; i < batch->mNumHeld; i++) {
    if (batch->mHeld[i] == mechanism) return true;
  }
  // Tested after the search, so a full batch still answers true for a mechanism it holds.
  if (batch->mNumHeld == kMaxHeldSignals) return false;
  batch->mHeld[batch->mNumHeld++] = mechanism;
  return true;
}

}  // namespace zorbel
