// The system's network-change notices, read inside a network namespace of the test's own.
//
// The link and address changes must never touch the machine's own configuration, so each case
// forks a child that moves into a fresh namespace, changes a veth pair there and checks what the
// source reported; the parent only reads the child's exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "net/NetworkChangeSource.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "support/NetworkNamespaceFixture.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;
using testsupport::NetworkNamespaceFixture;

namespace {

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kCaseSetupFailed = 10,
  kOpenFailed,
  kReadFailed,
  kIndexNotReported,
  kOtherIndexReported,
  kLossNotReported,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kCaseSetupFailed: return "the case could not set up or change its socket or link";
    case kOpenFailed: return "the source could not be opened";
    case kReadFailed: return "reading the notices failed";
    case kIndexNotReported: return "the changed interface's index was never reported";
    case kOtherIndexReported: return "an index of an unchanged interface was reported";
    case kLossNotReported: return "dropped notices were not reported as an unknown change";
    default: return "unexpected exit";
  }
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
using CaseBody = int (*)(const NetworkNamespaceFixture& ns, uint32 indexA, uint32 indexB);

void RunInNamespace(CaseBody body) {
  NetworkNamespaceFixture::Run(
      20,
      [body](const NetworkNamespaceFixture& ns) {
        uint32 indexA = 0, indexB = 0;
        if (!ns.AddVethPair("zgla", "zglb", &indexA, &indexB)) return int(NetworkNamespaceFixture::kLinkSetupFailed);
        return body(ns, indexA, indexB);
      },
      DescribeChildResult);
}

int AddressChangesNameTheirInterface(const NetworkNamespaceFixture& ns, uint32 indexA, uint32 indexB) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  RecordingListener listener;
  if (!ns.Ip({"addr add 10.77.0.1/24 dev zgla", "addr del 10.77.0.1/24 dev zgla"}))
    return kCaseSetupFailed;
  if (!ReadFor(source, listener, 500000)) return kReadFailed;
  uint32 numForA = 0;
  for (uint32 index : listener.indices) {
    if (index == indexA) numForA++;
    if (index == indexB) return kOtherIndexReported;
  }
  // One notice for the addition, one for the removal (nothing was lost in between).
  return ((numForA >= 2) && (listener.numUnknown == 0)) ? kChildOK : kIndexNotReported;
}

int LinkChangesAreReported(const NetworkNamespaceFixture& ns, uint32 indexA, uint32 /*indexB*/) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  RecordingListener listener;
  if (!ns.Ip("link set zgla up")) return kCaseSetupFailed;
  if (!ReadFor(source, listener, 500000)) return kReadFailed;
  for (uint32 index : listener.indices)
    if (index == indexA) return kChildOK;
  return kIndexNotReported;
}

int DroppedNoticesBecomeAnUnknownChange(const NetworkNamespaceFixture& ns, uint32 /*indexA*/, uint32 /*indexB*/) {
  NetworkChangeSource source;
  if (source.Open().IsError()) return kOpenFailed;
  // The smallest buffer the kernel allows overflows after a handful of unread notices.
  if (SetSocketReceiveBufferSize(source.GetSocket(), 1).IsError()) return kCaseSetupFailed;
  for (int i = 1; i <= 40; i++) {
    char args[64];
    snprintf(args, sizeof(args), "addr add 10.78.0.%d/24 dev zgla", i);
    if (!ns.Ip(args)) return kCaseSetupFailed;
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
