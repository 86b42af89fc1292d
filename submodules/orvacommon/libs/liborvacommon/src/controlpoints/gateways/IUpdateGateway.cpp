/*
 * Counts nested update batches and numbers the outermost ones; the undo group calls are empty
 * defaults for derived gateways.
 */
#include "controlpoints/gateways/IUpdateGateway.h"

namespace orvacommon {

IUpdateGateway::IUpdateGateway() : mUpdateBatchSerial(0) {}

IUpdateGateway::~IUpdateGateway() = default;

void IUpdateGateway::BeginUndoGroup(const char* /*title*/) {}

void IUpdateGateway::EndUndoGroup(const char* /*title*/) {}

void IUpdateGateway::BeginUpdateBatch() {
  mUpdateBatchNestCount.Increment();
  // Tested after the increment: the first open batch takes a new serial, and batches nested in it
  // share that serial.
  if (mUpdateBatchNestCount.IsOutermost()) mUpdateBatchSerial = NextUpdateBatchSerial(mUpdateBatchSerial);
}

void IUpdateGateway::EndUpdateBatch() { (void)mUpdateBatchNestCount.Decrement(); }

zorbel::uint32 IUpdateGateway::NextUpdateBatchSerial(zorbel::uint32 serial) {
  const zorbel::uint32 next = serial + 1;  // unsigned: wraps to 0, which stands for "no batch yet"
  return next == 0 ? 1 : next;
}

}  // namespace orvacommon
