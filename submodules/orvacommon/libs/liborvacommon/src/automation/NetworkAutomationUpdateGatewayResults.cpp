// The results side of the network automation gateway: what the connection delivers from the
// automation session, decoded into callbacks on the listener. Everything here comes from the
// network: a field of an unexpected type is passed over, a path without the project node is
// skipped, and a tag or request id names this gateway's listener or is dropped.
#include <cstring>

#include "automation/AutomationProtocol.h"
#include "automation/AutomationSubscriberTags.h"
#include "automation/IAutomationSubscriber.h"
#include "automation/NetworkAutomationUpdateGateway.h"
#include "glue/INetworkTransmitter.h"
#include "regex/PathMatcher.h"

namespace orvacommon {

using namespace automationprotocol;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

/** The number of segments with at least one character. */
uint32 CountNonEmptySegments(const char* path) {
  // Counts where a segment starts rather than counting slashes, so leading, doubled and trailing
  // slashes add nothing: "/a//b/" gives 2, and "" or "/" gives 0.
  uint32 count = 0;
  bool inSegment = false;
  for (const char* c = path; *c; c++) {
    if (*c == '/') {
      inSegment = false;
    } else if (!inSegment) {
      inSegment = true;
      count++;
    }
  }
  return count;
}

/** The decimal digits at text, saturating at the largest uint32 (no sign, no white space). */
uint32 ParsePosition(const char* text) {
  // Stays 0 when text does not begin with a digit. Parsing stops at the first other character, so
  // the caller can pass text that goes on after the number.
  uint32 value = 0;
  for (; (*text >= '0') && (*text <= '9'); text++) {
    const uint32 digit = uint32(*text - '0');
    // The limit is tested before multiplying, as uint32 arithmetic would wrap. With value
    // 429496729, digit 5 gives 4294967295, while for digit 6 the limit drops to 429496728 and the
    // result saturates. A saturated value stays there however many digits follow.
    value = (value > (0xFFFFFFFFu - digit) / 10) ? 0xFFFFFFFFu : value * 10 + digit;
  }
  return value;
}

}  // namespace

// Turns a path as the server sends it into one relative to the project node, without a leading
// slash. On false, retPath keeps what it held, so callers must skip the item instead of using the
// path.
bool NetworkAutomationUpdateGateway::FromServerPath(const String& receivedPath, String& retPath) const {
  // With the server command set, paths are passed on whole and none is refused.
  if (mServerCommandSet) {
    retPath = receivedPath;
    return true;
  }
  // The database root comes first (two segments), then the cue project's node.
  static constexpr uint32 kMinSegments = 4;
  static constexpr zorbel::int32 kProjectNodeDepth = 3;
  const char* path = receivedPath.GetChars();
  // Empty segments do not count here, so "/a//b/c" has 3 and is refused.
  if (CountNonEmptySegments(path) < kMinSegments) return false;
  const char* clause = zorbel::GetPathClause(kProjectNodeDepth, path);
  // Compares the constant's characters without its terminator, because the clause runs on into the
  // rest of the path. The sizeof works only while kCueProjectNode is an array, not a pointer.
  if ((clause == nullptr) || (strncmp(clause, kCueProjectNode, sizeof(kCueProjectNode) - 1) != 0)) return false;
  const char* slash = strchr(clause, '/');
  // No slash after the project node means that the path names the node itself and nothing below
  // it.
  if (slash == nullptr) return false;
  retPath = slash + 1;
  return true;
}

// Opens the listener's batch just before the first callback, so a message that yields no callback
// opens none. Callers ask again before each callback and use the pointer returned, because a
// callback may make the listener leave; null tells them to stop.
IAutomationSubscriber* NetworkAutomationUpdateGateway::BeginBatch() {
  if ((mListener != nullptr) && !mInBatch) {
    // Set before the call, so that a nested BeginBatch during the beginning does not announce the
    // batch a second time.
    mInBatch = true;
    mListener->AutomationUpdateBatchBeginning();
  }
  return mListener;  // may have left during the beginning
}

// Gives the listener a message of its own, since the received one is const. The result is null
// when memory runs out; the warning is logged here, so callers just return the error.
MessageRef NetworkAutomationUpdateGateway::CopyOf(const Message& received) {
  MessageRef copy = zorbel::GetMessageFromPool(received);
  if (copy() == nullptr) ZWARN_OUT_OF_MEMORY;
  return copy;
}

// Resets the count only. The listener hears of the batch later, from BeginBatch, if there is
// something to deliver.
void NetworkAutomationUpdateGateway::BeginMessageBatch() { mReceivedEntryCount = 0; }

void NetworkAutomationUpdateGateway::EndMessageBatch() {
  const bool ended = mInBatch;
  // Cleared before the listener is called, so a callback delivered during the ending opens a new
  // batch. It is cleared without a listener too, so that a later listener starts with a batch of
  // its own.
  mInBatch = false;
  if (ended && mListener) mListener->AutomationUpdateBatchEnding();
  // Reset after the ending, so the count of the finished batch still stands while the listener
  // handles it.
  mReceivedEntryCount = 0;
}

status_t NetworkAutomationUpdateGateway::MessageReceived(const zorbel::ConstRef<Message>& message) {
  if (message() == nullptr) return zorbel::kBadArgument;
  // The handlers below rely on this test: they may use mListener until they make their first
  // callback.
  if (mListener == nullptr) return zorbel::kBadObject;
  const Message& result = *message();
  switch (result.What()) {
    case kEntriesResultCode: return ReceiveEntries(result);
    case kIndexesResultCode: return ReceiveIndexChanges(result);
    case kRequestReplyCode: return ReceiveRequestReply(result);
    case kPingReplyCode:
    case kAlternatePingReplyCode: return ReceivePingReply(result);
    case kNamedMessageCode: {
      MessageRef copy = CopyOf(result);
      if (copy() == nullptr) return zorbel::kOutOfMemory;
      // A listener that leaves during the batch beginning misses the message, and the answer is
      // still kOK.
      if (IAutomationSubscriber* listener = BeginBatch()) listener->NamedMessageReceived(copy);
      return zorbel::kOK;
    }
    // Other codes are delivered only if they carry a string tag.
    default: return ReceiveTagged(result);
  }
}

status_t NetworkAutomationUpdateGateway::ReceiveEntries(const Message& result) {
  const bool hasRemovals = result.LookupField(kRemovedField) != nullptr;
  // Counts fields, not the messages inside them, and does so before paths are filtered: three
  // entry fields plus the removals field add 4 - 1 = 3. The sum grows over the messages of a
  // batch.
  mReceivedEntryCount += result.CountFields() - (hasRemovals ? 1 : 0);

  String path;
  const String* removed = nullptr;
  // Removals go out before the entries, so a path that is in both ends up with its new entry.
  for (uint32 i = 0; result.FindString(kRemovedField, i, removed).IsOK(); i++) {
    if (!FromServerPath(*removed, path)) continue;
    IAutomationSubscriber* listener = BeginBatch();
    if (listener == nullptr) return zorbel::kOK;
    // An empty reference in place of an entry means that the entry at path was removed.
    listener->AutomationEntryUpdated(path, MessageRef());
  }
  for (zorbel::MessageFieldIterator it = result.GetFieldIterator(zorbel::kMessageTypeCode); it.HasData(); it++) {
    if (!FromServerPath(it.GetFieldName(), path)) continue;
    MessageRef entry;
    // One field can hold several messages for the same path; each is delivered, in index order.
    for (uint32 i = 0; result.FindMessage(it.GetFieldName(), i, entry).IsOK(); i++) {
      IAutomationSubscriber* listener = BeginBatch();
      if (listener == nullptr) return zorbel::kOK;
      listener->AutomationEntryUpdated(path, entry);
    }
  }
  return zorbel::kOK;
}

// Each string field is named by the path of an ordered index and holds its changes, delivered in
// index order. A change is a letter, then a decimal position, the separator and the key; for a
// clearing the letter alone is read.
status_t NetworkAutomationUpdateGateway::ReceiveIndexChanges(const Message& result) {
  String path;
  for (zorbel::MessageFieldIterator it = result.GetFieldIterator(zorbel::kStringTypeCode); it.HasData(); it++) {
    if (!FromServerPath(it.GetFieldName(), path)) continue;
    const String* change = nullptr;
    for (uint32 i = 0; result.FindString(it.GetFieldName(), i, change).IsOK(); i++) {
      const char* text = change->GetChars();
      const char letter = text[0];
      // Tested before BeginBatch, so an unknown letter or an empty string opens no batch.
      if ((letter != kIndexClearedLetter) && (letter != kIndexInsertedLetter) && (letter != kIndexRemovedLetter))
        continue;
      IAutomationSubscriber* listener = BeginBatch();
      if (listener == nullptr) return zorbel::kOK;
      if (letter == kIndexClearedLetter) {
        listener->OrderedIndexCleared(path);
        continue;
      }
      const uint32 position = ParsePosition(text + 1);
      // The separator also ends the digits for ParsePosition. A letter followed by 12, the
      // separator and "k" gives position 12 and key "k"; without a separator the key is empty.
      const zorbel::int32 colon = change->IndexOf(kTaggedTextSeparator);
      const String key = (colon < 0) ? String() : change->Substring(uint32(colon) + 1);
      if (letter == kIndexInsertedLetter) {
        listener->OrderedIndexEntryInserted(path, position, key);
      } else {
        listener->OrderedIndexEntryRemoved(path, position, key);
      }
    }
  }
  return zorbel::kOK;
}

status_t NetworkAutomationUpdateGateway::ReceiveRequestReply(const Message& result) {
  String requestID, callersKey;
  // IsTaggedFor also yields callersKey, the key under which the listener gets its answer.
  if (result.FindString(kRequestIDField, requestID).IsError() || !IsTaggedFor(requestID, mListener, callersKey))
    return zorbel::kOK;  // not this gateway's request
  // The entries are gathered in a new message because their fields are renamed from server paths
  // to project paths.
  MessageRef entries = zorbel::GetMessageFromPool(0);
  if (entries() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  String path;
  for (zorbel::MessageFieldIterator it = result.GetFieldIterator(zorbel::kMessageTypeCode); it.HasData(); it++)
    if (FromServerPath(it.GetFieldName(), path) && result.CopyField(it.GetFieldName(), *entries(), path).IsError())
      ZWARN_OUT_OF_MEMORY;
  // Delivered even when no entry passed the path test, so the listener still learns that its
  // request was answered.
  if (IAutomationSubscriber* listener = BeginBatch()) listener->RequestedAutomationDataReceived(callersKey, entries);
  return zorbel::kOK;
}

// The tests run from the most specific to the most general: a subscription's bracket, a tag of
// this listener, a confirmation of an undo title, and then any other tagged message.
status_t NetworkAutomationUpdateGateway::ReceivePingReply(const Message& result) {
  if (result.LookupField(kSubscriptionSourceField, zorbel::kStringTypeCode) != nullptr) {
    // The bracket of a subscription's answer: outside the batch, it only routes what follows.
    MessageRef copy = CopyOf(result);
    if (copy() == nullptr) return zorbel::kOutOfMemory;
    // Uses mListener directly, relying on the null test in MessageReceived, as nothing has called
    // the listener since.
    return mListener->TaggedMessageReceived(copy);
  }
  String tag, callersTag;
  if (result.FindString(kTagField, tag).IsOK() && IsTaggedFor(tag, mListener, callersTag)) {
    if (IAutomationSubscriber* listener = BeginBatch()) listener->AutomationPingReplyReceived(callersTag);
    return zorbel::kOK;
  }
  // One confirmation takes one title off the head of the queue, and the next head becomes the
  // pending title. With "A" and "B" queued, the first confirmation leaves "B" pending and the
  // second an empty title. With no titles or no transmitter the reply goes on to ReceiveTagged.
  if ((result.LookupField(kConfirmationPingField) != nullptr) && mUnconfirmedTitles.HasItems() && mTransmitter) {
    (void)mUnconfirmedTitles.RemoveHead();
    mTransmitter->SetPendingUndoTitle(mUnconfirmedTitles.HasItems() ? mUnconfirmedTitles.Head() : String());
    return zorbel::kOK;
  }
  return ReceiveTagged(result);
}

status_t NetworkAutomationUpdateGateway::ReceiveTagged(const Message& result) {
  // Tested before copying and before BeginBatch, so an untagged message costs neither a copy nor a
  // batch.
  if (result.LookupField(kTagField, zorbel::kStringTypeCode) == nullptr) return zorbel::kBadData;
  // A copy: the layers above strip their tags from it.
  MessageRef copy = CopyOf(result);
  if (copy() == nullptr) return zorbel::kOutOfMemory;
  IAutomationSubscriber* listener = BeginBatch();
  // The listener's own status is returned; kBadObject means that it left during the batch
  // beginning.
  return listener ? listener->TaggedMessageReceived(copy) : zorbel::kBadObject;
}

}  // namespace orvacommon
