#include "aax/HostWriteQueue.h"

#include <algorithm>
#include <utility>

namespace AAXClasses {

namespace {

// Room for the parameters of a processor and for the latest writes kept past the ordered ones
// before either list first grows.
constexpr size_t kInitialParameterRoom = 64;

}  // namespace

HostWriteQueue::HostWriteQueue(ApplyFunction applyFunction) : apply(std::move(applyFunction)) {
  ordered.resize(kOrderedCapacity, Write{nullptr, 0.0f});
  overflow.reserve(kInitialParameterRoom);
  latest.reserve(kInitialParameterRoom);
}

HostWriteQueue::~HostWriteQueue() { discard(); }

HostWriteQueue::Latest* HostWriteQueue::latestLocked(const juce::AudioProcessorParameter* parameter) {
  return const_cast<Latest*>(std::as_const(*this).latestLocked(parameter));
}

const HostWriteQueue::Latest* HostWriteQueue::latestLocked(const juce::AudioProcessorParameter* parameter) const {
  for (const Latest& l : latest)
    if (l.parameter == parameter) return &l;
  return nullptr;
}

void HostWriteQueue::queueLocked(const Write& write) {
  Latest* known = nullptr;
  if (write.parameter != nullptr) {
    known = latestLocked(write.parameter);
    if (known == nullptr) {
      latest.push_back(Latest{write.parameter, 0.0f, 0});
      known = &latest.back();
    }
    known->value = write.value;
  }
  bool added = true;
  if (overflow.empty()) {
    Write* last = (orderedCount > 0) ? &ordered[(orderedFirst + orderedCount - 1) % kOrderedCapacity] : nullptr;
    if ((last != nullptr) && (write.parameter != nullptr) && (last->parameter == write.parameter)) {
      // Nothing was written in between: the earlier value would only be passed over.
      last->value = write.value;
      added = false;
    } else if (orderedCount < kOrderedCapacity) {
      ordered[(orderedFirst + orderedCount) % kOrderedCapacity] = write;
      orderedCount++;
    } else {
      overflow.push_back({write, nextOrder++});
    }
  } else if (write.parameter == nullptr) {
    // A restore begins: what was written before it stays before it.
    overflowBarrier = nextOrder;
    overflow.push_back({write, nextOrder++});
  } else {
    // Past the ordered room: the parameter's latest write since the last restore began moves
    // behind every other one.
    auto same = std::find_if(overflow.begin(), overflow.end(), [&](const LatestWrite& w) {
      return (w.write.parameter == write.parameter) && (w.order > overflowBarrier);
    });
    if (same != overflow.end()) {
      same->write.value = write.value;
      same->order = nextOrder++;
      added = false;
    } else {
      overflow.push_back({write, nextOrder++});
    }
  }
  if (added && (known != nullptr)) known->waiting++;
}

bool HostWriteQueue::takeLocked(Write& outWrite) {
  if (orderedCount > 0) {
    outWrite = ordered[orderedFirst];
    orderedFirst = (orderedFirst + 1) % kOrderedCapacity;
    orderedCount--;
  } else if (!overflow.empty()) {
    auto first = std::min_element(overflow.begin(), overflow.end(),
                                  [](const LatestWrite& a, const LatestWrite& b) { return a.order < b.order; });
    outWrite = first->write;
    *first = overflow.back();
    overflow.pop_back();
  } else {
    return false;
  }
  if (outWrite.parameter != nullptr)
    if (Latest* known = latestLocked(outWrite.parameter)) known->waiting--;
  return true;
}

bool HostWriteQueue::isWaitingLocked(const juce::AudioProcessorParameter& parameter) const {
  const Latest* known = latestLocked(&parameter);
  return (known != nullptr) && (known->waiting > 0);
}

bool HostWriteQueue::isWaiting(const juce::AudioProcessorParameter& parameter) const {
  std::lock_guard<std::mutex> guard(lock);
  return isWaitingLocked(parameter);
}

bool HostWriteQueue::latestValueOf(const juce::AudioProcessorParameter& parameter, float& outValue) const {
  std::lock_guard<std::mutex> guard(lock);
  if (const Latest* known = latestLocked(&parameter); (known != nullptr) && (known->waiting > 0)) {
    outValue = known->value;
    return true;
  }
  // The write being applied: the processor may not hold its value yet.
  if (hasCurrent && (current.parameter == &parameter)) {
    outValue = current.value;
    return true;
  }
  return false;
}

size_t HostWriteQueue::waitingCount() const {
  std::lock_guard<std::mutex> guard(lock);
  return waitingCountLocked();
}

bool HostWriteQueue::applyUpTo(size_t limit) {
  for (size_t applied = 0; applied < limit; applied++) {
    Write write{};
    {
      std::lock_guard<std::mutex> guard(lock);
      if (!takeLocked(write)) return false;
      current = write;
      hasCurrent = true;
    }
    apply(write);
    std::lock_guard<std::mutex> guard(lock);
    hasCurrent = false;
  }
  std::lock_guard<std::mutex> guard(lock);
  return waitingCountLocked() > 0;
}

void HostWriteQueue::applyPending() {
  if (isApplying) return;
  isApplying = true;
  // Those that wait now: a host thread writing meanwhile is not followed without end.
  (void)applyUpTo(waitingCount());
  isApplying = false;
}

void HostWriteQueue::handleAsyncUpdate() {
  if (isApplying) {
    triggerAsyncUpdate();  // the outer call takes those that wait now; the rest in the next turn
    return;
  }
  isApplying = true;
  const bool more = applyUpTo(kWritesPerTurn);
  isApplying = false;
  if (more) triggerAsyncUpdate();
}

void HostWriteQueue::discard() {
  cancelPendingUpdate();
  std::lock_guard<std::mutex> guard(lock);
  orderedFirst = 0;
  orderedCount = 0;
  overflow.clear();
  for (Latest& l : latest) l.waiting = 0;
}

}  // namespace AAXClasses
