/*
 * Runs a program as a child process in a new network namespace and joins it to the caller's
 * namespace by a veth pair. The constructor does all the work through Start: it writes the
 * scenario, makes the pair, spawns the child, waits until the child has left this namespace, moves
 * the peer end over and waits for the log to show listening. The two sides meet by polling, the
 * child's script for its device, this side for the results. A step that fails goes through Fail,
 * which stores the reason with the output and log so far; the destructor ends the child and
 * removes the link and folder.
 */
#include "SystemOnVeth.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/NetworkNamespaceFixture.h"

extern char** environ;

namespace aaxhosttest {

namespace {

// Bounds all of Start's waiting after the spawn together. Each of the script's two loops allows
// about as long by itself: 200 tries, 0.05 s apart, come to 10 s.
constexpr auto kStartTimeout = std::chrono::seconds(10);

/** The system's side, run by sh in its new namespace ($3 its veth end, $4 that end's address):
 *  without duplicate address detection (its addresses usable at once), lo up, the veth end once
 *  it has been moved in, and the system itself once that end has its link-local address
 *  (discovery answers on such interfaces). */
constexpr char kSystemScript[] =
    "echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad; echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad; "
    "ip link set lo up || exit 11; echo 36000-38999 > /proc/sys/net/ipv4/ip_local_reserved_ports; "
    "i=0; until ip link show \"$3\" >/dev/null 2>&1; do i=$((i+1)); [ $i -lt 200 ] || exit 12; sleep 0.05; done; "
    "ip addr add \"$4\"/64 dev \"$3\" nodad && ip link set \"$3\" up || exit 13; "
    "i=0; until ip -6 addr show dev \"$3\" scope link | grep -q inet6; do i=$((i+1)); [ $i -lt 200 ] || exit 14; "
    "sleep 0.05; done; "
    "p=\"$0\"; s=\"$1\"; l=\"$2\"; shift 4; exec \"$p\" --scenario \"$s\" --log \"$l\" \"$@\"";

std::string PairSuffix(int pair) { return (pair == 0) ? std::string() : std::to_string(pair); }

// A file that cannot be opened gives an empty string, so the log can be polled before the program
// has created it.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// For a pipeline the shell's status is that of its last command, so a check ending in grep -q
// succeeds only on a match.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string NamespaceOf(const std::string& pid) {
  char target[128] = {};
  // readlink writes no terminator, so the text is built from the count it returns. The link names
  // the namespace: equal texts mean the same one.
  const ssize_t n = readlink(("/proc/" + pid + "/ns/net").c_str(), target, sizeof(target) - 1);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

}  // namespace

SystemOnVeth::SystemOnVeth(const std::string& scenarioSections, const std::vector<std::string>& programOptions,
                           int pair)
    : mHere("zgla" + PairSuffix(pair)),
      mThere("zglb" + PairSuffix(pair)),
      mAddressPrefix((pair == 0) ? std::string("fd5a::") : "fd5a:" + std::to_string(pair) + "::") {
  mReady = Start(scenarioSections, programOptions);
}

SystemOnVeth::~SystemOnVeth() {
  // The process is ended and reaped before its folder goes, since it writes its log and output
  // there.
  Stop();
  Run("ip link del " + mHere);
  if (!mFolder.empty()) Run("rm -rf '" + mFolder + "'");
}

// Returns false in every case, so that a failing step can end Start with one return statement.
bool SystemOnVeth::Fail(const std::string& why) {
  mError = why + "\n--- system output:\n" + Read(mFolder + "/output") + "--- system log:\n" + Log();
  return false;
}

bool SystemOnVeth::Start(const std::string& scenarioSections, const std::vector<std::string>& programOptions) {
  char folder[] = "/tmp/zgl-system-XXXXXX";
  if (mkdtemp(folder) == nullptr) return Fail("no temporary folder");
  mFolder = folder;
  const std::string scenario = mFolder + "/scenario.json";
  const std::string log = mFolder + "/log";
  {
    std::ofstream out(scenario);
    // A comma follows the caller's sections, so they must hold at least one member and end without
    // a comma of their own.
    out << "{" << scenarioSections << ", \"network\": {\"bind\": \"any\", \"discovery\": true, \"interfaces\": [\""
        << mThere << "\"]}}\n";
    if (!out) return Fail("cannot write the scenario");
  }
  if (!testsupport::NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !testsupport::NetworkNamespaceFixture::WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") ||
      !Run("ip link add " + mHere + " type veth peer name " + mThere))
    return Fail("cannot make the veth pair");

  // unshare gives sh its new namespace and runs it as this very process: its pid is the system's.
  const std::string output = mFolder + "/output";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Actions run in the order added: stdout must already go to the file when stderr becomes a copy
  // of it.
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  // The word after the script becomes $0, so the scenario is $1, the log $2, the veth end $3 and
  // its address $4. The program's options follow from $5 and are what "$@" holds after shift 4.
  std::vector<std::string> words = {"unshare", "-n",     "sh",   "-c",   kSystemScript,
                                    ZONEGRAM_SIM_PROGRAM, scenario, log, mThere, mAddressPrefix + "2"};
  words.insert(words.end(), programOptions.begin(), programOptions.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must not change until the spawn is done.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&mPid, "unshare", &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    mPid = -1;
    return Fail("cannot start unshare");
  }

  const auto end = std::chrono::steady_clock::now() + kStartTimeout;
  const std::string pid = std::to_string(mPid);
  const std::string ours = NamespaceOf("self");
  // Until unshare has taken effect the child still shares our namespace, and moving the link by
  // its pid would leave the link here.
  while (NamespaceOf(pid).empty() || NamespaceOf(pid) == ours) {
    if (std::chrono::steady_clock::now() >= end || waitpid(mPid, nullptr, WNOHANG) != 0)
      return Fail("the system's side got no namespace of its own");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!Run("ip link set " + mThere + " netns " + pid) || !Run("ip addr add " + mAddressPrefix + "1/64 dev " + mHere + " nodad") ||
      !Run("ip link set " + mHere + " up"))
    return Fail("cannot join the namespaces");
  // Discovery queries go out on the interfaces that have a link-local address; the veth end gets
  // one only once both ends are up.
  while (!Run("ip -6 addr show dev " + mHere + " scope link | grep -q inet6")) {
    if (std::chrono::steady_clock::now() >= end) return Fail("no link-local address on " + mHere);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Listening once its log says so.
  while (Log().find(" listen ") == std::string::npos) {
    int status = 0;
    if (waitpid(mPid, &status, WNOHANG) == mPid) {
      // waitpid has reaped the child, so its pid may be reused; -1 keeps Stop from signalling
      // another process.
      mPid = -1;
      return Fail("the system ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    if (std::chrono::steady_clock::now() >= end) return Fail("the system did not start listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void SystemOnVeth::Stop() {
  // Makes a second call harmless, as when the destructor follows an explicit Stop, and keeps kill
  // from getting -1 or 0, which address many processes.
  if (mPid <= 0) return;
  kill(mPid, SIGTERM);
  int status = 0;
  waitpid(mPid, &status, 0);
  mPid = -1;
}

std::string SystemOnVeth::Log() const { return mFolder.empty() ? std::string() : Read(mFolder + "/log"); }

}  // namespace aaxhosttest
