// AudioParameterProxy: binds one host parameter to a function of its plain value, and is the one
// door between the host's threads and the plug-in's message thread for that parameter.
//
// A change made by the host or the console (on any thread) reaches the bound function on the
// message thread: at once when it was made there, otherwise through the proxy's asynchronous
// update, so that a burst of changes from a host thread becomes one call with the newest value.
// A value that the plug-in sets through setValue or setValueWithoutGesture (one reported by the
// connected system, say) is stored before the parameter notifies, so it reaches the host and the
// other listeners but not the bound function: nothing is sent back to where it came from.
//
// Lives on the message thread (create, destroy, setters, the bound function);
// parameterValueChanged may run on any thread at the same time and only touches the atomic value.
// The parameter is not owned and must outlive the proxy.
//
//   AudioParameterProxy x(*xParameter, [this](float plain) { sendX(plain); });
//   x.setValueWithoutGesture(reportedX);  // the host follows; sendX is not called
#ifndef PLUGIN_AUDIOPARAMETERPROXY_H
#define PLUGIN_AUDIOPARAMETERPROXY_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

class AudioParameterProxy : public juce::AudioProcessorParameter::Listener, public juce::AsyncUpdater {
 public:
  /** Registers with the parameter; boundFunction (which may be empty) gets plain values. */
  AudioParameterProxy(juce::RangedAudioParameter& parameter, std::function<void(float)> boundFunction);
  /** Leaves the parameter's listeners and cancels a pending update. */
  ~AudioParameterProxy() override;
  AudioParameterProxy(const AudioParameterProxy&) = delete;
  AudioParameterProxy& operator=(const AudioParameterProxy&) = delete;

  /** From the parameter, on whatever thread changed it: a new normalised value. Takes no lock and
   *  allocates nothing of its own (the framework's message post may). */
  void parameterValueChanged(int parameterIndex, float newValue) override;
  void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
  /** Calls the bound function with the newest value (message thread). */
  void handleAsyncUpdate() override;

  /** Sets the parameter to a plain value inside a change gesture, notifying the host; nothing
   *  happens when the parameter holds that value already. */
  void setValue(float plainValue);
  /** The same without the gesture. */
  void setValueWithoutGesture(float plainValue);
  /** The last value the proxy has seen or set, in plain units (the parameter's value when the
   *  proxy was made, before any). */
  float getValue() const;

  void beginChangeGesture();
  void endChangeGesture();

 private:
  /** Stores the normalised form of plainValue; false (and nothing stored) when the parameter
   *  holds it already. */
  bool storeIfChanged(float plainValue, float& normalised);

  juce::RangedAudioParameter* const parameter;
  // Normalised, 0 to 1; starts at the parameter's value, so that a first host change to any other
  // value (the range's start included) is seen as the change it is.
  std::atomic<float> value;
  const std::function<void(float)> boundFunction;
};

#endif
