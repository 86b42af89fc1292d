#include "dataio/WakeupSignalDataIO.h"

#include "net/SocketFunctions.h"

namespace zorbel {

int32 WakeupSignalDataIO::Read(void* buffer, uint32 size) {
  if (size == 0) return 0;  // the signal stays raised for a read that can take its byte
  const int32 taken = TakeWakeupSignal(mSignal);
  if (taken <= 0) return taken;
  *static_cast<uint8*>(buffer) = kSignalByte;
  return 1;
}

int32 WakeupSignalDataIO::Write(const void* /*bytes*/, uint32 /*size*/) { return -1; }

}  // namespace zorbel
