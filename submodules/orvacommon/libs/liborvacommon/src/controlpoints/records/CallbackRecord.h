// orvacommon::CallbackRecord: the hub's record of one subscribed control point address: the
// address, the latest value known for it and its subscribers with a use count each. One record per
// address, shared by all its subscribers; the value gateways deliver through it (to a new
// subscriber at once when it holds a value, to all of them when the value changes).
//
// This plain record takes its value from the connected system; records that compute their value
// in the plug-in derive from it and override the virtual operations. The record also carries two
// fields the hub owns: its links in the hub's intrusive list of records with a pending
// notification, and the mark that the address was just subscribed upstream.
//
// Reference-counted; a pooled record goes back to its pool when the last reference is dropped and
// is reset there by copy assignment from a default record. Subscribers are plain pointers: the
// record does not keep them alive. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORD_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "support/Void.h"
#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"

namespace orvacommon {

class IControlPointValueSubscriber;

class CallbackRecord : public zorbel::RefCountable {
 public:
  /** Subscriber to use count (1 or more); its insertion order is the order of delivery. */
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, zorbel::uint32> SubscriberTable;
  /** A set of subscribers (only membership counts): the hub's batch-ending registrations and its
   *  due batch endings. */
  typedef zorbel::Hashtable<IControlPointValueSubscriber*, zorbel::Void> SubscriberSet;

  /** The all-zero address, the unset value, no subscribers, unlinked, no mark. */
  CallbackRecord();
  /** A copy has its own count (0) and no pool; it copies every field, as the assignment does. */
  CallbackRecord(const CallbackRecord& other);
  /** Copies the list links, the address, the value, the subscribers (emptying this record's table
   *  first) and the mark. A pool resets a released record so, from a default record. */
  CallbackRecord& operator=(const CallbackRecord& other);
  ~CallbackRecord() override;

  // ======== Virtual operations

  /** Unset value, no subscribers, mark cleared. The hub calls it on a record that lost its last
   *  subscriber before it drops the record. */
  virtual void Reset();
  /** Whether the hub subscribes the address towards the server: true here (the value comes from
   *  the system); records whose value is computed locally answer false. */
  virtual bool NeedsUpstreamSubscription() const;
  /** Asked for each value a subscriber writes to the address: true sends the write on to the
   *  server, false means the record has taken it. True here. */
  virtual bool HandleWrite(const ControlPointValue& value);
  /** Whether the value changes with time at the given time (nanoseconds of the system time base).
   *  False here. */
  virtual bool IsTimeVarying(zorbel::int64 time) const;

  // ======== Subscribers

  /** One more use by subscriber (created at 0 first). When fromSet holds the subscriber and is not
   *  the same table as toSet, the subscriber is put into toSet. When the record holds a value, the
   *  subscriber's ControlPointValueUpdated is called with it before this returns, on every call (a
   *  subscriber that subscribes twice hears the value twice). "Out of Memory" (reported) when the
   *  use count cannot be created; nothing changes then. */
  zorbel::status_t AddSubscriber(IControlPointValueSubscriber* subscriber, const SubscriberSet* fromSet,
                                 SubscriberSet* toSet);
  /** One use fewer; the subscriber leaves the table at 0. "Data not Found" when it is absent. */
  zorbel::status_t RemoveSubscriber(IControlPointValueSubscriber* subscriber);
  /** Calls ControlPointValueUpdated with the address and value on every subscriber but excluded
   *  (null: on all), in the order in which they first subscribed; before each call the fromSet /
   *  toSet step of AddSubscriber. The walk survives subscriptions changed by the callees; a
   *  subscriber that leaves and comes back during the walk is reached again at the end. */
  void NotifySubscribers(IControlPointValueSubscriber* excluded, const SubscriberSet* fromSet, SubscriberSet* toSet);
  const SubscriberTable& GetSubscribers() const { return mSubscribers; }
  bool HasSubscribers() const { return mSubscribers.HasItems(); }

  // ======== Address and value

  void SetAddress(const ControlPointAddress& address) { mAddress = address; }
  /** The address; the hub's tables key on this very object, so it never changes while the record
   *  is in one of them. */
  const ControlPointAddress& GetAddress() const { return mAddress; }
  /** The latest value; unset until a first value is stored. */
  const ControlPointValue& GetValue() const { return mValue; }
  /** Stores a value as it is, telling nobody: the hub delivers it when it decides to. */
  void StoreValue(const ControlPointValue& value) { mValue = value; }
  /** Whether a value is held (its type is not unset). */
  bool HoldsValue() const { return mValue.GetType() != CPV_TYPE_UNSET; }

  // ======== Fields the hub owns

  CallbackRecord* GetPendingPrev() const { return mPendingPrev; }
  CallbackRecord* GetPendingNext() const { return mPendingNext; }
  void SetPendingLinks(CallbackRecord* prev, CallbackRecord* next) {
    mPendingPrev = prev;
    mPendingNext = next;
  }
  /** Set when the hub has just sent the address's subscription upstream; cleared at the next value
   *  the hub receives for it. */
  bool IsAwaitingSubscriptionReply() const { return mAwaitingSubscriptionReply; }
  void SetAwaitingSubscriptionReply(bool awaiting) { mAwaitingSubscriptionReply = awaiting; }

 private:
  void EnterBatchEnding(IControlPointValueSubscriber* subscriber, const SubscriberSet* fromSet,
                        SubscriberSet* toSet) const;

  CallbackRecord* mPendingPrev;  // previous in the hub's pending list; null when unlinked or first
  CallbackRecord* mPendingNext;  // next in that list; null when unlinked or last
  ControlPointAddress mAddress;
  ControlPointValue mValue;
  SubscriberTable mSubscribers;
  bool mAwaitingSubscriptionReply;
};

typedef zorbel::Ref<CallbackRecord> CallbackRecordRef;

}  // namespace orvacommon

#endif
