// What the adapter's tests share: an adapter over the test processor with the test host's
// controller (stem formats, sample rate, latency, AudioSuite flag, and the record of what the
// adapter pushes to the host parameters), host threads, and a pump of the message loop.
#ifndef AAXADAPTERTEST_ADAPTERTESTSUPPORT_H
#define AAXADAPTERTEST_ADAPTERTESTSUPPORT_H

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

#include "AdapterTestProcessor.h"
#include "HostController.h"
#include "HostThread.h"
#include "aax/AAX_Processor.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace adaptertest {

/** Runs the message loop until done answers true (true) or the time is up (false). */
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMillis = 10000) {
  const juce::uint32 deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMillis);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= deadline) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
  }
  return true;
}

/** Runs task on the host thread and pumps the message loop until it has run. */
inline bool RunOn(aaxhost::HostThread& thread, const std::function<void()>& task) {
  const aaxhost::HostThread::Ticket done = thread.Post(task);
  return PumpUntil([&] { return done->load(); });
}

/** An adapter made through the host's factory procedure over a test processor. */
class AdapterFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    Destroy();
    NextProcessor::options = TestProcessorOptions();
  }

  /** A new adapter (the previous one destroyed first) over a processor with these options. */
  AAXClasses::JuceAAX_Processor* Make(const TestProcessorOptions& options = TestProcessorOptions()) {
    Destroy();
    NextProcessor::options = options;
    adapter.reset(static_cast<AAXClasses::JuceAAX_Processor*>(AAXClasses::JuceAAX_Processor::Create()));
    processor = NextProcessor::last;
    return adapter.get();
  }
  /** Make, then Initialize with these stem formats: its result. */
  AAX_Result MakeAndInitialize(int32_t input = AAX_eStemFormat_Stereo, int32_t output = AAX_eStemFormat_Stereo,
                               const TestProcessorOptions& options = TestProcessorOptions()) {
    Make(options);
    controller.SetStemFormats(input, output);
    return adapter->Initialize(&controller);
  }
  void Destroy() {
    adapter.reset();
    processor = nullptr;
  }

  aaxhost::HostParameterRecord& record() { return controller.GetParameterRecord(); }

  aaxhost::HostController controller;
  std::unique_ptr<AAXClasses::JuceAAX_Processor> adapter;
  AdapterTestProcessor* processor = nullptr;
};

}  // namespace adaptertest

#endif
