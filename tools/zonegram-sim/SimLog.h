// zonegramsim::SimLog: the simulator's own log, one line per Message received or sent and per
// event (session opened or closed, action run, refusal), written so that tests can read it:
//
//   0.012345 recv cp#7 'qnt1' a=[MatrixRow Position 0](1)
//   0.012401 send cp#7 'qnr1' a=[MatrixRow Position 0](1) v=[point(0.5,-0.25)](1)
//   0.020000 open auto#8 from ::1
//   1.500000 action rename "Stage Left"
//
// The first word is the time in seconds, to the microsecond: since the log was made, or the
// machine's monotonic clock (SetClock), which other programs on the same machine can read too
// (std::chrono::steady_clock on Linux), so that their times and the simulator's compare. The
// second word is the kind (recv, send, open, close, listen, action, info, warn). A Message line names the channel and the session
// ("cp#7", "auto#8", "ping", "disc"), the what code and its fields in order, each shortened.
//
// Lives on the simulator's loop thread; writes to a file (the standard output by default) and/or
// hands each line to an observer. Without either it formats nothing.
#ifndef ZONEGRAMSIM_SIMLOG_H
#define ZONEGRAMSIM_SIMLOG_H

#include <cstdio>
#include <functional>

#include "message/Message.h"
#include "util/String.h"

namespace zonegramsim {

class SimLog {
 public:
  /** Gets every line, without its line feed. */
  typedef std::function<void(const zorbel::String& line)> LineObserver;

  /** What the first word of a line counts. */
  enum class Clock {
    kSinceStart,  // seconds since the log was made
    kMonotonic,   // seconds of the machine's monotonic clock (CLOCK_MONOTONIC)
  };

  SimLog();

  void SetClock(Clock clock) { mClock = clock; }

  /** Lines also go to file (not owned, flushed per line); null: to no file. */
  void SetFile(FILE* file) { mFile = file; }
  void SetObserver(const LineObserver& observer) { mObserver = observer; }
  /** Whether lines go anywhere. */
  bool IsEnabled() const { return (mFile != nullptr) || static_cast<bool>(mObserver); }

  /** "recv" or "send", where ("cp#7"), the Message. */
  void LogMessage(const char* direction, const zorbel::String& where, const zorbel::Message& msg);
  /** Any other kind of line. */
  void LogEvent(const char* kind, const zorbel::String& text);

  /** The what code as 'abcd' when printable, else in hexadecimal. */
  static zorbel::String WhatCodeText(zorbel::uint32 what);
  /** The one-line summary of a Message's fields (what a Message line prints after the what code). */
  static zorbel::String SummarizeFields(const zorbel::Message& msg);
  /** A number in unsigned decimal, as log lines and messages print it. */
  static zorbel::String DecimalText(zorbel::uint64 value);

 private:
  void Emit(const char* kind, const zorbel::String& text);

  zorbel::int64 mStartMicros;  // of the steady clock
  Clock mClock;
  FILE* mFile;
  LineObserver mObserver;
};

}  // namespace zonegramsim

#endif
