// The packed software version, its parser and the build stamp.
#include <gtest/gtest.h>

#include <cstdlib>

#include "settings/SoftwareVersion.h"
#include "support/ScopedEnvironment.h"

using namespace orvacommon;
using zorbel::int64;
using zorbel::uint64;

namespace {

// Dates are read as local time: pin the zone so that the expected days and times are fixed.
class SoftwareVersionTest : public testing::Test {
 protected:
  void SetUp() override { mEnvironment.Set("TZ", "UTC"); }

 private:
  // googletest makes a new fixture object for each test, so this lives for one test only.
  testsupport::ScopedEnvironment mEnvironment;
};

// The members stand in the order in which Unpack and the case tables fill them by position; a new
// or moved member means changing all of them.
struct Fields {
  unsigned first, second, third, fourth, pv, notBeta, buildDay;
  bool operator==(const Fields& o) const {
    return first == o.first && second == o.second && third == o.third && fourth == o.fourth && pv == o.pv &&
           notBeta == o.notBeta && buildDay == o.buildDay;
  }
};

// Lets googletest print both sides of a failed comparison as readable fields.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.first << "." << f.second << "." << f.third << "." << f.fourth << " pv" << f.pv << " notBeta "
            << f.notBeta << " day " << f.buildDay;
}

// From the top: 7 bits for the first number, 8 each for the next three, 1 for notBeta, 16 for pv
// and 16 for the build day. For "2.4.2" the parts are 2 << 57, 4 << 49, 2 << 41 and 1 << 32,
// together 0x0408040100000000. With this order a plain integer comparison goes by version number
// first, and a beta sorts below a non-beta with the same numbers.
Fields Unpack(uint64 v) {
  return {unsigned(v >> 57),          unsigned((v >> 49) & 0xFF), unsigned((v >> 41) & 0xFF),
          unsigned((v >> 33) & 0xFF), unsigned((v >> 16) & 0xFFFF), unsigned((v >> 32) & 1),
          unsigned(v & 0xFFFF)};
}

TEST_F(SoftwareVersionTest, ParsesVersionTexts) {
  EXPECT_EQ(ParseSoftwareVersionString("2.4.2"), 0x0408040100000000ull);  // the bit layout itself

  struct Case {
    const char* text;
    Fields expected;
  };
  // Numbers too large for their field lose their upper bits: 300 becomes 44 in 7 bits, 256 becomes
  // 0 in 8, and pv 70000 becomes 4464. An empty part ends the numbers, so the 2 of "1..2" is not
  // read, and a fifth number is ignored. Build days count from 1970-01-01 as day 0, which makes
  // 10/14/2021 day 18914.
  const Case kCases[] = {
      {"2.4.2", {2, 4, 2, 0, 0, 1, 0}},
      {"Version 3.1.4.1 pv7 built 10/14/2021", {3, 1, 4, 1, 7, 1, 18914}},
      {"3.1 Beta", {3, 1, 0, 0, 0, 0, 0}},
      {"beta 3.1", {3, 1, 0, 0, 0, 1, 0}},  // only what follows the numbers counts
      {"no digits", {0, 0, 0, 0, 0, 1, 0}},
      {"1.2.3.4.5", {1, 2, 3, 4, 0, 1, 0}},
      {"1..2", {1, 0, 0, 0, 0, 1, 0}},
      {"300.256.1.2", {300 & 0x7F, 0, 1, 2, 0, 1, 0}},
      {"1 pv70000", {1, 0, 0, 0, 70000 & 0xFFFF, 1, 0}},
      {"1 built 1/2/1970", {1, 0, 0, 0, 0, 1, 1}},
      {"1 built 0/1/2020", {1, 0, 0, 0, 0, 1, 0}},   // month 0: no date
      {"1 built 10/14", {1, 0, 0, 0, 0, 1, 0}},      // one "/" only
      {"1 built 1/1/1969", {1, 0, 0, 0, 0, 1, 0}},   // before 1970
  };
  for (const Case& c : kCases) EXPECT_EQ(Unpack(ParseSoftwareVersionString(c.text)), c.expected) << c.text;
}

TEST_F(SoftwareVersionTest, ReadsBuildStamps) {
  struct Case {
    const char* date;
    const char* time;
    int64 expected;
  };
  const int64 kOct14 = 1634169600LL * 1000000;  // 2021-10-14 00:00 UTC
  // 10:20:51 is 36000 + 1200 + 51 = 37251 seconds into the day. A one-digit day comes with two
  // spaces, as __DATE__ writes it. The month is recognised whatever its case and with letters
  // after the third; a stamp with a missing or impossible part gives 0.
  const Case kCases[] = {
      {"Oct 14 2021", "10:20:51", kOct14 + 37251LL * 1000000},
      {"Oct  4 2021", "00:00:00", kOct14 - 10LL * 86400 * 1000000},
      {"OCTOBER 14 2021", "00:00:00", kOct14},
      {"Xyz 14 2021", "10:20:51", 0},
      {"Oct 2021", "10:20:51", 0},
      {"Oct 0 2021", "10:20:51", 0},
      {"Oct 14 2021", "10:20", 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseBuildTimeStamps(c.date, c.time), c.expected) << c.date << " " << c.time;
}

TEST_F(SoftwareVersionTest, LocalVersionTakesItsBuildDayFromTheBuildStamp) {
  const uint64 local = GetLocalSoftwareVersion();
  const Fields f = Unpack(local);
  // Shifting by 33 leaves just the four version numbers, since the beta bit, pv and build day lie
  // below.
  EXPECT_EQ((local >> 33), (ParseSoftwareVersionString(kLibraryVersionString) >> 33));
  // pv 3 and the beta state are written out here, so a library with other values needs these two
  // lines changed.
  EXPECT_EQ(f.pv, 3u);
  EXPECT_EQ(f.notBeta, 0u);
  // The cached value may have been computed in the machine's own zone, at most a day apart.
  EXPECT_LE(std::llabs(int64(f.buildDay) - GetBuildTimeMicros() / kMicrosPerDay), 1);
  EXPECT_GE(f.buildDay, 19723u);  // built after 2024-01-01
  EXPECT_EQ(GetLocalSoftwareVersion(), local);
}

}  // namespace
