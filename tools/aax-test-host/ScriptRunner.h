// aaxhost::ScriptRunner: runs the steps of a host script (HostScript.h) on a TestHost and writes
// one line per step to its output: "step N <text>: ok <result>", "FAILED ..." or "skipped ...",
// with the registration transcript after each register step, the events after each events step
// and the view's description after each "view describe" without a file, each line of them as
// "  | <line>". With times on, every step line ends in " (t=START..END)": when the step's plug-in
// call began (on its thread) and when the step ended, in seconds of the steady clock. Runs on the
// host's main thread.
#ifndef AAXHOST_SCRIPTRUNNER_H
#define AAXHOST_SCRIPTRUNNER_H

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "HostScript.h"
#include "TestHost.h"

namespace aaxhost {

class ScriptRunner {
 public:
  ScriptRunner(TestHost& host, FILE* out, bool printTranscripts = true);

  /** Step lines end in their times. */
  void SetPrintTimes(bool print) { mPrintTimes = print; }
  /** The process the signal step signals; 0: none (the step fails). */
  void SetSignalTarget(int pid) { mSignalTarget = pid; }

  /** Runs every step; true when none failed. A step whose host call did not come back in time
   *  ends the run. */
  bool Run(const std::vector<ScriptStep>& steps);
  int Passes() const { return mPasses; }
  int Failures() const { return mFailures; }
  int Skips() const { return mSkips; }
  /** The chunks saved by the last "chunk save". */
  const std::vector<SavedChunk>& SavedChunks() const { return mSaved; }

 private:
  struct Outcome {
    enum State { kOk, kFailed, kSkipped };
    State state;
    std::string detail;
  };

  Outcome RunStep(const ScriptStep& step);
  /** The plug-in's result checked against expect= (default 0). */
  Outcome Checked(const ScriptStep& step, int32_t result, const std::string& detail = std::string()) const;
  HostInstance* Current(Outcome& failure);
  /** "create N instances": N instances made, initialised and bound to a system and a channel each. */
  Outcome CreateInstancesStep(const ScriptStep& step);
  /** The events step: the record's events since the instance's last one, as pending lines. */
  Outcome EventsStep(const ScriptStep& step, HostInstance& instance);
  /** The view steps (view open, close, size, scale, snapshot, describe, click, type, wait). */
  Outcome ViewStep(const ScriptStep& step, HostInstance& instance);

  TestHost& mHost;
  FILE* mOut;
  bool mPrintTranscripts;
  std::string mCurrent;
  std::vector<SavedChunk> mSaved;
  std::vector<std::string> mPendingLines;  // printed after the step's own line (events, a description)
  bool mPrintTimes = false;
  int mSignalTarget = 0;
  int mSignalsSent = 0;
  /** When the running step's plug-in call began; the step's start unless a call on a thread set it. */
  std::chrono::steady_clock::time_point mCallTime;
  std::map<std::string, size_t> mEventMarks;  // per instance: the record's count at its last events step
  int mPasses = 0;
  int mFailures = 0;
  int mSkips = 0;
  bool mStuck = false;
};

}  // namespace aaxhost

#endif
