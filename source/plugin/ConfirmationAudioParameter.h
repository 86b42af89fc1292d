// ConfirmationAudioParameter: the momentary confirm parameter of a snapshot set. confirmFor raises
// the host parameter to 1 and starts a timer; when the timer runs out the parameter drops back to
// 0 and onTimeout is told the last number. The host (the console recalling a show) confirms by
// setting the parameter to 0, which calls onConfirmed; the timer then runs on, so the digits go
// back to the last number once it fires (a confirmed number is that number by then).
//
// Lives on the message thread (its timer and its proxy's calls run there). The parameter itself is
// owned by the processor through its group and must outlive this object.
//
//   ConfirmationAudioParameter confirm;
//   confirm.onConfirmed = [this] { recall(); };
//   confirm.createParameter(group, "ZGL_MixSnapshotConfirmation", "Mix snapshot confirm");
//   confirm.confirmFor(5);
#ifndef PLUGIN_CONFIRMATIONAUDIOPARAMETER_H
#define PLUGIN_CONFIRMATIONAUDIOPARAMETER_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

#include "plugin/AudioParameterProxy.h"

class ConfirmationAudioParameter : public juce::Timer {
 public:
  ConfirmationAudioParameter() = default;
  /** Stops the timer; the proxy leaves the parameter. */
  ~ConfirmationAudioParameter() override;

  /** Called when the host sets the confirm parameter to 0. */
  std::function<void()> onConfirmed;
  /** Called when the host sets the confirm parameter to anything but 0; may be empty. */
  std::function<void()> onRaised;
  /** Called by the timer, after the parameter has dropped to 0, with the last number. */
  std::function<void(float)> onTimeout;

  /** Builds the confirm parameter (a bool, default false, empty label) with its proxy and appends
   *  it to the group, which takes it. Once per object. */
  void createParameter(juce::AudioProcessorParameterGroup& group, const juce::ParameterID& id,
                       const juce::String& name);

  /** Raises the confirm parameter (with a change gesture) and (re)starts the timer. */
  void confirmFor(int seconds);
  void timerCallback() override;
  /** The confirm parameter is up (a confirmation is pending, or the host raised it). */
  bool isConfirming() const;

  void setLastNumber(float number) { lastNumber = number; }
  float getLastNumber() const { return lastNumber; }

  /** Test seam: the length of the "second" that confirmFor counts in, for every confirmation of
   *  the process (1000 unless a test shortens it). */
  static void setMillisecondsPerSecond(int milliseconds);

 private:
  std::unique_ptr<AudioParameterProxy> proxy;  // null until createParameter
  float lastNumber = 0.0f;                     // the last confirmed or reported snapshot number
};

#endif
