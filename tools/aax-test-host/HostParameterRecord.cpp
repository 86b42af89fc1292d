/*
 * Collects what the plug-in posts and lets the host read it back or wait for it. The three Post
 * methods reject a null id and meet in Add, which updates the latest values and the event list
 * under one lock and then wakes waiters. Readers get copies, so they can go through them without
 * holding the lock.
 */
#include "HostParameterRecord.h"

#include <cmath>

namespace aaxhost {

void HostParameterRecord::Add(ParameterEvent::Kind kind, AAX_CParamID id, double value) {
  // Thread and time are taken before the lock, so with several threads posting, the list order can
  // differ slightly from the time stamps.
  ParameterEvent event{kind, id ? id : "", value, std::this_thread::get_id(), std::chrono::steady_clock::now()};
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Must come before the move below, which may empty event.id. It runs even when events are not
    // kept, so LatestValue and WaitForValue go on working.
    if (kind == ParameterEvent::kValue) mLatest[event.id] = value;
    if (mKeepEvents) mEvents.push_back(std::move(event));
  }
  mChanged.notify_all();
}

AAX_Result HostParameterRecord::PostSetValueRequest(AAX_CParamID id, double normalizedValue) {
  if (id == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  Add(ParameterEvent::kValue, id, normalizedValue);
  return AAX_SUCCESS;
}

AAX_Result HostParameterRecord::PostTouchRequest(AAX_CParamID id) {
  if (id == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  Add(ParameterEvent::kTouch, id, 0.0);
  return AAX_SUCCESS;
}

AAX_Result HostParameterRecord::PostReleaseRequest(AAX_CParamID id) {
  if (id == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  Add(ParameterEvent::kRelease, id, 0.0);
  return AAX_SUCCESS;
}

std::vector<ParameterEvent> HostParameterRecord::Events() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mEvents;
}

std::vector<ParameterEvent> HostParameterRecord::EventsOf(const std::string& id) const {
  std::vector<ParameterEvent> events;
  // Events() takes the lock itself and the mutex is not recursive, so mLock must not be held here.
  for (const ParameterEvent& event : Events())
    if (event.id == id) events.push_back(event);
  return events;
}

bool HostParameterRecord::LatestValue(const std::string& id, double* outValue) const {
  std::lock_guard<std::mutex> lock(mLock);
  const auto found = mLatest.find(id);
  if (found == mLatest.end()) return false;
  if (outValue) *outValue = found->second;
  return true;
}

size_t HostParameterRecord::Count() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mEvents.size();
}

std::vector<ParameterEvent> HostParameterRecord::EventsSince(size_t mark) const {
  std::lock_guard<std::mutex> lock(mLock);
  // A mark from before a Clear can lie past the end and gives an empty list. With five events,
  // mark 3 gives the last two.
  if (mark >= mEvents.size()) return {};
  return std::vector<ParameterEvent>(mEvents.begin() + static_cast<std::ptrdiff_t>(mark), mEvents.end());
}

void HostParameterRecord::SetKeepEvents(bool keep) {
  std::lock_guard<std::mutex> lock(mLock);
  mKeepEvents = keep;
  // The swap gives the memory back; clear() would keep the capacity.
  if (!keep) std::vector<ParameterEvent>().swap(mEvents);
}

void HostParameterRecord::Clear() {
  std::lock_guard<std::mutex> lock(mLock);
  mEvents.clear();
  // The latest values go too, so LatestValue returns false until the next post.
  mLatest.clear();
}

bool HostParameterRecord::WaitForValue(const std::string& id, double value, double tolerance,
                                       std::chrono::milliseconds timeout, const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    double latest = 0.0;
    // Checked before the deadline, so a timeout of zero still accepts a value that is already
    // there.
    if (LatestValue(id, &latest) && (std::fabs(latest - value) <= tolerance)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pump) {
      // Called without the lock, so the pump may itself lead to new posts. There is no other pause
      // on this path: the pump sets the pace, and a long one can overrun the timeout.
      pump();
    } else {
      std::unique_lock<std::mutex> lock(mLock);
      // A post between the check above and this wait notifies nobody; the 10 ms limit makes sure
      // the value is looked at again soon.
      mChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
  }
}

}  // namespace aaxhost
