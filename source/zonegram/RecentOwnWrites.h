// RecentOwnWrites: the values one plug-in instance wrote to the system's control points lately,
// per address, and whether the system of this connection reports writes back to their writer, so
// that the report of an earlier write of the instance cannot step the host back while every change
// the system makes on its own reaches it.
//
// Some systems tell every subscriber of every change, the writer included; most tell the writer
// nothing. Where writes come back, two writes within one round trip come back in the order they
// were made, and the first one's report, arriving after the second write, would set the host's
// parameter back for a moment. Where they do not, a report equal to an earlier write is the
// system's own change (a transport written Play then Stop, and played again by the system), and
// must reach the host. So a report is taken for the report of a write only when the system is
// really expected to send it:
//
// - A write is on its way until its report has come (reports come back in the order of the writes,
//   so the report of a later one means the earlier ones are no longer on their way) or for at most
//   kOnTheWayMillis, far longer than a round trip to a system on the console's network.
// - The report of the latest write (a reported value equal to the latest written) always passes:
//   the host holds that value already. It shows that the system reports writes back.
// - A write that is no longer on its way without its report having come shows that the system
//   does not: from then on every report passes.
// - A reported value equal to an earlier write on its way, but not to the latest, is that write's
//   stale report on a connection whose system has shown that it reports writes back (kDrop); on one
//   whose system has shown that it does not, it is the system's own (kPass); on a connection that
//   has shown neither yet, it is held back (kHold) until the latest write's report follows (then it
//   was stale: the holder drops it when the next report of its address arrives) or, after
//   kHoldMillis without one, passed on as the system's own (heldReportTimedOut).
// - Every value the instance did not write passes.
//
//   writes.noteWrite(position, ControlPointValue(Point(1, 0)), now);
//   writes.noteWrite(position, ControlPointValue(Point(2, 0)), now);
//   writes.classify(position, ControlPointValue(Point(1, 0)), now);  // kHold, later kDrop
//
// Asked about one report again (by another subscriber of the instance that hears the same report),
// it answers the same, until the address is written again or reports another value. One per
// client, shared by the instance's channel subscribers (the parameters and the editor's pane write
// through the same gateway). Lives on the message thread; takes no locks. Keeps its room once
// grown: steady writes allocate nothing.
#ifndef ZONEGRAM_RECENTOWNWRITES_H
#define ZONEGRAM_RECENTOWNWRITES_H

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"

class RecentOwnWrites {
 public:
  /** How long a write counts as on its way to the system and back. */
  static constexpr juce::int64 kOnTheWayMillis = 2000;
  /** How long a report that may be stale waits for the latest write's report, on a connection
   *  whose system has not shown yet whether it reports writes back. */
  static constexpr juce::int64 kHoldMillis = 500;
  /** The most writes kept per address. */
  static constexpr int kWritesPerAddress = 16;

  /** What becomes of one reported value. */
  enum class Report {
    kPass,  // the system's own change, or the latest write's report: shown
    kDrop,  // the stale report of an earlier write: not shown
    kHold,  // maybe either: held for at most kHoldMillis (see the header comment)
  };
  /** What the system of this connection has shown of reporting writes back. */
  enum class WritesBack { kNotYetShown, kReportsThem, kDoesNot };

  /** A write the instance made at nowMillis (a monotonic clock). */
  void noteWrite(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
                 juce::int64 nowMillis);
  /** What becomes of a reported value at nowMillis (see the header comment). */
  Report classify(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
                  juce::int64 nowMillis);
  /** A held report was followed by no report of the latest write for kHoldMillis: it was the
   *  system's own, and the system does not report writes back. */
  void heldReportTimedOut();
  WritesBack getWritesBack() const { return mWritesBack; }
  /** How many writes of the address the instance made so far (a held report of it is moot once
   *  a newer one was made). */
  juce::uint64 writesOf(const orvacommon::ControlPointAddress& address) const;
  /** Forgets every write and what the system showed (a new connection: nothing of the old one
   *  comes back, and the new system may differ). */
  void clear();

  /** Milliseconds of a monotonic clock (or of the one set). */
  juce::int64 now() const;
  /** Replaces the clock (tests); empty: the monotonic clock. */
  void setClock(std::function<juce::int64()> clock) { mClock = std::move(clock); }

 private:
  struct Write {
    orvacommon::ControlPointValue value;
    juce::int64 millis = 0;
  };
  /** One address's writes on their way, oldest first, in a ring of kWritesPerAddress, and the
   *  answer given to the last report asked about. */
  struct AddressWrites {
    orvacommon::ControlPointAddress address;
    std::array<Write, kWritesPerAddress> ring;
    int first = 0;
    int count = 0;
    juce::uint64 made = 0;  // writes of the address ever noted
    bool answered = false;
    orvacommon::ControlPointValue answeredValue;
    Report answer = Report::kPass;

    const Write& at(int i) const { return ring[size_t((first + i) % kWritesPerAddress)]; }
    void dropOldest(int n) {
      first = (first + n) % kWritesPerAddress;
      count -= n;
    }
  };

  AddressWrites* find(const orvacommon::ControlPointAddress& address);
  const AddressWrites* find(const orvacommon::ControlPointAddress& address) const;
  /** Drops the writes no longer on their way; one whose report never came shows that the system
   *  does not report writes back. */
  void forgetArrived(juce::int64 nowMillis);

  std::vector<AddressWrites> mAddresses;  // few: the addresses one channel writes
  WritesBack mWritesBack = WritesBack::kNotYetShown;
  std::function<juce::int64()> mClock;
};

#endif
