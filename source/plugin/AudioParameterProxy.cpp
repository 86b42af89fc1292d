/*
 * Carries changes both ways between a host parameter and a function, using one atomic normalised
 * value to tell them apart. A notification that differs from the stored value is news and goes to
 * the function; one that equals it was stored by a setter just before and stops there.
 */
#include "plugin/AudioParameterProxy.h"

#include <utility>

AudioParameterProxy::AudioParameterProxy(juce::RangedAudioParameter& p, std::function<void(float)> bound)
    : parameter(&p), value(p.getValue()), boundFunction(std::move(bound)) {
  parameter->addListener(this);
}

AudioParameterProxy::~AudioParameterProxy() {
  // Leaving the listeners comes first, so that no new change can trigger an update after the
  // cancel.
  parameter->removeListener(this);
  cancelPendingUpdate();
}

void AudioParameterProxy::parameterValueChanged(int, float newValue) {
  // An ordered comparison: a NaN never equals the stored value and is passed on.
  if (newValue == value.load()) return;
  value.exchange(newValue);
  if (juce::MessageManager::existsAndIsCurrentThread()) {
    // An update still waiting from another thread would repeat the call with this same value.
    cancelPendingUpdate();
    handleAsyncUpdate();
  } else {
    triggerAsyncUpdate();
  }
}

void AudioParameterProxy::parameterGestureChanged(int, bool) {}

void AudioParameterProxy::handleAsyncUpdate() {
  if (boundFunction) boundFunction(parameter->convertFrom0to1(value.load()));
}

bool AudioParameterProxy::storeIfChanged(float plainValue, float& normalised) {
  // The conversion snaps to the parameter's interval, so a plain value that lands on the current
  // step counts as no change.
  normalised = parameter->convertTo0to1(plainValue);
  if (parameter->getValue() == normalised) return false;
  value.store(normalised);
  return true;
}

void AudioParameterProxy::setValue(float plainValue) {
  float normalised;
  if (!storeIfChanged(plainValue, normalised)) return;
  parameter->beginChangeGesture();
  parameter->setValueNotifyingHost(normalised);
  parameter->endChangeGesture();
}

void AudioParameterProxy::setValueWithoutGesture(float plainValue) {
  float normalised;
  if (!storeIfChanged(plainValue, normalised)) return;
  parameter->setValueNotifyingHost(normalised);
}

float AudioParameterProxy::getValue() const { return parameter->convertFrom0to1(value.load()); }

void AudioParameterProxy::beginChangeGesture() { parameter->beginChangeGesture(); }

void AudioParameterProxy::endChangeGesture() { parameter->endChangeGesture(); }
