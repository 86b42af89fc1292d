// zorbel::WakeupSignalDataIO: the stream an event loop reads a wake-up signal through
// (CreateWakeupSignal), such as a worker thread's wake-up socket handed to a session whose
// gateway turns every wake-up into a signal Message (SignalMessageIOGateway).
//
// Each read that finds the signal raised takes it down and reads one 'S' byte, however often it
// was raised since the last read; a read that finds it down reads nothing (0). Nothing can be
// written to it (-1). Shutdown drops the signal reference. Used by one thread at a time; takes no
// lock.
#ifndef ZORBEL_DATAIO_WAKEUPSIGNALDATAIO_H
#define ZORBEL_DATAIO_WAKEUPSIGNALDATAIO_H

#include "dataio/DataIO.h"

namespace zorbel {

class WakeupSignalDataIO : public DataIO {
 public:
  /** The byte that a read of a raised signal gives. */
  static constexpr uint8 kSignalByte = 'S';

  explicit WakeupSignalDataIO(const ConstSocketRef& signal) : mSignal(signal) {}
  ~WakeupSignalDataIO() override { Shutdown(); }

  int32 Read(void* buffer, uint32 size) override;
  int32 Write(const void* bytes, uint32 size) override;
  void FlushOutput() override {}
  void Shutdown() override { mSignal.Reset(); }

  const ConstSocketRef& GetReadSelectSocket() const override { return mSignal; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mSignal; }

 private:
  ConstSocketRef mSignal;  // null after Shutdown
};

}  // namespace zorbel

#endif
