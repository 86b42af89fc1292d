/*
 * Checks the string filter and the raw byte filter: their operator codes, the handling of missing
 * items and defaults, and their archives. Tables feed a value and an item to a fresh filter and
 * compare the result of Matches, with codes beyond the known operators included. The archive tests
 * save a filter, compare the field layout as text, and restore into another object to see that
 * nothing is lost or left over. Two tests count allocations, which requires that Messages, filters
 * and any compiled pattern exist before the counter starts.
 */
#include <gtest/gtest.h>

#include "QueryFilterTestUtil.h"
#include "regex/RawDataQueryFilter.h"
#include "regex/StringQueryFilter.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using namespace regextest;

namespace {

// Holds a single string item, so index 0 is present and index 1 is missing. The check is an EXPECT
// because a gtest ASSERT returns without a value and would not compile in this function.
MessageRef StringMessage(const char* name, const char* value) {
  MessageRef m = NewMessage();
  EXPECT_TRUE(m()->AddString(name, value).IsOK());
  return m;
}

TEST(StringQueryFilterTest, OperatorTable) {
  struct Case {
    // A plain number instead of the operator enum, so that the table can also hold codes that name
    // no operator, such as 26 and 255.
    uint8 op;
    const char* value;
    const char* item;
    bool expected;
  };
  // The item stands on the left: code 1 asks whether item < value. Codes 6 to 8 look for the value
  // in the item, 9 to 11 for the item in the value. Codes 12 to 20 repeat 0 to 8 ignoring case,
  // whereas 21 to 23 still heed it, so "Hello" accepts "He" but not "HE". An empty text contains
  // nothing, not even another empty text. In the "\xE9" row the byte counts as 233, above 97 for
  // "a"; read as signed it would be -23 and pass.
  static const Case kCases[] = {
      {0, "abc", "abc", true},          {0, "abcd", "abc", false},       {1, "abd", "abc", true},
      {1, "abc", "ab", true},           {1, "abc", "abc", false},        {2, "abc", "abd", true},
      {3, "abc", "abc", true},          {4, "abd", "abc", false},        {5, "abc", "abd", true},
      {5, "abc", "abc", false},         {1, "a", "\xE9", false},         // bytes compare unsigned
      {6, "he", "hello", true},         {6, "hello", "he", false},       {7, "lo", "hello", true},
      {7, "hello", "lo", false},        {8, "", "", false},              {8, "", "x", true},
      {8, "ll", "hello", true},         {8, "lx", "hello", false},       {9, "hello", "he", true},
      {9, "he", "hello", false},        {10, "hello", "llo", true},      {11, "", "", false},
      {11, "hello", "ell", true},       {11, "hello", "", true},         {12, "abc", "ABC", true},
      {12, "abcd", "ABC", false},       {17, "abc", "ABC", false},       {17, "abd", "ABC", true},
      {13, "abd", "ABC", true},         {14, "ABC", "abd", true},        {15, "abc", "ABC", true},
      {16, "ABD", "abc", false},        {18, "hello", "Hello.TXT", true}, {18, "hello.txtx", "Hello.TXT", false},
      {19, ".txt", "Readme.TXT", true}, {20, "FIG", "Config", true},     {20, "", "", false},
      {21, "Hello", "He", true},        {21, "Hello", "HE", false},      {22, "Hello", "llo", true},
      {22, "Hello", "LLO", false},      {23, "Hello", "ell", true},      {23, "Hello", "ELL", false},
      {24, "mix*", "mix12", true},      {24, "mix*", "amix", false},     {25, "^a.c$", "abc", true},
      {25, "^a.c$", "abcd", false},     {25, "a||b", "a", false},        // does not compile: nothing
      {26, "abc", "abc", false},        {255, "abc", "abc", false},
  };
  for (const Case& c : kCases) {
    StringQueryFilter f("name", c.op, c.value);
    EXPECT_EQ(f.Matches(StringMessage("name", c.item), nullptr), c.expected)
        << "op " << int(c.op) << " value [" << c.value << "] item [" << c.item << "]";
  }
}

TEST(StringQueryFilterTest, MissingItemsAndAssumedDefault) {
  StringQueryFilter f("name", 0, "x");
  MessageRef empty = NewMessage();
  // The field exists but holds an int32, which the string filter treats exactly like no field at
  // all.
  MessageRef wrongType = NewMessage();
  ASSERT_TRUE(wrongType()->AddInt32("name", 1).IsOK());
  EXPECT_FALSE(f.Matches(empty, nullptr));
  EXPECT_FALSE(f.Matches(wrongType, nullptr));
  // The field has one item, so index 1 is past the end and counts as missing.
  f.SetIndex(1);
  EXPECT_FALSE(f.Matches(StringMessage("name", "x"), nullptr));
  f.SetIndex(0);
  // The default takes the place of the missing item and then goes through the same comparison: "x"
  // equals the value "x", hence a match.
  f.SetAssumedDefault("x");
  EXPECT_TRUE(f.Matches(empty, nullptr));
  EXPECT_TRUE(f.Matches(wrongType, nullptr));
  // A present item is used even when it fails; the default is not a second chance.
  EXPECT_FALSE(f.Matches(StringMessage("name", "y"), nullptr));
}

TEST(StringQueryFilterTest, PatternIsCompiledOnceAndDroppedOnChange) {
  StringQueryFilter f("n", StringQueryFilter::kOpSimpleWildcardMatch, "mix*");
  MessageRef yes = StringMessage("n", "mix12");
  MessageRef no = StringMessage("n", "amix");
  EXPECT_TRUE(f.Matches(yes, nullptr));  // compiles here
  // Starts after the first match, because that call compiles the pattern and may allocate.
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 50; i++) {
    EXPECT_TRUE(f.Matches(yes, nullptr));
    EXPECT_FALSE(f.Matches(no, nullptr));
  }
  EXPECT_EQ(counter.Allocations(), 0u);  // the matcher is reused

  // A new value or operator drops the compiled pattern.
  f.SetValue("a*");
  // The two expected results are now the reverse of those above, so a matcher left over from
  // "mix*" would fail both lines.
  EXPECT_TRUE(f.Matches(no, nullptr));
  EXPECT_FALSE(f.Matches(yes, nullptr));
  // Value and operator change together before the next match, which then has to compile "^m" as a
  // regular expression. That has no end anchor, so it accepts "mix12" but not "amix".
  f.SetValue("^m");
  f.SetOperator(StringQueryFilter::kOpRegexMatch);
  EXPECT_TRUE(f.Matches(yes, nullptr));
  EXPECT_FALSE(f.Matches(no, nullptr));
}

TEST(StringQueryFilterTest, ArchiveLayoutAndRoundTrip) {
  StringQueryFilter plain("fname", 0, "abc");
  status_t ret;
  MessageRef a = Archive(plain, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(a()->What(), FourCC("qfl;"));
  EXPECT_EQ(ArchiveLayout(*a()), "fn:CSTR,val:CSTR,op:BYTE");  // "op" also when 0

  // Sets the optional parts as well: index 3 adds "idx", which the plain archive leaves out at 0,
  // and the default becomes the second "val" item, shown as "*2" in the layout.
  StringQueryFilter full("fname", 24, "x*", 3);
  full.SetAssumedDefault("dflt");
  MessageRef b = Archive(full, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(ArchiveLayout(*b()), "idx:LONG,fn:CSTR,val:CSTR*2,op:BYTE");
  StringQueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*b()).IsOK());
  EXPECT_EQ(back.GetFieldName(), "fname");
  EXPECT_EQ(back.GetIndex(), 3u);
  EXPECT_EQ(back.GetValue(), "x*");
  EXPECT_EQ(back.GetOperator(), 24);
  EXPECT_TRUE(back.IsAssumeDefault());
  // Comes from "val" item 1, while GetValue() above came from item 0; the count of items alone
  // tells whether a default exists.
  EXPECT_EQ(back.GetAssumedDefault(), "dflt");

  // Restoring the plain archive clears the default again.
  ASSERT_TRUE(back.SetFromArchive(*a()).IsOK());
  EXPECT_FALSE(back.IsAssumeDefault());
  EXPECT_EQ(back.GetOperator(), 0);

  // Two empty "val" items and code 0: every Message without the field, and every one whose
  // field holds the empty string, passes.
  MessageRef twoEmpty = NewMessage(FourCC("qfl;"));
  ASSERT_TRUE(twoEmpty()->AddString("fn", "k").IsOK());
  ASSERT_TRUE(twoEmpty()->AddString("val", "").IsOK());
  ASSERT_TRUE(twoEmpty()->AddString("val", "").IsOK());
  ASSERT_TRUE(twoEmpty()->AddInt8("op", 0).IsOK());
  ASSERT_TRUE(back.SetFromArchive(*twoEmpty()).IsOK());
  EXPECT_TRUE(back.Matches(NewMessage(), nullptr));
  EXPECT_TRUE(back.Matches(StringMessage("k", ""), nullptr));
  EXPECT_FALSE(back.Matches(StringMessage("k", "z"), nullptr));

  // Refusals.
  MessageRef noOp = NewMessage(FourCC("qfl;"));
  ASSERT_TRUE(noOp()->AddString("fn", "k").IsOK());
  ASSERT_TRUE(noOp()->AddString("val", "v").IsOK());
  // The operator code is required for this class, which is why the plain filter writes "op" even
  // when it is 0.
  EXPECT_EQ(back.SetFromArchive(*noOp()), kDataNotFound);
  MessageRef noVal = NewMessage(FourCC("qfl;"));
  ASSERT_TRUE(noVal()->AddString("fn", "k").IsOK());
  ASSERT_TRUE(noVal()->AddInt8("op", 0).IsOK());
  EXPECT_EQ(back.SetFromArchive(*noVal()), kDataNotFound);
  // This Message has no fields either, so getting kTypeMismatch and not kDataNotFound shows that
  // the what code is checked before the fields.
  EXPECT_EQ(back.SetFromArchive(*NewMessage(FourCC("qfl="))()), kTypeMismatch);
}

// Takes the length apart from the text, so that a caller can include the terminating zero (length
// 4 for "abc") or pass the bytes of a number.
ConstByteBufferRef Bytes(const char* text, uint32 n) {
  return GetByteBufferFromPool(n, reinterpret_cast<const uint8*>(text));
}

TEST(RawDataQueryFilterTest, OperatorTable) {
  struct Case {
    uint8 op;
    const char* value;
    const char* item;
    bool expected;
  };
  // Bytes are compared in order, and when one side is a prefix of the other the shorter is the
  // smaller: item "ab" is less than value "abc". The item is again on the left for 1 to 8. Byte
  // 0xF0 counts as 240, not -16, so it is not less than 1. The codes end at 11: code 12, which is
  // equality ignoring case in the string filter, matches nothing here.
  static const Case kCases[] = {
      {0, "abc", "abc", true},   {0, "abc", "abcd", false}, {1, "abd", "abc", true},  {1, "abc", "ab", true},
      {1, "ab", "abc", false},   {1, "abc", "abc", false},  {2, "ab", "abc", true},   {2, "abc", "abd", true},
      {3, "abc", "abc", true},   {3, "abc", "abcd", false}, {4, "abc", "abc", true},  {4, "abcd", "abc", false},
      {5, "abc", "abc", false},  {5, "abc", "ab", true},    {6, "ab", "abc", true},   {6, "abc", "ab", false},
      {7, "bc", "abc", true},    {7, "ab", "abc", false},   {8, "b", "abc", true},    {8, "x", "abc", false},
      {9, "abc", "ab", true},    {9, "ab", "abc", false},   {10, "abc", "bc", true},  {10, "abc", "ab", false},
      {11, "abc", "b", true},    {11, "abc", "abcd", false}, {1, "\x01", "\xF0", false},  // unsigned bytes
      {12, "abc", "abc", false}, {200, "abc", "abc", false},
  };
  for (const Case& c : kCases) {
    // strlen leaves out the terminating zero here and for the item below, so both sides hold just
    // the visible bytes. No type code is given, and the filter therefore accepts the "RAWT" field.
    RawDataQueryFilter f("raw", c.op, Bytes(c.value, uint32(strlen(c.value))));
    MessageRef m = NewMessage();
    ASSERT_TRUE(m()->AddData("raw", FourCC("RAWT"), c.item, uint32(strlen(c.item))).IsOK());
    EXPECT_EQ(f.Matches(m, nullptr), c.expected)
        << "op " << int(c.op) << " value [" << c.value << "] item [" << c.item << "]";
  }
}

TEST(RawDataQueryFilterTest, AnyTypeReadsEveryItemsBytes) {
  // A string item carries its terminating zero.
  MessageRef s = StringMessage("f", "abc");
  // Three bytes against the four of the stored string: equality fails on the zero at the end,
  // while the same three bytes pass as a prefix two lines below.
  EXPECT_FALSE(RawDataQueryFilter("f", 0, Bytes("abc", 3)).Matches(s, nullptr));
  EXPECT_TRUE(RawDataQueryFilter("f", 0, Bytes("abc", 4)).Matches(s, nullptr));
  EXPECT_TRUE(RawDataQueryFilter("f", 6, Bytes("abc", 3)).Matches(s, nullptr));
  // A fixed-size item's bytes, and a type code that selects the field type.
  MessageRef i = NewMessage();
  ASSERT_TRUE(i()->AddInt32("f", 0x01020304).IsOK());
  // The expected bytes are taken from an int32 in memory, so the check does not depend on the byte
  // order of the machine.
  const int32 v = 0x01020304;
  EXPECT_TRUE(RawDataQueryFilter("f", 0, Bytes(reinterpret_cast<const char*>(&v), 4)).Matches(i, nullptr));
  // Same bytes as in the line before, but the filter now asks for a string field; the int32 field
  // counts as missing.
  EXPECT_FALSE(RawDataQueryFilter("f", 0, Bytes(reinterpret_cast<const char*>(&v), 4), FourCC("CSTR"))
                   .Matches(i, nullptr));
  // No value, or a value without bytes, never matches; a default stands in for a missing item.
  EXPECT_FALSE(RawDataQueryFilter("f", 0, ConstByteBufferRef()).Matches(s, nullptr));
  EXPECT_FALSE(RawDataQueryFilter("f", 9, Bytes("", 0)).Matches(s, nullptr));
  // Names a field that the Message lacks, so the first result is false for want of an item and the
  // second is decided by the default alone.
  RawDataQueryFilter withDefault("missing", 0, Bytes("zz", 2));
  EXPECT_FALSE(withDefault.Matches(s, nullptr));
  withDefault.SetAssumedDefault(Bytes("zz", 2));
  EXPECT_TRUE(withDefault.Matches(s, nullptr));
}

TEST(RawDataQueryFilterTest, ArchiveLayoutAndRoundTrip) {
  RawDataQueryFilter plain;
  status_t ret;
  MessageRef a = Archive(plain, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(a()->What(), FourCC("qfl="));
  // Only the name and the operator are unconditional. Any-type, index 0 and an absent value or
  // default leave no field behind, and a restore has to read their absence that way.
  EXPECT_EQ(ArchiveLayout(*a()), "fn:CSTR,op:BYTE");

  RawDataQueryFilter full("f", 7, Bytes("xyz", 3), FourCC("CSTR"));
  full.SetIndex(1);
  full.SetAssumedDefault(Bytes("d", 1));
  MessageRef b = Archive(full, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(ArchiveLayout(*b()), "idx:LONG,fn:CSTR,op:BYTE,type:LONG,val:RAWT,def:RAWT");
  RawDataQueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*b()).IsOK());
  EXPECT_EQ(back.GetOperator(), 7);
  EXPECT_EQ(back.GetTypeCode(), FourCC("CSTR"));
  // Guards the lines that dereference the buffer: a restore that lost "val" should fail here and
  // not crash.
  ASSERT_TRUE(back.GetValue().IsValid());
  EXPECT_EQ(back.GetValue()()->GetNumBytes(), 3u);
  EXPECT_EQ(memcmp(back.GetValue()()->GetBuffer(), "xyz", 3), 0);
  EXPECT_NE(back.GetValue()(), full.GetValue()());  // a copy of its own
  ASSERT_TRUE(back.GetAssumedDefault().IsValid());
  EXPECT_EQ(back.GetAssumedDefault()()->GetNumBytes(), 1u);

  // Empty buffers are not written; restoring without "val" gives a filter that never matches.
  RawDataQueryFilter emptyValue("f", 0, Bytes("", 0));
  emptyValue.SetAssumedDefault(Bytes("", 0));
  EXPECT_EQ(ArchiveLayout(*Archive(emptyValue)()), "fn:CSTR,op:BYTE");
  // Restores into the object that still holds the value, default and type of the full filter, so
  // each of them must be cleared by its absence from the archive.
  ASSERT_TRUE(back.SetFromArchive(*a()).IsOK());
  EXPECT_FALSE(back.GetValue().IsValid());
  EXPECT_FALSE(back.GetAssumedDefault().IsValid());
  EXPECT_EQ(back.GetTypeCode(), kAnyTypeCode);
  EXPECT_FALSE(back.Matches(StringMessage("", "x"), nullptr));

  MessageRef noOp = NewMessage(FourCC("qfl="));
  ASSERT_TRUE(noOp()->AddString("fn", "f").IsOK());
  EXPECT_EQ(back.SetFromArchive(*noOp()), kDataNotFound);
}

TEST(StringQueryFilterTest, MatchingAllocatesNothing) {
  MessageRef m = StringMessage("name", "Hello.TXT");
  // None of the three operators needs a compiled pattern, so unlike in the wildcard test no
  // warm-up match is needed before counting.
  StringQueryFilter s("name", StringQueryFilter::kOpEndsWithIgnoreCase, ".txt");
  StringQueryFilter t("name", StringQueryFilter::kOpContains, "lo.T");
  RawDataQueryFilter r("name", RawDataQueryFilter::kOpStartsWith, Bytes("Hell", 4));
  testsupport::AllocationCounter counter;
  bool all = true;
  // The chain stops at the first false, so a filter that failed early would leave the others
  // uncounted. The check of the flag below is what proves that the 300 calls were really made.
  for (int i = 0; i < 100; i++) all = all && s.Matches(m, nullptr) && t.Matches(m, nullptr) && r.Matches(m, nullptr);
  EXPECT_TRUE(all);
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
