// The proxy between host threads and the message thread: host changes reach the bound function on
// the message thread (at once there, coalesced from elsewhere), and values the plug-in sets reach
// the host without coming back to the bound function.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestAudioProcessor.h"
#include "plugin/AudioParameterProxy.h"
#include "plugin/DiscreteAudioParameterInt.h"

namespace {

/** Pumps the message thread until done() holds or the timeout passes. */
template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  return done();
}

struct BoundCall {
  float plain;
  bool onMessageThread;
};

class AudioParameterProxyTest : public ::testing::Test {
 protected:
  AudioParameterProxyTest() {
    auto owned = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID("ZGL_X", 1), "X", juce::NormalisableRange<float>(-10.0f, 10.0f), 5.0f);
    parameter = owned.get();
    processor.addParameter(owned.release());
    proxy = std::make_unique<AudioParameterProxy>(*parameter, [this](float plain) {
      calls.push_back({plain, juce::MessageManager::existsAndIsCurrentThread()});
    });
  }

  /** The host changes the parameter on a thread of its own. */
  void hostWritesFromAnotherThread(std::vector<float> normalised) {
    std::thread host([&] {
      for (float v : normalised) parameter->setValueNotifyingHost(v);
    });
    host.join();
  }

  testsupport::TestAudioProcessor processor;
  juce::AudioParameterFloat* parameter = nullptr;
  std::vector<BoundCall> calls;
  std::unique_ptr<AudioParameterProxy> proxy;
};

TEST_F(AudioParameterProxyTest, HostThreadBurstBecomesOneCallWithTheNewestValue) {
  hostWritesFromAnotherThread({0.25f, 0.5f, 0.75f});
  EXPECT_TRUE(calls.empty());
  ASSERT_TRUE(pumpUntil([&] { return !calls.empty(); }));
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0].plain, 5.0f);
  EXPECT_TRUE(calls[0].onMessageThread);
  EXPECT_FLOAT_EQ(proxy->getValue(), 5.0f);
}

TEST_F(AudioParameterProxyTest, MessageThreadChangeCallsBeforeReturningAndDropsAPendingOne) {
  parameter->setValueNotifyingHost(0.8f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0].plain, 6.0f);
  // The same value again is nothing new.
  parameter->setValueNotifyingHost(0.8f);
  EXPECT_EQ(calls.size(), 1u);

  // A host-thread change still pending is overtaken by a change on the message thread.
  hostWritesFromAnotherThread({0.25f});
  parameter->setValueNotifyingHost(1.0f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FLOAT_EQ(calls[1].plain, 10.0f);
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AudioParameterProxyTest, ValuesThePluginSetsReachTheHostButNotTheBoundFunction) {
  struct Case {
    const char* name;
    bool withGesture;
    std::vector<std::string> hostSees;
  };
  const Case cases[] = {
      {"setValue", true, {"begin", "value 0.6", "end"}},
      {"setValueWithoutGesture", false, {"value 0.6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter->setValueNotifyingHost(0.0f);
    calls.clear();
    testsupport::ParameterRecorder host(*parameter);

    auto set = [&](float plain) {
      c.withGesture ? proxy->setValue(plain) : proxy->setValueWithoutGesture(plain);
    };
    set(2.0f);
    EXPECT_EQ(host.events, c.hostSees);
    EXPECT_FLOAT_EQ(parameter->get(), 2.0f);
    EXPECT_FLOAT_EQ(proxy->getValue(), 2.0f);
    EXPECT_TRUE(calls.empty());

    // The value the parameter holds already: no gesture, no notice.
    host.events.clear();
    set(2.0f);
    EXPECT_TRUE(host.events.empty());

    // A host change to another value afterwards is passed on.
    parameter->setValueNotifyingHost(0.9f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(calls[0].plain, 8.0f);
  }
}

TEST_F(AudioParameterProxyTest, FreshProxyReadsTheParametersValueAndPassesOnAFirstChangeToTheRangeStart) {
  EXPECT_FLOAT_EQ(parameter->get(), 5.0f);
  EXPECT_FLOAT_EQ(proxy->getValue(), 5.0f);
  // Had the proxy started at normalised 0, this change would look like nothing new and be lost.
  parameter->setValueNotifyingHost(0.0f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0].plain, -10.0f);
}

TEST_F(AudioParameterProxyTest, DestroyedProxyCancelsItsUpdateAndHearsNoMore) {
  hostWritesFromAnotherThread({0.25f});
  proxy.reset();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
  parameter->setValueNotifyingHost(0.5f);
  EXPECT_TRUE(calls.empty());
}

TEST(DiscreteAudioParameterIntTest, WholeStepsWithTheGivenRange) {
  DiscreteAudioParameterInt digit("ZGL_MixSnapshot10s", "Mix snapshot 10s", 0, 9, 3);
  EXPECT_TRUE(digit.isDiscrete());
  EXPECT_EQ(digit.getRange().getStart(), 0);
  EXPECT_EQ(digit.getRange().getEnd(), 9);
  EXPECT_EQ(digit.get(), 3);
  EXPECT_EQ(digit.getParameterID(), "ZGL_MixSnapshot10s");
  EXPECT_EQ(digit.getName(100), "Mix snapshot 10s");
  EXPECT_EQ(digit.getLabel(), "");
  EXPECT_EQ(static_cast<juce::AudioProcessorParameter&>(digit).getNumSteps(), 10);
}

}  // namespace
