/*
 * Checks how filters that hold other filters combine their children's answers, pass through an
 * archive Message and come back through the factory. FixedFilter gives canned answers and counts
 * how often it is asked; Children builds a row of them, hands them to a composite and keeps raw
 * pointers so the counters can be read after matching. The archive tests save a filter, compare
 * the field layout as text, then restore it into another filter and compare what that one matches.
 * The filter factory is state shared by the whole process, so the test that replaces it has to put
 * the built-in one back.
 */
#include <gtest/gtest.h>

#include "QueryFilterTestUtil.h"
#include "regex/MaximumThresholdQueryFilter.h"
#include "regex/MessageQueryFilter.h"
#include "regex/MinimumThresholdQueryFilter.h"
#include "regex/NumericQueryFilter.h"
#include "regex/QueryFilterFactory.h"
#include "regex/RawDataQueryFilter.h"
#include "regex/StringQueryFilter.h"
#include "regex/WhatCodeQueryFilter.h"
#include "regex/XorQueryFilter.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using namespace regextest;

namespace {

/** A child with a fixed answer that counts how often it was asked. */
class FixedFilter : public QueryFilter {
 public:
  // canSave false makes SaveToArchive fail, which lets a test break the saving of a composite at a
  // chosen child.
  explicit FixedFilter(bool answer, bool canSave = true) : mAnswer(answer), mCanSave(canSave), mCalls(0) {}
  // Borrows the archive form of a WhatCodeQueryFilter, with the bounds 0 and 0xFFFFFFFF for true
  // and 0 and 0 for false. TypeCode has to name the same class, because a restore picks the class
  // from the archive's what code.
  status_t SaveToArchive(Message& archive) const override {
    return mCanSave ? WhatCodeQueryFilter(0, mAnswer ? 0xFFFFFFFFu : 0).SaveToArchive(archive) : kError;
  }
  uint32 TypeCode() const override { return kWhatCodeQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef&, const MessageTreeNode*) const override {
    mCalls++;
    return mAnswer;
  }
  bool mAnswer;
  bool mCanSave;
  // Mutable because Matches is const.
  mutable int mCalls;
};

// Two parallel lists over the same children: refs shares ownership, filters only points. An empty
// entry is a null in both, so an index means the same child in either list. The raw pointers stay
// good as long as refs, or a composite filled from it, holds the children.
struct Children {
  explicit Children(std::initializer_list<int> answers) {  // 1 true, 0 false, -1 an empty entry
    for (int a : answers) {
      if (a < 0) {
        refs.push_back(ConstQueryFilterRef());
        filters.push_back(nullptr);
      } else {
        FixedFilter* f = new FixedFilter(a == 1);
        filters.push_back(f);
        refs.push_back(ConstQueryFilterRef(f));
      }
    }
  }
  // Adds the entries in order, empty ones included, since the tests that count calls depend on the
  // position of each child. It returns void because ASSERT_TRUE leaves the function with a plain
  // return.
  void FillInto(MultiQueryFilter& m) const {
    for (const ConstQueryFilterRef& r : refs) ASSERT_TRUE(m.GetChildren().AddTail(r).IsOK());
  }
  std::vector<ConstQueryFilterRef> refs;
  std::vector<FixedFilter*> filters;
};

// The minimum filter needs strictly more passing children than its threshold, which is capped at
// one below the number of entries: 0xFFFFFFFF with three children acts as 2, so all three must
// pass. With no children it matches. The maximum filter accepts up to threshold passing children
// but refuses an empty list. Xor wants an odd number, so {1, 1, 1} passes and {1, 1, 0} does not.
// An empty entry never passes, yet it counts as an entry: {1, -1} fails under 0xFFFFFFFF.
TEST(CompositeQueryFilterTest, ThresholdAndXorCounting) {
  struct Case {
    char kind;  // 'm' minimum, 'M' maximum, 'x' xor
    uint32 threshold;
    // An initializer_list does not own its numbers. They stay valid here because the braces
    // initialize kCases directly, which keeps the backing arrays alive as long as the table.
    std::initializer_list<int> answers;
    bool expected;
  };
  const Case kCases[] = {
      {'m', 0, {}, true},              {'M', 0, {}, false},              {'x', 0, {}, false},
      {'m', 0, {0, 0}, false},         {'m', 0, {0, 1}, true},           {'m', 0xFFFFFFFFu, {1, 1, 1}, true},
      {'m', 0xFFFFFFFFu, {1, 0, 1}, false}, {'m', 1, {1, 0, 1}, true},  {'m', 1, {0, 0, 1}, false},
      {'m', 0xFFFFFFFFu, {1, -1}, false},   {'m', 0, {1, -1}, true},    {'m', 0, {-1, -1}, false},
      {'M', 0, {0, 0}, true},          {'M', 0, {1, 0}, false},          {'M', 1, {1, 0}, true},
      {'M', 1, {1, 1}, false},         {'M', 0xFFFFFFFFu, {1, 1, 0}, true},
      {'x', 0, {1, 1, 0}, false},      {'x', 0, {1, 0, 0}, true},        {'x', 0, {1, 1, 1}, true},
      {'x', 0, {1, -1}, true},
  };
  for (const Case& c : kCases) {
    Children kids(c.answers);
    MinimumThresholdQueryFilter mn(c.threshold);
    MaximumThresholdQueryFilter mx(c.threshold);
    XorQueryFilter x;
    // The casts give the three unrelated filter types one common type, without which the
    // conditional would not compile. Only the chosen filter receives the children.
    MultiQueryFilter& f = (c.kind == 'm') ? static_cast<MultiQueryFilter&>(mn)
                          : (c.kind == 'M') ? static_cast<MultiQueryFilter&>(mx)
                                            : static_cast<MultiQueryFilter&>(x);
    kids.FillInto(f);
    EXPECT_EQ(f.Matches(NewMessage(), nullptr), c.expected)
        << c.kind << " threshold " << c.threshold << " children " << c.answers.size();
  }
}

TEST(CompositeQueryFilterTest, OrStopsAtTheDecidingChild) {
  // With an effective threshold of 0 the second child brings the count to 1, which settles the
  // answer, so the third is never asked.
  Children kids({0, 1, 1});
  OrQueryFilter f;
  kids.FillInto(f);
  EXPECT_TRUE(f.Matches(NewMessage(), nullptr));
  EXPECT_EQ(kids.filters[0]->mCalls, 1);
  EXPECT_EQ(kids.filters[1]->mCalls, 1);
  EXPECT_EQ(kids.filters[2]->mCalls, 0);

  // An "all must pass" list gives up at the first failure.
  Children all({1, 0, 1});
  // Three passes are needed; after the second child fails at most two remain possible.
  MinimumThresholdQueryFilter every(0xFFFFFFFFu);
  all.FillInto(every);
  EXPECT_FALSE(every.Matches(NewMessage(), nullptr));
  EXPECT_EQ(all.filters[2]->mCalls, 0);
}

TEST(CompositeQueryFilterTest, MultiArchivesAndTheOrForm) {
  // Or: "kid" items for the set entries only, then "min" 0; restored as a minimum threshold.
  OrQueryFilter orf;
  // Three entries with an empty one in the middle: the archive holds two kids, so the restored
  // list is shorter than the original.
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef(new Int32QueryFilter("a", 0, 1))).IsOK());
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef()).IsOK());
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef(new StringQueryFilter("s", 0, "x"))).IsOK());
  status_t ret;
  MessageRef a = Archive(orf, &ret);
  ASSERT_TRUE(ret.IsOK());
  EXPECT_EQ(a()->What(), FourCC("qfl?"));
  EXPECT_EQ(ArchiveLayout(*a()), "kid:MSGG*2,min:LONG");
  MessageRef kid0, kid1;
  ASSERT_TRUE(a()->FindMessage("kid", 0, kid0).IsOK());
  ASSERT_TRUE(a()->FindMessage("kid", 1, kid1).IsOK());
  EXPECT_EQ(kid0()->What(), FourCC("qfl6"));
  EXPECT_EQ(ArchiveLayout(*kid0()), "fn:CSTR,val:LONG,msk:LONG");
  EXPECT_EQ(kid1()->What(), FourCC("qfl;"));

  // The Or form shares its what code with the minimum threshold filter, so the factory cannot tell
  // them apart and returns the latter. Its threshold of 0 keeps the meaning "at least one child
  // passes".
  QueryFilterRef rebuilt = GetQueryFilterFactory()()->CreateQueryFilter(a()->What());
  ASSERT_TRUE(rebuilt.IsValid());
  ASSERT_TRUE(rebuilt()->SetFromArchive(*a()).IsOK());
  const MinimumThresholdQueryFilter* mt = dynamic_cast<const MinimumThresholdQueryFilter*>(rebuilt());
  ASSERT_NE(mt, nullptr);
  EXPECT_EQ(mt->GetThreshold(), 0u);
  ASSERT_EQ(mt->GetChildren().GetNumItems(), 2u);
  MessageRef hitA = NewMessage(), hitS = NewMessage(), none = NewMessage();
  ASSERT_TRUE(hitA()->AddInt32("a", 1).IsOK());
  ASSERT_TRUE(hitS()->AddString("s", "x").IsOK());
  // The expected answers come from the original filter: true for the messages with a matching "a"
  // or "s", false for the blank one.
  for (const MessageRef& m : {hitA, hitS, none}) EXPECT_EQ(mt->Matches(m, nullptr), orf.Matches(m, nullptr));

  // Thresholds: "min" left out at 0xFFFFFFFF, "max" left out at 0; an Xor has no field of its own.
  EXPECT_EQ(ArchiveLayout(*Archive(MinimumThresholdQueryFilter(0xFFFFFFFFu))()), "");
  EXPECT_EQ(ArchiveLayout(*Archive(MaximumThresholdQueryFilter(0))()), "");
  MessageRef mx = Archive(MaximumThresholdQueryFilter(2));
  EXPECT_EQ(mx()->What(), FourCC("qfl>"));
  EXPECT_EQ(ArchiveLayout(*mx()), "max:LONG");
  EXPECT_EQ(Archive(XorQueryFilter())()->What(), FourCC("qfl@"));

  // Restoring: no "min" means every child must pass; "min" 1 means at least two.
  MessageRef three = NewMessage(FourCC("qfl?"));
  for (int32 v : {1, 2, 3}) {
    Int32QueryFilter child("v" + String(v == 1 ? "1" : v == 2 ? "2" : "3"), 0, 1);
    MessageRef ca = Archive(child);
    ASSERT_TRUE(three()->AddMessage("kid", ca).IsOK());
  }
  // Starts at 5 so that a restore which merely left the threshold alone would be noticed.
  MinimumThresholdQueryFilter restored(5);
  ASSERT_TRUE(restored.SetFromArchive(*three()).IsOK());
  EXPECT_EQ(restored.GetThreshold(), 0xFFFFFFFFu);
  MessageRef two = NewMessage(), all = NewMessage();
  ASSERT_TRUE(two()->AddInt32("v1", 1).IsOK());
  ASSERT_TRUE(two()->AddInt32("v3", 1).IsOK());
  ASSERT_TRUE(all()->AddInt32("v1", 1).IsOK());
  ASSERT_TRUE(all()->AddInt32("v2", 1).IsOK());
  ASSERT_TRUE(all()->AddInt32("v3", 1).IsOK());
  EXPECT_FALSE(restored.Matches(two, nullptr));
  EXPECT_TRUE(restored.Matches(all, nullptr));
  ASSERT_TRUE(three()->AddInt32("min", 1).IsOK());
  ASSERT_TRUE(restored.SetFromArchive(*three()).IsOK());
  // Two of the three children pass, and 2 is more than the threshold of 1. The same Message failed
  // above, when all three had to pass.
  EXPECT_TRUE(restored.Matches(two, nullptr));
  EXPECT_EQ(restored.SetFromArchive(*NewMessage(FourCC("qfl>"))()), kTypeMismatch);
  // Also shows that a restore replaces the list: two successful restores of three kids each would
  // otherwise have left six.
  EXPECT_EQ(restored.GetChildren().GetNumItems(), 3u);  // unchanged by the refused archive
}

TEST(CompositeQueryFilterTest, RestoreAndSaveFailures) {
  // The second child has an unknown code: the first stays, the restore fails.
  MessageRef list = NewMessage(FourCC("qfl@"));
  ASSERT_TRUE(list()->AddMessage("kid", Archive(WhatCodeQueryFilter(1, 2))).IsOK());
  ASSERT_TRUE(list()->AddMessage("kid", NewMessage(FourCC("qflB"))).IsOK());
  XorQueryFilter x;
  EXPECT_EQ(x.SetFromArchive(*list()), kCreateQueryFilterFailed);
  EXPECT_STREQ(x.SetFromArchive(*list()).GetText(), "CreateQueryFilter() failed");
  // The restore ran twice and still only one child is there, so each run empties the list before
  // it adds. A failed restore therefore loses the earlier children, unlike one refused for its
  // type.
  EXPECT_EQ(x.GetChildren().GetNumItems(), 1u);

  // A child archive that does not restore fails likewise.
  MessageRef badKid = NewMessage(FourCC("qfl<"));
  ASSERT_TRUE(badKid()->AddString("fn", "m").IsOK());
  ASSERT_TRUE(badKid()->AddMessage("kid", NewMessage(FourCC("qfl6"))).IsOK());  // no "fn", no "val"
  MessageQueryFilter mq("m", ConstQueryFilterRef(new WhatCodeQueryFilter(0, 0)));
  EXPECT_EQ(mq.SetFromArchive(*badKid()), kCreateQueryFilterFailed);
  // The filter had a valid child before the call. A failed child restore leaves it with none, not
  // with the old one.
  EXPECT_FALSE(mq.GetChildFilter().IsValid());

  // A child that cannot save itself: the save fails with kBadArgument, earlier kids stay.
  OrQueryFilter orf;
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef(new FixedFilter(true))).IsOK());
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef(new FixedFilter(true, false))).IsOK());
  status_t ret;
  MessageRef partial = Archive(orf, &ret);
  // The child itself reported kError; the composite turns that into its own code.
  EXPECT_EQ(ret, kBadArgument);
  EXPECT_EQ(partial()->CountFieldItems("kid"), 1u);
}

TEST(CompositeQueryFilterTest, MessageFilter) {
  MessageRef inner = NewMessage();
  ASSERT_TRUE(inner()->AddInt32("x", 7).IsOK());
  MessageRef outer = NewMessage();
  ASSERT_TRUE(outer()->AddMessage("sub", inner).IsOK());
  MessageRef flat = NewMessage();
  // Same field name but an int32, so a field of another type must not count as a sub-message.
  ASSERT_TRUE(flat()->AddInt32("sub", 1).IsOK());

  MessageQueryFilter any("sub", ConstQueryFilterRef());
  EXPECT_TRUE(any.Matches(outer, nullptr));
  EXPECT_FALSE(any.Matches(flat, nullptr));
  EXPECT_FALSE(any.Matches(NewMessage(), nullptr));
  // The field has a single item, at index 0, so index 1 finds nothing even without a child filter.
  any.SetIndex(1);
  EXPECT_FALSE(any.Matches(outer, nullptr));

  MessageQueryFilter seven("sub", ConstQueryFilterRef(new Int32QueryFilter("x", 0, 7)));
  MessageQueryFilter eight("sub", ConstQueryFilterRef(new Int32QueryFilter("x", 0, 8)));
  EXPECT_TRUE(seven.Matches(outer, nullptr));
  EXPECT_FALSE(eight.Matches(outer, nullptr));

  MessageRef a = Archive(seven);
  EXPECT_EQ(a()->What(), FourCC("qfl<"));
  EXPECT_EQ(ArchiveLayout(*a()), "fn:CSTR,kid:MSGG");
  EXPECT_EQ(ArchiveLayout(*Archive(MessageQueryFilter("sub", ConstQueryFilterRef()))()), "fn:CSTR");
  MessageQueryFilter back;
  ASSERT_TRUE(back.SetFromArchive(*a()).IsOK());
  ASSERT_TRUE(back.GetChildFilter().IsValid());
  EXPECT_EQ(back.GetChildFilter()()->TypeCode(), FourCC("qfl6"));
  EXPECT_TRUE(back.Matches(outer, nullptr));
  // The archive of a filter without a child has no "kid" field, and restoring it must clear the
  // child left from the previous restore.
  ASSERT_TRUE(back.SetFromArchive(*Archive(any)()).IsOK());
  EXPECT_FALSE(back.GetChildFilter().IsValid());
}

TEST(CompositeQueryFilterTest, FactoryMakesEveryCodeAndRefusesOthers) {
  const ConstQueryFilterFactoryRef factory = GetQueryFilterFactory();
  ASSERT_TRUE(factory.IsValid());
  // Adding one to a code steps its last character, so the loop walks the ASCII range from '0' to
  // 'A'. That is 18 codes, with the punctuation from ':' to '@' included.
  for (uint32 code = FourCC("qfl0"); code <= FourCC("qflA"); code++) {
    QueryFilterRef f = factory()->CreateQueryFilter(code);
    ASSERT_TRUE(f.IsValid()) << TypeCodeText(code);
    EXPECT_EQ(f()->TypeCode(), code);
  }
  // The first two are the direct neighbours of the valid range, '/' just below '0' and 'B' just
  // above 'A'.
  for (uint32 code : {FourCC("qflB"), FourCC("qfl/"), 0u, FourCC("PM00")})
    EXPECT_FALSE(factory()->CreateQueryFilter(code).IsValid()) << TypeCodeText(code);

  // Defaults of the created filters.
  QueryFilterRef keptRaw = factory()->CreateQueryFilter(FourCC("qfl="));
  EXPECT_EQ(static_cast<const RawDataQueryFilter*>(keptRaw())->GetTypeCode(), kAnyTypeCode);
  QueryFilterRef keptMin = factory()->CreateQueryFilter(FourCC("qfl?"));
  // A fresh filter starts at 0 and acts as an Or, whereas restoring an archive without "min" gives
  // 0xFFFFFFFF. The default must therefore write its "min" field to survive the round trip.
  EXPECT_EQ(static_cast<const MinimumThresholdQueryFilter*>(keptMin())->GetThreshold(), 0u);

  // Every code's default filter survives its own archive.
  for (uint32 code = FourCC("qfl0"); code <= FourCC("qflA"); code++) {
    QueryFilterRef f = factory()->CreateQueryFilter(code);
    status_t ret;
    MessageRef a = Archive(*f(), &ret);
    ASSERT_TRUE(ret.IsOK()) << TypeCodeText(code);
    ConstQueryFilterRef back;
    EXPECT_TRUE(RestoreChildQueryFilter(*a(), back).IsOK()) << TypeCodeText(code);
  }

  // An installed factory is preferred; a null one returns to the built-in.
  class NothingFactory : public QueryFilterFactory {
    QueryFilterRef CreateQueryFilter(uint32) const override { return QueryFilterRef(); }
  };
  // Stays installed for every later restore in the process until it is replaced. The check in
  // between is an EXPECT, so a failure there still reaches the reset.
  SetQueryFilterFactory(ConstQueryFilterFactoryRef(new NothingFactory));
  ConstQueryFilterRef none;
  EXPECT_EQ(RestoreChildQueryFilter(*Archive(WhatCodeQueryFilter())(), none), kCreateQueryFilterFailed);
  SetQueryFilterFactory(ConstQueryFilterFactoryRef());
  EXPECT_TRUE(RestoreChildQueryFilter(*Archive(WhatCodeQueryFilter())(), none).IsOK());
}

TEST(CompositeQueryFilterTest, MatchingAllocatesNothing) {
  MessageRef inner = NewMessage();
  ASSERT_TRUE(inner()->AddInt32("x", 7).IsOK());
  // The what code 5 misses the first child's 9, so each match has to go on into the sub-message
  // and read "x".
  MessageRef outer = NewMessage(5);
  ASSERT_TRUE(outer()->AddMessage("sub", inner).IsOK());
  OrQueryFilter orf;
  ASSERT_TRUE(orf.GetChildren().AddTail(ConstQueryFilterRef(new WhatCodeQueryFilter(9, 9))).IsOK());
  ASSERT_TRUE(orf.GetChildren()
                  .AddTail(ConstQueryFilterRef(
                      new MessageQueryFilter("sub", ConstQueryFilterRef(new Int32QueryFilter("x", 0, 7)))))
                  .IsOK());
  // Created after all messages and filters are built, so their allocations are not counted. The
  // results are gathered in one bool to keep the test macros out of the measured loop.
  testsupport::AllocationCounter counter;
  bool all = true;
  for (int i = 0; i < 100; i++) all = all && orf.Matches(outer, nullptr);
  EXPECT_TRUE(all);
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
