#include "aax/HostWriteQueue.h"

#include <utility>

namespace AAXClasses {

namespace {

// Room for a busy burst before the list first grows.
constexpr size_t kInitialRoom = 64;

}  // namespace

HostWriteQueue::HostWriteQueue(ApplyFunction applyFunction) : apply(std::move(applyFunction)) {
  pending.reserve(kInitialRoom);
  applying.reserve(kInitialRoom);
}

HostWriteQueue::~HostWriteQueue() { discard(); }

void HostWriteQueue::push(const Write& write) {
  {
    std::lock_guard<std::mutex> guard(lock);
    pending.push_back(write);
  }
  triggerAsyncUpdate();
}

bool HostWriteQueue::latestValueOf(const juce::AudioProcessorParameter& parameter, float& outValue) const {
  std::lock_guard<std::mutex> guard(lock);
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    if (it->parameter != &parameter) continue;
    outValue = it->value;
    return true;
  }
  // Then those of the writes being applied that the message thread has not come to yet.
  for (size_t i = applying.size(); i > nextToApply; i--) {
    if (applying[i - 1].parameter != &parameter) continue;
    outValue = applying[i - 1].value;
    return true;
  }
  return false;
}

void HostWriteQueue::applyPending() {
  if (isApplying) return;
  isApplying = true;
  for (;;) {
    Write write{};
    {
      std::lock_guard<std::mutex> guard(lock);
      if (nextToApply == applying.size()) {
        applying.clear();
        nextToApply = 0;
        if (pending.empty()) break;
        applying.swap(pending);
      }
      write = applying[nextToApply++];
    }
    apply(write);
  }
  isApplying = false;
}

void HostWriteQueue::discard() {
  cancelPendingUpdate();
  std::lock_guard<std::mutex> guard(lock);
  pending.clear();
  applying.clear();
  nextToApply = 0;
}

}  // namespace AAXClasses
