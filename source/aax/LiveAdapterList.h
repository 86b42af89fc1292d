// AAXClasses::LiveAdapterList: the adapters of the process that are alive, so that a question
// about a processor (does it run as AudioSuite?) can be answered from the adapter that owns it.
// Each adapter adds itself when it is made and removes itself before it goes.
//
// Host threads make and delete instances while other host threads (or the processor itself) ask,
// so every use takes the list's lock; the answer is computed under it, so the adapter asked about
// cannot be deleted in the middle. Any thread. One list for the process (instance()).
#ifndef AAX_LIVEADAPTERLIST_H
#define AAX_LIVEADAPTERLIST_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace AAXClasses {

class JuceAAX_Processor;

class LiveAdapterList {
 public:
  /** The process's list (made on first use). */
  static LiveAdapterList& instance();

  void add(JuceAAX_Processor* adapter);
  void remove(JuceAAX_Processor* adapter);
  int size() const;

  /** The answer of the live adapter whose processor is the one asked about, computed under the
   *  list's lock; false when no live adapter owns it. */
  bool askAdapterOf(const juce::AudioProcessor& processor,
                    const std::function<bool(JuceAAX_Processor&)>& question) const;

 private:
  LiveAdapterList() = default;

  juce::CriticalSection mLock;
  juce::Array<JuceAAX_Processor*> mAdapters;
};

}  // namespace AAXClasses

#endif
