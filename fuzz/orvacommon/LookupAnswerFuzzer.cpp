// Fuzzes what the network hands the lookup of a system by name: one datagram, read as the lookup
// reads it (its first 2048 bytes as a flattened Message) and taken as an answer to a query with a
// fixed tag. It must never crash, read out of bounds or leak; an answer may point to a server only
// when it echoes the tag, and then at the session's port plus 100 x the processor index of its
// "portkey" (0 when missing).
#include <cstdint>
#include <cstdlib>

#include "glue/CoreConnectionTarget.h"
#include "repdb/ServiceDiscoveryDataIO.h"
#include "syslog/SysLog.h"
#include "system/SetupSystem.h"

using namespace orvacommon;
using zorbel::uint32;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static zorbel::CompleteSetupSystem* setup = new zorbel::CompleteSetupSystem();  // the pools need one
  (void)setup;
  (void)zorbel::SetConsoleLogLevel(zorbel::ZORBEL_LOG_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr zorbel::uint64 kTag = 0x0123456789ABCDEFull;
  constexpr zorbel::uint16 kSessionPort = 38002;
  const uint32 take = (size < ServiceDiscoveryDataIO::kAnswerBufferSize) ? uint32(size)
                                                                          : ServiceDiscoveryDataIO::kAnswerBufferSize;
  const zorbel::MessageRef answer = zorbel::GetMessageFromPool(data, take);
  if (answer() == nullptr) return 0;

  const zorbel::IPAddress source(5, 0xFE80000000000000ull, 2);
  uint32 key = 0;
  const zorbel::IPAddressAndPort server =
      ServiceDiscoveryDataIO::ParsePongMessage(*answer(), kTag, source, kSessionPort, key);
  zorbel::int64 tag = 0;
  const bool echoes = answer()->FindInt64(kServiceDiscoveryTagField, tag).IsOK() && (zorbel::uint64(tag) == kTag);
  if (server.GetIPAddress().IsValid() != echoes) abort();
  if (!echoes) return 0;
  if (server.GetIPAddress() != source) abort();
  zorbel::int32 sent = 0;
  const uint32 expectedKey = answer()->FindInt32(kServiceDiscoveryPortKeyField, sent).IsOK() ? uint32(sent) : 0;
  if ((key != expectedKey) ||
      (server.GetPort() != CoreConnectionTarget::SessionPortFor(
                               kSessionPort, CoreConnectionTarget::ProcessorIndexOfPortWord(expectedKey))))
    abort();
  return 0;
}
