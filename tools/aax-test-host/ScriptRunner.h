// aaxhost::ScriptRunner: runs the steps of a host script (HostScript.h) on a TestHost and writes
// one line per step to its output: "step N <text>: ok <result>", "FAILED ..." or "skipped ...",
// with the registration transcript after each register step and the view's description after
// each "view describe" without a file, each line of them as "  | <line>". Runs on the host's main thread.
#ifndef AAXHOST_SCRIPTRUNNER_H
#define AAXHOST_SCRIPTRUNNER_H

#include <cstdio>
#include <string>
#include <vector>

#include "HostScript.h"
#include "TestHost.h"

namespace aaxhost {

class ScriptRunner {
 public:
  ScriptRunner(TestHost& host, FILE* out, bool printTranscripts = true);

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
  /** The view steps (view open, close, size, scale, snapshot, describe, click, type, wait). */
  Outcome ViewStep(const ScriptStep& step, HostInstance& instance);

  TestHost& mHost;
  FILE* mOut;
  bool mPrintTranscripts;
  std::string mCurrent;
  std::vector<SavedChunk> mSaved;
  std::vector<std::string> mPendingLines;  // printed after the step's own line (a description)
  int mPasses = 0;
  int mFailures = 0;
  int mSkips = 0;
  bool mStuck = false;
};

}  // namespace aaxhost

#endif
