// A small loadable module standing in for the plug-in library: it links zorbel and orvacommon and
// uses their process-wide objects the way one plug-in instance does, so that a test can load and
// unload it several times in one process.
#include "controlpoints/ControlPointAddress.h"
#include "message/Message.h"
#include "syslog/LogCallback.h"
#include "syslog/SysLog.h"
#include "system/SetupSystem.h"
#include "util/ByteBuffer.h"
#include "util/String.h"

namespace {

// Counts records, and its own release at unload in the loader's counter.
class ReleaseCountingCallback : public zorbel::LogCallback {
 public:
  explicit ReleaseCountingCallback(int* released) : mReleased(released) {}
  ~ReleaseCountingCallback() override { (*mReleased)++; }
  void Log(const zorbel::LogCallbackArgs&) override {}
  void Flush() override {}

 private:
  int* mReleased;
};

}  // namespace

/** Logs to logFile at the debug level, registers a callback whose release at unload increments
 *  *callbackReleased, and runs one instance's worth of work: a set-up object, a Message through its
 *  byte form, an address through its text form. Answers 0 on success. */
extern "C" __attribute__((visibility("default"))) int RunUnloadProbe(const char* logFile, int* callbackReleased) {
  using namespace zorbel;
  if (SetConsoleLogLevel(ZORBEL_LOG_NONE).IsError()) return 1;
  if (SetFileLogName(logFile).IsError() || SetFileLogLevel(ZORBEL_LOG_DEBUG).IsError()) return 2;
  if (AddLogCallback(ConstRef<LogCallback>(new ReleaseCountingCallback(callbackReleased))).IsError()) return 3;

  CompleteSetupSystem setup;
  MessageRef message = GetMessageFromPool(1234);
  if ((message() == nullptr) || message()->AddString("name", "probe").IsError()) return 4;
  ByteBufferRef bytes = FlattenToByteBuffer(*message());
  MessageRef back = GetMessageFromPool();
  if ((bytes() == nullptr) || (back() == nullptr) || back()->UnflattenFromByteBuffer(bytes).IsError()) return 5;

  orvacommon::ControlPointAddress address;
  if (address.SetFromString("MatrixRow Position 3").IsError()) return 6;
  ZLOG(ZORBEL_LOG_INFO, "Unload probe ran: %s\n", address.ToString().GetChars());
  return 0;
}

/** Obtains and releases Messages on the calling thread, so that its spare caches hold some of the
 *  module's pooled objects, as a host thread that calls into the plug-in and lives on does.
 *  Answers 0 on success. */
extern "C" __attribute__((visibility("default"))) int UsePoolsOnCallingThread() {
  using namespace zorbel;
  for (int i = 0; i < 3; i++) {
    MessageRef message = GetMessageFromPool(1234);
    MessageRef nested = GetMessageFromPool(5678);
    if ((message() == nullptr) || (nested() == nullptr)) return 1;
  }
  return 0;
}
