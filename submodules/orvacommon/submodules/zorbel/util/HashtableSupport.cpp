#include "util/HashtableSupport.h"

#include "system/LightMutex.h"

namespace zorbel {

namespace {
thread_local uint32 tInjectedFailures = 0;
}  // namespace

void InjectHashtableAllocationFailures(uint32 numFailures) { tInjectedFailures = numFailures; }

namespace hashtable_detail {
bool TakeInjectedAllocationFailure() {
  if (tInjectedFailures == 0) return false;
  --tInjectedFailures;
  return true;
}

const LightMutex& GetIndexBuildMutex() {
  static const LightMutex mutex;  // plain data: still usable while static objects are destroyed
  return mutex;
}
}  // namespace hashtable_detail

}  // namespace zorbel
