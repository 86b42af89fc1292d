// The shared permissions filter: one object, passes bit 2 of "o_per" and objects without it.
#include <gtest/gtest.h>

#include "message/Message.h"
#include "util/CoreUtilityFunctions.h"

using namespace orvacommon;

// Checks that the filter getter hands out one shared object, and that this object decides on item
// 0 of "o_per" alone: the value 4 must be among its bits, or the field must be absent.
TEST(PermissionsQueryFilterTest, OneFilterPassingBitTwo) {
  const zorbel::QueryFilter& f = GetPermissionsQueryFilter();
  EXPECT_EQ(&f, &GetPermissionsQueryFilter());
  EXPECT_EQ(f.TypeCode(), zorbel::FourCC("qfl6"));
  struct Case {
    const char* name;
    bool hasField;
    zorbel::int32 word;
    bool passes;
  };
  const Case cases[] = {
      {"bit 2 alone", true, 4, true},   {"bit 2 among others", true, 0x7, true}, {"other bits only", true, 3, false},
      {"zero", true, 0, false},         {"no field", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::MessageRef msg(new zorbel::Message(1));
    if (c.hasField) {
      ASSERT_EQ(msg()->AddInt32("o_per", c.word), zorbel::kOK);
      if (c.word == 3) {
        // Item 0 is 3, which lacks the bit, and this second item has it; a filter looking at every
        // item would wrongly pass.
        ASSERT_EQ(msg()->AddInt32("o_per", 4), zorbel::kOK);  // only item 0 counts
      }
    }
    EXPECT_EQ(f.Matches(zorbel::ConstMessageRef(msg), nullptr), c.passes);
  }
}
