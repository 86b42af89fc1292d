/*
 * Turns automation operations into command Messages and passes them on to the transmitter. A
 * typical operation checks its caller against mListener, has NewCommand make a Message, fills in
 * its fields and ends in SendCommand. From there SendServerMessage alone decides whether the
 * Message joins the open undo group's transaction or leaves at once. EndUndoGroup sends what was
 * collected and queues the titles that await confirmation; losing the server empties that queue. A
 * subscriber has to be registered before the operations that check for the listener accept it.
 */
#include "automation/NetworkAutomationUpdateGateway.h"

#include "automation/AutomationProtocol.h"
#include "automation/AutomationSubscriberTags.h"
#include "automation/IAutomationSubscriber.h"
#include "glue/INetworkTransmitter.h"
#include "regex/StringMatcher.h"
#include "syslog/SysLog.h"
#include "util/MiscUtilityFunctions.h"

namespace orvacommon {

using namespace automationprotocol;
using zorbel::ConstQueryFilterRef;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

/** A transaction that cannot be sent is dropped, as the closing of its group reports nothing to
 *  the caller; the line only helps debugging. */
const char* const kTransactionNotSentFormat = "NetworkAutomationUpdateGateway:  Couldn't send the transaction [%s]! [%s]\n";

}  // namespace

NetworkAutomationUpdateGateway::NetworkAutomationUpdateGateway(bool serverCommandSet, bool confirmationPing,
                                                               INetworkTransmitter* transmitter, uint32 transmitFlag)
    : mConnected(false),
      mInBatch(false),
      mServerCommandSet(serverCommandSet),
      mTransmitter(transmitter),
      mTransmitFlag(transmitFlag),
      mUndoNestCount(0),
      mListener(nullptr),
      mReceivedEntryCount(0) {
  // Built once and sent again by EndUndoGroup after each titled transaction. It is kept only if
  // the field went in, so a half-made ping is never sent.
  if (confirmationPing) {
    MessageRef ping = zorbel::GetMessageFromPool(kPingCode);
    // Without it the gateway simply confirms nothing.
    if (ping() && ping()->AddBool(kConfirmationPingField, true).IsOK()) mConfirmationPing = ping;
  }
}

// The comparison with this matters: a listener that has since registered another gateway keeps
// that pointer.
NetworkAutomationUpdateGateway::~NetworkAutomationUpdateGateway() {
  // A listener still registered would otherwise keep a pointer to a gateway that is gone.
  if (mListener && (mListener->GetRegisteredAutomationGateway() == this))
    mListener->SetRegisteredAutomationGateway(nullptr);
}

// The prefix is added without looking at what is there, so a path must pass through here exactly
// once: "default/maps/3" becomes "kqproj/default/maps/3", and a second pass would put the node in
// front twice.
String NetworkAutomationUpdateGateway::ToServerPath(const String& path) const {
  if (mServerCommandSet) return path;
  String serverPath(kCueProjectNode);
  serverPath += '/';
  serverPath += path;
  return serverPath;
}

MessageRef NetworkAutomationUpdateGateway::NewCommand(uint32 what) {
  MessageRef command = zorbel::GetMessageFromPool(what);
  if (command() == nullptr) ZWARN_OUT_OF_MEMORY;
  return command;
}

// Null covers both a missing Message and a filter that failed to archive, so callers answer with
// an error of their own choosing. The reset keeps a partly written archive from being sent.
MessageRef NetworkAutomationUpdateGateway::ArchiveFilter(const zorbel::QueryFilter& filter) {
  MessageRef archive = NewCommand(0);
  if (archive() && filter.SaveToArchive(*archive()).IsError()) archive.Reset();
  return archive;
}

// Going through SendServerMessage rather than straight to the transmitter is what lets every
// command built here take part in an open undo group.
status_t NetworkAutomationUpdateGateway::SendCommand(const MessageRef& command) {
  return SendServerMessage(command, nullptr);
}

// ======== Transactions ===========================================================================

void NetworkAutomationUpdateGateway::BeginUndoGroup(const char* title) {
  // Only the outermost title is kept. Begin "A", Begin "B", End, End takes the count through 1, 2,
  // 1, 0 and sends one transaction titled "A".
  if (mUndoNestCount == 0) mUndoTitle = title ? title : "";  // nested titles are ignored
  mUndoNestCount++;
}

void NetworkAutomationUpdateGateway::EndUndoGroup(const char* title) {
  if (mUndoNestCount == 0) return;  // not opened here
  // An inner group's closing title is dropped here as well; only the call that brings the count to
  // 0 sends anything.
  if (--mUndoNestCount > 0) return;
  MessageRef transaction;
  // Both members are emptied before anything is sent, so the next group starts clean. As the count
  // is already 0, the SendCommand calls below reach the transmitter and do not collect into
  // mTransaction again.
  transaction.SwapContents(mTransaction);
  String undoTitle;
  undoTitle.SwapContents(mUndoTitle);
  if (transaction() == nullptr) return;  // nothing was sent inside the group
  // The closing title wins over the opening one. An empty but non-null title therefore makes the
  // group untitled: no title field and no confirmation ping.
  if (title) undoTitle = title;

  // Stays at success for an untitled group, which skips the next block and goes out just as it was
  // collected.
  status_t result;
  if (undoTitle.HasChars()) {
    // The title belongs in a transaction, not among the fields of an ordinary command, so a
    // collected Message with any other code is wrapped first.
    if (transaction()->What() != kTransactionCode) {
      MessageRef wrapper = NewCommand(kTransactionCode);
      if (wrapper() == nullptr) {
        result = zorbel::kOutOfMemory;
      } else {
        result = wrapper()->AddMessage(kKeysField, transaction);
        transaction = wrapper;
      }
    }
    if (result.IsOK()) result = transaction()->AddString(kUndoTitleField, undoTitle);
  }
  if (result.IsOK()) result = SendCommand(transaction);
  // The ping follows its transaction, and the title is queued only after the ping was accepted, so
  // a queued title stands for a ping that did go out.
  if (result.IsOK() && mConfirmationPing() && undoTitle.HasChars()) {
    result = SendCommand(mConfirmationPing);
    if (result.IsOK()) {
      result = mUnconfirmedTitles.AddTail(undoTitle);
      // The transmitter is told only when the queue was empty before. With "A" still waiting,
      // adding "B" makes the count 2 and "A" stays the pending title.
      if (result.IsOK() && (mUnconfirmedTitles.GetNumItems() == 1) && mTransmitter)
        mTransmitter->SetPendingUndoTitle(undoTitle);
    }
  }
  if (result.IsError())
    ZLOG(zorbel::ZORBEL_LOG_DEBUG, kTransactionNotSentFormat, undoTitle.GetChars(), result.GetText());
}

status_t NetworkAutomationUpdateGateway::SendServerMessage(const MessageRef& message,
                                                           IUpdateGatewaySubscriber* /*subscriber*/) {
  if (message() == nullptr) return zorbel::kBadArgument;
  // Success inside a group means only that the Message was collected. Whether it could be sent
  // shows up when the outermost group closes, and then only in the log.
  if (mUndoNestCount > 0) return zorbel::AddToBatchMessage(mTransaction, message, false);
  return mTransmitter ? mTransmitter->SendMessageToServer(message, mTransmitFlag) : zorbel::kBadObject;
}

// ======== Subscriptions ==========================================================================

status_t NetworkAutomationUpdateGateway::SendSubscriptionSource(const String& source) {
  MessageRef ping = NewCommand(kPingCode);
  if (ping() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(ping()->AddString(kSubscriptionSourceField, source));
  return SendCommand(ping);
}

status_t NetworkAutomationUpdateGateway::AddAutomationSubscription(const String& pathPattern,
                                                                   const ConstQueryFilterRef& filter,
                                                                   IAutomationSubscriber* subscriber, bool quietly) {
  // A foreign subscriber gets kBadObject here, while the other operations that check answer
  // kBadArgument.
  if (subscriber != mListener) return zorbel::kBadObject;
  MessageRef archive;
  if (filter()) {
    archive = ArchiveFilter(*filter());
    if (archive() == nullptr) return zorbel::kBadData;
  }
  MessageRef command = NewCommand(kSubscribeCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  // The key is the field's name and the filter its value, with a plain true where there is no
  // filter. In the cue-project set, "default/maps/3" gives the prefix followed by
  // "kqproj/default/maps/3".
  const String field = String(kSubscribePrefix) + ToServerPath(pathPattern);
  ZRETURN_ON_ERROR(archive() ? command()->AddMessage(field, archive) : command()->AddBool(field, true));
  if (quietly) ZRETURN_ON_ERROR(command()->AddBool(kQuietlyField, true));

  // The server echoes the two pings around its answer, so that the answer reaches only the
  // subscribers the source names.
  const String source = GetSubscriptionSource();
  if (source.IsEmpty()) return SendCommand(command);
  ZRETURN_ON_ERROR(SendSubscriptionSource(source));
  ZRETURN_ON_ERROR(SendCommand(command));
  return SendSubscriptionSource(String());
}

// Expects a pattern that already went through ToServerPath. The prefix has to be the one
// AddAutomationSubscription puts before its keys, or the two would not match.
status_t NetworkAutomationUpdateGateway::SendUnsubscribe(const String& serverPattern) {
  MessageRef command = NewCommand(kUnsubscribeCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddString(kKeysField, String(kSubscribePrefix) + serverPattern));
  return SendCommand(command);
}

// Removal goes by path alone; the filter plays no part. The path is escaped before the project
// node is put in front, so the node's own text is left as it is.
status_t NetworkAutomationUpdateGateway::RemoveAutomationSubscription(const String& pathPattern,
                                                                      const ConstQueryFilterRef& /*filter*/,
                                                                      IAutomationSubscriber* subscriber) {
  if (subscriber != mListener) return zorbel::kBadArgument;
  // The server matches its subscription keys against this text: escaped, it names only itself.
  return SendUnsubscribe(ToServerPath(zorbel::EscapeRegexTokens(pathPattern)));
}

status_t NetworkAutomationUpdateGateway::RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) {
  if (subscriber != mListener) return zorbel::kBadArgument;
  return SendUnsubscribe(ToServerPath("*"));
}

// ======== Data ===================================================================================

status_t NetworkAutomationUpdateGateway::SendKeyAndFilter(uint32 what, const String& key,
                                                          const ConstQueryFilterRef& filter, status_t unarchivable) {
  // The key is sent exactly as given, so a caller that needs the project node adds it first.
  // Archiving comes before the command is made, so a bad filter ends the call with nothing sent.
  MessageRef archive;
  if (filter()) {
    archive = ArchiveFilter(*filter());
    if (archive() == nullptr) return unarchivable;
  }
  MessageRef command = NewCommand(what);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddString(kKeysField, key));
  if (archive()) ZRETURN_ON_ERROR(command()->AddMessage(kFiltersField, archive));
  return SendCommand(command);
}

status_t NetworkAutomationUpdateGateway::RemoveAutomationData(const String& pathPattern,
                                                              const ConstQueryFilterRef& filter) {
  return SendKeyAndFilter(kRemoveDataCode, ToServerPath(pathPattern), filter, zorbel::kBadData);
}

status_t NetworkAutomationUpdateGateway::RequestAutomationData(const zorbel::Queue<String>& keyPatterns,
                                                               const zorbel::Queue<ConstQueryFilterRef>& filters,
                                                               const String& requestKey, uint32 maxDepth,
                                                               IAutomationSubscriber* subscriber) {
  if (subscriber != mListener) return zorbel::kBadArgument;
  MessageRef command = NewCommand(kRequestDataCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  for (uint32 i = 0; i < keyPatterns.GetNumItems(); i++)
    ZRETURN_ON_ERROR(command()->AddString(kKeysField, ToServerPath(keyPatterns[i])));
  // Filters pair with patterns by index. Three patterns and two filters give three keys and two
  // filter Messages, the last pattern going without; filters beyond the last pattern are ignored.
  for (uint32 i = 0; (i < keyPatterns.GetNumItems()) && (i < filters.GetNumItems()); i++) {
    // An empty Message keeps the filters in step with their patterns where one has none.
    MessageRef archive = NewCommand(0);
    if (archive() == nullptr) return zorbel::kOutOfMemory;
    if (filters[i]()) ZRETURN_ON_ERROR(filters[i]()->SaveToArchive(*archive()));
    ZRETURN_ON_ERROR(command()->AddMessage(kFiltersField, archive));
  }
  // Without a limit the field is left out altogether.
  if (maxDepth != kNoDepthLimit) ZRETURN_ON_ERROR(command()->AddInt32(kMaxDepthField, zorbel::int32(maxDepth)));
  // The listener is worked into the request's ID. CancelAutomationDataRequest builds its text the
  // same way, so a cancel names the same request only with the same key and the same listener.
  ZRETURN_ON_ERROR(command()->AddString(kRequestIDField, MakeTaggedText(mListener, requestKey)));
  return SendCommand(command);
}

status_t NetworkAutomationUpdateGateway::CancelAutomationDataRequest(const String& requestKey,
                                                                     IAutomationSubscriber* subscriber) {
  if (subscriber != mListener) return zorbel::kBadArgument;
  MessageRef command = NewCommand(kCancelRequestCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddString(kRequestIDField, MakeTaggedText(mListener, requestKey)));
  return SendCommand(command);
}

// Works with either command set and lets the caller name the field, unlike
// SendCueProjectKeyMessage.
status_t NetworkAutomationUpdateGateway::SendCueProjectMessage(const String& fieldName, const MessageRef& message) {
  MessageRef command = NewCommand(kCueProjectMessageCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddMessage(fieldName, message));
  return SendCommand(command);
}

// A null entry asks for removal, a non-null one for an indexed insert or a plain set. The path
// goes out as given in all three cases, while copyKey passes through ToServerPath.
status_t NetworkAutomationUpdateGateway::UploadAutomationEntry(const String& path, const MessageRef& entry,
                                                               IAutomationSubscriber* /*uploader*/, uint32 uploadFlags,
                                                               const char* beforeKey, const char* copyKey) {
  const bool suppressReply = (uploadFlags & kUploadFlagSuppressReply) != 0;
  MessageRef command;
  if (entry() == nullptr) {
    command = NewCommand(mServerCommandSet ? kServerRemoveEntriesCode : kCueRemoveEntriesCode);
    if (command() == nullptr) return zorbel::kOutOfMemory;
    ZRETURN_ON_ERROR(command()->AddString(kKeysField, path));
    if (suppressReply)
      ZRETURN_ON_ERROR(
          command()->AddBool(mServerCommandSet ? kServerSuppressRemoveReplyField : kCueSuppressReplyField, true));
  } else {
    // An indexed insert needs both the flag and a trailing slash; with either one missing the
    // entry is simply set at the path.
    if ((uploadFlags & kUploadFlagInsertIntoIndex) && path.EndsWith('/')) {
      command = NewCommand(mServerCommandSet ? kServerInsertIndexedCode : kCueInsertIndexedCode);
      if (command() == nullptr) return zorbel::kOutOfMemory;
      // The slash only marks the path as a parent and is cut off: "default/maps/" is sent as key
      // "default/maps". The entry's field is then named after the sibling it goes before, or
      // kAppendKey when there is none.
      ZRETURN_ON_ERROR(command()->AddString(kKeysField, path.Substring(0, path.Length() - 1)));
      ZRETURN_ON_ERROR(command()->AddMessage(beforeKey ? beforeKey : kAppendKey, entry));
    } else {
      command = NewCommand(mServerCommandSet ? kServerSetDataCode : kCueSetDataCode);
      if (command() == nullptr) return zorbel::kOutOfMemory;
      ZRETURN_ON_ERROR(command()->AddMessage(path, entry));
    }
    // The server set uses separate suppress fields for removing and for setting, the cue-project
    // set one for both, hence the second choice here.
    if (suppressReply)
      ZRETURN_ON_ERROR(
          command()->AddBool(mServerCommandSet ? kServerSuppressSetReplyField : kCueSuppressReplyField, true));
  }
  if (copyKey) ZRETURN_ON_ERROR(command()->AddString(kCopyKeyField, ToServerPath(copyKey)));
  return SendCommand(command);
}

// Uses the same codes as UploadAutomationEntry with a null entry, but can carry a filter and has
// no way to suppress the reply.
status_t NetworkAutomationUpdateGateway::RemoveAutomationEntries(const String& keyPattern,
                                                                 const ConstQueryFilterRef& filter) {
  // The key pattern goes as it is, without the project node.
  return SendKeyAndFilter(mServerCommandSet ? kServerRemoveEntriesCode : kCueRemoveEntriesCode, keyPattern, filter,
                          zorbel::kBadArgument);
}

status_t NetworkAutomationUpdateGateway::SendCueProjectKeyMessage(const MessageRef& message) {
  // Refused before anything is built, as this message exists only in the cue-project set.
  if (mServerCommandSet) return zorbel::kUnimplemented;
  MessageRef command = NewCommand(kCueProjectKeyMessageCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddMessage(kKeysField, message));
  return SendCommand(command);
}

// The entry's path is the field name and the sibling's key its value: moving "default/maps/3"
// before "1" sends "kqproj/default/maps/3" holding "1" in the cue-project set. A null beforeKey
// sends kAppendKey instead.
status_t NetworkAutomationUpdateGateway::MoveOrderedIndexEntry(const String& entryPath, const char* beforeKey) {
  MessageRef command = NewCommand(mServerCommandSet ? kServerMoveIndexedCode : kCueMoveIndexedCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddString(ToServerPath(entryPath), beforeKey ? beforeKey : kAppendKey));
  return SendCommand(command);
}

status_t NetworkAutomationUpdateGateway::PingAutomationServer(const String& tag, bool flag,
                                                              IAutomationSubscriber* subscriber) {
  if (subscriber != mListener) return zorbel::kBadArgument;
  // The flag alone picks the code here, whichever command set the gateway was made with.
  MessageRef command = NewCommand(flag ? kCuePingCode : kPingCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  ZRETURN_ON_ERROR(command()->AddString(kTagField, MakeTaggedText(mListener, tag)));
  return SendCommand(command);
}

status_t NetworkAutomationUpdateGateway::SetNamedMessageFilter(const String& namePattern,
                                                               IAutomationSubscriber* /*subscriber*/) {
  MessageRef command = NewCommand(kNamedMessageFilterCode);
  if (command() == nullptr) return zorbel::kOutOfMemory;
  // An empty pattern still sends the command, only without a key.
  if (namePattern.HasChars()) ZRETURN_ON_ERROR(command()->AddString(kKeysField, namePattern));
  return SendCommand(command);
}

// ======== Registration and connection ============================================================

bool NetworkAutomationUpdateGateway::IsAutomationSubscriberRegistered(IAutomationSubscriber* /*subscriber*/) const {
  return false;
}

// The replaced listener is not told. The batch flag described callbacks made to that one, so it is
// cleared for the newcomer; registering the same listener again returns early and leaves a batch
// in progress alone.
void NetworkAutomationUpdateGateway::RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  if (subscriber == mListener) return;
  mListener = subscriber;
  mInBatch = false;
}

void NetworkAutomationUpdateGateway::UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) {
  // A listener that was already replaced can unregister late without disturbing its successor.
  if ((subscriber == nullptr) || (subscriber != mListener)) return;
  mListener = nullptr;
  mInBatch = false;
}

// Only the listener and its batch flag are dropped; the connection state, an open undo group and
// the unconfirmed titles stay as they are.
void NetworkAutomationUpdateGateway::Detach() {
  // Forgotten first, so that nothing the listener does on being told comes back here.
  IAutomationSubscriber* listener = mListener;
  mListener = nullptr;
  mInBatch = false;
  if (listener) listener->AutomationGatewayDetached();
}

void NetworkAutomationUpdateGateway::ServerConnected() {
  // Set before the callback, so a listener that asks IsConnected from inside it gets the new
  // state.
  mConnected = true;
  if (mListener) mListener->AutomationGatewayConnectionStateChanged();
}

// An open undo group survives the loss of the server: what it collected stays and is handed to the
// transmitter when the group closes. The titles and the connection flag are settled before the
// listener is told.
void NetworkAutomationUpdateGateway::ServerDisconnected() {
  if (mUnconfirmedTitles.HasItems()) {
    // The server that would have confirmed them is gone.
    mUnconfirmedTitles.Clear();
    if (mTransmitter) mTransmitter->SetPendingUndoTitle(String());
  }
  mConnected = false;
  if (mListener) mListener->AutomationGatewayConnectionStateChanged();
}

}  // namespace orvacommon
