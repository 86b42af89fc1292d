// The system's network-change notices, read inside a network namespace of the test's own.
//
// The link and address changes must never touch the machine's own configuration, so each case
// forks a child that moves into a fresh namespace, changes a veth pair there and checks what the
// source reported; the parent only reads the child's exit code.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "net/NetworkChangeSource.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

enum ChildResult {
  kChildOK = 0,
  kNoNamespace = 77,
  kNoIpTool = 78,
  kSetupFailed = 10,
  kOpenFailed,
  kReadFailed,
  kIndexNotReported,
  kOtherIndexReported,
  kLossNotReported,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kSetupFailed: return "could not build the veth pair in the namespace";
    case kOpenFailed: return "the source could not be opened";
    case kReadFailed: return "reading the notices failed";
    case kIndexNotReported: return "the changed interface's index was never reported";
    case kOtherIndexReported: return "an index of an unchanged interface was reported";
    case kLossNotReported: return "dropped notices were not reported as an unknown change";
    default: return "unexpected exit";
  }
}

const char* FindIpTool() {
  static const char* const kCandidates[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};
  for (const char* c : kCandidates)
    if (access(c, X_OK) == 0) return c;
  return nullptr;
}

bool Run(const char* ipTool, const char* args) {
  char command[256];
  snprintf(command, sizeof(command), "%s %s >/dev/null 2>&1", ipTool, args);
  return system(command) == 0;
}

struct RecordingListener : public INetworkChangeListener {
  void NetworkInterfaceChanged(uint32 interfaceIndex) override { indices.push_back(interfaceIndex); }
  void AnyNetworkInterfaceChanged() override { numUnknown++; }
  std::vector<uint32> indices;
  uint32 numUnknown = 0;
};

/** Reads whatever the source reports within the given time. */
bool ReadFor(NetworkChangeSource& source, RecordingListener& listener, uint64 micros) {
  const uint64 until = GetRunTimeMicros() + micros;
  while (GetRunTimeMicros() < until) {
    SocketMultiplexer m;
    (void)m.RegisterSocketForRead(source.GetSocket()()->GetFileDescriptor());
    if (m.WaitForEvents(until) > 0 && source.ReadNotices(listener).IsError()) return false;
  }
  return true;
}

/** The body of one case; runs in the child, inside the new namespace, with the pair built. */
using CaseBody = int (*)(const char* ip, uint32 indexA, uint32 indexB);

int RunChild(CaseBody body) {
  alarm(20);  // never leave the parent waiting for ever
  if (unshare(CLONE_NEWNET) != 0) return kNoNamespace;
  const char* ip = FindIpTool();
  if (ip == nullptr) return kNoIpTool;
  if (!Run(ip, "link add zgla type veth peer name zglb")) return kSetupFailed;
  const uint32 indexA = if_nametoindex("zgla"), indexB = if_nametoindex("zglb");
  if ((indexA == 0) || (indexB == 0)) return kSetupFailed;
  return body(ip, indexA, indexB);
}

void RunInNamespace(CaseBody body) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(RunChild(body));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child did not exit normally";
  const int code = WEXITSTATUS(status);
  if (code == kNoNamespace) GTEST_SKIP() << "network namespaces are refused here (unshare failed)";
  if (code == kNoIpTool) GTEST_SKIP() << "the ip tool is not installed";
  EXPECT_EQ(code, kChildOK) << DescribeChildResult(code);
}

int AddressChangesNameTheirInterface(const char* ip, uint32 indexA, uint32 indexB) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  RecordingListener listener;
  if (!Run(ip, "addr add 10.77.0.1/24 dev zgla") || !Run(ip, "addr del 10.77.0.1/24 dev zgla"))
    return kSetupFailed;
  if (!ReadFor(source, listener, 500000)) return kReadFailed;
  uint32 numForA = 0;
  for (uint32 index : listener.indices) {
    if (index == indexA) numForA++;
    if (index == indexB) return kOtherIndexReported;
  }
  // One notice for the addition, one for the removal (nothing was lost in between).
  return ((numForA >= 2) && (listener.numUnknown == 0)) ? kChildOK : kIndexNotReported;
}

int LinkChangesAreReported(const char* ip, uint32 indexA, uint32 /*indexB*/) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  RecordingListener listener;
  if (!Run(ip, "link set zgla up")) return kSetupFailed;
  if (!ReadFor(source, listener, 500000)) return kReadFailed;
  for (uint32 index : listener.indices)
    if (index == indexA) return kChildOK;
  return kIndexNotReported;
}

int DroppedNoticesBecomeAnUnknownChange(const char* ip, uint32 /*indexA*/, uint32 /*indexB*/) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  // The smallest buffer the kernel allows overflows after a handful of unread notices.
  if (SetSocketReceiveBufferSize(source.GetSocket(), 1).IsError()) return kSetupFailed;
  for (int i = 1; i <= 40; i++) {
    char args[64];
    snprintf(args, sizeof(args), "addr add 10.78.0.%d/24 dev zgla", i);
    if (!Run(ip, args)) return kSetupFailed;
  }
  RecordingListener listener;
  if (!ReadFor(source, listener, 300000)) return kReadFailed;
  return (listener.numUnknown > 0) ? kChildOK : kLossNotReported;
}

}  // namespace

TEST(NetworkChangeSourceTest, AddressChangesNameTheirInterface) { RunInNamespace(AddressChangesNameTheirInterface); }
TEST(NetworkChangeSourceTest, LinkChangesAreReported) { RunInNamespace(LinkChangesAreReported); }
TEST(NetworkChangeSourceTest, DroppedNoticesBecomeAnUnknownChange) {
  RunInNamespace(DroppedNoticesBecomeAnUnknownChange);
}

TEST(NetworkChangeSourceTest, ClosedSourceRefusesToRead) {
  NetworkChangeSource source;
  struct NoListener : public INetworkChangeListener {
    void NetworkInterfaceChanged(uint32) override { ADD_FAILURE(); }
    void AnyNetworkInterfaceChanged() override { ADD_FAILURE(); }
  } listener;
  EXPECT_EQ(source.ReadNotices(listener), kBadObject);
  EXPECT_FALSE(source.IsOpen());
}
