// The hub's change groups and update batches, its intrusive list of records whose notification is
// pending, and the delivery of those notifications with the batch endings that follow them.
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "syslog/SysLog.h"

namespace orvacommon {

namespace {
const char* const kUnbalancedUndoGroupText = "EndUndoGroup() without a matching BeginUndoGroup(), ignored";
const char* const kUnbalancedUpdateBatchText = "EndUpdateBatch() without a matching BeginUpdateBatch(), ignored";
}  // namespace

// ======== Change groups

void BasicControlPointValueUpdateGateway::BeginUndoGroup(const char* title) {
  if (++mUndoGroupNestCount != 1) return;
  ProxyControlPointValueUpdateGateway::BeginUndoGroup(title);
  GetUDPGateway()->BeginUndoGroup(title);
}

void BasicControlPointValueUpdateGateway::EndUndoGroup(const char* title) {
  if (mUndoGroupNestCount == 0) {
    // A caller's programming error; stopping the host over it would be worse than ignoring it.
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, "%s", kUnbalancedUndoGroupText);
    return;
  }
  if (mUndoGroupNestCount == 1) {
    // Still inside the closing group, so what the delivery causes belongs to it. A subscriber that
    // lets a record go from inside the delivery parks it again; it is released here too, since a
    // record parked past its group would later come back holding a value the server had stopped
    // sending.
    do {
      ReleaseParkedRecords();
      DeliverPendingNotifications();
    } while (mParkedRecordsTable.HasItems());
  }
  if (--mUndoGroupNestCount > 0) return;
  GetUDPGateway()->EndUndoGroup(title);
  FlushPendingSubscriptions();
  AgeWatcherCaches();
  ProxyControlPointValueUpdateGateway::EndUndoGroup(title);
}

void BasicControlPointValueUpdateGateway::ReleaseParkedRecords() {
  CallbackRecordRef record;
  while (mParkedRecordsTable.HasItems()) {
    const ControlPointAddress* key = *mParkedRecordsTable.GetFirstKey();
    (void)mParkedRecordsTable.Remove(key, &record);
    record()->Reset();  // a derived record unregisters here, which may park its inputs' records
    RemovePendingNotification(record());
    record.Reset();
  }
}

// ======== Update batches

void BasicControlPointValueUpdateGateway::BeginUpdateBatch() {
  mUpdateBatchNestCount.Increment();
  if (mUpdateBatchNestCount.IsOutermost()) ProxyControlPointValueUpdateGateway::BeginUpdateBatch();
}

void BasicControlPointValueUpdateGateway::EndUpdateBatch() {
  if (!mUpdateBatchNestCount.IsInBatch()) {
    // As with groups: the count stays at zero and the proxy's count is left alone.
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, "%s", kUnbalancedUpdateBatchText);
    return;
  }
  if (!mUpdateBatchNestCount.Decrement()) return;
  // The batch is closed now, so a record scheduled by a subscriber's reaction is delivered at once.
  DeliverPendingNotificationsInGroup();
  AgeWatcherCaches();
  ProxyControlPointValueUpdateGateway::EndUpdateBatch();
}

// ======== Delivery

void BasicControlPointValueUpdateGateway::ScheduleNotification(CallbackRecord* record) {
  // A record the hub does not hold (dropped, parked, temporary, or still being built) has nobody
  // to tell, and the list must not keep a pointer to a record that may be gone before it is
  // delivered. A record being built tells its first subscribers when they subscribe.
  if (record == nullptr || GetCallbackRecord(record->GetAddress()) != record) return;
  AddPendingNotification(record);
  // Inside a batch the record waits for the end of the outermost group or of the batch.
  if (!mUpdateBatchNestCount.IsInBatch()) DeliverPendingNotificationsInGroup();
}

void BasicControlPointValueUpdateGateway::DeliverPendingNotificationsInGroup() {
  BeginUndoGroup(nullptr);
  DeliverPendingNotifications();
  EndUndoGroup(nullptr);
}

const BasicControlPointValueUpdateGateway::SubscriberSet* BasicControlPointValueUpdateGateway::BatchEndingRegistrations()
    const {
  return mBatchEndingSubscribersTable.HasItems() ? &mBatchEndingSubscribersTable : nullptr;
}

BasicControlPointValueUpdateGateway::SubscriberSet* BasicControlPointValueUpdateGateway::DueBatchEndings() {
  return mBatchEndingSubscribersTable.HasItems() ? &mDueBatchEndingsTable : nullptr;
}

void BasicControlPointValueUpdateGateway::DeliverPendingNotifications() {
  do {
    BeginUndoGroup(nullptr);
    while (CallbackRecord* head = TakePendingHead()) {
      const CallbackRecordRef record(head);  // a subscriber's reaction may drop it meanwhile
      record()->NotifySubscribers(nullptr, BatchEndingRegistrations(), DueBatchEndings());
    }
    EndUndoGroup(nullptr);
    SendBatchEndings();
  } while (mPendingNotificationHead != nullptr);  // the subscribers' reactions may schedule more
}

void BasicControlPointValueUpdateGateway::SendBatchEndings() {
  // A subscriber told of new values during its own batch ending joins the set again and is called
  // again by this loop.
  while (mDueBatchEndingsTable.HasItems()) {
    IControlPointValueSubscriber* subscriber = *mDueBatchEndingsTable.GetFirstKey();
    (void)mDueBatchEndingsTable.Remove(subscriber);
    subscriber->MixerUpdateBatchEnding();
  }
}

// ======== The pending-notification list

void BasicControlPointValueUpdateGateway::AddPendingNotification(CallbackRecord* record) {
  if (record == mPendingNotificationHead || record->GetPendingPrev() != nullptr) return;  // keeps its place
  record->SetPendingLinks(nullptr, mPendingNotificationHead);
  if (mPendingNotificationHead)
    mPendingNotificationHead->SetPendingLinks(record, mPendingNotificationHead->GetPendingNext());
  mPendingNotificationHead = record;
}

void BasicControlPointValueUpdateGateway::RemovePendingNotification(CallbackRecord* record) {
  CallbackRecord* prev = record->GetPendingPrev();
  CallbackRecord* next = record->GetPendingNext();
  if (prev == nullptr && mPendingNotificationHead != record) return;  // not on the list
  if (prev)
    prev->SetPendingLinks(prev->GetPendingPrev(), next);
  else
    mPendingNotificationHead = next;
  if (next) next->SetPendingLinks(prev, next->GetPendingNext());
  record->SetPendingLinks(nullptr, nullptr);
}

CallbackRecord* BasicControlPointValueUpdateGateway::TakePendingHead() {
  CallbackRecord* head = mPendingNotificationHead;
  if (head) RemovePendingNotification(head);
  return head;
}

void BasicControlPointValueUpdateGateway::ClearPendingNotifications() {
  while (TakePendingHead()) {
  }
}

}  // namespace orvacommon
