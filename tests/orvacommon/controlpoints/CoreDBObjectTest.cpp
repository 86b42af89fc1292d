// Database object base: archive fields, reading rules, equality, hash and texts.
#include <gtest/gtest.h>

#include <string>

#include "controlpoints/CoreStub.h"

using namespace orvacommon;
using zorbel::FourCC;
using zorbel::int64;
using zorbel::String;
using zorbel::uint32;

namespace {

// A database object kind without modification info and with a code of its own.
class TestMapRecord : public CoreDBObject {
 public:
  // This code is written into the archive, and it is also what SetFromArchive compares with the
  // code of the message it reads.
  uint32 GetTypeCode() const override { return FourCC("zmap"); }
  // With false, the date and user fields are neither written nor read, nor do they count in
  // comparisons.
  bool HasModificationInfo() const override { return false; }
  const char* GetClassName() const override { return "TestMapRecord"; }
};

// Lists the names in the order in which the message stores them, so the tests fix the order as
// well as the selection. Each name is followed by a space, and an empty message gives an empty
// string.
std::string FieldNames(const zorbel::Message& m) {
  std::string ret;
  for (auto it = m.GetFieldIterator(); it.HasData(); it++) ret += std::string(it.GetFieldName().GetChars()) + " ";
  return ret;
}

TEST(CoreDBObjectTest, DefaultArchiveHoldsOnlyTheDatesOfAStub) {
  zorbel::Message m;
  // The dates and users are written even when they are unset, while the remaining fields are left
  // out as long as they have their default values.
  ASSERT_EQ(CoreStub().SaveToArchive(m), zorbel::kOK);
  EXPECT_EQ(m.What(), FourCC("dbop"));
  EXPECT_EQ(FieldNames(m), "o_mdate o_cdate o_cname o_mname ");

  zorbel::Message r;
  ASSERT_EQ(TestMapRecord().SaveToArchive(r), zorbel::kOK);
  EXPECT_EQ(r.What(), FourCC("zmap"));
  EXPECT_EQ(FieldNames(r), "");
}

TEST(CoreDBObjectTest, ArchiveRoundTripAndFieldOrder) {
  CoreStub a;
  a.SetName("Map [1]");
  a.SetComment("front fill");
  a.SetIcon(-3);
  a.SetUC(12);
  a.SetCreationDate(1000000);
  a.SetModificationDate(2000000);
  a.SetCreator("anna");
  a.SetModifier("ben");
  a.ClearPermissionBit(DB_PERMISSION_MODIFY);
  a.ClearPermissionBit(31);

  zorbel::Message m;
  ASSERT_EQ(a.SaveToArchive(m), zorbel::kOK);
  EXPECT_EQ(FieldNames(m), "o_mdate o_cdate o_cname o_mname o_per o_ic o_uc o_cmt o_name ");
  zorbel::int32 per = 0;
  ASSERT_EQ(m.FindInt32("o_per", 0, per), zorbel::kOK);
  // Starting from all bits set, clearing bit 1 and bit 31 leaves 0xFFFFFFFF - 0x2 - 0x80000000 =
  // 0x7FFFFFFD.
  EXPECT_EQ(static_cast<uint32>(per), 0x7FFFFFFDu);

  CoreStub b;
  ASSERT_EQ(b.SetFromArchive(m), zorbel::kOK);
  EXPECT_TRUE(b.IsEqualTo(a));
  EXPECT_TRUE(a.IsEqualTo(b));
  EXPECT_EQ(b.HashCode(), a.HashCode());
  // A change of the modifier alone is enough to alter both equality and hash.
  b.SetModifier("carl");
  EXPECT_FALSE(b.IsEqualTo(a));
  EXPECT_NE(b.HashCode(), a.HashCode());

  // A kind without modification info neither keeps nor compares dates.
  TestMapRecord r1, r2;
  zorbel::Message withDates(FourCC("zmap"));
  ASSERT_EQ(withDates.AddInt64("o_cdate", 5), zorbel::kOK);
  ASSERT_EQ(withDates.AddString("o_name", "M"), zorbel::kOK);
  ASSERT_EQ(r1.SetFromArchive(withDates), zorbel::kOK);
  EXPECT_EQ(r1.GetCreationDate(), 0);
  r2.SetName("M");
  EXPECT_TRUE(r1.IsEqualTo(r2));
  // Objects of different classes are unequal, and this is checked from both sides because each
  // side runs its own class's rules.
  EXPECT_FALSE(r1.IsEqualTo(CoreStub()));
  EXPECT_FALSE(CoreStub().IsEqualTo(r1));
}

TEST(CoreDBObjectTest, ReadingRules) {
  // Any code for a stub, 0 included; another class refuses a foreign code and keeps its fields.
  for (uint32 code : {0u, FourCC("zmap"), FourCC("xxxx")}) {
    zorbel::Message m(code);
    ASSERT_EQ(m.AddString("o_name", "N"), zorbel::kOK);
    CoreStub s;
    EXPECT_EQ(s.SetFromArchive(m), zorbel::kOK) << code;
    EXPECT_EQ(s.GetName(), "N");
  }
  TestMapRecord r;
  r.SetName("keep");
  zorbel::Message foreign(FourCC("dbop"));
  ASSERT_EQ(foreign.AddString("o_name", "other"), zorbel::kOK);
  // The code is checked before any field is taken over, so a refused archive leaves the object as
  // it was.
  EXPECT_EQ(r.SetFromArchive(foreign), zorbel::kTypeMismatch);
  EXPECT_EQ(r.GetName(), "keep");
  // Code 0 is accepted by any class, unlike a foreign code.
  zorbel::Message zero(0);
  ASSERT_EQ(zero.AddString("o_name", "z"), zorbel::kOK);
  EXPECT_EQ(r.SetFromArchive(zero), zorbel::kOK);
  EXPECT_EQ(r.GetName(), "z");

  // Both dates in "o_cdate" and both users in "o_cname" when the separate fields are absent.
  zorbel::Message old(FourCC("dbop"));
  ASSERT_EQ(old.AddInt64("o_cdate", 10), zorbel::kOK);
  ASSERT_EQ(old.AddInt64("o_cdate", 20), zorbel::kOK);
  ASSERT_EQ(old.AddString("o_cname", "first"), zorbel::kOK);
  ASSERT_EQ(old.AddString("o_cname", "second"), zorbel::kOK);
  // Mistyped fields read as defaults.
  ASSERT_EQ(old.AddString("o_ic", "7"), zorbel::kOK);
  CoreStub s;
  // The icon is set beforehand to show that reading resets a field it cannot use to its default
  // instead of keeping the old value.
  s.SetIcon(5);
  ASSERT_EQ(s.SetFromArchive(old), zorbel::kOK);
  EXPECT_EQ(s.GetCreationDate(), 10);
  EXPECT_EQ(s.GetModificationDate(), 20);
  EXPECT_EQ(s.GetCreator(), "first");
  EXPECT_EQ(s.GetModifier(), "second");
  EXPECT_EQ(s.GetIcon(), 0);
  EXPECT_EQ(s.GetPermissionWord(), 0xFFFFFFFFu);
}

TEST(CoreDBObjectTest, Texts) {
  CoreStub s;
  s.SetName("A]");
  s.ClearPermissionBit(DB_PERMISSION_READ);
  s.ClearPermissionBit(DB_PERMISSION_VISIBLE);
  // The unmatched bracket is balanced first, turning "A]" into "[A]", and the surrounding brackets
  // are then added around that.
  EXPECT_EQ(std::string(s.ToString().GetChars()), "CoreStub: name=[[A]] perms=[NoRead Hidden]");
  s.SetComment("c[");
  s.SetIcon(-1);
  // The icon is printed as an unsigned number here, so -1 appears as 4294967295.
  EXPECT_EQ(std::string(s.ToString().GetChars()),
            "CoreStub: name=[[A]] comment=[c[]] icon=[4294967295] perms=[NoRead Hidden]");
  // Bits above the named ones restrict nothing that has a name, yet show as "perms=[]".
  CoreStub hiddenBit;
  hiddenBit.ClearPermissionBit(20);
  EXPECT_EQ(std::string(hiddenBit.ToString().GetChars()), "CoreStub: name=[] perms=[]");

  EXPECT_EQ(std::string(CoreStub().GetDescription().GetChars()), "(Unnamed)\n");
  CoreStub d;
  d.SetName("Main");
  d.SetIcon(2);
  d.ClearPermissionBit(DB_PERMISSION_DELETE);
  EXPECT_EQ(std::string(d.GetDescription().GetChars()), "Main\nName:\tMain\nIcon:\t2\nFlags:\tNoDelete\n");
  // A date of 1 lies at the very start of 1970, which is still 1969 in time zones west of
  // Greenwich, so the check below looks for "19" and nothing more exact.
  d.SetCreationDate(1);
  d.SetCreator("anna");
  const std::string withDate = d.GetDescription().GetChars();
  EXPECT_NE(withDate.find("Created:\t19"), std::string::npos) << withDate;  // local time, year first
  EXPECT_NE(withDate.find(" by anna\n"), std::string::npos) << withDate;

  testing::internal::CaptureStdout();
  CoreStub().PrintToStream();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CoreStub: name=[]\n");
}

TEST(CoreDBObjectTest, BalanceSquareBrackets) {
  struct Case {
    const char* in;
    const char* out;
  };
  // An unmatched opening bracket is closed at the end and an unmatched closing one is opened at
  // the front. Comparing totals would not be enough: "][" has one of each, yet it becomes "[][]".
  const Case kCases[] = {{"x[y", "x[y]"}, {"]]", "[[]]"}, {"a]b[", "[a]b[]"}, {"a[b]", "a[b]"},
                         {"", ""},         {"[[", "[[]]"}, {"][", "[][]"}};
  for (const Case& c : kCases) EXPECT_EQ(std::string(BalanceSquareBrackets(c.in).GetChars()), c.out) << c.in;
}

TEST(CoreDBObjectDeathTest, PermissionBitOutOfRange) {
  CoreStub s;
  // Valid bits are 0 to 31. The statement runs in a child process, so its abort does not end the
  // test run, and the empty pattern accepts whatever is printed.
  EXPECT_DEATH(s.SetPermissionBit(32), "");  // the assertion line goes to the log, not stderr
}

}  // namespace
