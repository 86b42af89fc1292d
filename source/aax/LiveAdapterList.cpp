/*
 * Keeps a plain array of unowned adapter pointers and runs a caller's question on the first
 * adapter that recognises a processor.
 */
#include "aax/LiveAdapterList.h"

#include "aax/AAX_Processor.h"

namespace AAXClasses {

LiveAdapterList& LiveAdapterList::instance() {
  static LiveAdapterList list;
  return list;
}

void LiveAdapterList::add(JuceAAX_Processor* adapter) {
  const juce::ScopedLock lock(mLock);
  mAdapters.addIfNotAlreadyThere(adapter);
}

void LiveAdapterList::remove(JuceAAX_Processor* adapter) {
  const juce::ScopedLock lock(mLock);
  mAdapters.removeAllInstancesOf(adapter);
}

int LiveAdapterList::size() const {
  const juce::ScopedLock lock(mLock);
  return mAdapters.size();
}

bool LiveAdapterList::askAdapterOf(const juce::AudioProcessor& processor,
                                   const std::function<bool(JuceAAX_Processor&)>& question) const {
  // The question runs with the lock held. CriticalSection is re-entrant, so it may use the list on
  // this thread but must not wait for another.
  const juce::ScopedLock lock(mLock);
  for (JuceAAX_Processor* adapter : mAdapters)
    if (adapter->hasPluginInstance(processor)) return question(*adapter);
  return false;
}

}  // namespace AAXClasses
