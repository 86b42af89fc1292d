/*
 * Joins three digit parameters and a confirm parameter into one recallable number. A digit's proxy
 * calls digitChanged, which starts the confirmation through digitsCallback. That confirmation ends
 * either in confirmed, which stores the number and calls recall, or in timedOut, which puts the
 * last number back into the digits. The restoredConfirmation flag travels between these handlers
 * and marks a confirmation that a restore brought up, so that it ends without a recall.
 */
#include "plugin/SnapshotParameters.h"

#include <utility>

#include "plugin/DiscreteAudioParameterInt.h"

namespace {

constexpr int kDigitMinimum = 0;
constexpr int kDigitMaximum = 9;
constexpr int kDigitDefault = 0;

}  // namespace

SnapshotParameters::SnapshotParameters(juce::AudioProcessorParameterGroup& group, const Definition& definition,
                                       Recall recallFunction)
    : recall(std::move(recallFunction)) {
  createDigitParameters(group, definition);
  digitsCallback = [this](float) {
    // The digits of a restore are the show's, not an entry: their confirmation confirms nothing.
    restoredConfirmation = restoring();
    confirmation.confirmFor(kConfirmSeconds);
  };
  confirmation.onConfirmed = [this] { confirmed(); };
  confirmation.onRaised = [this] { raised(); };
  confirmation.onTimeout = [this](float last) { timedOut(last); };
  confirmation.createParameter(group, definition.confirmId, definition.confirmName);
}

SnapshotParameters::~SnapshotParameters() = default;

void SnapshotParameters::createDigitParameters(juce::AudioProcessorParameterGroup& group,
                                               const Definition& definition) {
  struct Digit {
    std::unique_ptr<AudioParameterProxy>& proxy;
    const char* id;
    const char* name;
    int minimum;
    int maximum;
  };
  const Digit digits[] = {
      {hundreds, definition.hundredsId, definition.hundredsName, kHundredsMinimum, kHundredsMaximum},
      {tens, definition.tensId, definition.tensName, kDigitMinimum, kDigitMaximum},
      {units, definition.unitsId, definition.unitsName, kDigitMinimum, kDigitMaximum},
  };
  for (const Digit& d : digits) {
    auto parameter = std::make_unique<DiscreteAudioParameterInt>(d.id, d.name, d.minimum, d.maximum, kDigitDefault);
    // The proxy is bound before the move: ownership then passes to the group, but the parameter
    // stays at the same address.
    d.proxy = std::make_unique<AudioParameterProxy>(*parameter, [this](float) { digitChanged(); });
    group.addChild(std::move(parameter));
  }
}

void SnapshotParameters::digitChanged() {
  if (digitsCallback) digitsCallback(getSnapshotNumber());
}

void SnapshotParameters::confirmed() {
  // Neither a confirmation a restore brought up nor a 0 the restore itself sets recalls anything.
  if (restoredConfirmation || restoring()) {
    restoredConfirmation = false;
    return;
  }
  const float number = getSnapshotNumber();
  // Stored before the recall, so the owner hears of the new last number first.
  setLastNumber(number);
  if (recall) recall(juce::roundToInt(number));
}

void SnapshotParameters::raised() {
  // A show saved while a confirmation was pending brings the parameter back up: it goes down
  // again when its time is up, and nothing the host does meanwhile takes it as a confirmation.
  if (!restoring()) return;
  restoredConfirmation = true;
  confirmation.confirmFor(kConfirmSeconds);
}

void SnapshotParameters::timedOut(float lastNumber) {
  restoredConfirmation = false;
  setSnapshotNumber(juce::roundToInt(lastNumber));
}

void SnapshotParameters::reportSnapshotNumber(int number) {
  // The last number changes even while the digits are left alone: with 45 being entered, a report
  // of 30 leaves 45 showing, and a timeout then shows 30.
  if (!confirmation.isConfirming()) setSnapshotNumber(number);
  setLastNumber(float(number));
}

// All three gestures open before the first value changes and close after the last. The hundreds
// are not cut to one digit, so 1205 becomes 12, 0 and 5.
void SnapshotParameters::setSnapshotNumber(int number) {
  if (!hundreds || !tens || !units) return;
  hundreds->beginChangeGesture();
  tens->beginChangeGesture();
  units->beginChangeGesture();
  hundreds->setValueWithoutGesture(float(number / 100));
  tens->setValueWithoutGesture(float((number / 10) % 10));
  units->setValueWithoutGesture(float(number % 10));
  hundreds->endChangeGesture();
  tens->endChangeGesture();
  units->endChangeGesture();
}

float SnapshotParameters::getSnapshotNumber() const {
  // Reads as 0 until all three proxies exist.
  if (!hundreds || !tens || !units) return 0.0f;
  return units->getValue() + (100.0f * hundreds->getValue() + 10.0f * tens->getValue());
}

int SnapshotParameters::getLastSnapshotNumber() const { return juce::roundToInt(confirmation.getLastNumber()); }

void SnapshotParameters::setLastNumber(float number) {
  confirmation.setLastNumber(number);
  // Told on each call, even when the number is the same as before.
  if (onLastNumberChanged) onLastNumberChanged();
}
