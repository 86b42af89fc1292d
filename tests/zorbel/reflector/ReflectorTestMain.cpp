// The reflect-server tests run with one set-up object for the whole program (sessions refuse to be
// made without one) and one log recorder registered for good.
#include <gtest/gtest.h>

#include "ReflectorTestSupport.h"
#include "system/SetupSystem.h"

namespace reflectortest {

logtest::RecordingCallback& GetLogRecorder() {
  static logtest::RecordingCallback* recorder = new logtest::RecordingCallback();  // lives to the end
  return *recorder;
}

}  // namespace reflectortest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorbel::CompleteSetupSystem setup;
  (void)zorbel::AddLogCallback(zorbel::ConstLogCallbackRef(&reflectortest::GetLogRecorder(), false));
  return RUN_ALL_TESTS();
}
