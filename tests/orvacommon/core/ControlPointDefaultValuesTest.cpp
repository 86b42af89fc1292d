// The default value of every value category, the categories with several defaults, and the
// default time base.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "core/ControlPointDefaultValues.h"
#include "message/Message.h"
#include "support/LogLineCatcher.h"
#include "util/DefaultObject.h"

namespace orvacommon {
namespace {

using testsupport::LogLineCatcher;

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

// Holds the constant that GetDefaultValueForCategory returns for a category against a table of
// expected answers. The small factory functions fill Expected records, kCategories pairs each with
// its category number, and the first test walks the table and lets the record's kind choose which
// accessor to compare. Categories named by HasSeveralDefaults are passed over there because asking
// for them logs an error; a later test asks on purpose and counts the lines. The tests that look
// at the log share one LogLineCatcher, so they empty it before provoking anything.
struct Expected {
  enum Kind { kUnset, kBool, kInt32, kInt64, kFloat, kText, kNullReference, kZeroAddress, kDefaultTimeBase } kind;
  // Serves four kinds: a bool as 0 or 1, both integer widths, and for kNullReference the type code
  // the value must report.
  int64 integer;
  float real;
  const char* text;
};

Expected Unset() { return {Expected::kUnset, 0, 0.0f, nullptr}; }
Expected Bool(bool b) { return {Expected::kBool, b, 0.0f, nullptr}; }
Expected Int32(int32 i) { return {Expected::kInt32, i, 0.0f, nullptr}; }
Expected Int64(int64 l) { return {Expected::kInt64, l, 0.0f, nullptr}; }
Expected Float(float f) { return {Expected::kFloat, 0, f, nullptr}; }
Expected Text(const char* s) { return {Expected::kText, 0, 0.0f, s}; }
// A null reference has no content to compare, so the record carries the type code instead; int64
// holds each uint32 without loss.
Expected NullReference(uint32 type) { return {Expected::kNullReference, type, 0.0f, nullptr}; }
Expected ZeroAddress() { return {Expected::kZeroAddress, 0, 0.0f, nullptr}; }
// Needs no payload, since the test compares the address with
// GetDefaultTrajectoryPlaybackTimeBase().
Expected DefaultTimeBase() { return {Expected::kDefaultTimeBase, 0, 0.0f, nullptr}; }

// The row names its category itself, so the lookup follows this number and not the row's position
// in the table.
struct CategoryCase {
  uint32 category;
  Expected expected;
};

// clang-format off
const CategoryCase kCategories[] = {
    {0, Unset()},
    {1, Int32(0)},
    {2, Unset()},
    {3, Bool(false)},
    {4, Float(0.0f)},
    {5, Float(1.0f)},
    {6, Float(1.0f)},
    {7, Unset()},
    {8, Float(1.0f)},
    {9, Float(0.0f)},
    {10, Int32(-1)},
    {11, Float(0.0f)},
    {12, Float(-90.0f)},
    {13, Bool(false)},
    {14, Float(0.0f)},
    {15, Float(0.0f)},
    {16, Text("")},
    {17, Int32(0)},
    {18, Float(0.0f)},
    {19, Int64(2000000000)},
    {20, Unset()},
    {21, Unset()},
    {22, Unset()},
    {23, Int32(-32765)},
    {24, Int64(0)},
    {25, Int32(-1)},
    {26, Float(10.0f)},
    {27, Float(26.0f)},
    {28, Float(1.0f)},
    {29, Unset()},
    {30, Int64(0)},
    {31, Int32(0)},
    {32, Float(-90.0f)},
    {33, Float(0.0f)},
    {34, Int32(8)},
    {35, Unset()},
    {36, Int32(0)},
    {37, Int32(0)},
    {38, Int32(0)},
    {39, Int64(0)},
    {40, Int32(0)},
    {41, Int32(0)},
    {42, Unset()},
    {43, Float(0.0f)},
    {44, Float(0.0f)},
    {45, NullReference(CPV_TYPE_GEOMETRY)},
    {46, Int64(0)},
    {47, Int32(0)},
    {48, Float(0.0f)},
    {49, Float(1.0f)},
    {50, NullReference(CPV_TYPE_MESSAGE)},
    {51, Int32(0)},
    {52, Int64(0)},
    {53, Float(1.0f)},
    {54, Int32(0)},
    {55, Int32(0)},
    {56, ZeroAddress()},
    {57, Float(0.0f)},
    {58, Text("38400,8N1,N")},
    {59, Unset()},
    {60, Int32(0)},
    {61, Int32(-32765)},
    {62, Text("")},
    {63, Int32(0)},
    {64, Int32(0)},
    {65, Unset()},
    {66, Unset()},
    {67, Unset()},
    {68, Int32(-1)},
    {69, Unset()},
    {70, Unset()},
    {71, Unset()},
    {72, Unset()},
    {73, Int32(96000)},
    {74, Int32(12)},
    {75, Unset()},
    {76, Unset()},
    {77, NullReference(CPV_TYPE_MESSAGE)},
    {78, Int64(0)},
    {79, Int64(0)},
    {80, Float(0.0f)},
    {81, Int32(1)},
    {82, Int32(1)},
    {83, Float(62.5f)},
    {84, Float(250.0f)},
    {85, Float(1000.0f)},
    {86, Float(4000.0f)},
    {87, Int64(0)},
    {88, Int64(0)},
    {89, Unset()},
    {90, Int32(0)},
    {91, Int32(1)},
    {92, Int32(0)},
    {93, NullReference(CPV_TYPE_MESSAGE)},
    {94, Int32(1)},
    {95, Int32(0)},
    {96, Unset()},
    {97, Unset()},
    {98, Unset()},
    {99, Unset()},
    {100, Unset()},
    {101, Unset()},
    {102, Unset()},
    {103, Int32(1)},
    {104, Float(10.0f)},
    {105, Int32(0)},
    {106, Int32(1)},
    {107, Int32(12)},
    {108, Int32(1)},
    {109, Int32(1)},
    {110, Int32(0)},
    {111, Float(-90.0f)},
    {112, DefaultTimeBase()},
    {113, Float(1.0f)},
    {114, Int64(0)},
    {115, Int64(2000000)},
    {116, Bool(false)},
    {117, Float(0.0f)},
    {118, Float(0.0f)},
};
// clang-format on

bool HasSeveralDefaults(uint32 category) {
  // Keep this in step with the list in the logging test below: a category missing here would write
  // error lines during the table walk. The rows of these five in kCategories are therefore not
  // compared there.
  return category == 7 || category == 20 || category == 21 || category == 22 || category == 35;
}

TEST(ControlPointDefaultValuesTest, EveryCategoryAnswersItsDefault) {
  // The rows run from 0 to 118, so this holds while kMaxValueCategory is 118; raising the maximum
  // fails the test until the table has a row for the new category.
  ASSERT_EQ(sizeof(kCategories) / sizeof(kCategories[0]), kMaxValueCategory + 1);
  for (const CategoryCase& c : kCategories) {
    if (HasSeveralDefaults(c.category)) continue;  // logs; see below
    const std::string where = "category " + std::to_string(c.category);
    const ControlPointValue& v = GetDefaultValueForCategory(c.category);
    // Comparing addresses across two calls shows that the reference names a lasting object, not
    // one built for each call.
    EXPECT_EQ(&v, &GetDefaultValueForCategory(c.category)) << where << ": one constant per category";
    EXPECT_EQ(v.GetTimeStamp(), 0) << where;
    const Expected& e = c.expected;
    switch (e.kind) {
      case Expected::kUnset:
        EXPECT_EQ(v.GetType(), CPV_TYPE_UNSET) << where;
        break;
      case Expected::kBool:
        // The type is asserted because the accessor below relies on it. A failed ASSERT returns
        // from the test, so the remaining categories go unchecked in that run.
        ASSERT_EQ(v.GetType(), CPV_TYPE_BOOL) << where;
        // The argument is the opposite of the expected answer: for an expected false it is true,
        // so a GetBool that merely handed its argument back would fail.
        EXPECT_EQ(v.GetBool(!e.integer), e.integer != 0) << where;
        break;
      case Expected::kInt32:
        ASSERT_EQ(v.GetType(), CPV_TYPE_INT32) << where;
        EXPECT_EQ(v.GetInt32(), e.integer) << where;
        break;
      case Expected::kInt64:
        ASSERT_EQ(v.GetType(), CPV_TYPE_INT64) << where;
        EXPECT_EQ(v.GetInt64(), e.integer) << where;
        break;
      case Expected::kFloat:
        ASSERT_EQ(v.GetType(), CPV_TYPE_FLOAT) << where;
        // Exact equality is enough, because the table's floats, such as 62.5 and -90, are exactly
        // representable.
        EXPECT_EQ(v.GetFloat(), e.real) << where;
        break;
      case Expected::kText:
        ASSERT_EQ(v.GetType(), CPV_TYPE_STRING) << where;
        // Compares the characters; comparing the two pointers would only compare addresses.
        EXPECT_STREQ(v.GetString().GetChars(), e.text) << where;
        break;
      case Expected::kNullReference:
        // The cast undoes the widening to int64, so that two unsigned values are compared.
        ASSERT_EQ(v.GetType(), uint32(e.integer)) << where;
        // The table uses just the message and geometry types. A row with another reference type
        // would fall into the geometry branch, so it needs a branch of its own here.
        if (e.integer == CPV_TYPE_MESSAGE) {
          EXPECT_TRUE(v.GetMessage().IsNull()) << where;
        } else {
          EXPECT_TRUE(v.GetCoreGeometry().IsNull()) << where;
        }
        break;
      case Expected::kZeroAddress:
        ASSERT_EQ(v.GetType(), CPV_TYPE_ADDRESS) << where;
        EXPECT_EQ(v.GetAddress(), ControlPointAddress()) << where;
        break;
      case Expected::kDefaultTimeBase:
        ASSERT_EQ(v.GetType(), CPV_TYPE_TIME_BASE) << where;
        // Identity matters here, not equal contents: the value has to point at the shared object
        // itself.
        EXPECT_EQ(v.GetTrajectoryPlaybackTimeBase().GetItemPointer(), &GetDefaultTrajectoryPlaybackTimeBase()) << where;
        EXPECT_FALSE(v.GetTrajectoryPlaybackTimeBase().IsRefCounting()) << where;
        break;
    }
  }
}

TEST(ControlPointDefaultValuesTest, UnsetCategoriesShareTheProcessWideUnsetValue) {
  const ControlPointValue& unset = zorbel::GetDefaultObject<ControlPointValue>();
  // Same address, not just same type: these categories have no constant of their own.
  EXPECT_EQ(&GetDefaultValueForCategory(2), &unset);
  EXPECT_EQ(&GetDefaultValueForCategory(76), &unset);
  // Categories 0 and 29 keep constants of their own, equally unset.
  EXPECT_NE(&GetDefaultValueForCategory(0), &unset);
  EXPECT_NE(&GetDefaultValueForCategory(29), &unset);
  // Different addresses say nothing about the contents, so the type is checked as well.
  EXPECT_EQ(GetDefaultValueForCategory(29).GetType(), CPV_TYPE_UNSET);
}

TEST(ControlPointDefaultValuesTest, CategoriesWithSeveralDefaultsLogOncePerCallAndAnswerUnset) {
  const std::string message =
      "GetDefaultValueForCategory:  This category has multiple defaults.  Please call the appropriate custom "
      "function instead.";
  LogLineCatcher& catcher = LogLineCatcher::Get();
  // Drops whatever earlier tests left in the catcher, so that the counts below belong to this
  // test.
  catcher.Take();
  for (uint32 category : {7u, 20u, 21u, 22u, 35u}) {
    const ControlPointValue& first = GetDefaultValueForCategory(category);
    // The second call shows that the error is repeated on each lookup and not reported just the
    // first time.
    const ControlPointValue& second = GetDefaultValueForCategory(category);
    EXPECT_EQ(first.GetType(), CPV_TYPE_UNSET);
    EXPECT_EQ(&first, &second);
    const std::vector<LogLineCatcher::Line> lines = catcher.Take();
    // Asserted, since the loop below would pass without checking anything if no line had been
    // caught.
    ASSERT_EQ(lines.size(), 2u) << "category " << category;
    for (const LogLineCatcher::Line& line : lines) {
      EXPECT_EQ(line.level, zorbel::ZORBEL_LOG_ERROR);
      EXPECT_EQ(line.text, message);
      // Searches for a part of the name, so a directory or an extension in the recorded path does
      // not matter.
      EXPECT_NE(line.sourceFile.find("ControlPointDefaultValues"), std::string::npos) << line.sourceFile;
    }
  }
}

TEST(ControlPointDefaultValuesTest, CategoriesBeyondTheLastAnswerUnsetSilently) {
  LogLineCatcher& catcher = LogLineCatcher::Get();
  catcher.Take();
  // 119 is the first number past the last category, and 4294967295 is the largest uint32, which
  // would wrap to 0 if one were added to it.
  for (uint32 category : {119u, 1000u, 4294967295u}) {
    EXPECT_EQ(&GetDefaultValueForCategory(category), &zorbel::GetDefaultObject<ControlPointValue>());
  }
  // Unlike the categories with several defaults, an unknown number answers unset without an error
  // line.
  EXPECT_TRUE(catcher.Take().empty());
}

TEST(ControlPointDefaultValuesTest, TimeBaseCategoryRefersToTheOneDefaultTimeBase) {
  const ControlPointValue& first = GetDefaultValueForCategory(112);
  const ControlPointValue& second = GetDefaultValueForCategory(112);
  EXPECT_EQ(&first, &second);
  // Two calls must yield one object, or the pointer comparison in the table walk would mean
  // nothing.
  EXPECT_EQ(&GetDefaultTrajectoryPlaybackTimeBase(), &GetDefaultTrajectoryPlaybackTimeBase());
  // Never counted: the value's reference leaves the object's count alone.
  EXPECT_EQ(GetDefaultTrajectoryPlaybackTimeBase().GetRefCount(), 0u);
}

TEST(ControlPointDefaultValuesTest, MessageCategoryIsTypedEvenWithoutAMessage) {
  const ControlPointValue& v = GetDefaultValueForCategory(50);
  EXPECT_EQ(v.GetType(), CPV_TYPE_MESSAGE);
  // Equality has to take the type into account: a message value holding no message differs from an
  // unset value, though neither carries content.
  EXPECT_FALSE(v == zorbel::GetDefaultObject<ControlPointValue>());
}

}  // namespace
}  // namespace orvacommon
