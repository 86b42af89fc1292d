// The text form of Messages, their equality and their checksums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "message/Message.h"
#include "support/HashFunctions.h"

using namespace zorbel;

namespace {

typedef zorbel_message_imp::MessageField Field;

// Declared apart from its definition because GCC does not accept an attribute in this position on
// a definition. The numbers 1 and 2 name the format string and the first value checked against it.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf cuts longer text to fit and still terminates it, so an expected line has to stay
  // below 1024 characters.
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

std::string HeaderLine(const Message& m, const char* shownWhat, uint32 indent = 0) {
  return std::string(indent, ' ') + Format("Message:  what='%s' (%i/0x%x), entryCount=%i, flatSize=%u checksum=%u\n",
                                           shownWhat, int32(m.What()), m.What(), int32(m.CountFields()),
                                           m.FlattenedSize(), m.CalculateChecksum(false));
}

// Builds the expected line of one field. The flattened size is passed in by hand and so really is
// checked, whereas count and checksum are taken from the field. The field must exist, because the
// looked-up pointer is used directly.
std::string EntryLine(const Message& m, const char* name, const char* shownCode, uint32 flatSize, uint32 indent = 0) {
  const Field* f = m.LookupField(name);
  return std::string(indent, ' ') +
         Format("  Entry: Name=[%s], GetNumItems()=%i, TypeCode()='%s' (%i) flatSize=%u checksum=%u\n", name,
                int32(f->GetNumItems()), shownCode, int32(f->TypeCode()), flatSize, f->CalculateChecksum(false));
}

ByteBufferRef Bytes(uint32 n) {
  std::vector<uint8> v(n);
  // Every byte equals its index except the one at index 2, which is 0xFF. It shows that a high
  // byte prints as two hex digits and is not widened as a negative number.
  for (uint32 i = 0; i < n; i++) v[i] = uint8(i == 2 ? 0xFF : i);
  return GetByteBufferFromPool(n, v.data());
}

// The seed is fixed at 0, which the expected checksums below depend on.
uint32 Murmur(const void* p, uint32 n) { return MurmurHash2(p, n, 0); }
// Hashes the bytes as they are, so 0.0f and -0.0f give different results here; the checksum test
// uses that to see that a Message treats them as one.
uint32 FloatSum(float v) { return Murmur(&v, 4); }

}  // namespace

// ---- Text form ------------------------------------------------------------------------------
TEST(MessageText, Lines) {
  struct Case {
    const char* label;
    std::function<void(Message&)> build;
    // The expected text is a function and not a string because the lines contain checksums and
    // sizes known only once the Message is built.
    std::function<std::string(const Message&)> expected;
  };
  // Static, so lambdas without captures can use it and the same address is both added and printed.
  static int anchor = 0;
  const Case cases[] = {
      {"no fields", [](Message& m) { m.SetWhat(FourCC("PING")); },
       [](const Message& m) {
         EXPECT_EQ(m.CalculateChecksum(false), FourCC("PING"));  // no fields: the what code itself
         return "Message:  what='PING' (1346981447/0x50494e47), entryCount=0, flatSize=12 checksum=1346981447\n";
       }},
      {"inline int32", [](Message& m) { ASSERT_EQ(m.AddInt32("x", 5), kOK); },
       [](const Message& m) { return HeaderLine(m, "????") + EntryLine(m, "x", "LONG", 4) + "    0. [5]\n"; }},
      {"strings",
       [](Message& m) {
         ASSERT_EQ(m.AddString("s", "a"), kOK);
         ASSERT_EQ(m.AddString("s", "b"), kOK);
       },
       [](const Message& m) {
         // The size 16 adds up as a 4-byte count and, for each string, a 4-byte length with two
         // bytes of text, the letter and its NUL: 4 + 2 * (4 + 2).
         return HeaderLine(m, "????") + EntryLine(m, "s", "CSTR", 16) + "    0. [a]\n    1. [b]\n";
       }},
      {"values inline",
       [](Message& m) {
         ASSERT_EQ(m.AddBool("b", true), kOK);
         ASSERT_EQ(m.AddInt8("i8", -3), kOK);
         ASSERT_EQ(m.AddInt64("i64", -5), kOK);
         ASSERT_EQ(m.AddFloat("f", 1.5f), kOK);
         ASSERT_EQ(m.AddDouble("d", 2.25), kOK);
         ASSERT_EQ(m.AddPoint("p", Point(1, 2)), kOK);
         ASSERT_EQ(m.AddRect("r", Rect(1, 2, 3, 4)), kOK);
         ASSERT_EQ(m.AddPointer("ptr", &anchor), kOK);
       },
       [](const Message& m) {
         // Fields are listed in the order they were added. The pointer entry has a size of 0, as
         // its value takes no room in the flattened form, yet its item is still shown.
         return HeaderLine(m, "????") + EntryLine(m, "b", "BOOL", 1) + "    0. [1]\n" + EntryLine(m, "i8", "BYTE", 1) +
                "    0. [-3]\n" + EntryLine(m, "i64", "LLNG", 8) + "    0. [-5]\n" + EntryLine(m, "f", "FLOT", 4) +
                "    0. [1.500000]\n" + EntryLine(m, "d", "DBLE", 8) + "    0. [2.250000]\n" +
                EntryLine(m, "p", "BPNT", 8) + "    0. Point: x=1.000000 y=2.000000\n" + EntryLine(m, "r", "RECT", 16) +
                "    0. Rect: leftTop=(1.000000,2.000000) rightBottom=(3.000000,4.000000)\n" +
                EntryLine(m, "ptr", "PNTR", 0) + Format("    0. [%p]\n", static_cast<void*>(&anchor));
       }},
      {"values in arrays",
       [](Message& m) {
         // Each round adds to all four fields, so the first round fixes their order and the second
         // turns each into an array. The value -300 does not fit into 8 bits and would be visibly
         // changed if it were narrowed.
         for (int i = 0; i < 2; i++) {
           ASSERT_EQ(m.AddBool("b", i == 0), kOK);
           ASSERT_EQ(m.AddInt16("i16", int16(-300 * i)), kOK);
           ASSERT_EQ(m.AddDouble("d", 0.5 * i), kOK);
           ASSERT_EQ(m.AddPoint("p", Point(float(i), -1)), kOK);
         }
       },
       [](const Message& m) {
         return HeaderLine(m, "????") + EntryLine(m, "b", "BOOL", 2) + "    0. [1]\n    1. [0]\n" +
                EntryLine(m, "i16", "SHRT", 4) + "    0. [0]\n    1. [-300]\n" + EntryLine(m, "d", "DBLE", 16) +
                "    0. [0.000000]\n    1. [0.500000]\n" + EntryLine(m, "p", "BPNT", 16) +
                "    0. Point: x=0.000000 y=-1.000000\n    1. Point: x=1.000000 y=-1.000000\n";
       }},
      {"byte buffers of 10, 11 and 0 bytes",
       [](Message& m) {
         // Ten bytes are the most shown in full; with eleven the text stops after the tenth and
         // adds dots. With none there are no brackets, but the space after the size remains.
         ASSERT_EQ(m.AddFlatWithTypeCode("ten", Bytes(10), kRawDataTypeCode), kOK);
         ASSERT_EQ(m.AddFlatWithTypeCode("more", Bytes(11), FourCC("abcd")), kOK);
         ASSERT_EQ(m.AddFlatWithTypeCode("more", Bytes(0), FourCC("abcd")), kOK);
       },
       [](const Message& m) {
         // The sizes follow the same sum as for strings: 4 + 4 + 10 = 18 for "ten", and 4 + (4 +
         // 11) + (4 + 0) = 23 for "more".
         return HeaderLine(m, "????") + EntryLine(m, "ten", "RAWT", 18) +
                "    0. [flattenedSize=10] [00 01 ff 03 04 05 06 07 08 09]\n" + EntryLine(m, "more", "abcd", 23) +
                "    0. [flattenedSize=11] [00 01 ff 03 04 05 06 07 08 09 ...]\n    1. [flattenedSize=0] \n";
       }},
      {"what code 1", [](Message& m) { m.SetWhat(1); },
       [](const Message& m) { return HeaderLine(m, "????"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Message m;
    // An ASSERT that fails in build leaves only that lambda, not the test, so the comparison below
    // is still made.
    c.build(m);
    EXPECT_EQ(std::string(m.ToString().GetChars()), c.expected(m));
  }
}

TEST(MessageText, NestedMessagesAreIndented) {
  MessageRef inner = GetMessageFromPool(FourCC("innr"));
  ASSERT_EQ(inner()->AddInt32("k", 1), kOK);
  Message outer(FourCC("outr"));
  ASSERT_EQ(outer.AddMessage("m", inner), kOK);
  const uint32 innerSize = inner()->FlattenedSize();
  const std::string summary =
      Format("    0. [what='innr' (%i/0x%x), flattenedSize=%u, numFields=1]\n", int32(FourCC("innr")), FourCC("innr"), innerSize);
  // The field takes 4 bytes more than the nested Message itself.
  const std::string top = HeaderLine(outer, "outr") + EntryLine(outer, "m", "MSGG", 4 + innerSize) + summary;
  // Three spaces are put before each line of the nested text, so its item line, indented by 4 on
  // its own, starts after 7.
  const std::string innerText = HeaderLine(*inner(), "innr", 3) + EntryLine(*inner(), "k", "LONG", 4, 3) + "       0. [1]\n";
  // The nested text follows its summary, and the summary appears whether or not the nested Message
  // is printed in full.
  EXPECT_EQ(std::string(outer.ToString().GetChars()), top + innerText);
  EXPECT_EQ(std::string(outer.ToString(0).GetChars()), top);  // recursion limit 0: the summary only

  // At indent 2 every line of the parent starts two spaces further in, the nested Message's five.
  const std::string indented = outer.ToString(0xFFFFFFFF, 2).GetChars();
  EXPECT_EQ(indented.substr(0, 11), "  Message: ");
  // The line break in the pattern pins the start of the line, so the number of spaces is checked
  // exactly: 4 for an item plus the indent of 2.
  EXPECT_NE(indented.find("\n      0. [what='innr'"), std::string::npos);
  EXPECT_NE(indented.find("\n     Message:  what='innr'"), std::string::npos);

  // Print writes the same text.
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  outer.Print(f);
  // C requires a repositioning call between writing to a stream and reading from it, and the
  // reading has to begin at the start anyway.
  rewind(f);
  std::string printed(4096, '\0');
  // fread returns the number of bytes it got, and the string is cut to that; without this the
  // unused rest of the 4096 bytes would spoil the comparison.
  printed.resize(fread(&printed[0], 1, printed.size(), f));
  fclose(f);
  EXPECT_EQ(printed, top + innerText);
}

TEST(MessageText, FieldsWithoutItemsDoNotStopTheProcess) {
  Message m(2);
  ASSERT_NE(m.GetOrCreateField("e", kInt32TypeCode), nullptr);
  // The entry line appears with a count and a size of 0 and no item lines after it.
  EXPECT_EQ(std::string(m.ToString().GetChars()), HeaderLine(m, "????") + EntryLine(m, "e", "LONG", 0));
  Message other(2);
  ASSERT_NE(other.GetOrCreateField("e", kInt32TypeCode), nullptr);
  EXPECT_TRUE(m == other);
}

// ---- Equality -------------------------------------------------------------------------------
TEST(MessageEquality, Cases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two separate Messages with the same what code and no fields, so they are equal by content. The
  // case "other tags" can expect a difference only because tags are compared by object.
  RefCountableRef tagA(GetMessageFromPool(1)), tagB(GetMessageFromPool(1));
  // Both sides are built from scratch in each case, so that equality has to come from the contents
  // and not from shared arrays.
  struct Case {
    const char* label;
    std::function<void(Message&)> a, b;
    bool equal;
  };
  const Case cases[] = {
      {"field order does not matter",
       [](Message& m) { (void)m.AddInt32("x", 1); (void)m.AddString("y", "z"); },
       [](Message& m) { (void)m.AddString("y", "z"); (void)m.AddInt32("x", 1); }, true},
      {"an inline item equals a one-item array",
       [](Message& m) { (void)m.AddInt32("x", 7); },
       [](Message& m) { (void)m.AddInt32("x", 7); (void)m.AddInt32("x", 8); (void)m.RemoveItem("x", 1); }, true},
      {"the what codes differ", [](Message& m) { m.SetWhat(1); }, [](Message& m) { m.SetWhat(2); }, false},
      {"a field in one only", [](Message& m) { (void)m.AddInt32("x", 1); },
       [](Message& m) { (void)m.AddInt32("x", 1); (void)m.AddInt32("y", 1); }, false},
      {"same name, other type", [](Message& m) { (void)m.AddInt32("x", 1); },
       [](Message& m) { (void)m.AddFloat("x", 1); }, false},
      {"item order matters", [](Message& m) { (void)m.AddInt8("x", 1); (void)m.AddInt8("x", 2); },
       [](Message& m) { (void)m.AddInt8("x", 2); (void)m.AddInt8("x", 1); }, false},
      {"NaN equals nothing", [&](Message& m) { (void)m.AddFloat("f", nan); },
       [&](Message& m) { (void)m.AddFloat("f", nan); }, false},
      {"NaN in a Rect", [&](Message& m) { (void)m.AddRect("r", Rect(nan, 0, 1, 1)); },
       [&](Message& m) { (void)m.AddRect("r", Rect(nan, 0, 1, 1)); }, false},
      {"+0.0 equals -0.0", [](Message& m) { (void)m.AddDouble("d", 0.0); (void)m.AddFloat("f", 0.0f); },
       [](Message& m) { (void)m.AddDouble("d", -0.0); (void)m.AddFloat("f", -0.0f); }, true},
      {"nested Messages by content",
       [](Message& m) { MessageRef n = GetMessageFromPool(3); (void)n()->AddBool("b", true); (void)m.AddMessage("n", n); },
       [](Message& m) { MessageRef n = GetMessageFromPool(3); (void)n()->AddBool("b", true); (void)m.AddMessage("n", n); },
       true},
      {"nested Messages differ",
       [](Message& m) { (void)m.AddMessage("n", GetMessageFromPool(3)); (void)m.AddMessage("n", GetMessageFromPool(4)); },
       [](Message& m) { (void)m.AddMessage("n", GetMessageFromPool(3)); (void)m.AddMessage("n", GetMessageFromPool(5)); },
       false},
      {"byte buffers by their bytes",
       [](Message& m) { (void)m.AddData("r", kRawDataTypeCode, "abc", 3); (void)m.AddData("r", kRawDataTypeCode, "d", 1); },
       [](Message& m) { (void)m.AddData("r", kRawDataTypeCode, "abc", 3); (void)m.AddData("r", kRawDataTypeCode, "d", 1); },
       true},
      {"byte buffers differ", [](Message& m) { (void)m.AddData("r", kRawDataTypeCode, "abc", 3); },
       [](Message& m) { (void)m.AddData("r", kRawDataTypeCode, "abd", 3); }, false},
      {"the same tag", [&](Message& m) { (void)m.AddTag("t", tagA); }, [&](Message& m) { (void)m.AddTag("t", tagA); },
       true},
      {"other tags", [&](Message& m) { (void)m.AddTag("t", tagA); (void)m.AddTag("t", tagA); },
       [&](Message& m) { (void)m.AddTag("t", tagA); (void)m.AddTag("t", tagB); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Message a, b;
    c.a(a);
    c.b(b);
    // Tested both ways round, because a check that only looked up the fields of one side in the
    // other could miss a field that the other has in addition.
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(b == a, c.equal);
    // Holds for the NaN cases too, so a Message compared with itself is equal even where its items
    // would not be.
    EXPECT_TRUE(a == a);
    if (c.equal) {
      // Equal Messages must have equal checksums. The checksum may therefore not depend on field
      // order, on inline or array storage, or on the sign of zero. The reverse is not claimed, as
      // different Messages may share a checksum.
      EXPECT_EQ(a.CalculateChecksum(false), b.CalculateChecksum(false));
    }
  }
}

TEST(MessageEquality, FieldsAreSubsetOf) {
  Message small, big;
  ASSERT_EQ(small.AddInt32("x", 1), kOK);
  ASSERT_EQ(big.AddInt32("x", 1), kOK);
  ASSERT_EQ(big.AddString("y", "z"), kOK);
  EXPECT_TRUE(small.FieldsAreSubsetOf(big, true));
  EXPECT_FALSE(big.FieldsAreSubsetOf(small, true));
  Message other;
  ASSERT_EQ(other.AddInt32("x", 2), kOK);
  EXPECT_FALSE(other.FieldsAreSubsetOf(big, true));
  // With false the differing values 2 and 1 of "x" are not looked at, so the same pair that failed
  // above passes.
  EXPECT_TRUE(other.FieldsAreSubsetOf(big, false));  // names, types and counts only
}

// ---- Checksums ------------------------------------------------------------------------------
TEST(MessageChecksum, FollowsTheItems) {
  MessageRef nested = GetMessageFromPool(9);
  ASSERT_EQ(nested()->AddInt8("q", -2), kOK);
  const float negZero = -0.0f;
  struct Case {
    const char* label;
    std::function<void(Message&)> build;
    // The rule is type code + item count + the sum of (index + 1) * item term, wrapping at 32
    // bits. The int32 items 3 and -4 give 'LONG' + 2 + 1 * 3 + 2 * uint32(-4). The index factor
    // makes the order of items count; within points and rects the factors 1, 3, 5, 7 do the same
    // for the coordinates.
    uint32 field;  // the checksum of field "f" by the rules
  };
  // Too large for 32 bits, so a checksum that dropped the upper half would differ.
  const int64 big = -1234567890123LL;
  const Case cases[] = {
      {"bool", [](Message& m) { (void)m.AddBool("f", true); }, FourCC("BOOL") + 1 + 1},
      {"int8 array sign-extends", [](Message& m) { (void)m.AddInt8("f", -1); (void)m.AddInt8("f", 2); },
       FourCC("BYTE") + 2 + 1 * 0xFFFFFFFFu + 2 * 2},
      {"int32 array", [](Message& m) { (void)m.AddInt32("f", 3); (void)m.AddInt32("f", -4); },
       FourCC("LONG") + 2 + 3 + 2 * uint32(-4)},
      {"int64", [&](Message& m) { (void)m.AddInt64("f", big); }, FourCC("LLNG") + 1 + Murmur(&big, 8)},
      {"-0.0 hashes as +0.0", [&](Message& m) { (void)m.AddFloat("f", negZero); },
       FourCC("FLOT") + 1 + FloatSum(0.0f)},
      {"point", [](Message& m) { (void)m.AddPoint("f", Point(1, 2)); },
       FourCC("BPNT") + 1 + FloatSum(1) + 3 * FloatSum(2)},
      {"rect", [](Message& m) { (void)m.AddRect("f", Rect(1, 2, 3, 4)); },
       FourCC("RECT") + 1 + FloatSum(1) + 3 * FloatSum(2) + 5 * FloatSum(3) + 7 * FloatSum(4)},
      {"strings", [](Message& m) { (void)m.AddString("f", "ab"); (void)m.AddString("f", ""); },
       FourCC("CSTR") + 2 + Murmur("ab", 2) + 2 * Murmur("", 0)},
      {"raw bytes", [](Message& m) { (void)m.AddData("f", FourCC("abcd"), "xyz", 3); },
       FourCC("abcd") + 1 + Murmur("xyz", 3)},
      {"nested Message", [&](Message& m) { (void)m.AddMessage("f", nested); },
       FourCC("MSGG") + 1 + nested()->CalculateChecksum(false)},
      {"pointers add no item terms", [](Message& m) { (void)m.AddPointer("f", &m); (void)m.AddPointer("f", nullptr); },
       FourCC("PNTR") + 2},
  };
  // The name is hashed without its NUL, hence a length of 1.
  const uint32 h = Murmur("f", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Message m(11);
    c.build(m);
    EXPECT_EQ(m.LookupField("f")->CalculateChecksum(false), c.field);
    // Pointer fields are left out of a Message's checksum unless true is passed, though the
    // field's own checksum can still be asked for.
    const bool counted = m.LookupField("f")->TypeCode() != kPointerTypeCode;
    // Each counted field adds its name hash and its own checksum times that hash to the what code,
    // so the same items under another name count differently. For the pointer case only the what
    // code 11 remains.
    EXPECT_EQ(m.CalculateChecksum(false), counted ? 11 + h + c.field * h : 11u);
    EXPECT_EQ(m.CalculateChecksum(true), 11 + h + c.field * h);
  }
  // Applies the same rule by hand to the nested Message, whose checksum the case above took as
  // given. The int8 value -2 is widened with its sign before it is added.
  EXPECT_EQ(nested()->CalculateChecksum(false), 9 + Murmur("q", 1) + (FourCC("BYTE") + 1 + uint32(-2)) * Murmur("q", 1));
}
