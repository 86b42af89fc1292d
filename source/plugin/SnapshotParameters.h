// SnapshotParameters: one snapshot-recall family (mix, channel or system) as the console drives
// it. The console stores a snapshot number as three digit parameters (hundreds, tens, units) and
// fires it with a momentary confirm parameter: a digit changed by the host raises the confirm
// parameter for five seconds; the host setting it to 0 in that time recalls the number; when the
// time runs out the digits go back to the last confirmed or reported number. A number the system
// reports is shown in the digits unless a confirmation is pending, so the console's own entry is
// never overwritten under its hands.
//
//   SnapshotParameters mix(group, kMixDefinition, [this](int n) { sendMixSnapshot(n); });
//   mix.reportSnapshotNumber(942);   // the digits show 9, 4, 2; nothing is recalled
//
// Lives on the message thread (the proxies' bound functions and the confirmation timer run
// there); takes no locks. The parameters belong to the processor through the group and must
// outlive this object.
#ifndef PLUGIN_SNAPSHOTPARAMETERS_H
#define PLUGIN_SNAPSHOTPARAMETERS_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

#include "plugin/AudioParameterProxy.h"
#include "plugin/ConfirmationAudioParameter.h"

class SnapshotParameters {
 public:
  /** The ids and names of the family's four parameters. */
  struct Definition {
    const char* hundredsId;
    const char* hundredsName;
    const char* tensId;
    const char* tensName;
    const char* unitsId;
    const char* unitsName;
    const char* confirmId;
    const char* confirmName;
  };

  /** Called with a confirmed number, rounded. */
  using Recall = std::function<void(int number)>;

  /** How long a confirmation stays pending after the last digit change. */
  static constexpr int kConfirmSeconds = 5;
  /** The range of the hundreds digit: with the tens and units every number from 0 to 3099. */
  static constexpr int kHundredsMinimum = 0;
  static constexpr int kHundredsMaximum = 30;

  /** Appends hundreds, tens, units and the confirm parameter to the group, in that order. */
  SnapshotParameters(juce::AudioProcessorParameterGroup& group, const Definition& definition, Recall recall);
  /** The confirmation's timer stops; the proxies leave their parameters. */
  ~SnapshotParameters();
  SnapshotParameters(const SnapshotParameters&) = delete;
  SnapshotParameters& operator=(const SnapshotParameters&) = delete;

  /** Called after the last number changed (a confirmation or a report), so that the owner can
   *  keep the saved state current. */
  std::function<void()> onLastNumberChanged;
  /** Whether a restore of the host's state is under way now; may be empty (none ever is). A
   *  confirmation that a restore raises (restored digits) or leaves up (a show saved while one
   *  was pending) is none: it fires no recall when set to 0, and its time runs out as a raised
   *  one's does. */
  std::function<bool()> isRestoring;

  /** The system's current number: shown unless a confirmation is pending; the last number
   *  either way. */
  void reportSnapshotNumber(int number);
  /** Puts the digits to number (within a change gesture on each, told to the host, not
   *  recalled). */
  void setSnapshotNumber(int number);
  /** The number the digits show now (100 hundreds + 10 tens + units). */
  float getSnapshotNumber() const;
  /** The last confirmed or reported number, rounded. */
  int getLastSnapshotNumber() const;
  bool isConfirming() const { return confirmation.isConfirming(); }

 private:
  void createDigitParameters(juce::AudioProcessorParameterGroup& group, const Definition& definition);
  /** A digit was changed by the host. */
  void digitChanged();
  void confirmed();
  /** The host raised the confirm parameter itself. */
  void raised();
  void timedOut(float lastNumber);
  bool restoring() const { return isRestoring && isRestoring(); }
  void setLastNumber(float number);

  const Recall recall;
  std::unique_ptr<AudioParameterProxy> hundreds;
  std::unique_ptr<AudioParameterProxy> tens;
  std::unique_ptr<AudioParameterProxy> units;
  std::function<void(float)> digitsCallback;  // starts the confirmation for a new entry
  ConfirmationAudioParameter confirmation;
  bool restoredConfirmation = false;  // the confirmation up now came with a restore
};

#endif
