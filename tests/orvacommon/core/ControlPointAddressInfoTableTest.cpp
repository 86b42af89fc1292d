// The rules of the address facts table that the row table alone does not show: the unlisted
// answers, the Select and prefix rules, the most specific row, the exclusion, the tilt-bend slope's
// category switch, and concurrent first lookups.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "controlpoints/ControlPointValue.h"
#include "core/ControlPointAddressInfoTable.h"
#include "core/ControlPointDefaultValues.h"
#include "support/CountingAllocator.h"

namespace orvacommon {
namespace {

using zorbel::uint16;
using zorbel::uint32;

template <typename... Tokens>
const ControlPointAddressInfo& Lookup(Tokens... tokens) {
  return GetControlPointAddressInfo(ControlPointAddress(static_cast<uint16>(tokens)...));
}

bool IsUnlisted(const ControlPointAddressInfo& info) { return &info == &GetUnlistedControlPointAddressInfo(); }

TEST(ControlPointAddressInfoTableTest, UnknownAddressesAnswerTheUnlistedRecord) {
  const ControlPointAddressInfo& unlisted = GetUnlistedControlPointAddressInfo();
  EXPECT_EQ(unlisted.setP, 3u);
  EXPECT_EQ(unlisted.synP, 38u);
  EXPECT_EQ(unlisted.ValueCat, 0);
  EXPECT_EQ(unlisted.NumTokens, 0u);

  EXPECT_TRUE(IsUnlisted(GetControlPointAddressInfo(ControlPointAddress())));
  EXPECT_TRUE(IsUnlisted(Lookup(5, CPK_Level, 3)));              // first token an index
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Minimum, CPK_Level)));       // keyword without a group
  EXPECT_TRUE(IsUnlisted(Lookup(0x80D2, CPK_Level)));            // unnamed keyword token
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Input, CPK_Reverb, 1)));     // no row of the group matches
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Input)));                    // the group keyword alone
}

TEST(ControlPointAddressInfoTableTest, InputLevelWithOrWithoutChannel) {
  const ControlPointAddressInfo& info = Lookup(CPK_Input, CPK_Level, 4);
  EXPECT_EQ(info.WinType, zorbel::FourCC("qnw2"));
  EXPECT_EQ(info.synP, 2u);
  EXPECT_EQ(info.GetFlagsWord(), 0x30u);
  EXPECT_EQ(info.IsolateCat[0], CPK_Input);
  EXPECT_EQ(info.IsolateCat[1], CPK_Unknown);
  EXPECT_EQ(info.IsolateIdx, 2u);
  EXPECT_EQ(info.ValueCat, 12);
  EXPECT_EQ(info.NumTokens, 3u);
  EXPECT_EQ(&info.GetDefaultValue(), &GetDefaultValueForCategory(12));
  EXPECT_EQ(&Lookup(CPK_Input, CPK_Level), &info);
  // Tokens after the pattern are not examined.
  EXPECT_EQ(&Lookup(CPK_Input, CPK_Level, 4, CPK_Mute, 9), &info);
}

TEST(ControlPointAddressInfoTableTest, SelectRulesComeFirst) {
  const ControlPointAddressInfo& second = Lookup(CPK_Input, CPK_Select, 2);
  EXPECT_EQ(second.NumTokens, 3u);
  EXPECT_EQ(second.IsolateIdx, 2u);
  const ControlPointAddressInfo& third = Lookup(CPK_Input, CPK_Delay, CPK_Select);
  EXPECT_EQ(third.NumTokens, 4u);
  EXPECT_EQ(third.IsolateIdx, 3u);
  // Any first token from 0x8000 up, named or not, and before the prefix rules.
  EXPECT_EQ(&Lookup(0xFFFF, CPK_Select), &second);
  EXPECT_EQ(&Lookup(CPK_Info, CPK_Input, CPK_Select, 1), &third);
  EXPECT_EQ(&Lookup(CPK_Normalized, CPK_Select), &second);
  // Not for an index first token.
  EXPECT_TRUE(IsUnlisted(Lookup(3, CPK_Select)));
  // Master takes the Master rule; its inner address may use a Select rule.
  const ControlPointAddressInfo& master = Lookup(CPK_Master, CPK_Input, CPK_Select);
  EXPECT_EQ(master.synP, 7u);
  EXPECT_EQ(master.NumTokens, 3u);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Master, CPK_Select)));
}

TEST(ControlPointAddressInfoTableTest, InfoNormalizedAndAsciiCountOneTokenMoreThanTheirInnerKind) {
  const ControlPointAddressInfo& info = Lookup(CPK_Info, CPK_Input, CPK_Level, 2);
  EXPECT_EQ(info.ValueCat, 50);
  EXPECT_EQ(info.synP, 10u);
  EXPECT_EQ(info.NumTokens, 4u);
  const ControlPointAddressInfo& infoInfo = Lookup(CPK_Info, CPK_Info, CPK_Input, CPK_Level, 2);
  EXPECT_EQ(infoInfo.NumTokens, 5u);
  EXPECT_NE(&info, &infoInfo);
  EXPECT_EQ(&Lookup(CPK_Info, CPK_Output, CPK_Mute, 1), &info);  // same token count, same record
  EXPECT_EQ(Lookup(CPK_Normalized, CPK_Input, CPK_Level, 2).NumTokens, 4u);
  EXPECT_EQ(Lookup(CPK_Normalized, CPK_Input, CPK_Level, 2).ValueCat, 15);
  EXPECT_EQ(Lookup(CPK_ASCII, CPK_Input, CPK_Level, 2).ValueCat, 16);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Info)));
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Info, CPK_Minimum)));
  // An inner kind of seven tokens leaves no room for the prefix of a prefix.
  EXPECT_EQ(Lookup(CPK_Info, CPK_Torvan, CPK_Analog, CPK_Input, CPK_Pad, CPK_Enable, 1, 2).NumTokens, 8u);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Info, CPK_Info, CPK_Torvan, CPK_Analog, CPK_Input, CPK_Pad, CPK_Enable, 1)));
  // The two log filters are kinds of their own, not ASCII <address>.
  const ControlPointAddressInfo& filter = Lookup(CPK_ASCII, CPK_Command, CPK_Log, CPK_Filter);
  EXPECT_EQ(filter.WinType, zorbel::FourCC("qnw1"));
  EXPECT_EQ(filter.NumTokens, 4u);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_ASCII, CPK_Command, CPK_Log)));
}

TEST(ControlPointAddressInfoTableTest, MasterFormsOnlyForKindsThatHaveOne) {
  const ControlPointAddressInfo& master = Lookup(CPK_Master, CPK_Input, CPK_Mute);
  EXPECT_EQ(master.NumTokens, 3u);
  EXPECT_EQ(master.ValueCat, 3);
  EXPECT_EQ(master.GetFlagsWord(), 1u);
  EXPECT_EQ(&Lookup(CPK_Master, CPK_Output, CPK_Solo), &master);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Master, CPK_Input, CPK_Level)));
  // The deck's master forms keep the deck index.
  EXPECT_EQ(Lookup(CPK_Master, CPK_FreeReels, CPK_Deck, CPK_Hold, 2).NumTokens, 5u);
  // Eight keywords plus the kept index would make nine tokens.
  EXPECT_TRUE(IsUnlisted(
      Lookup(CPK_Master, CPK_FreeReels, CPK_Deck, CPK_Hold, CPK_Input, CPK_Level, CPK_Mute, CPK_Solo)));
  // A Master form has no Master form of its own.
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_Master, CPK_Master, CPK_Input, CPK_Mute)));
}

TEST(ControlPointAddressInfoTableTest, MostSpecificRowWins) {
  EXPECT_EQ(Lookup(CPK_Output, CPK_Parametric, CPK_Frequency, 3, 4).GetDefaultValue().GetFloat(), 1000.0f);
  EXPECT_EQ(Lookup(CPK_Output, CPK_Parametric, CPK_Frequency, 3, 12).GetDefaultValue().GetFloat(), 20.0f);
  // A band given as a keyword is no band index.
  EXPECT_EQ(Lookup(CPK_Output, CPK_Parametric, CPK_Frequency, 3, CPK_Q).GetDefaultValue().GetFloat(), 20.0f);

  const ControlPointAddressInfo& delay = Lookup(CPK_Output, CPK_Delay, 3);
  EXPECT_EQ(delay.ValueCat, 24);
  EXPECT_EQ(delay.NumTokens, 3u);
  EXPECT_EQ(Lookup(CPK_Output, CPK_Delay, CPK_Trim, 3).ValueCat, 88);
  const ControlPointAddressInfo& trimBypass = Lookup(CPK_Output, CPK_Delay, CPK_Trim, CPK_Bypass, 3);
  EXPECT_EQ(trimBypass.ValueCat, 3);
  EXPECT_EQ(trimBypass.NumTokens, 5u);

  // [0] right after the last keyword also matches an address that ends there.
  EXPECT_EQ(Lookup(CPK_System, CPK_TimeCode).ValueCat, 40);
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_System, CPK_TimeCode, 1)));
  EXPECT_EQ(Lookup(CPK_CueListPlayer, CPK_Active, CPK_CueList, CPK_ID).GetDefaultValue().GetInt32(-5), 0);
  EXPECT_EQ(Lookup(CPK_CueListPlayer, CPK_Active, CPK_CueList, CPK_ID, 2, 3).GetDefaultValue().GetInt32(), -1);
}

TEST(ControlPointAddressInfoTableTest, SerialSettingsEnableIsNoKind) {
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_GPIO, CPK_RS232, CPK_Settings, CPK_Enable)));
  EXPECT_TRUE(IsUnlisted(Lookup(CPK_GPIO, CPK_RS422, CPK_Settings, CPK_Enable, 1)));
  const ControlPointAddressInfo& settings = Lookup(CPK_GPIO, CPK_RS232, CPK_Settings, 1);
  EXPECT_EQ(settings.ValueCat, 58);
  EXPECT_STREQ(settings.GetDefaultValue().GetString().GetChars(), "38400,8N1,N");
  EXPECT_EQ(&Lookup(CPK_GPIO, CPK_RS422, CPK_Settings, 1), &settings);
}

// Each of the two slope tests runs in a process of its own, so each order of first use is seen.
void ExpectSlopeCategories(const uint16 (&bands)[2]) {
  for (uint16 band : bands) {
    const uint32 expected = (band < 2) ? 81u : 82u;
    EXPECT_EQ(Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, band).ValueCat, int(expected)) << band;
    EXPECT_EQ(Lookup(CPK_Input, CPK_Tiltbend, CPK_Slope, 1, band).ValueCat, int(expected)) << band;
  }
  EXPECT_NE(&Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, 1), &Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, 3));
  EXPECT_EQ(&Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, 0), &Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, 1));
  // Keyword tokens read as negative numbers, below two.
  EXPECT_EQ(Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, CPK_Level).ValueCat, 81);
  EXPECT_EQ(Lookup(CPK_Output, CPK_Tiltbend, CPK_Slope, 1, 0xFFFF).ValueCat, 81);
}

TEST(ControlPointAddressInfoTableTest, TiltbendSlopeLowBandFirst) { ExpectSlopeCategories({1, 3}); }
TEST(ControlPointAddressInfoTableTest, TiltbendSlopeHighBandFirst) { ExpectSlopeCategories({3, 1}); }

TEST(ControlPointAddressInfoTableTest, ConcurrentFirstLookupsGetTheSameRecord) {
  // Kinds that no other test of this program has asked for, so their records are built here.
  const ControlPointAddress addresses[] = {
      ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Level, 3),
      ControlPointAddress(CPK_Stellix, CPK_Verdawave, CPK_Element, CPK_Count, 1, 2),
      ControlPointAddress(CPK_Info, CPK_FreeReels, CPK_Deck, CPK_Media, 2),
      ControlPointAddress(CPK_Master, CPK_VGroup, CPK_Touched),
      ControlPointAddress(CPK_FreeReels, CPK_Deck, CPK_Media, 1),
  };
  constexpr int kThreads = 8;
  constexpr int kNumAddresses = sizeof(addresses) / sizeof(addresses[0]);
  const ControlPointAddressInfo* seen[kThreads][kNumAddresses] = {};
  std::atomic<int> ready(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t]() {
      ready++;
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kNumAddresses; i++) seen[t][i] = &GetControlPointAddressInfo(addresses[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kNumAddresses; i++) {
    EXPECT_FALSE(IsUnlisted(*seen[0][i])) << i;
    for (int t = 1; t < kThreads; t++) EXPECT_EQ(seen[t][i], seen[0][i]) << "address " << i << " thread " << t;
  }
  // The deck's media default is one Message shared by all.
  EXPECT_EQ(seen[0][4]->GetDefaultValue().GetType(), CPV_TYPE_MESSAGE);
}

TEST(ControlPointAddressInfoTableTest, LookupsAllocateNothingOnceBuilt) {
  const ControlPointAddress addresses[] = {
      ControlPointAddress(CPK_Output, CPK_Dynamics, CPK_Limiter, CPK_Release, 2),
      ControlPointAddress(CPK_Info, CPK_Normalized, CPK_Master, CPK_FreeReels, CPK_Deck, CPK_Isolate, 1),
      ControlPointAddress(CPK_Script, CPK_Module, CPK_Filter, 1),
      ControlPointAddress(CPK_Input, CPK_Reverb),
  };
  for (const ControlPointAddress& a : addresses) GetControlPointAddressInfo(a);  // first use builds
  testsupport::AllocationCounter counter;
  for (int round = 0; round < 3; round++)
    for (const ControlPointAddress& a : addresses) GetControlPointAddressInfo(a);
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
}  // namespace orvacommon
