// What the libFuzzer targets share: quiet output that still formats every log record (so that the
// format strings meet the fuzzed values), the process set-up that sessions and threads need, the
// check that ends a run on a broken promise, objects made once for a whole run, and the reader of
// inputs made of tagged records.
#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/ByteOrder.h"
#include "syslog/LogLineCallback.h"
#include "syslog/SysLog.h"
#include "system/SetupSystem.h"

namespace fuzzsupport {

/** Formats every log record and drops it. */
class DiscardingLogger : public zorbel::LogLineCallback {
 protected:
  void LogLine(const zorbel::LogCallbackArgs&) override {}
};

/** For LLVMFuzzerInitialize: dumps to standard output go nowhere, the console logs nothing, and
 *  log records are formatted and dropped. */
inline void QuietOutput() {
  if (freopen("/dev/null", "w", stdout) == nullptr) return;
  (void)zorbel::SetConsoleLogLevel(zorbel::ZORBEL_LOG_NONE);
  (void)zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(new DiscardingLogger()));
}

/** For LLVMFuzzerInitialize of targets that make sessions, gateways of a connection or threads:
 *  the process's set-up object, made once and kept for the whole run. */
inline void SetUpSystem() {
  static zorbel::CompleteSetupSystem* const sSetup = new zorbel::CompleteSetupSystem();
  (void)sSetup;
}

/** Aborts the run, naming what failed, unless condition holds. */
inline void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

/** Holds the object of MakeForTheRun<T>. */
template <typename T>
struct KeptForTheRun {
  static T* object;
  static void Delete() {
    delete object;
    object = nullptr;
  }
};
template <typename T>
T* KeptForTheRun<T>::object = nullptr;

/** For LLVMFuzzerInitialize: a T made once, for targets whose set-up costs far more than an input;
 *  it is deleted when the run ends, ahead of the libraries' statics that it uses (the pools it took
 *  objects from check that all came back, and the objects it calls as it takes itself apart). The
 *  runtime calls exit handlers and destroys statics in the reverse order of their making, and many
 *  statics are made on first use, during an input: so the deletion is registered again after
 *  every input (KeptToTheEnd), and the last registration comes after every static made by then. */
template <typename T>
T& MakeForTheRun() {
  KeptForTheRun<T>::object = new T();
  Check(atexit(&KeptForTheRun<T>::Delete) == 0, "the run's object is deleted at its end");
  return *KeptForTheRun<T>::object;
}

/** For the end of LLVMFuzzerTestOneInput of a target with a MakeForTheRun<T> object: its deletion
 *  runs ahead of the statics this input made (see there). Each call registers it once more; the
 *  first to run deletes, the others find nothing left. */
template <typename T>
void KeptToTheEnd() {
  Check(atexit(&KeptForTheRun<T>::Delete) == 0, "the run's object is deleted at its end");
}

/** Walks an input made of records from offset on: each a tag byte, a little-endian uint16 length
 *  and that many bytes (the last record takes what is left). record(tag, bytes, length) is called
 *  for each, in order, until fewer than 3 bytes remain. */
template <typename Record>
void ForEachRecord(const uint8_t* data, size_t size, size_t offset, Record record) {
  if (size > 0xFFFFFFFFu) return;
  const zorbel::uint32 n = zorbel::uint32(size);
  zorbel::uint32 at = zorbel::uint32(offset);
  while ((at <= n) && (n - at >= 3)) {
    const uint8_t tag = data[at];
    const zorbel::uint16 length = zorbel::ReadLittleEndian16(data + at + 1);
    at += 3;
    const zorbel::uint32 take = (length < n - at) ? length : n - at;
    record(tag, data + at, take);
    at += take;
  }
}

}  // namespace fuzzsupport

#endif
