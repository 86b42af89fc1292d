// aaxhost::HostParameterRecord: the host's record of what the plug-in pushes to its host
// parameters: every value, touch and release, in order, with the calling thread and a time stamp,
// and the latest value of each parameter. It is the instance's automation delegate. Thread-safe;
// a waiter can block (with a pump between checks) until a value arrives.
#ifndef AAXHOST_HOSTPARAMETERRECORD_H
#define AAXHOST_HOSTPARAMETERRECORD_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aax/sdk/AAX_IAutomationDelegate.h"

namespace aaxhost {

struct ParameterEvent {
  enum Kind { kValue, kTouch, kRelease };
  Kind kind;
  std::string id;
  /** The normalised value of a kValue event. */
  double value = 0.0;
  std::thread::id thread;
  std::chrono::steady_clock::time_point time;
};

class HostParameterRecord : public AAX_IAutomationDelegate {
 public:
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) override;
  AAX_Result PostTouchRequest(AAX_CParamID id) override;
  AAX_Result PostReleaseRequest(AAX_CParamID id) override;

  std::vector<ParameterEvent> Events() const;
  /** Events of one parameter only. */
  std::vector<ParameterEvent> EventsOf(const std::string& id) const;
  /** False when the plug-in never pushed a value for the parameter. */
  bool LatestValue(const std::string& id, double* outValue) const;
  /** Number of events so far (a mark for EventsSince). */
  size_t Count() const;
  std::vector<ParameterEvent> EventsSince(size_t mark) const;
  void Clear();
  /** Whether every event is kept (the default), or only the latest value of each parameter: a
   *  host left running for hours against a busy system would otherwise grow by each value it is
   *  sent. Turning it off drops the events kept so far. */
  void SetKeepEvents(bool keep);

  /** Waits until the latest value of id is within tolerance of value, calling pump (when given)
   *  between checks, at most until the timeout; true when it came. */
  bool WaitForValue(const std::string& id, double value, double tolerance, std::chrono::milliseconds timeout,
                    const std::function<void()>& pump);

 private:
  void Add(ParameterEvent::Kind kind, AAX_CParamID id, double value);

  mutable std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<ParameterEvent> mEvents;
  std::map<std::string, double> mLatest;
  bool mKeepEvents = true;
};

}  // namespace aaxhost

#endif
