// The momentary confirm parameter: raised by confirmFor, dropped by its timer (restarted by a
// second confirmFor), and confirmed by the host setting it to 0 while the timer runs on. The
// "second" is shortened to 100 ms through the class's seam.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "TestAudioProcessor.h"
#include "plugin/ConfirmationAudioParameter.h"

namespace {

constexpr int kMillisecondsPerSecond = 100;
// The framework's timer thread counts down in steps of up to 100 ms and may fire that much early.
constexpr long kTimerEarlyMs = 110;

using Clock = std::chrono::steady_clock;

void pumpFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 10000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && Clock::now() < deadline) pumpFor(5);
  return done();
}

long millisecondsBetween(Clock::time_point a, Clock::time_point b) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

class ConfirmationAudioParameterTest : public ::testing::Test {
 protected:
  ConfirmationAudioParameterTest() {
    ConfirmationAudioParameter::setMillisecondsPerSecond(kMillisecondsPerSecond);
    auto group = std::make_unique<juce::AudioProcessorParameterGroup>("snapshots", "Snapshots", " | ");
    confirmation.onConfirmed = [this] { confirmedAt.push_back(Clock::now()); };
    confirmation.onTimeout = [this](float last) {
      timeouts.push_back({Clock::now(), last, parameter->get()});
    };
    confirmation.createParameter(*group, "ZGL_MixSnapshotConfirmation", "Mix snapshot confirm");
    parameter = dynamic_cast<juce::AudioParameterBool*>(group->getParameters(false)[0]);
    processor.addParameterGroup(std::move(group));
  }
  ~ConfirmationAudioParameterTest() override { ConfirmationAudioParameter::setMillisecondsPerSecond(1000); }

  struct Timeout {
    Clock::time_point at;
    float lastNumber;
    bool parameterUp;  // as the callback saw it
  };

  testsupport::TestAudioProcessor processor;
  ConfirmationAudioParameter confirmation;  // destroyed before the processor's parameter
  juce::AudioParameterBool* parameter = nullptr;
  std::vector<Clock::time_point> confirmedAt;
  std::vector<Timeout> timeouts;
};

TEST_F(ConfirmationAudioParameterTest, ParameterIsABoolOfTheGroupStartingDown) {
  ASSERT_NE(parameter, nullptr);
  EXPECT_EQ(parameter->getParameterID(), "ZGL_MixSnapshotConfirmation");
  EXPECT_EQ(parameter->getName(100), "Mix snapshot confirm");
  EXPECT_EQ(parameter->getLabel(), "");
  EXPECT_FALSE(parameter->get());
  EXPECT_FALSE(static_cast<juce::AudioProcessorParameter*>(parameter)->getDefaultValue() > 0.5f);
  EXPECT_FALSE(confirmation.isConfirming());
}

TEST_F(ConfirmationAudioParameterTest, SecondConfirmRestartsTheTimer) {
  confirmation.setLastNumber(923.0f);
  testsupport::ParameterRecorder host(*parameter);
  confirmation.confirmFor(5);
  const Clock::time_point first = Clock::now();
  EXPECT_TRUE(parameter->get());
  EXPECT_TRUE(confirmation.isConfirming());
  EXPECT_EQ(host.events, (std::vector<std::string>{"begin", "value 1", "end"}));

  // Three "seconds" without the message loop: the timer cannot run out before the second call,
  // however long this thread is held back.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kMillisecondsPerSecond));
  ASSERT_TRUE(timeouts.empty());
  confirmation.confirmFor(5);
  const Clock::time_point second = Clock::now();
  EXPECT_TRUE(parameter->get());
  EXPECT_EQ(host.events.size(), 3u);  // already up: nothing new for the host

  ASSERT_TRUE(pumpUntil([&] { return !timeouts.empty(); }));
  pumpFor(2 * kMillisecondsPerSecond);
  ASSERT_EQ(timeouts.size(), 1u);
  // 5 "seconds" after the second call; the first call's would have run out 3 before that.
  EXPECT_GE(millisecondsBetween(second, timeouts[0].at), 5 * kMillisecondsPerSecond - kTimerEarlyMs);
  EXPECT_GE(millisecondsBetween(first, timeouts[0].at), 8 * kMillisecondsPerSecond - kTimerEarlyMs);
  EXPECT_FLOAT_EQ(timeouts[0].lastNumber, 923.0f);
  EXPECT_FALSE(timeouts[0].parameterUp);
  EXPECT_FALSE(confirmation.isConfirming());
  EXPECT_FALSE(parameter->get());
}

TEST_F(ConfirmationAudioParameterTest, HostConfirmsWithZeroAndTheTimerRunsOn) {
  // The host raising the parameter is no confirmation.
  parameter->setValueNotifyingHost(1.0f);
  EXPECT_TRUE(confirmedAt.empty());
  parameter->setValueNotifyingHost(0.0f);
  EXPECT_EQ(confirmedAt.size(), 1u);

  confirmation.confirmFor(5);
  parameter->setValueNotifyingHost(0.0f);
  EXPECT_EQ(confirmedAt.size(), 2u);
  EXPECT_FALSE(confirmation.isConfirming());
  EXPECT_TRUE(confirmation.isTimerRunning());
  ASSERT_TRUE(pumpUntil([&] { return !timeouts.empty(); }));
  EXPECT_EQ(confirmedAt.size(), 2u);
  EXPECT_FALSE(confirmation.isTimerRunning());
}

TEST_F(ConfirmationAudioParameterTest, DestroyedWhilePendingFiresNothing) {
  testsupport::TestAudioProcessor owner;  // outlives the confirmation, as the processor does
  bool fired = false;
  {
    ConfirmationAudioParameter pending;
    pending.onTimeout = [&](float) { fired = true; };
    auto group = std::make_unique<juce::AudioProcessorParameterGroup>("more", "More", " | ");
    pending.createParameter(*group, "ZGL_SystemSnapshotConfirmation", "System snapshot confirm");
    owner.addParameterGroup(std::move(group));
    pending.confirmFor(1);
  }
  pumpFor(3 * kMillisecondsPerSecond);
  EXPECT_FALSE(fired);
}

}  // namespace
