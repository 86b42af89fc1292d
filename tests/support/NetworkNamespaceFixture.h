// testsupport::NetworkNamespaceFixture: runs a test's body in a forked child that lives in a network
// namespace of its own, so that links, addresses and multicast never touch the machine's network.
//
// The parent side (Run) skips the test where it cannot make a namespace (not root, unshare refused,
// no ip tool) and otherwise expects the child's exit code to be kChildOK; the child side gets the
// fixture to run ip commands and build veth pairs with. Bodies return their own codes, from 1 up to
// kFirstFixtureCode (not included), and name them in the describer passed to Run.
//
//   testsupport::NetworkNamespaceFixture::Run(20, [](const NetworkNamespaceFixture& ns) {
//     if (!ns.AddVethPair("zgla", "zglb")) return NetworkNamespaceFixture::kLinkSetupFailed;
//     ...
//     return NetworkNamespaceFixture::kChildOK;
//   }, DescribeChildResult);
//
// The child ends with _exit, so no test-framework teardown runs in it; it must not use gtest
// assertions (their failures would be lost), only its exit code.
#ifndef TESTSUPPORT_NETWORKNAMESPACEFIXTURE_H
#define TESTSUPPORT_NETWORKNAMESPACEFIXTURE_H

#include <functional>
#include <initializer_list>
#include <string>

#include "support/ZorbelSupport.h"

namespace testsupport {

class NetworkNamespaceFixture {
 public:
  /** Exit codes of the child that the fixture itself gives meaning to. */
  enum : int {
    kChildOK = 0,
    kFirstFixtureCode = 76,
    kLinkSetupFailed = kFirstFixtureCode,  // the namespace's links or addresses could not be set up
    kNoNamespace,                          // unshare refused: the test is skipped
    kNoIpTool,                             // iproute2 is not installed: the test is skipped
  };

  using Body = std::function<int(const NetworkNamespaceFixture&)>;
  /** Says what a body's own exit code means. */
  using Describer = const char* (*)(int code);

  /** Forks; the child has timeoutSeconds before an alarm ends it, moves into a fresh network
   *  namespace and exits with body's result. The parent waits, skips or checks the code; context
   *  (when not empty) goes in front of the failure text. Call it last in a test: a skip returns
   *  from Run only. */
  static void Run(unsigned timeoutSeconds, const Body& body, Describer describe, const std::string& context = "");

  NetworkNamespaceFixture(const NetworkNamespaceFixture&) = delete;
  NetworkNamespaceFixture& operator=(const NetworkNamespaceFixture&) = delete;

  /** Runs the ip tool with these arguments, its output discarded; true when it succeeded. */
  bool Ip(const char* args) const;
  /** Runs each in turn and stops at the first that fails; true when all succeeded. */
  bool Ip(std::initializer_list<const char*> args) const;

  /** Adds the veth pair nameA/nameB (links left down) and gives their interface indices (when the
   *  pointers are not null); false when the pair could not be made or found. */
  bool AddVethPair(const char* nameA, const char* nameB, zorbel::uint32* optIndexA = nullptr,
                   zorbel::uint32* optIndexB = nullptr) const;

  /** Brings lo up and adds the veth pair nameA/nameB, both up, with duplicate address detection off
   *  (so that their link-local addresses are usable at once); waits until both link-local
   *  addresses exist, as the interface choice of multicast needs them. False when any of it failed
   *  or the addresses did not come within ten seconds. */
  bool AddLinkedVethPair(const char* nameA, const char* nameB, zorbel::uint32* optIndexA = nullptr,
                         zorbel::uint32* optIndexB = nullptr) const;

  /** Waits until each of these interfaces has its link-local address, which the kernel gives an
   *  interface only once its link is up at both ends (a veth end whose peer is still down has none,
   *  and the interface choice of multicast leaves it out); false when they did not all come within
   *  ten seconds. Duplicate address detection must be off, or the addresses stay tentative. */
  static bool AwaitLinkLocalAddresses(std::initializer_list<zorbel::uint32> indices);

  /** Writes value to the sysctl file at path (inside the namespace for net/ entries). */
  static bool WriteSysctl(const char* path, const char* value);

 private:
  explicit NetworkNamespaceFixture(const char* ipTool) : mIpTool(ipTool) {}
  static int RunChild(unsigned timeoutSeconds, const Body& body);

  const char* mIpTool;  // path of the ip executable
};

}  // namespace testsupport

#endif
