// aaxhosttest::SystemOnVeth: the simulated system (the zonegram-sim program) in a network namespace
// of its own, joined to this program's namespace by a veth pair (zgla here with fd5a::1, zglb there
// with fd5a::2), so that discovery's multicast and the sessions reach it as they would reach a
// system on the console's network, and nothing leaves either namespace. A second system at once
// takes pair 1 (zgla1 and zglb1, fd5a:1::1 and fd5a:1::2), and so on. This program must already
// run in a private namespace of its own (HostTestMain moves it into one).
//
//   aaxhosttest::SystemOnVeth system(R"("system": {"name": "Stage"})");
//   ASSERT_TRUE(system.Ready()) << system.Error();
//   ...
//   system.Stop();   // the system goes away: its sessions close
//
// The system's own namespace goes with its process; the veth pair goes with it or at the end.
// Used on one thread.
#ifndef AAXHOSTTEST_SYSTEMONVETH_H
#define AAXHOSTTEST_SYSTEMONVETH_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace aaxhosttest {

class SystemOnVeth {
 public:
  /** Starts the system with a scenario of these sections (the members of its JSON object, as the
   *  program reads it) and a "network" section of its own: discovery answered on zglb, sessions
   *  listened for on every address. programOptions go to the program after its scenario and log
   *  ("--log-clock", "monotonic"). */
  explicit SystemOnVeth(const std::string& scenarioSections, const std::vector<std::string>& programOptions = {},
                        int pair = 0);
  ~SystemOnVeth();
  SystemOnVeth(const SystemOnVeth&) = delete;
  SystemOnVeth& operator=(const SystemOnVeth&) = delete;

  bool Ready() const { return mReady; }
  /** Why it is not ready, with the system's output. */
  const std::string& Error() const { return mError; }

  /** Ends the system (SIGTERM) and waits for it; its sessions close. */
  void Stop();
  /** The system's process (for signals), -1 when it is not running. */
  pid_t Pid() const { return mPid; }
  /** The system's message log so far. */
  std::string Log() const;

 private:
  bool Start(const std::string& scenarioSections, const std::vector<std::string>& programOptions);
  bool Fail(const std::string& why);

  const std::string mHere;           // this side's veth end
  const std::string mThere;          // the system's
  const std::string mAddressPrefix;  // of both ends' addresses: prefix + "1" here, + "2" there
  std::string mFolder;               // scenario, log and output
  pid_t mPid = -1;
  bool mReady = false;
  std::string mError;
};

}  // namespace aaxhosttest

#endif
