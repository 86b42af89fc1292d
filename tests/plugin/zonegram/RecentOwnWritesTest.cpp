// The instance's recent writes, by which a report of an earlier write coming back from a system
// that tells its writer too is kept from the host: which reported values count as an earlier write
// (not the latest, not another address's, not once the writes are no longer on their way or the
// latest came back), the same answer when one report is asked about again, and the room each
// address keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "zonegram/RecentOwnWrites.h"

using namespace zonegramtest;

namespace {

constexpr juce::int64 kWay = RecentOwnWrites::kOnTheWayMillis;

struct Write {
  ControlPointAddress address;
  ControlPointValue value;
  juce::int64 at;
};

struct Question {
  ControlPointAddress address;
  ControlPointValue value;
  juce::int64 at;
  bool earlier;
};

struct Case {
  const char* name;
  std::vector<Write> writes;
  std::vector<Question> questions;
};

TEST(RecentOwnWrites, AReportOfAnEarlierWriteOnItsWayIsKnownAndEveryOtherValuePasses) {
  const ControlPointAddress x = Position(2);
  const ControlPointAddress other = Position(3);
  const Case cases[] = {
      {"two writes in one round trip: the first coming back is earlier, the second is not",
       {{x, At(1, 0), 0}, {x, At(2, 0), 5}},
       {{x, At(1, 0), 10, true}, {x, At(1, 0), 10, true}, {x, At(2, 0), 12, false}, {x, At(2, 0), 12, false}}},
      {"once the latest write came back, an earlier value is the system's own",
       {{x, At(1, 0), 0}, {x, At(2, 0), 5}},
       {{x, At(2, 0), 12, false}, {x, At(1, 0), 13, false}}},
      {"the system's own value passes", {{x, At(1, 0), 0}, {x, At(2, 0), 5}}, {{x, At(3, 0), 10, false}}},
      {"another address's value passes", {{x, At(1, 0), 0}, {x, At(2, 0), 5}}, {{other, At(1, 0), 10, false}}},
      {"a single write passes: the host holds it", {{x, At(1, 0), 0}}, {{x, At(1, 0), 1, false}}},
      {"a value written twice is the latest, and its report may be the earlier one's",
       {{x, At(1, 0), 0}, {x, At(2, 0), 1}, {x, At(1, 0), 2}},
       {{x, At(1, 0), 3, false}, {x, At(2, 0), 4, true}, {x, At(1, 0), 5, false}, {x, At(2, 0), 6, true}}},
      {"writes no longer on their way: the system's change to an earlier value passes",
       {{x, At(1, 0), 0}, {x, At(2, 0), 5}},
       {{x, At(1, 0), 5 + kWay + 1, false}, {x, At(1, 0), kWay + 1, false}, {x, At(1, 0), kWay, true}}},
      {"only the earlier writes still on their way count",
       {{x, At(1, 0), 0}, {x, At(2, 0), kWay}, {x, At(3, 0), kWay + 1}},
       {{x, At(1, 0), kWay + 2, false}, {x, At(2, 0), kWay + 2, true}}},
      {"a type other than the write's is no earlier write", {{x, At(1, 0), 0}, {x, At(2, 0), 5}},
       {{x, Float(1.0f), 10, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentOwnWrites writes;
    for (const Write& w : c.writes) writes.noteWrite(w.address, w.value, w.at);
    for (const Question& q : c.questions)
      EXPECT_EQ(writes.isEarlierWrite(q.address, q.value, q.at), q.earlier) << DescribeValue(q.value) << " at " << q.at;
  }
}

TEST(RecentOwnWrites, EachAddressKeepsItsLatestWritesAndANewConnectionForgetsThem) {
  const ControlPointAddress x = Position(0);
  RecentOwnWrites writes;
  const int n = RecentOwnWrites::kWritesPerAddress;
  for (int i = 0; i <= n; i++) writes.noteWrite(x, At(float(i), 0), i);
  EXPECT_FALSE(writes.isEarlierWrite(x, At(0, 0), n + 1)) << "the oldest went to make room";
  EXPECT_TRUE(writes.isEarlierWrite(x, At(1, 0), n + 1));
  EXPECT_FALSE(writes.isEarlierWrite(x, At(float(n), 0), n + 1));
  writes.clear();
  EXPECT_FALSE(writes.isEarlierWrite(x, At(1, 0), n + 1));
  writes.noteWrite(x, At(5, 0), n + 2);
  writes.noteWrite(x, At(6, 0), n + 3);
  EXPECT_TRUE(writes.isEarlierWrite(x, At(5, 0), n + 4));
}

}  // namespace
