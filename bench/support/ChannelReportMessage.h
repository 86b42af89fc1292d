// The Message the benchmarks of the Message path send and read most: a channel's value report of
// four fields (an address, a value, a time and a name), as a small control point's update is.
// Any thread.
#ifndef BENCH_SUPPORT_CHANNELREPORTMESSAGE_H
#define BENCH_SUPPORT_CHANNELREPORTMESSAGE_H

#include "message/Message.h"
#include "support/ZorbelSupport.h"

namespace benchmarksupport {

/** The report numbered i: 64 addresses, 100 values and i as the time. */
inline zorbel::MessageRef ChannelReport(zorbel::uint32 i) {
  using namespace zorbel;
  MessageRef m = GetMessageFromPool(FourCC("qnt1"));
  (void)m()->AddInt64("a", 0x0001000200030000LL + (i % 64));
  (void)m()->AddFloat("v", 0.25f * float(i % 100));
  (void)m()->AddInt64("t", int64(i));
  (void)m()->AddString("n", "Input 5 Fader");
  return m;
}

}  // namespace benchmarksupport

#endif  // BENCH_SUPPORT_CHANNELREPORTMESSAGE_H
