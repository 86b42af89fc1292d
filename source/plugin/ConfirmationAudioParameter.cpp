/*
 * Turns one host bool parameter into a timed pulse: the proxy writes it up and down, and the
 * proxy's bound function sorts incoming values into onConfirmed for 0 and onRaised for the rest.
 */
#include "plugin/ConfirmationAudioParameter.h"

#include <atomic>

namespace {

std::atomic<int> gMillisecondsPerSecond{1000};

}  // namespace

ConfirmationAudioParameter::~ConfirmationAudioParameter() { stopTimer(); }

void ConfirmationAudioParameter::createParameter(juce::AudioProcessorParameterGroup& group,
                                                 const juce::ParameterID& id, const juce::String& name) {
  auto parameter = std::make_unique<juce::AudioParameterBool>(id, name, false);
  proxy = std::make_unique<AudioParameterProxy>(*parameter, [this](float plain) {
    if (plain == 0.0f) {
      if (onConfirmed) onConfirmed();
    } else if (onRaised) {
      onRaised();
    }
  });
  group.addChild(std::move(parameter));
}

void ConfirmationAudioParameter::confirmFor(int seconds) {
  if (proxy) proxy->setValue(1.0f);
  // Starting a running timer restarts it, so a second call replaces the time left; 5 gives 5 *
  // 1000 = 5000 ms.
  startTimer(seconds * gMillisecondsPerSecond.load());
}

void ConfirmationAudioParameter::timerCallback() {
  // JUCE timers repeat until stopped; stopping first also keeps a timer that onTimeout may start.
  stopTimer();
  if (proxy) proxy->setValue(0.0f);
  if (onTimeout) onTimeout(lastNumber);
}

bool ConfirmationAudioParameter::isConfirming() const { return proxy && proxy->getValue() > 0.5f; }

void ConfirmationAudioParameter::setMillisecondsPerSecond(int milliseconds) {
  gMillisecondsPerSecond.store(milliseconds);
}
