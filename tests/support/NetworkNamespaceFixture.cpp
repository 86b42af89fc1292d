/*
 * Run forks, and the child passes through RunChild: it sets its alarm, enters the new namespace,
 * finds the ip tool and only then hands the body a fixture. The exit code is all that comes back,
 * and the parent turns it into a skip, a failure text or a pass. The link helpers build on each
 * other, from single ip commands through a bare veth pair to a linked one with addresses. Commands
 * run through system() inherit the child's namespace, so they act on its links alone.
 */
#include "support/NetworkNamespaceFixture.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "net/NetworkInterfaceInfo.h"
#include "system/TimeUtilityFunctions.h"

namespace testsupport {

namespace {

const char* FindIpTool() {
  static const char* const kCandidates[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};
  for (const char* c : kCandidates)
    if (access(c, X_OK) == 0) return c;
  return nullptr;
}

}  // namespace

void NetworkNamespaceFixture::Run(unsigned timeoutSeconds, const Body& body, Describer describe,
                                  const std::string& context) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  fflush(nullptr);  // or the child would write the parent's buffered output a second time
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunChild(timeoutSeconds, body));

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A body that outlasts its alarm lands here, reported as signal 14 (SIGALRM) on Linux.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  const int code = WEXITSTATUS(status);
  if (code == kNoNamespace) GTEST_SKIP() << "network namespaces are not permitted here (unshare refused)";
  if (code == kNoIpTool) GTEST_SKIP() << "the ip tool (iproute2) is not installed";
  // describe runs before the check, so it is also called with kChildOK and must return a printable
  // text for every code a body can give.
  const char* text = (code == kLinkSetupFailed) ? "could not build the veth pair in the namespace" : describe(code);
  EXPECT_EQ(code, kChildOK) << (context.empty() ? "" : context + ": ") << text;
}

int NetworkNamespaceFixture::RunChild(unsigned timeoutSeconds, const Body& body) {
  alarm(timeoutSeconds);  // never leave the parent waiting for ever
  if (unshare(CLONE_NEWNET) != 0) return kNoNamespace;
  const char* ip = FindIpTool();
  if (ip == nullptr) return kNoIpTool;
  const NetworkNamespaceFixture fixture(ip);
  return body(fixture);
}

bool NetworkNamespaceFixture::Ip(const char* args) const {
  char command[256];
  snprintf(command, sizeof(command), "%s %s >/dev/null 2>&1", mIpTool, args);
  // The shell's status is 0 only when ip itself exits with 0; a shell that could not be started
  // gives another value and counts as failure.
  return system(command) == 0;
}

bool NetworkNamespaceFixture::Ip(std::initializer_list<const char*> args) const {
  for (const char* a : args)
    if (!Ip(a)) return false;
  return true;
}

bool NetworkNamespaceFixture::AddVethPair(const char* nameA, const char* nameB, zorbel::uint32* optIndexA,
                                          zorbel::uint32* optIndexB) const {
  char args[128];
  snprintf(args, sizeof(args), "link add %s type veth peer name %s", nameA, nameB);
  if (!Ip(args)) return false;
  // if_nametoindex gives 0 for an unknown name, so 0 never stands for a real interface.
  const zorbel::uint32 indexA = if_nametoindex(nameA), indexB = if_nametoindex(nameB);
  if (optIndexA) *optIndexA = indexA;
  if (optIndexB) *optIndexB = indexB;
  return (indexA != 0) && (indexB != 0);
}

bool NetworkNamespaceFixture::AddLinkedVethPair(const char* nameA, const char* nameB, zorbel::uint32* optIndexA,
                                                zorbel::uint32* optIndexB) const {
  zorbel::uint32 indexA = 0, indexB = 0;
  char upA[64], upB[64];
  snprintf(upA, sizeof(upA), "link set %s up", nameA);
  snprintf(upB, sizeof(upB), "link set %s up", nameB);
  // The sysctls come before the pair is made because a new interface copies its settings from
  // conf/default.
  if (!WriteSysctl("/proc/sys/net/ipv6/conf/all/accept_dad", "0") ||
      !WriteSysctl("/proc/sys/net/ipv6/conf/default/accept_dad", "0") || !Ip("link set lo up") ||
      !AddVethPair(nameA, nameB, &indexA, &indexB) || !Ip({upA, upB}))
    return false;
  if (optIndexA) *optIndexA = indexA;
  if (optIndexB) *optIndexB = indexB;
  return AwaitLinkLocalAddresses({indexA, indexB});
}

bool NetworkNamespaceFixture::AwaitLinkLocalAddresses(std::initializer_list<zorbel::uint32> indices) {
  constexpr zorbel::uint64 kAddressWait = 10000000;
  for (const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + kAddressWait; zorbel::GetRunTimeMicros() < deadline;
       zorbel::SleepMicros(20000)) {
    // A new list each round, so only addresses present now count.
    zorbel::Queue<zorbel::NetworkInterfaceInfo> infos;
    (void)zorbel::GetNetworkInterfaceInfos(
        infos, zorbel::GNIIFlags(zorbel::GNII_INCLUDE_IPV6, zorbel::GNII_INCLUDE_NON_LOOPBACK, zorbel::GNII_INCLUDE_ENABLED));
    bool foundAll = true;
    for (const zorbel::uint32 index : indices) {
      bool found = false;
      for (zorbel::uint32 i = 0; !found && (i < infos.GetNumItems()); i++) {
        const zorbel::IPAddress& a = infos[i].GetLocalAddress();
        // The top 16 of the high 64 bits are compared: fe80::1 has high bits 0xFE80000000000000,
        // which shifted by 48 leave 0xFE80.
        found = ((a.GetHighBits() >> 48) == 0xFE80) && (a.GetInterfaceIndex() == index);
      }
      foundAll = foundAll && found;
    }
    if (foundAll) return true;
  }
  return false;
}

bool NetworkNamespaceFixture::WriteSysctl(const char* path, const char* value) {
  FILE* f = fopen(path, "w");
  if (f == nullptr) return false;
  const bool ok = fputs(value, f) >= 0;
  // fclose comes first so that the file is closed even after a failed fputs; the buffered text is
  // written out there, so a value the kernel refuses shows up in its result.
  return (fclose(f) == 0) && ok;
}

}  // namespace testsupport
