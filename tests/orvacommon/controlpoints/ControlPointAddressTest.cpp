// Addresses: keyword table, text form both ways, token operations and the sort order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/CoreAddressProtocolTranslator.h"
#include "controlpoints/NullAddressProtocolTranslator.h"

using namespace orvacommon;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

namespace {

using CPA = ControlPointAddress;

// The case tables store a translator per row as a pointer, the form that SetFromString and
// ToString take, so the same loop can run with keyword names and without them.
const IAddressProtocolTranslator* Core() { return &GetDefaultAddressProtocolTranslator(); }
const IAddressProtocolTranslator* Null() { return &GetNullAddressProtocolTranslator(); }

// Turns all eight tokens into hex text so that a failed comparison shows the full address,
// trailing zeros included. CPA(CPK_Input, CPK_Level, 3) becomes "[800A 8018 0003 0000 0000 0000
// 0000 0000]".
std::string Describe(const CPA& a) {
  std::string s = "[";
  for (uint32 i = 0; i < CPA::kNumTokens; i++) {
    // A token is 16 bits, so the longest piece is a space, four hex digits and the terminator: 6
    // bytes of the 8.
    char buf[8];
    snprintf(buf, sizeof(buf), "%s%04X", i ? " " : "", a.GetToken(i));
    s += buf;
  }
  return s + "]";
}

// Walks the whole table in both directions: number to token, token to name, and name back to
// token. A new keyword is covered without a change here as long as kNumControlPointKeywords grows
// with it.
TEST(ControlPointKeywordsTest, EveryNameMapsToItsTokenAndBack) {
  const IAddressProtocolTranslator& t = *Core();
  for (uint32 k = 0; k < kNumControlPointKeywords; k++) {
    // Keyword tokens are the table number added to the first keyword token. Number 209 gives
    // 0x8000 + 0xD1 = 0x80D1, which is CPK_Angle.
    const uint16 token = static_cast<uint16>(kFirstKeywordToken + k);
    String name;
    ASSERT_EQ(t.TokenToName(token, name), zorbel::kOK) << k;
    EXPECT_EQ(name, GetControlPointKeywordName(k)) << k;
    EXPECT_STREQ(t.GetKeywordName(token, "none"), GetControlPointKeywordName(k)) << k;
    // Names read in any case; a collision of two lower-cased names would break one of these.
    for (const String& spelling : {name, name.ToUpperCase(), name.ToLowerCase()}) {
      // Reset for each spelling: 0 is not a keyword token, so a lookup that reports success
      // without writing its result fails the comparison below.
      uint16 back = 0;
      ASSERT_EQ(t.NameToToken(spelling, back), zorbel::kOK) << spelling.GetChars();
      EXPECT_EQ(back, token) << spelling.GetChars();
    }
  }
}

// Pins names to fixed numbers, which the round trip above can't do: if two table entries changed
// places, every name would still map to a token and back, yet stored tokens would change their
// meaning.
TEST(ControlPointKeywordsTest, SpellingsAndLimits) {
  struct Case {
    uint32 number;
    const char* name;
  };
  // Spot checks across the table, chosen where spelling is easy to get wrong.
  const Case kCases[] = {{0, "Minimum"},        {10, "Input"},         {15, "ZoneGram"},
                         {17, "CueListPlayer"}, {19, "QREV"},          {24, "Level"},
                         {41, "EarlyReflection"}, {53, "Position"},    {71, "ID"},
                         {103, "SubcueEntry"},  {130, "RS232"},        {164, "Tiltbend"},
                         {170, "MatrixRow"},    {178, "ANZ5"},         {192, "DelayIntegration"},
                         {205, "Pulse"},        {209, "Angle"}};
  for (const Case& c : kCases) EXPECT_STREQ(GetControlPointKeywordName(c.number), c.name) << c.number;
  // The count is one past the last valid number, and the name lookup answers it with a null
  // pointer, so callers have to check before using the text.
  EXPECT_EQ(GetControlPointKeywordName(kNumControlPointKeywords), nullptr);
  EXPECT_EQ(CPK_Angle, 0x80D1);
  EXPECT_EQ(CPK_MatrixRow, 0x80AA);

  // Tokens without a name: the one past the table, indices and the tokens above the keywords.
  for (uint16 token : {uint16(0x80D2), uint16(0x7FFF), uint16(0), uint16(0xFFFF)}) {
    String name("unchanged");
    EXPECT_EQ(Core()->TokenToName(token, name), zorbel::kBadArgument) << token;
    EXPECT_STREQ(Core()->GetKeywordName(token, "dflt"), "dflt") << token;
    EXPECT_EQ(Null()->TokenToName(token, name), zorbel::kUnimplemented);
  }
  // Both failed lookups below must leave this value alone. The two translators also differ in
  // their answer: an unknown name is kDataNotFound with the keyword table, while the null
  // translator reports kUnimplemented even for the real name "Input".
  uint16 token = 7;
  EXPECT_EQ(Core()->NameToToken("Nonsense", token), zorbel::kDataNotFound);
  EXPECT_EQ(Null()->NameToToken("Input", token), zorbel::kUnimplemented);
  EXPECT_EQ(token, 7);
  EXPECT_STREQ(Null()->GetKeywordName(CPK_Input, "dflt"), "dflt");

  // The keyword range runs from 0x8000 to 0x80D2 inclusive, one further than the name table. So
  // 0x80D2 has no name but still counts as a keyword wherever tokens are classified, and 0x80D3 is
  // the first token above the range.
  EXPECT_TRUE(IsKeywordToken(0x8000));
  EXPECT_TRUE(IsKeywordToken(0x80D2));
  EXPECT_FALSE(IsKeywordToken(0x80D3));
  EXPECT_FALSE(IsKeywordToken(0xFFFF));
  EXPECT_FALSE(IsKeywordToken(0x7FFF));
  EXPECT_FALSE(IsKeywordToken(0));
}

// Each item of the text is either a name the translator knows or a decimal number. Runs of white
// space separate items like a single blank, while a comma that ends an empty item makes the whole
// text invalid. Reading stops after eight items, so what follows them isn't checked, not even
// "bogus,,".
TEST(ControlPointAddressTest, ReadingText) {
  struct Case {
    const char* text;
    // Numbers in the text are one higher than the stored index when this is set, so "Input Level
    // 4" stores 3. Names aren't shifted. A number is first cut to 16 bits, and a resulting 0 has
    // no index below it and is stored as 0x7FFD; that is why "65536" and "0" end up the same.
    bool oneBased;
    // With the null translator words are refused but numbers still work, and a keyword can be
    // given as its signed 16-bit value: -32758 is 0x800A, the token of CPK_Input.
    const IAddressProtocolTranslator* translator;
    status_t expected;
    CPA address;  // the result on success
  };
  const CPA kInputLevel3(CPK_Input, CPK_Level, 3);
  const Case kCases[] = {
      {"Input Level 3", false, Core(), zorbel::kOK, kInputLevel3},
      {"input LEVEL 3", false, Core(), zorbel::kOK, kInputLevel3},
      {"  Input, Level,3  ", false, Core(), zorbel::kOK, kInputLevel3},
      {"Set,\n  ", false, Core(), zorbel::kOK, CPA(CPK_Set)},
      {"Input\tLevel\r\n3", false, Core(), zorbel::kOK, kInputLevel3},
      {"Input Level 4", true, Core(), zorbel::kOK, kInputLevel3},
      {"Input Level 1", true, Core(), zorbel::kOK, CPA(CPK_Input, CPK_Level, 0)},
      {"Input Level 0", true, Core(), zorbel::kOK, CPA(CPK_Input, CPK_Level, 0x7FFD)},
      {"Input 65536", true, Core(), zorbel::kOK, CPA(CPK_Input, 0x7FFD)},
      {"Input 32768", true, Core(), zorbel::kOK, CPA(CPK_Input, 0x7FFF)},
      {"Input 65539", false, Core(), zorbel::kOK, CPA(CPK_Input, 3)},
      {"Input -1", false, Core(), zorbel::kOK, CPA(CPK_Input, 0xFFFF)},
      {"Input -32558", false, Core(), zorbel::kOK, CPA(CPK_Input, 0x80D2)},
      {"Input 1abc", false, Core(), zorbel::kOK, CPA(CPK_Input, 1)},
      {"Input --5", false, Core(), zorbel::kOK, CPA(CPK_Input, 5)},
      {"", false, Core(), zorbel::kOK, CPA()},
      {"   ", true, Core(), zorbel::kOK, CPA()},
      {"1 2 3 4 5 6 7 8 9", false, Core(), zorbel::kOK, CPA(1, 2, 3, 4, 5, 6, 7, 8)},
      {"1 2 3 4 5 6 7 8 bogus,,", false, Core(), zorbel::kOK, CPA(1, 2, 3, 4, 5, 6, 7, 8)},
      {"-32758 -32744 3", false, Null(), zorbel::kOK, kInputLevel3},
      {"-32758 -32744 3", false, Core(), zorbel::kOK, kInputLevel3},
      {"Input,,1", false, Core(), zorbel::kBadArgument, CPA()},
      {"Input 1,", false, Core(), zorbel::kBadArgument, CPA()},
      {",Input", false, Core(), zorbel::kBadArgument, CPA()},
      // A soft separator right before a hard one ends the item; the hard one then ends an empty one.
      {"Input ,1", false, Core(), zorbel::kBadArgument, CPA()},
      {"  Input, Level ,3  ", false, Core(), zorbel::kBadArgument, CPA()},
      {"Input Bogus 1", false, Core(), zorbel::kBadArgument, CPA()},
      {"Input +1", false, Core(), zorbel::kBadArgument, CPA()},
      {"Input Level 3", false, Null(), zorbel::kBadArgument, CPA()},
  };
  // A start value that isn't zero serves both outcomes. After a failure it must still be there,
  // and after a success both of its tokens must be gone, even for empty text, which has to give an
  // all-zero address.
  const CPA kSentinel(0x1234, 0x5678);
  for (const Case& c : kCases) {
    CPA out = kSentinel;
    EXPECT_EQ(out.SetFromString(c.text, c.oneBased, c.translator), c.expected) << c.text;
    // In rows that expect an error the address column isn't used; the sentinel is the expected
    // value instead.
    EXPECT_EQ(Describe(out), Describe(c.expected.IsOK() ? c.address : kSentinel)) << c.text;
  }
}

// Trailing zero tokens are left out of the text, while zeros before a later non-zero token are
// kept: (Input, 5, 0) prints "Input 5", but (Input, 0, 5) prints "Input 0 5". Reading fills
// missing tokens with zero, so the short form still leads back to the same address.
TEST(ControlPointAddressTest, PrintingTextAndReadingItBack) {
  struct Case {
    CPA address;
    // Adds one to printed numbers but not to names. Zero is dropped before this matters: index 0
    // at the end prints "Input Level", not "Input Level 1".
    bool oneBased;
    const IAddressProtocolTranslator* translator;
    const char* text;
    CPA readsBackAs;  // all zero: the address itself
  };
  const Case kCases[] = {
      {CPA(CPK_Input, CPK_Level, 3), false, Core(), "Input Level 3", CPA()},
      {CPA(CPK_Input, CPK_Level, 3), true, Core(), "Input Level 4", CPA()},
      {CPA(CPK_Input, CPK_Level, 0), true, Core(), "Input Level", CPA()},
      {CPA(CPK_Input, CPK_Level, 0x7FFD), true, Core(), "Input Level 0", CPA()},
      {CPA(CPK_Input, CPK_Level, 0x7FFD), false, Core(), "Input Level 32765", CPA()},
      {CPA(CPK_Input, CPK_Level, 0xFFFF), true, Core(), "Input Level 0", CPA(CPK_Input, CPK_Level, 0x7FFD)},
      {CPA(CPK_Input, CPK_Level, 0xFFFF), false, Core(), "Input Level -1", CPA()},
      {CPA(CPK_Input, 0x7FFF), true, Core(), "Input 32768", CPA()},
      {CPA(CPK_Input, 0, 5), false, Core(), "Input 0 5", CPA()},
      {CPA(CPK_Input, 5, 0), false, Core(), "Input 5", CPA()},
      {CPA(CPK_Input, 0x80D2), false, Core(), "Input -32558", CPA()},
      {CPA(CPK_Input, CPK_Level, 3), false, Null(), "-32758 -32744 3", CPA()},
      {CPA(0x8000), false, Null(), "-32768", CPA()},
      {CPA(0x8000), true, Null(), "-32767", CPA()},
      {CPA(CPK_MatrixRow, CPK_Position, 0, 0, 0, 0, 0, 9), false, Core(), "MatrixRow Position 0 0 0 0 0 9", CPA()},
      {CPA(), true, Core(), "", CPA()},
  };
  for (const Case& c : kCases) {
    const String text = c.address.ToString(c.oneBased, c.translator);
    EXPECT_EQ(std::string(text.GetChars()), c.text) << Describe(c.address);
    CPA back;
    // The text has to be read with the same flag and translator that printed it. Printed one-based
    // and read zero-based, index 3 would come back as 4.
    ASSERT_EQ(back.SetFromString(text, c.oneBased, c.translator), zorbel::kOK) << c.text;
    // One-based text isn't unique at one point: 0x7FFD and 0xFFFF both print as "0", and reading
    // "0" gives 0x7FFD. The row for 0xFFFF therefore names a different address to expect.
    const CPA expected = (c.readsBackAs == CPA()) ? c.address : c.readsBackAs;
    EXPECT_EQ(Describe(back), Describe(expected)) << c.text;
  }
  // No translator means the default one.
  EXPECT_EQ(CPA(CPK_Output, CPK_Mute, 2).ToString(), "Output Mute 2");
}

TEST(ControlPointAddressTest, PrintToStreamShowsObjectAndText) {
  const CPA a(CPK_Input, CPK_Level, 3);
  testing::internal::CaptureStdout();
  // The argument asks for one-based text, so the stored index 3 appears as 4.
  a.PrintToStream(true);
  const std::string out = testing::internal::GetCapturedStdout();
  char expected[64];
  // How %p looks depends on the platform, so the expected line is formatted with the same
  // conversion and the address of the same object.
  snprintf(expected, sizeof(expected), "CPA %p: Input Level 4\n", static_cast<const void*>(&a));
  EXPECT_EQ(out, expected);
}

TEST(ControlPointAddressTest, KeywordsCategoriesAndIndices) {
  struct Case {
    CPA address;
    // Counts only the unbroken run of keywords at the front: (Input, 3, Level, 7) has 1, although
    // a second keyword follows the index.
    uint32 numKeywords;
    uint16 index0;  // GetIndex(0, 99)
    uint16 index1;  // GetIndex(1, 99)
  };
  const Case kCases[] = {
      {CPA(CPK_Input, CPK_Level, 4), 2, 4, 0},  // the unused slot after 4 reads as 0
      {CPA(CPK_Input, 3, CPK_Level, 7), 1, 3, 7},  // keywords after an index are skipped too
      {CPA(CPK_Input, 0x80D2, 5), 2, 5, 0},        // 0x80D2 counts as a keyword
      {CPA(CPK_Input, 0x80D3, 5), 1, 0x80D3, 5},   // above it: a non-keyword
      {CPA(1, 2), 0, 1, 2},
      {CPA(), 0, 0, 0},
      {CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, CPK_Row, CPK_Column), 8, 99, 99},
      {CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, CPK_Row, 6), 7, 6, 99},
  };
  // GetIndex passes over keyword tokens wherever they stand and counts the rest, unused zero slots
  // included. The default of 99 comes back only when too few such tokens are left: seven keywords
  // followed by 6 give 6 for index 0 and 99 for index 1.
  for (const Case& c : kCases) {
    EXPECT_EQ(c.address.GetNumKeywords(), c.numKeywords) << Describe(c.address);
    EXPECT_EQ(c.address.GetIndex(0, 99), c.index0) << Describe(c.address);
    EXPECT_EQ(c.address.GetIndex(1, 99), c.index1) << Describe(c.address);
  }

  // Two addresses share a category when their leading keywords are the same in number and value;
  // the indices after them don't matter. (Input, Level, 1) and (Input, Level, Meter) differ
  // because the second has three leading keywords. Addresses without keywords all fall into one
  // category, the empty address among them.
  struct Pair {
    CPA a, b;
    bool sameCategory;
  };
  const Pair kPairs[] = {
      {CPA(CPK_Input, CPK_Level, 1), CPA(CPK_Input, CPK_Level, 9, 3), true},
      {CPA(CPK_Input, CPK_Level, 1), CPA(CPK_Input, CPK_Mute, 1), false},
      {CPA(CPK_Input, CPK_Level, 1), CPA(CPK_Input, CPK_Level, CPK_Meter), false},
      {CPA(1, 2), CPA(7), true},
      {CPA(), CPA(3), true},
      {CPA(CPK_Input, 0x80D2), CPA(CPK_Input, 0x80D2, 4), true},
      {CPA(CPK_Input, 0x80D2), CPA(CPK_Input, 0x80D3), false},
  };
  for (const Pair& p : kPairs) {
    EXPECT_EQ(p.a.IsSameCategoryAs(p.b), p.sameCategory) << Describe(p.a) << Describe(p.b);
    // The relation must not depend on which address is asked, since the comparator picks its
    // ordering rule by category.
    EXPECT_EQ(p.b.IsSameCategoryAs(p.a), p.sameCategory) << Describe(p.a) << Describe(p.b);
  }
}

TEST(ControlPointAddressTest, TokenShiftingInsertionAndRemoval) {
  struct Shift {
    CPA before;
    // Positive values drop tokens at the front and move the rest forward; negative values put
    // zeros in front and push tokens off the end. From 8 in either direction nothing is left. The
    // table includes the lowest int, whose negation overflows, so the shift code can't simply
    // negate the count.
    int n;
    CPA after;
  };
  const Shift kShifts[] = {
      {CPA(CPK_A, CPK_B, 1), -3, CPA(0, 0, 0, CPK_A, CPK_B, 1)},
      {CPA(CPK_A, CPK_B, 1), 1, CPA(CPK_B, 1)},
      {CPA(CPK_A, CPK_B, 1), 0, CPA(CPK_A, CPK_B, 1)},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), 8, CPA()},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), 7, CPA(8)},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), -7, CPA(0, 0, 0, 0, 0, 0, 0, 1)},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), -8, CPA()},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), 0x7FFFFFFF, CPA()},
      {CPA(1, 2, 3, 4, 5, 6, 7, 8), -0x7FFFFFFF - 1, CPA()},
  };
  for (const Shift& s : kShifts) {
    // ShiftTokens changes the address in place, so it works on a copy and leaves the row intact
    // for the failure message.
    CPA a = s.before;
    a.ShiftTokens(s.n);
    EXPECT_EQ(Describe(a), Describe(s.after)) << s.n;
  }

  // The insert and remove calls return a changed copy, so this one address can serve all the
  // checks. Inserting into a full address pushes out the last token: 9 at position 7 replaces the
  // 8, and position 8 lies past the end and changes nothing.
  const CPA full(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(Describe(full.WithTokenInserted(0, 9)), Describe(CPA(9, 1, 2, 3, 4, 5, 6, 7)));
  EXPECT_EQ(Describe(full.WithTokenInserted(7, 9)), Describe(CPA(1, 2, 3, 4, 5, 6, 7, 9)));
  EXPECT_EQ(Describe(full.WithTokenInserted(8, 9)), Describe(full));
  EXPECT_EQ(Describe(CPA(CPK_Input, 3).WithTokenInserted(1, CPK_Level)), Describe(CPA(CPK_Input, CPK_Level, 3)));
  // The argument is a token value, not a position, and only the first match goes: 1, 2, 1, 3
  // without 1 is 2, 1, 3. Taken as a position it would have given 1, 1, 3.
  EXPECT_EQ(Describe(CPA(1, 2, 1, 3).WithTokenRemoved(1)), Describe(CPA(2, 1, 3)));
  EXPECT_EQ(Describe(full.WithTokenRemoved(8)), Describe(CPA(1, 2, 3, 4, 5, 6, 7)));
  EXPECT_EQ(Describe(full.WithTokenRemoved(42)), Describe(full));
}

// The result is exactly -1, 0 or 1, and 0 doesn't mean equal: within a category only the first two
// indices count, so addresses that differ in a later token tie. In the first row the second
// indices decide, 1 against 2, although the first indices, 2 against 1, point the other way.
// Across categories tokens compare as signed numbers, so keywords, being negative, come before
// plain indices.
TEST(ControlPointAddressTest, ComparatorOrder) {
  struct Case {
    CPA a, b;
    int expected;
  };
  const Case kCases[] = {
      // Same category: second index first, then the first; what follows does not count.
      {CPA(CPK_Input, CPK_Level, 2, 1), CPA(CPK_Input, CPK_Level, 1, 2), -1},
      {CPA(CPK_Input, CPK_Level, 1, 2, 7), CPA(CPK_Input, CPK_Level, 1, 2, 9), 0},
      {CPA(CPK_Input, CPK_Level, 1), CPA(CPK_Input, CPK_Level, 2), -1},
      {CPA(2, 1), CPA(1, 2), -1},
      {CPA(3, 1), CPA(2, 1), 1},
      // Different categories: token by token, signed.
      {CPA(CPK_Input, 5), CPA(CPK_Output, 1), -1},
      {CPA(CPK_Input, CPK_Level), CPA(CPK_Input, 0), -1},
      {CPA(CPK_Input, 0), CPA(CPK_Input, 1), -1},
      // Seven leading keywords leave no room for two indices: token order decides.
      {CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, CPK_Row, 2),
       CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, CPK_Row, 1), 1},
      {CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, 1, 2),
       CPA(CPK_A, CPK_B, CPK_X, CPK_Y, CPK_Z, CPK_Q, 2, 1), 1},
      {CPA(), CPA(), 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(CompareControlPointAddresses(c.a, c.b), c.expected) << Describe(c.a) << Describe(c.b);
    // Swapping the arguments must flip the sign. A sort relies on this, and an order that broke it
    // could leave the result undefined.
    EXPECT_EQ(CompareControlPointAddresses(c.b, c.a), -c.expected) << Describe(c.a) << Describe(c.b);
  }
}

TEST(ControlPointAddressTest, HashEqualityAndByteForm) {
  const CPA a(CPK_Input, CPK_Level, 3);
  // The tokens are added as signed 16-bit numbers and the sum is kept as unsigned 32 bits: -65499
  // becomes 4294901797.
  EXPECT_EQ(a.HashCode(), static_cast<uint32>(-32758 - 32744 + 3));
  EXPECT_EQ(CPA().HashCode(), 0u);
  EXPECT_TRUE(a == CPA(CPK_Input, CPK_Level, 3));
  // The extra token sits in the last slot behind four zeros, so equality has to look through to
  // the end and not stop at the first zero.
  EXPECT_FALSE(a == CPA(CPK_Input, CPK_Level, 3, 0, 0, 0, 0, 1));
  EXPECT_TRUE(a != CPA(CPK_Input, CPK_Level, 3, 0, 0, 0, 0, 1));

  zorbel::uint8 bytes[CPA::kFlattenedSize];
  a.Flatten(bytes);
  // Each token takes two bytes, low byte first: 0x800A is written as 0A 80. Changing this order
  // would make stored addresses unreadable.
  const zorbel::uint8 kExpected[CPA::kFlattenedSize] = {0x0A, 0x80, 0x18, 0x80, 0x03, 0, 0, 0,
                                                        0,    0,    0,    0,    0,    0, 0, 0};
  // The lengths are passed explicitly because the data contains zero bytes, which would otherwise
  // end the strings early.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof(bytes)),
            std::string(reinterpret_cast<const char*>(kExpected), sizeof(kExpected)));
  // Starts with nines in all slots so that the zero tokens, too, have to be written by Unflatten.
  CPA back(9, 9, 9, 9, 9, 9, 9, 9);
  back.Unflatten(bytes);
  EXPECT_EQ(back, a);
}

}  // namespace
