// demosummary::DemoSummary: the demonstration's summary from the test host's transcript and the
// simulated system's log: one row per section of the host script, in the demonstration's order,
// with its result and its figures (components registered, the latency of each direction, the
// chunk's size, the reconnection's time, the snapshots written), and the measurements themselves.
//
// A row passes when every host step of its section passed and what the system's log must show
// for it is there: each host write of X arriving as a 'qnt4', each change of the system reaching
// the host's parameters and none of them written back, the recalled snapshot number, the
// reconnection after the chunk was restored. Both logs' times must come from the same clock (the
// host's --times and the simulator's --log-clock monotonic). Plain values; one thread.
#ifndef DEMOSUMMARY_DEMOSUMMARY_H
#define DEMOSUMMARY_DEMOSUMMARY_H

#include <string>
#include <vector>

#include "HostTranscript.h"
#include "SystemLog.h"

namespace demosummary {

struct SummaryRow {
  std::string section;
  std::string title;
  bool passed = false;
  /** The figures of a passed row, the reason of a failed one. */
  std::string text;
};

/** Seconds, in the order measured. */
struct Latencies {
  std::vector<double> seconds;

  bool Empty() const { return seconds.empty(); }
  double Median() const;
  double Min() const;
  double Max() const;
  /** "median 0.41 ms (0.30 .. 0.95 ms, 20 changes)". */
  std::string Text(const char* what) const;
};

struct Measurements {
  Latencies hostToSystem;    // a host thread's change of X to its 'qnt4' at the system
  Latencies systemToHost;    // a change at the system to the host's parameters
  double discoveryToListed = -1.0;     // the system answering discovery to its row in the list
  double restoreToReconnected = -1.0;  // the chunk handed back to the connected page shown
};

class DemoSummary {
 public:
  /** One section of the host script: its name, and the figures of its row from its steps (false
   *  and the reason in text when what the row stands for is not there). */
  struct Section {
    const char* name;
    bool (DemoSummary::*evaluate)(const std::vector<const HostStep*>& steps, std::string& text);
  };
  /** The sections, in the demonstration's order. */
  static const std::vector<Section>& Sections();

  DemoSummary(const HostTranscript& host, const SystemLog& system);

  const std::vector<SummaryRow>& Rows() const { return mRows; }
  const Measurements& Figures() const { return mFigures; }
  /** Every row passed. */
  bool Passed() const;
  /** The snapshot files the host wrote, in order (as the script names them). */
  const std::vector<std::string>& SnapshotFiles() const { return mSnapshots; }

 private:
  bool Start(const std::vector<const HostStep*>& steps, std::string& text);
  bool Insert(const std::vector<const HostStep*>& steps, std::string& text);
  bool Editor(const std::vector<const HostStep*>& steps, std::string& text);
  bool Discover(const std::vector<const HostStep*>& steps, std::string& text);
  bool Connect(const std::vector<const HostStep*>& steps, std::string& text);
  bool Connected(const std::vector<const HostStep*>& steps, std::string& text);
  bool HostMoves(const std::vector<const HostStep*>& steps, std::string& text);
  bool SystemMoves(const std::vector<const HostStep*>& steps, std::string& text);
  bool Snapshot(const std::vector<const HostStep*>& steps, std::string& text);
  bool Chunk(const std::vector<const HostStep*>& steps, std::string& text);
  bool Restore(const std::vector<const HostStep*>& steps, std::string& text);
  bool Pictures(const std::vector<const HostStep*>& steps, std::string& text);
  bool Close(const std::vector<const HostStep*>& steps, std::string& text);

  /** The names of the snapshot steps among steps, comma separated (and noted). */
  std::string SnapshotNames(const std::vector<const HostStep*>& steps);

  const HostTranscript& mHost;
  const SystemLog& mSystem;
  std::vector<SummaryRow> mRows;
  Measurements mFigures;
  std::vector<std::string> mSnapshots;
  /** The plug-in's sessions at the system ("cp#7", "auto#8"), the latest connection's. */
  std::string mControlSession;
  std::string mAutomationSession;
  double mClickTime = 0.0;
};

}  // namespace demosummary

#endif
