// TouchHandle: holds at most one release function (a touch's release, or any other remover) and
// calls it exactly once: when a new one is assigned, when release() is called, or when the handle
// goes. The channel subscriber keeps one per touch subject; the editor also keeps its listener and
// observer removers in them.
//
//   TouchHandle handle;
//   handle = client.touchXY(3);   // counted
//   handle = client.touchXY(3);   // the new touch is counted first, then the old one released
//   handle.release();             // the held touch released; the handle is empty
//
// Assigning calls the held function after the new one was made, so a touch replaced by another of
// the same subject never lets the count reach 0 in between. Lives on the thread of the functions
// it holds (the message thread); not copyable, since a copy would release twice.
#ifndef UTIL_TOUCHHANDLE_H
#define UTIL_TOUCHHANDLE_H

#include <functional>

class TouchHandle {
 public:
  using ReleaseFunction = std::function<void()>;

  TouchHandle() = default;
  explicit TouchHandle(ReleaseFunction release) : mRelease(std::move(release)) {}
  TouchHandle(TouchHandle&& other) noexcept : mRelease(std::move(other.mRelease)) { other.mRelease = nullptr; }
  TouchHandle(const TouchHandle&) = delete;
  TouchHandle& operator=(const TouchHandle&) = delete;
  /** Calls the held function, if any. */
  ~TouchHandle() { release(); }

  /** Calls the held function (if any), then takes over the new one; release is left empty. */
  TouchHandle& operator=(ReleaseFunction&& release);
  /** The same with the other handle's function; the other handle is left empty. */
  TouchHandle& operator=(TouchHandle&& other);

  /** Calls the held function (if any) and empties the handle. */
  void release();

  /** Whether the handle holds a function. */
  bool isHeld() const { return static_cast<bool>(mRelease); }

 private:
  ReleaseFunction mRelease;
};

#endif
