// The callback record's subscriber bookkeeping and delivery, the plain records of the factory, and
// the address-set view over a queue of records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/records/CallbackRecord.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/records/CallbackRecordListAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ListAddressSet.h"

using namespace orvacommon;
using zorbel::uint32;

namespace {

// A level the system sends as it is (a channel's fader level fades, and gets a record of its own).
const ControlPointAddress kLevel(CPK_Input, CPK_Trim, 2);

// Appends its name to a log shared with other listeners, so one vector shows who was told and in
// which order. The log is borrowed, so it has to outlive the listener.
class Listener : public IControlPointValueSubscriber {
 public:
  Listener(std::vector<std::string>* log, const char* name) : mLog(log), mName(name) {}
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { mLog->push_back(mName); }
  std::function<void()> onUpdate;

 private:
  std::vector<std::string>* mLog;
  std::string mName;
};

CallbackRecordRef PlainRecord(const ControlPointAddress& address) {
  return GetCallbackRecordFromPool(address, nullptr, nullptr, true);
}

// A missing subscriber and a count of 0 look the same here; HasSubscribers tells whether the table
// still has entries.
uint32 Uses(const CallbackRecord& record, IControlPointValueSubscriber* s) {
  const uint32* n = record.GetSubscribers().FindValue(s);
  return n ? *n : 0;
}

TEST(CallbackRecord, CountsUsesAndDeliversAHeldValueOnEverySubscription) {
  std::vector<std::string> log;
  Listener a(&log, "a");
  const CallbackRecordRef record = PlainRecord(kLevel);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->GetAddress(), kLevel);
  EXPECT_TRUE(record()->NeedsUpstreamSubscription());

  EXPECT_EQ(record()->AddSubscriber(&a, nullptr, nullptr), zorbel::kOK);
  EXPECT_TRUE(log.empty());  // nothing held yet
  record()->StoreValue(ControlPointValue(0.25f));
  // The second subscription raises the count to 2 and hands over the held 0.25. StoreValue itself
  // tells nobody, so this delivery is the single log entry.
  EXPECT_EQ(record()->AddSubscriber(&a, nullptr, nullptr), zorbel::kOK);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(Uses(*record(), &a), 2u);

  const struct {
    zorbel::status_t result;
    uint32 usesAfter;
  } removals[] = {{zorbel::kOK, 1}, {zorbel::kOK, 0}, {zorbel::kDataNotFound, 0}};
  // Two uses need two removals: 2 goes to 1, then to 0, where the entry leaves the table. The
  // third removal finds no entry and reports that as an error without changing the count.
  for (const auto& r : removals) {
    EXPECT_EQ(record()->RemoveSubscriber(&a), r.result);
    EXPECT_EQ(Uses(*record(), &a), r.usesAfter);
  }
  EXPECT_FALSE(record()->HasSubscribers());
}

TEST(CallbackRecord, NotifiesInSubscriptionOrderLeavingOutTheWriterAndCopiesBatchEndingMembers) {
  std::vector<std::string> log;
  Listener a(&log, "a"), b(&log, "b"), c(&log, "c");
  const CallbackRecordRef record = PlainRecord(kLevel);
  // Subscribed before a value is stored, since each subscription to a record holding a value
  // delivers at once and would put extra names into the log.
  for (Listener* s : {&a, &b, &c}) ASSERT_EQ(record()->AddSubscriber(s, nullptr, nullptr), zorbel::kOK);
  record()->StoreValue(ControlPointValue(1.0f));

  CallbackRecord::SubscriberSet registrations, due;
  // One listener for each case: a is registered and notified, b is registered but is the writer,
  // and c is notified but not registered. Just a meets both conditions and is copied to due.
  ASSERT_EQ(registrations.Put(&a, zorbel::Void()), zorbel::kOK);
  ASSERT_EQ(registrations.Put(&b, zorbel::Void()), zorbel::kOK);
  record()->NotifySubscribers(&b, &registrations, &due);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(due.ContainsKey(&a));
  EXPECT_FALSE(due.ContainsKey(&b));  // left out, so not owed a batch ending either
  EXPECT_FALSE(due.ContainsKey(&c));

  // The same table twice, or no registrations: nothing is copied.
  due.Clear();
  record()->NotifySubscribers(nullptr, &due, &due);
  record()->NotifySubscribers(nullptr, nullptr, &due);
  EXPECT_TRUE(due.IsEmpty());
}

TEST(CallbackRecord, ResetAndThePoolLeaveNothingBehind) {
  std::vector<std::string> log;
  Listener a(&log, "a");
  CallbackRecordRef record = PlainRecord(kLevel);
  ASSERT_EQ(record()->AddSubscriber(&a, nullptr, nullptr), zorbel::kOK);
  record()->StoreValue(ControlPointValue(1.0f));
  // Sets the third piece of state, so that the Reset below has a value, a subscriber and a pending
  // reply to clear.
  record()->SetAwaitingSubscriptionReply(true);
  record()->Reset();
  EXPECT_FALSE(record()->HoldsValue());
  EXPECT_FALSE(record()->HasSubscribers());
  EXPECT_FALSE(record()->IsAwaitingSubscriptionReply());

  // A recycled record comes back in the default state, with the new address.
  ASSERT_EQ(record()->AddSubscriber(&a, nullptr, nullptr), zorbel::kOK);
  record()->StoreValue(ControlPointValue(2.0f));
  // This drops the reference, unlike record()->Reset() above, which clears the record and keeps
  // it. The record is left holding a value and a subscriber on purpose, so that leftovers would
  // show in the next one taken.
  record.Reset();
  const ControlPointAddress other(CPK_Input, CPK_Mute, 9);
  const CallbackRecordRef fresh = PlainRecord(other);
  EXPECT_EQ(fresh()->GetAddress(), other);
  EXPECT_FALSE(fresh()->HoldsValue());
  EXPECT_FALSE(fresh()->HasSubscribers());
}

TEST(CallbackRecordListAddressSet, ViewsTheRecordsAddressesInQueueOrder) {
  // A view without a queue has to behave like a view of an empty queue, so both go through the
  // same checks.
  const CallbackRecordListAddressSet absent;
  CallbackRecordListAddressSet::RecordQueue queue;
  // The view keeps a pointer to the queue and copies nothing. Records added further down therefore
  // show through this same object, whose size goes from 0 to 2.
  const CallbackRecordListAddressSet empty(&queue);
  for (const CallbackRecordListAddressSet* set : {&absent, &empty}) {
    EXPECT_EQ(set->GetSize(), 0u);
    EXPECT_EQ(set->GetFirstAddress(), ControlPointAddress());
    EXPECT_EQ(set->GetLastAddress(), ControlPointAddress());
    // The checksum of no addresses is this base and not 0; the addresses add to it.
    EXPECT_EQ(set->CalculateChecksum(), 0x63736931u);
    ControlPointAddressSetIteratorRef it;
    ASSERT_EQ(set->GetIterator(it), zorbel::kOK);
    EXPECT_EQ(it()->GetNext(), nullptr);
  }

  // Token sums 3 and 5.
  const ControlPointAddress first(1, 2), second(2, 3);
  ASSERT_EQ(queue.AddTail(PlainRecord(first)), zorbel::kOK);
  ASSERT_EQ(queue.AddTail(PlainRecord(second)), zorbel::kOK);
  EXPECT_EQ(empty.GetSize(), 2u);
  // The sums are 1 + 2 = 3 and 2 + 3 = 5, which together put 8 on top of the base.
  EXPECT_EQ(empty.CalculateChecksum(), 0x63736931u + 8);
  EXPECT_EQ(empty.GetFirstAddress(), first);
  EXPECT_EQ(empty.GetLastAddress(), second);

  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(empty.GetIterator(it), zorbel::kOK);
  EXPECT_EQ(*it()->GetNext(), first);
  // Cloned after one step, the copy starts at the second address. It keeps a position of its own,
  // so it still returns that address after the original has run to the end.
  const ControlPointAddressSetIteratorRef clone = it()->Clone();
  EXPECT_EQ(*it()->GetNext(), second);
  EXPECT_EQ(it()->GetNext(), nullptr);
  EXPECT_EQ(*clone()->GetNext(), second);

  // Its archive reads back anywhere as a list; it cannot be restored itself.
  zorbel::Message archive;
  ASSERT_EQ(empty.SaveToArchive(archive), zorbel::kOK);
  const ControlPointAddressSetRef restored = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  ASSERT_NE(restored(), nullptr);
  // The type changes on the way through the archive: what comes back is a list holding the
  // addresses, with no tie to the queue.
  EXPECT_EQ(restored()->GetTypeName(), std::string("ListAddressSet"));
  EXPECT_EQ(restored()->GetFirstAddress(), first);
  EXPECT_EQ(restored()->GetLastAddress(), second);
  // The archive is valid, as the restore above shows; the refusal comes from the view, which shows
  // records it cannot create from addresses.
  CallbackRecordListAddressSet view(&queue);
  EXPECT_EQ(view.SetFromArchive(archive), zorbel::kUnimplemented);
}

}  // namespace
