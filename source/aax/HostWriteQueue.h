// AAXClasses::HostWriteQueue: the host's parameter writes made on its own threads, kept in the order
// the host made them for the message thread to apply one at a time, as if each had been made there;
// and, per parameter, the one answer to "has the host written a value that the processor has not
// taken yet, and which": the host's latest word.
//
// A write applied on the message thread runs its parameter's bound function at once, and what that
// sets off (a snapshot digit raising its confirmation, a channel change subscribing the new channel)
// is done before the next write is looked at; a burst of writes from a host thread thus gives the
// processor what the same writes one at a time on the message thread give it. Handing each write
// over on its own, rather than the newest value of each parameter, keeps the order between
// parameters too: a confirmation written after the digits comes after them.
//
// What is kept is what that order needs, and no more: a write replaces the parameter's write just
// before it when nothing was written in between (twenty writes of X in a row are one), and at most
// kOrderedCapacity writes wait in order. A host that writes faster than the message thread takes
// them, past that, has each further parameter's latest value kept once, to be applied after the
// ordered ones in the order of those latest writes (a restore's mark keeps what was written before
// it apart there too): the queue's room is bounded however long the host keeps writing, and its
// last word on every parameter is applied. The message thread takes at
// most kWritesPerTurn writes per turn of its loop, so that a host writing without pause never holds
// it, and all that wait when a host write made on the message thread must come after them.
//
// While a write of a parameter waits, what the processor tells of that parameter is not the host's
// latest word: the adapter asks unlessWaiting before it passes a processor change on to the host,
// so that the host, which holds its own newer value, never hears an older one (a system's report
// of a write the processor has not made yet, a new channel's value arriving before the host's write
// for that channel) nor its own value back. The host's own writes are staged through push, under
// the same lock, so that the two sides never cross: a processor change either comes before the
// host's write (and the host hears it first) or after it is taken (and the processor holds it).
//
// A write names its processor parameter (which lives as long as the processor) and the normalised
// value; a write without a parameter marks where a restore of the host's chunks begins.
//
//   HostWriteQueue queue([this](const HostWriteQueue::Write& w) { apply(w); });
//   queue.push({&parameter, 0.5f}, [&] { hostParameter.UpdateNormalizedValue(0.5); });  // a host thread
//   ...                                    // the message thread applies it soon, or at once in:
//   queue.applyPending();
//
// push, latestValueOf and unlessWaiting are for any thread (a small lock guards the queue, and
// what they run under it must not call out of the plug-in); applyPending runs on the message
// thread only. Its room is made once: steady writes allocate nothing.
#ifndef AAX_HOSTWRITEQUEUE_H
#define AAX_HOSTWRITEQUEUE_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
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

  /** The most writes kept in the host's order; past them, one latest write per parameter. */
  static constexpr size_t kOrderedCapacity = 256;
  /** The most writes one turn of the message loop applies. */
  static constexpr int kWritesPerTurn = 64;

  explicit HostWriteQueue(ApplyFunction apply);
  /** Pending writes are dropped. */
  ~HostWriteQueue() override;
  HostWriteQueue(const HostWriteQueue&) = delete;
  HostWriteQueue& operator=(const HostWriteQueue&) = delete;

  /** Any thread: queues the write; the message thread applies it in order with the others. */
  void push(const Write& write) {
    push(write, [] {});
  }
  /** The same, with staged run under the queue's lock just before the write is queued: what the
   *  host parameter is told of the write, so that no processor change can come in between. */
  template <typename Staging>
  void push(const Write& write, Staging&& staged) {
    {
      std::lock_guard<std::mutex> guard(lock);
      staged();
      queueLocked(write);
    }
    triggerAsyncUpdate();
  }
  /** Any thread: runs f under the queue's lock unless a write of the parameter waits, and tells
   *  whether it ran. f must not call out of the plug-in (the host's calls come after it). */
  template <typename F>
  bool unlessWaiting(const juce::AudioProcessorParameter& parameter, F&& f) {
    std::lock_guard<std::mutex> guard(lock);
    if (isWaitingLocked(parameter)) return false;
    f();
    return true;
  }
  /** Any thread: the value of the parameter's latest write not yet applied (waiting, or being
   *  applied now); false when there is none, so that a host reading back what it wrote reads its
   *  own value. */
  bool latestValueOf(const juce::AudioProcessorParameter& parameter, float& outValue) const;
  /** Any thread: whether a write of the parameter waits to be applied. */
  bool isWaiting(const juce::AudioProcessorParameter& parameter) const;
  /** Message thread: applies, in order, every write that waits now; inside an apply (a write that
   *  sets off another) it does nothing, the outer call goes on. */
  void applyPending();
  /** Drops the writes not applied yet. */
  void discard();

  /** Any thread: the writes waiting now (the room they take). */
  size_t waitingCount() const;

 private:
  /** A parameter's waiting writes and the latest value among them. */
  struct Latest {
    const juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
    int waiting = 0;
  };
  /** A write kept past the ordered ones: the latest of its parameter, applied in order of order. */
  struct LatestWrite {
    Write write;
    std::uint64_t order;
  };

  void handleAsyncUpdate() override;
  /** Applies at most limit writes; false when none waits any more. */
  bool applyUpTo(size_t limit);
  void queueLocked(const Write& write);
  /** Takes the next write to apply, in order; false when none waits. */
  bool takeLocked(Write& outWrite);
  bool isWaitingLocked(const juce::AudioProcessorParameter& parameter) const;
  Latest* latestLocked(const juce::AudioProcessorParameter* parameter);
  const Latest* latestLocked(const juce::AudioProcessorParameter* parameter) const;
  size_t waitingCountLocked() const { return orderedCount + overflow.size(); }

  const ApplyFunction apply;
  mutable std::mutex lock;
  // Guarded by lock, as everything below but isApplying.
  std::vector<Write> ordered;  // a ring of kOrderedCapacity: orderedCount from orderedFirst on
  size_t orderedFirst = 0;
  size_t orderedCount = 0;
  std::vector<LatestWrite> overflow;  // while not empty, every new write comes here
  std::uint64_t nextOrder = 1;
  std::uint64_t overflowBarrier = 0;  // the order of the last restore mark in overflow (none: 0)
  std::vector<Latest> latest;         // one per parameter written (few: the processor's parameters)
  Write current{nullptr, 0.0f};       // the write being applied now
  bool hasCurrent = false;
  bool isApplying = false;  // message thread only
};

}  // namespace AAXClasses

#endif
