// AAXClasses::HostWriteQueue: the host's parameter writes made on its own threads, kept in the order
// the host made them for the message thread to apply one at a time, as if each had been made there.
// A write applied on the message thread runs its parameter's bound function at once, and what that
// sets off (a snapshot digit raising its confirmation, a channel change subscribing the new channel)
// is done before the next write is looked at; a burst of writes from a host thread thus gives the
// processor exactly what the same writes one at a time on the message thread give it. Handing each
// write over on its own, rather than the newest value of each parameter, keeps the order between
// parameters too: a confirmation written after the digits comes after them.
//
// A write names its processor parameter (which lives as long as the processor) and the normalised
// value; a write without a parameter marks where a restore of the host's chunks begins.
//
//   HostWriteQueue queue([this](const HostWriteQueue::Write& w) { apply(w); });
//   queue.push({&parameter, 0.5f});   // a host thread
//   ...                                // the message thread applies it soon, or at once in:
//   queue.applyPending();
//
// push and latestValueOf are for any thread (a small lock guards the list); applyPending runs on
// the message thread only. The list keeps its room once grown: steady writes allocate nothing.
#ifndef AAX_HOSTWRITEQUEUE_H
#define AAX_HOSTWRITEQUEUE_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <vector>

namespace AAXClasses {

class HostWriteQueue : private juce::AsyncUpdater {
 public:
  struct Write {
    juce::AudioProcessorParameter* parameter;  // null: a restore of the host's chunks begins here
    float value;                               // normalised
  };
  using ApplyFunction = std::function<void(const Write&)>;

  explicit HostWriteQueue(ApplyFunction apply);
  /** Pending writes are dropped. */
  ~HostWriteQueue() override;
  HostWriteQueue(const HostWriteQueue&) = delete;
  HostWriteQueue& operator=(const HostWriteQueue&) = delete;

  /** Any thread: appends the write; the message thread applies it in order with the others. */
  void push(const Write& write);
  /** Any thread: the value of the parameter's newest write not applied yet; false when none is
   *  pending, so that a host reading back what it wrote reads its own value. */
  bool latestValueOf(const juce::AudioProcessorParameter& parameter, float& outValue) const;
  /** Message thread: applies every write pushed so far, in order, and those pushed while it does;
   *  inside an apply (a write that sets off another) it does nothing, the outer call goes on. */
  void applyPending();
  /** Drops the writes not applied yet. */
  void discard();

 private:
  void handleAsyncUpdate() override { applyPending(); }

  const ApplyFunction apply;
  mutable std::mutex lock;
  std::vector<Write> pending;   // guarded by lock, as the two below
  std::vector<Write> applying;  // the writes being applied, from nextToApply on not yet
  size_t nextToApply = 0;
  bool isApplying = false;  // message thread only
};

}  // namespace AAXClasses

#endif
