/*
 * Checks the filters that compare typed values, the what code, the presence of a field and the
 * number of children of a tree node. For the numeric ones an item is fetched or replaced by the
 * default, combined with the mask, and then compared with the value; the first tests follow these
 * steps one by one. The archive tests compare field layouts as text, restore them, and also
 * restore from Messages put together by hand with fields left out. The last test repeats matches
 * under an allocation counter, with the objects built beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QueryFilterTestUtil.h"
#include "regex/ChildCountQueryFilter.h"
#include "regex/NumericQueryFilter.h"
#include "regex/ValueExistsQueryFilter.h"
#include "regex/WhatCodeQueryFilter.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using namespace regextest;

namespace {

// Callers can add further items to the returned Message, as MissingItemsAndAssumedDefault does to
// get a field with two.
MessageRef Int32Message(const char* name, int32 value) {
  MessageRef m = NewMessage();
  EXPECT_TRUE(m()->AddInt32(name, value).IsOK());
  return m;
}

TEST(ValueQueryFilterTest, Int32OperatorsAndMasks) {
  struct Case {
    uint8 op;
    uint8 maskOp;
    int32 mask;
    int32 value;
    int32 item;
    bool expected;
  };
  // The item is combined with the mask first and the outcome is compared with the value, item on
  // the left. The mask codes 1 to 6 are AND, OR, XOR and their three complements. With item 6: 6 |
  // 1 = 7, 6 ^ 3 = 5, ~(6 | 1) = ~7 and ~(6 ^ 3) = ~5, the values expected in those rows. Item 12
  // passes AND 4 because 12 & 4 = 4, and 8 fails because 8 & 4 = 0.
  static const Case kCases[] = {
      {0, 0, 0, 5, 5, true},     {0, 0, 0, 5, 6, false},     {1, 0, 0, 5, 4, true},
      {1, 0, 0, 5, 5, false},    {2, 0, 0, 5, 6, true},      {3, 0, 0, 5, 5, true},
      {4, 0, 0, 5, 4, false},    {5, 0, 0, 5, 4, true},      {1, 0, 0, 0, -1, true},  // signed
      {6, 0, 0, 5, 5, false},    // no such operator
      // Mask AND 4, equal to 4: bit 2 set.
      {0, 1, 4, 4, 4, true},     {0, 1, 4, 4, 5, true},      {0, 1, 4, 4, 6, true},
      {0, 1, 4, 4, 7, true},     {0, 1, 4, 4, 12, true},     {0, 1, 4, 4, 0, false},
      {0, 1, 4, 4, 3, false},    {0, 1, 4, 4, 8, false},
      {0, 2, 1, 7, 6, true},     {0, 3, 3, 5, 6, true},      {0, 4, 4, ~4, 4, true},
      {0, 5, 1, ~7, 6, true},    {0, 6, 3, ~5, 6, true},
      {0, 9, 4, 7, 7, true},     // an unknown mask operator leaves the item as it is
  };
  for (const Case& c : kCases) {
    Int32QueryFilter f("level", c.op, c.value);
    // Set in each row, also for mask code 0, which means no mask step; its mask of 0 must then
    // have no effect on the item.
    f.SetMask(c.maskOp, c.mask);
    EXPECT_EQ(f.Matches(Int32Message("level", c.item), nullptr), c.expected)
        << "op " << int(c.op) << " mop " << int(c.maskOp) << " item " << c.item;
  }
}

TEST(ValueQueryFilterTest, MissingItemsAndAssumedDefault) {
  Int32QueryFilter f("level", 0, 4);
  MessageRef floatField = NewMessage();
  ASSERT_TRUE(floatField()->AddFloat("level", 4.0f).IsOK());
  MessageRef empty = NewMessage();
  MessageRef twoItems = Int32Message("level", 4);
  ASSERT_TRUE(twoItems()->AddInt32("level", 4).IsOK());

  EXPECT_FALSE(f.Matches(empty, nullptr));
  EXPECT_FALSE(f.Matches(floatField, nullptr));  // another type counts as missing
  // A null reference is an allowed argument and simply does not match.
  EXPECT_FALSE(f.Matches(ConstMessageRef(), nullptr));
  f.SetIndex(1);
  // Both items are 4, so index 1 matching and index 2 failing depends on the number of items and
  // not on their values.
  EXPECT_TRUE(f.Matches(twoItems, nullptr));
  f.SetIndex(2);
  EXPECT_FALSE(f.Matches(twoItems, nullptr));  // past the last item

  f.SetIndex(0);
  // The default equals the value, so the missing item and the item of another type both turn into
  // a match.
  f.SetAssumedDefault(4);
  EXPECT_TRUE(f.Matches(empty, nullptr));
  EXPECT_TRUE(f.Matches(floatField, nullptr));
  EXPECT_FALSE(f.Matches(Int32Message("level", 3), nullptr));  // a present item is used
}

TEST(ValueQueryFilterTest, FloatBoolPointAndRectRules) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  auto floatMsg = [](float v) {
    MessageRef m = NewMessage();
    EXPECT_TRUE(m()->AddFloat("f", v).IsOK());
    return m;
  };
  // Any mask step replaces a float item by 0.0, whatever its value.
  for (uint8 maskOp : {1, 4, 9}) {
    // Compares with 0.0 while the item is 17.5, so a match can come only from the replacement.
    // Code 9 is no mask operator, yet it is not 0 and has the same effect here, unlike for
    // integers.
    FloatQueryFilter f("f", 0, 0.0f);
    f.SetMask(maskOp, 123.0f);
    EXPECT_TRUE(f.Matches(floatMsg(17.5f), nullptr)) << int(maskOp);
    // The mask step needs an item to work on: a missing field stays missing and is not turned into
    // 0.0.
    EXPECT_FALSE(f.Matches(NewMessage(), nullptr));
  }
  // A NaN is neither equal to, less than nor greater than a number, so codes 0 to 4 fail; code 5,
  // not equal, is the one that passes.
  for (uint8 op = 0; op <= 4; op++)
    EXPECT_FALSE(FloatQueryFilter("f", op, 1.0f).Matches(floatMsg(kNaN), nullptr)) << int(op);
  EXPECT_TRUE(FloatQueryFilter("f", 5, 1.0f).Matches(floatMsg(kNaN), nullptr));

  struct BoolCase {
    uint8 maskOp;
    bool mask;
    bool item;
    bool result;  // the combined quantity, compared with value true
  };
  // The complements are logical for bool: NAND of true and true has to be false. Computed bitwise
  // it would be ~1 = -2, which converts back to true. Code 9 leaves the item as it is, as with
  // integers.
  static const BoolCase kBool[] = {
      {1, true, true, true},   {1, false, true, false}, {2, false, false, false}, {2, true, false, true},
      {3, true, true, false},  {4, true, true, false},  {4, false, true, true},   {5, false, false, true},
      {5, true, false, false}, {6, true, true, true},   {6, false, true, false},  {9, false, true, true},
  };
  for (const BoolCase& c : kBool) {
    BoolQueryFilter f("b", 0, true);
    f.SetMask(c.maskOp, c.mask);
    MessageRef m = NewMessage();
    ASSERT_TRUE(m()->AddBool("b", c.item).IsOK());
    EXPECT_EQ(f.Matches(m, nullptr), c.result) << int(c.maskOp) << c.mask << c.item;
  }
  EXPECT_TRUE(BoolQueryFilter("b", 2, false).Matches([] {
    MessageRef m = NewMessage();
    (void)m()->AddBool("b", true);
    return m;
  }(), nullptr));  // true > false on unsigned bytes

  struct PointCase {
    uint8 op;
    Point item;
    bool expected;
  };
  // Each item is compared with Point(1, 5), x first and y only if x does not decide. (0, 9) is
  // less because 0 < 1, though 9 > 5; (1, 4) is less by its y. A NaN in x is neither less nor
  // greater, so (NaN, 4) is settled by 4 < 5.
  static const PointCase kPoints[] = {
      {1, Point(0, 9), true},  {1, Point(1, 4), true},   {1, Point(1, 5), false}, {3, Point(1, 5), true},
      {2, Point(1, 6), true},  {4, Point(1, 5), true},   {0, Point(1, 5), true},  {5, Point(1, 5), false},
      {0, Point(kNaN, 5), false}, {5, Point(kNaN, 5), true}, {1, Point(kNaN, 4), true},  // NaN pair passes on
  };
  for (const PointCase& c : kPoints) {
    MessageRef m = NewMessage();
    ASSERT_TRUE(m()->AddPoint("p", c.item).IsOK());
    EXPECT_EQ(PointQueryFilter("p", c.op, Point(1, 5)).Matches(m, nullptr), c.expected)
        << int(c.op) << " " << c.item.x << "," << c.item.y;
  }
  MessageRef r = NewMessage();
  ASSERT_TRUE(r()->AddRect("r", Rect(1, 2, 3, 4)).IsOK());
  // The two rectangles differ just in the last component, 4 against 5, so the comparison has to go
  // through all four to find an answer.
  EXPECT_TRUE(RectQueryFilter("r", 1, Rect(1, 2, 3, 5)).Matches(r, nullptr));
  EXPECT_FALSE(RectQueryFilter("r", 2, Rect(1, 2, 3, 5)).Matches(r, nullptr));
  RectQueryFilter zeroed("r", 0, Rect(0, 0, 0, 0));
  zeroed.SetMask(1, Rect(9, 9, 9, 9));
  EXPECT_TRUE(zeroed.Matches(r, nullptr));  // any mask step gives the all-zero rectangle
}

TEST(ValueQueryFilterTest, NumericArchiveLayoutAndRoundTrip) {
  // The plain filter writes exactly "fn", "val" and "msk".
  Int32QueryFilter plain("level", 0, 5);
  status_t ret;
  MessageRef a = Archive(plain, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(a()->What(), FourCC("qfl6"));
  // "val" and "msk" are written even when the mask is 0, while the index and the two operator
  // codes are left out at 0.
  EXPECT_EQ(ArchiveLayout(*a()), "fn:CSTR,val:LONG,msk:LONG");
  Int32QueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*a()).IsOK());
  EXPECT_EQ(back.GetFieldName(), "level");
  EXPECT_EQ(back.GetValue(), 5);
  EXPECT_EQ(back.GetOperator(), 0);
  EXPECT_EQ(back.GetMaskOperator(), 0);
  EXPECT_EQ(back.GetMask(), 0);
  EXPECT_EQ(back.GetIndex(), 0u);
  EXPECT_FALSE(back.IsAssumeDefault());

  // Every optional field: "idx", "fn", "op", "mop", then "val" with the default as item 1.
  Int16QueryFilter full("x", 4, 300, 2);
  full.SetMask(1, 0x0F0F);
  full.SetAssumedDefault(-7);
  MessageRef b = Archive(full, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(b()->What(), FourCC("qfl7"));
  EXPECT_EQ(ArchiveLayout(*b()), "idx:LONG,fn:CSTR,op:BYTE,mop:BYTE,val:SHRT*2,msk:SHRT");
  // Reads the two items directly, because a save and a restore that both swapped value and default
  // would still agree with each other.
  int16 v0 = 0, v1 = 0;
  EXPECT_TRUE(b()->FindInt16("val", 0, v0).IsOK());
  EXPECT_TRUE(b()->FindInt16("val", 1, v1).IsOK());
  EXPECT_EQ(v0, 300);
  EXPECT_EQ(v1, -7);
  Int16QueryFilter fullBack;
  ASSERT_TRUE(fullBack.SetFromArchive(*b()).IsOK());
  EXPECT_EQ(fullBack.GetIndex(), 2u);
  EXPECT_EQ(fullBack.GetOperator(), 4);
  EXPECT_EQ(fullBack.GetMaskOperator(), 1);
  EXPECT_EQ(fullBack.GetMask(), 0x0F0F);
  EXPECT_EQ(fullBack.GetValue(), 300);
  EXPECT_TRUE(fullBack.IsAssumeDefault());
  EXPECT_EQ(fullBack.GetAssumedDefault(), -7);

  // Each of the ten members under its own codes.
  struct CodeCase {
    const QueryFilter* filter;
    uint32 what;
    const char* layout;
  };
  const BoolQueryFilter fb("n", 0, true);
  const DoubleQueryFilter fd("n", 0, 1.5);
  const FloatQueryFilter ff("n", 0, 1.5f);
  const Int64QueryFilter f64("n", 0, 1);
  const Int8QueryFilter f8("n", 0, 1);
  const PointQueryFilter fp("n", 0, Point(1, 2));
  const RectQueryFilter fr("n", 0, Rect(1, 2, 3, 4));
  const ChildCountQueryFilter fc(0, 3);
  // Eight rows; the int32 and int16 filters were covered above. The child count filter has the
  // same layout as the int32 one, so the what code alone tells these two archives apart.
  const CodeCase kCodes[] = {
      {&fb, FourCC("qfl2"), "fn:CSTR,val:BOOL,msk:BOOL"}, {&fd, FourCC("qfl3"), "fn:CSTR,val:DBLE,msk:DBLE"},
      {&ff, FourCC("qfl4"), "fn:CSTR,val:FLOT,msk:FLOT"}, {&f64, FourCC("qfl5"), "fn:CSTR,val:LLNG,msk:LLNG"},
      {&f8, FourCC("qfl8"), "fn:CSTR,val:BYTE,msk:BYTE"}, {&fp, FourCC("qfl9"), "fn:CSTR,val:BPNT,msk:BPNT"},
      {&fr, FourCC("qfl:"), "fn:CSTR,val:RECT,msk:RECT"}, {&fc, FourCC("qflA"), "fn:CSTR,val:LONG,msk:LONG"},
  };
  for (const CodeCase& c : kCodes) {
    MessageRef m = Archive(*c.filter, &ret);
    ASSERT_TRUE(ret.IsOK());
    EXPECT_EQ(m()->What(), c.what) << c.layout;
    EXPECT_EQ(ArchiveLayout(*m()), c.layout);
  }
  PointQueryFilter pBack;
  ASSERT_TRUE(pBack.SetFromArchive(*Archive(fp)()).IsOK());
  // A point travels as one item with both coordinates, so unequal numbers are used: an exchange of
  // x and y would be noticed.
  EXPECT_TRUE(pBack.GetValue() == Point(1, 2));
  RectQueryFilter rBack;
  ASSERT_TRUE(rBack.SetFromArchive(*Archive(fr)()).IsOK());
  EXPECT_TRUE(rBack.GetValue() == Rect(1, 2, 3, 4));
}

TEST(ValueQueryFilterTest, NumericRestoreFromHandMadeArchives) {
  // Only "fn" and "val": the int32 filter on level == 5.
  MessageRef a = NewMessage(FourCC("qfl6"));
  ASSERT_TRUE(a()->AddString("fn", "level").IsOK());
  ASSERT_TRUE(a()->AddInt32("val", 5).IsOK());
  Int32QueryFilter f;
  ASSERT_TRUE(f.SetFromArchive(*a()).IsOK());
  EXPECT_TRUE(f.Matches(Int32Message("level", 5), nullptr));
  MessageRef floatLevel = NewMessage();
  ASSERT_TRUE(floatLevel()->AddFloat("level", 5.0f).IsOK());
  EXPECT_FALSE(f.Matches(floatLevel, nullptr));

  // Two "val" items: the second is the assumed default.
  ASSERT_TRUE(a()->AddInt32("val", 5).IsOK());
  ASSERT_TRUE(f.SetFromArchive(*a()).IsOK());
  EXPECT_TRUE(f.IsAssumeDefault());
  EXPECT_TRUE(f.Matches(NewMessage(), nullptr));

  // A restore clears a default that the archive does not carry.
  MessageRef single = NewMessage(FourCC("qfl6"));
  ASSERT_TRUE(single()->AddString("fn", "level").IsOK());
  ASSERT_TRUE(single()->AddInt32("val", 5).IsOK());
  ASSERT_TRUE(f.SetFromArchive(*single()).IsOK());
  EXPECT_FALSE(f.IsAssumeDefault());

  // "msk" of another size counts as absent (0).
  MessageRef oddMask = NewMessage(FourCC("qfl6"));
  ASSERT_TRUE(oddMask()->AddString("fn", "level").IsOK());
  ASSERT_TRUE(oddMask()->AddInt32("val", 5).IsOK());
  // One byte where the int32 filter expects four. The restore still succeeds, since the mask is
  // optional; it neither fails nor takes the 3.
  ASSERT_TRUE(oddMask()->AddInt8("msk", 3).IsOK());
  ASSERT_TRUE(f.SetFromArchive(*oddMask()).IsOK());
  EXPECT_EQ(f.GetMask(), 0);

  // Refusals.
  MessageRef noVal = NewMessage(FourCC("qfl6"));
  ASSERT_TRUE(noVal()->AddString("fn", "level").IsOK());
  // Name and value are the two required fields; each of these refusals leaves out exactly one of
  // them.
  EXPECT_EQ(f.SetFromArchive(*noVal()), kDataNotFound);
  MessageRef noName = NewMessage(FourCC("qfl6"));
  ASSERT_TRUE(noName()->AddInt32("val", 5).IsOK());
  EXPECT_EQ(f.SetFromArchive(*noName()), kDataNotFound);
  // Complete for the int64 filter, with both required fields present, so the what code is the only
  // ground for refusing it.
  MessageRef otherClass = NewMessage(FourCC("qfl5"));
  ASSERT_TRUE(otherClass()->AddString("fn", "level").IsOK());
  ASSERT_TRUE(otherClass()->AddInt64("val", 5).IsOK());
  EXPECT_EQ(f.SetFromArchive(*otherClass()), kTypeMismatch);
}

TEST(ValueQueryFilterTest, WhatCodeFilter) {
  struct Case {
    uint32 min, max, what;
    bool expected;
  };
  // Both ends belong to the range. A minimum above the maximum is not swapped: 9 to 3 matches
  // nothing, not even 5. The last row needs unsigned comparison, since 0x80000000 read as a signed
  // number would lie below 0.
  static const Case kCases[] = {
      {5, 5, 5, true}, {5, 5, 6, false}, {0, 0, 0, true}, {0, 0, 1, false},
      {3, 9, 9, true}, {3, 9, 2, false}, {9, 3, 5, false}, {0, 0xFFFFFFFFu, 0x80000000u, true},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(WhatCodeQueryFilter(c.min, c.max).Matches(NewMessage(c.what), nullptr), c.expected)
        << c.min << " " << c.max << " " << c.what;

  struct ArchiveCase {
    uint32 min, max;
    const char* layout;
  };
  // A minimum of 0 is not written, and neither is a maximum equal to the minimum. So {5, 5} is
  // stored as "min" alone and the reader has to take the missing "max" from it, {0, 0} stores
  // nothing, and {3, 7} writes "max" before "min".
  static const ArchiveCase kArchives[] = {
      {5, 5, "min:LONG"}, {0, 0, ""}, {0, 7, "max:LONG"}, {3, 7, "max:LONG,min:LONG"},
  };
  for (const ArchiveCase& c : kArchives) {
    MessageRef m = Archive(WhatCodeQueryFilter(c.min, c.max));
    EXPECT_EQ(m()->What(), FourCC("qfl0"));
    EXPECT_EQ(ArchiveLayout(*m()), c.layout);
    // Starts from 99 so that a limit which the restore failed to set would be seen.
    WhatCodeQueryFilter back(99, 99);
    ASSERT_TRUE(back.SetFromArchive(*m()).IsOK());
    EXPECT_EQ(back.GetMinimum(), c.min);
    EXPECT_EQ(back.GetMaximum(), c.max);
  }
  EXPECT_EQ(WhatCodeQueryFilter().SetFromArchive(*NewMessage(FourCC("qfl1"))()), kTypeMismatch);
}

TEST(ValueQueryFilterTest, ValueExistsFilter) {
  MessageRef m = NewMessage();
  ASSERT_TRUE(m()->AddFloat("x", 1.0f).IsOK());
  // An empty string is still an item; what counts is that the field exists, not what it holds.
  ASSERT_TRUE(m()->AddString("s", "").IsOK());
  EXPECT_TRUE(ValueExistsQueryFilter("x").Matches(m, nullptr));
  EXPECT_TRUE(ValueExistsQueryFilter("s").Matches(m, nullptr));
  EXPECT_TRUE(ValueExistsQueryFilter("x", FourCC("FLOT")).Matches(m, nullptr));
  // The field is there but holds a float, so asking for the int32 type fails.
  EXPECT_FALSE(ValueExistsQueryFilter("x", FourCC("LONG")).Matches(m, nullptr));
  EXPECT_FALSE(ValueExistsQueryFilter("y").Matches(m, nullptr));
  ValueExistsQueryFilter indexed("x");
  indexed.SetIndex(5);  // the index is not consulted
  EXPECT_TRUE(indexed.Matches(m, nullptr));

  EXPECT_EQ(ArchiveLayout(*Archive(ValueExistsQueryFilter("x"))()), "fn:CSTR");
  MessageRef typed = Archive(ValueExistsQueryFilter("x", FourCC("LONG")));
  EXPECT_EQ(typed()->What(), FourCC("qfl1"));
  // The type code appears only when one was chosen; the filter for any type above saves just the
  // name.
  EXPECT_EQ(ArchiveLayout(*typed()), "fn:CSTR,type:LONG");
  ValueExistsQueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*typed()).IsOK());
  EXPECT_EQ(back.GetTypeCode(), FourCC("LONG"));
  EXPECT_EQ(back.GetFieldName(), "x");
}

TEST(ValueQueryFilterTest, ChildCountFilter) {
  // Holds 5 under the empty name, so a filter that looked there would compare 5 with 0 and fail
  // the first check below.
  MessageRef any = Int32Message("", 5);  // the Message is not consulted
  ChildCountQueryFilter zero(0, 0);
  // Without a tree node the number of children is taken as 0.
  EXPECT_TRUE(zero.Matches(any, nullptr));
  EXPECT_TRUE(zero.Matches(NewMessage(), nullptr));
  // A node with room for three children, which the filter counts as 3.
  const MessageTreeNode three(3);
  EXPECT_FALSE(zero.Matches(any, &three));
  EXPECT_TRUE(ChildCountQueryFilter(4, 3).Matches(any, &three));  // 3 >= 3
  EXPECT_FALSE(ChildCountQueryFilter(2, 3).Matches(any, &three));

  ChildCountQueryFilter named(0, 0);
  named.SetFieldName("kids");
  EXPECT_FALSE(named.Matches(any, nullptr));  // the count is missing under another name
  named.SetAssumedDefault(0);
  // The node has three children, yet the result is a match: under the name "kids" the count is not
  // used and the default 0 takes its place.
  EXPECT_TRUE(named.Matches(any, &three));

  MessageRef a = Archive(ChildCountQueryFilter(1, 2));
  EXPECT_EQ(a()->What(), FourCC("qflA"));
  ChildCountQueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*a()).IsOK());
  EXPECT_EQ(back.GetOperator(), 1);
  EXPECT_EQ(back.GetValue(), 2);
  // The fields would suit the int32 filter, name and value included; the refusal rests on the what
  // code.
  EXPECT_EQ(Int32QueryFilter().SetFromArchive(*a()), kTypeMismatch);
}

TEST(ValueQueryFilterTest, MatchingAllocatesNothing) {
  MessageRef m = Int32Message("level", 6);
  ASSERT_TRUE(m()->AddPoint("p", Point(1, 2)).IsOK());
  // Values are picked so that the four filters match: 6 & 4 = 4, point (1, 2) is less than (2, 0)
  // by x, the what code 0 lies within 0 to 10, and a null node has 0 children. A single false
  // would cut the chain short and leave the later filters unmeasured.
  Int32QueryFilter f("level", 0, 4);
  f.SetMask(1, 4);
  PointQueryFilter p("p", 1, Point(2, 0));
  WhatCodeQueryFilter w(0, 10);
  ChildCountQueryFilter c(0, 0);
  // Must come after the Messages and filters are built, as their construction may allocate and
  // would be counted.
  testsupport::AllocationCounter counter;
  bool all = true;
  for (int i = 0; i < 100; i++)
    all = all && f.Matches(m, nullptr) && p.Matches(m, nullptr) && w.Matches(m, nullptr) && c.Matches(m, nullptr);
  EXPECT_TRUE(all);
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
