// RecentOwnWrites: the values one plug-in instance wrote to the system's control points lately,
// per address, so that a system that reports every change to every subscriber, the writer
// included, cannot step the host back. Two writes within one round trip come back in the order
// they were made; the first one's report, arriving after the second write, would set the host's
// parameter back for a moment.
//
// A reported value that equals one of the instance's recent writes to that address, but not the
// latest of them, is the system telling of an earlier write of the instance: stale by then, and
// not passed on. The latest write passes (the host holds it already), and so does every value the
// instance did not write: the system's own changes. Reports come back in the order of the writes,
// so once the latest write's own report has come (its value written only that once), the earlier
// writes are no longer on their way and a value equal to one of them is the system's own again.
// Otherwise a write counts as on its way for kOnTheWayMillis after it was made, far longer than a
// round trip to a system on the console's network: a system that tells its writer nothing (the
// usual one) only makes this keep a few values until they age out. At most kWritesPerAddress
// writes are kept per address, the oldest going first.
//
//   writes.noteWrite(position, ControlPointValue(Point(1, 0)), now);
//   writes.noteWrite(position, ControlPointValue(Point(2, 0)), now);
//   writes.isEarlierWrite(position, ControlPointValue(Point(1, 0)), now);  // true: not shown
//
// Asked about one report again, it answers the same (forgetting only ever follows a report that
// passes, and leaves the latest write): every subscriber of an instance that hears one report gets
// the same answer. One per client, shared by the instance's channel subscribers (the parameters
// and the editor's pane write through the same gateway). Lives on the message thread; takes no
// locks. Keeps its room once grown: steady writes allocate nothing.
#ifndef ZONEGRAM_RECENTOWNWRITES_H
#define ZONEGRAM_RECENTOWNWRITES_H

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"

class RecentOwnWrites {
 public:
  /** How long a write counts as on its way to the system and back. */
  static constexpr juce::int64 kOnTheWayMillis = 2000;
  /** The most writes kept per address. */
  static constexpr int kWritesPerAddress = 16;

  /** A write the instance made at nowMillis (a monotonic clock). */
  void noteWrite(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
                 juce::int64 nowMillis);
  /** True when value is one of the address's writes still on their way, but not the latest. The
   *  latest write's own report makes the earlier ones arrived. */
  bool isEarlierWrite(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
                      juce::int64 nowMillis);
  /** Forgets every write (a new connection: nothing of the old one comes back). */
  void clear();

  /** Milliseconds of a monotonic clock. */
  static juce::int64 now();

 private:
  struct Write {
    orvacommon::ControlPointValue value;
    juce::int64 millis = 0;
  };
  /** One address's writes, oldest first, in a ring of kWritesPerAddress. */
  struct AddressWrites {
    orvacommon::ControlPointAddress address;
    std::array<Write, kWritesPerAddress> ring;
    int first = 0;
    int count = 0;

    const Write& at(int i) const { return ring[size_t((first + i) % kWritesPerAddress)]; }
  };

  std::vector<AddressWrites> mAddresses;  // few: the addresses one channel writes
};

#endif
