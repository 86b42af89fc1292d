/*
 * Takes commands from sessions, applies them to the automation database and sends the outcome to
 * the sessions that subscribed. HandleCommand passes a plain command to HandleOne, which picks the
 * handler by what code; a transaction is queued on its client, and ContinueCommand feeds its
 * Messages to HandleOne step by step. The writing handlers gather their changes in one list and
 * hand it to Publish, which filters it for each session by its subscriptions. Client paths pass
 * through ToDatabasePath on the way in and ToResultPath on the way out. A session has to be opened
 * before its commands are taken.
 */
#include "AutomationService.h"

#include <new>

#include "regex/QueryFilterFactory.h"
#include "regex/StringMatcher.h"
#include "util/HashtableIterator.h"

namespace zonegramsim {

using zorbel::FourCC;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::int32;
using zorbel::uint32;

namespace {

constexpr uint32 kSubscribeCode = FourCC("!Pc1");
constexpr uint32 kUnsubscribeCode = FourCC("!Pc3");
constexpr uint32 kSetDataCode = FourCC("!Pc4");
constexpr uint32 kRemoveDataCode = FourCC("!Pc5");
constexpr uint32 kRemoveEntriesCode = FourCC("!Pc6");
constexpr uint32 kInsertOrderedCode = FourCC("!Pc8");
constexpr uint32 kMoveOrderedCode = FourCC("!Pc?");
constexpr uint32 kPingCode = FourCC("!Pc9");
constexpr uint32 kRequestDataCode = FourCC("!PcC");
constexpr uint32 kCancelRequestCode = FourCC("!PcD");
constexpr uint32 kTransactionCode = FourCC("!Pc=");
constexpr uint32 kCueSetDataCode = FourCC("CueB");
constexpr uint32 kCueInsertOrderedCode = FourCC("CueC");
constexpr uint32 kCueMoveOrderedCode = FourCC("CueD");
constexpr uint32 kCueKeyMessageCode = FourCC("CueE");
constexpr uint32 kCueRemoveEntriesCode = FourCC("CueH");
constexpr uint32 kCueProjectMessageCode = FourCC("CueI");
constexpr uint32 kCuePingCode = FourCC("CueN");
constexpr uint32 kCueNamedFilterCode = FourCC("Cue}");

constexpr uint32 kEntriesResultCode = FourCC("!Pr2");
constexpr uint32 kIndexesResultCode = FourCC("!Pr4");
constexpr uint32 kPingReplyCode = FourCC("!Pr5");
constexpr uint32 kRequestReplyCode = FourCC("!Pr7");

constexpr char kSubscribePrefix[] = "SUBSCRIBE:";
constexpr char kKeysField[] = "!SnKy";
constexpr char kFiltersField[] = "!SnFl";
constexpr char kQuietlyField[] = "!SnQs";
constexpr char kRemovedField[] = "!SnRd";
constexpr char kRequestIDField[] = "!TRid";
constexpr char kCopyKeyField[] = "cowkey";
constexpr char kAppendKey[] = "append";
// The three names under which a command asks not to hear of its own changes.
constexpr const char* kSuppressReplyFields[] = {"suppressreply", "!SnQ2", "!SnQ3"};

// Transactions inside transactions are taken, but not without end.
constexpr uint32 kMaxTransactionDepth = 8;

// One of the names set to true is enough; a field that is present but false does not count.
bool AsksToSuppressReply(const Message& command) {
  for (const char* name : kSuppressReplyFields) {
    bool b = false;
    if (command.FindBool(name, b).IsOK() && b) return true;
  }
  return false;
}

// Turns the client's word for the end into the empty key, which the database takes as "at the
// end".
String KeyOrEnd(const String& key) { return (key == kAppendKey) ? String() : key; }

// The filter of an archive item; no filter for an empty Message (the client's "none").
status_t FilterOf(const Message& command, const char* field, uint32 index, zorbel::ConstQueryFilterRef& out) {
  out.Reset();
  MessageRef archive;
  // A missing archive is no error, so a filter list may be shorter than the pattern list it goes
  // with. With three patterns and one filter, the first pattern is filtered and the other two are
  // not; to filter just the second, an empty Message has to hold the first place.
  if (command.FindMessage(field, index, archive).IsError()) return zorbel::kOK;
  if ((archive()->What() == 0) && !archive()->HasFields()) return zorbel::kOK;
  return zorbel::RestoreChildQueryFilter(*archive(), out);
}

// Insertion of I7 at position 3 becomes "i3:I7". The buffer holds just the letter, the number (ten
// digits at most) and the colon; the key is appended outside it, so its length does not matter.
String IndexItem(char op, uint32 position, const String& key) {
  char buf[24];
  snprintf(buf, sizeof(buf), "%c%u:", op, position);
  return String(buf) + key;
}

MessageRef MakeResult(uint32 what) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  if (m() == nullptr) ZWARN_OUT_OF_MEMORY;
  return m;
}

}  // namespace

AutomationService::AutomationService(ISessionOutput& output, const String& root, const String& projectNode)
    : mOutput(output), mRoot(root), mProjectPrefix(projectNode + "/") {}

// When memory runs out the session stays unknown here, and its commands are answered with
// kBadObject.
void AutomationService::SessionOpened(uint32 sessionID) {
  ClientRef client(new (std::nothrow) Client);
  if ((client() == nullptr) || mClients.Put(sessionID, client).IsError()) ZWARN_OUT_OF_MEMORY;
}

// The subscriptions and an unfinished transaction go with the client; its remaining Messages are
// not served.
void AutomationService::SessionClosed(uint32 sessionID) { (void)mClients.Remove(sessionID); }

// The pointer is borrowed from mClients and is good only while the session stays there.
// ContinueCommand uses it again after serving a step, so a session must not be closed from inside
// the output calls that a step makes.
AutomationService::Client* AutomationService::FindClient(uint32 sessionID) const {
  const ClientRef* found = mClients.FindValue(sessionID);
  return found ? (*found)() : nullptr;
}

String AutomationService::ToDatabasePath(const String& clientPath) const {
  uint32 first = 0, afterLast = clientPath.Length();
  while ((first < afterLast) && (clientPath[first] == '/')) first++;
  while ((afterLast > first) && (clientPath[afterLast - 1] == '/')) afterLast--;
  const String path = clientPath.Substring(first, afterLast);
  // The bare node name is compared too, since it lacks the slash of the prefix. With the node
  // "kqproj", "/default/maps/1/" becomes "kqproj/default/maps/1", "kqproj" stays as it is, and
  // "kqprojx/a" becomes "kqproj/kqprojx/a" because the prefix includes the slash.
  const String projectNode = mProjectPrefix.Substring(0, mProjectPrefix.Length() - 1);
  return (path.StartsWith(mProjectPrefix) || (path == projectNode)) ? path : mProjectPrefix + path;
}

// Not undone by ToDatabasePath, which knows the project node but does not strip the root.
String AutomationService::ToResultPath(const String& databasePath) const { return mRoot + "/" + databasePath; }

status_t AutomationService::HandleCommand(uint32 sessionID, const MessageRef& command) {
  Client* client = FindClient(sessionID);
  if ((client == nullptr) || (command() == nullptr)) return zorbel::kBadObject;
  // Commands of one session are served in order: an unfinished transaction goes first, whole.
  while (client->transaction.HasItems()) (void)ContinueCommand(sessionID, 0xFFFFFFFF);
  if (command()->What() != kTransactionCode) return HandleOne(sessionID, *command());
  // Cleared before the new transaction is queued, so failures of an earlier one do not count
  // against it. The status returned below tells only whether queueing worked.
  client->transactionResult = zorbel::kOK;
  return client->transaction.AddTail(TransactionLevel{command, 0});
}

bool AutomationService::HasUnfinishedCommand(uint32 sessionID) const {
  const Client* client = FindClient(sessionID);
  return client && client->transaction.HasItems();
}

// Works as a stack: the tail is the innermost open transaction, and its next Message is served
// first. Closing a used-up level costs a step too, so three plain Messages take four steps: with
// maxSteps 3 they are all served, yet the call answers kOK, and the collected failures come from
// the next call.
status_t AutomationService::ContinueCommand(uint32 sessionID, uint32 maxSteps) {
  Client* client = FindClient(sessionID);
  if ((client == nullptr) || client->transaction.IsEmpty()) return zorbel::kOK;
  // Every step is served as it would be on its own, answers included, in order.
  for (uint32 n = 0; (n < maxSteps) && client->transaction.HasItems(); n++) {
    TransactionLevel& level = client->transaction.Tail();
    MessageRef step;
    if (level.transaction()->FindMessage(kKeysField, level.next, step).IsError()) {
      (void)client->transaction.RemoveTail();
      continue;
    }
    // Advanced before the step is served, because a nested transaction is appended to the same
    // queue and level may no longer be valid after that. It also makes the outer level go on
    // behind the nested one when that one closes.
    level.next++;
    // Counts the level the step came from. The outermost is 1, so a transaction found at level 7
    // still opens level 8, while one found at level 8 is refused and the Messages after it go on.
    const uint32 depth = client->transaction.GetNumItems();
    if (step()->What() != kTransactionCode) {
      client->transactionResult |= HandleOne(sessionID, *step());
    } else if (depth >= kMaxTransactionDepth) {
      client->transactionResult |= zorbel::kBadData;  // transactions inside transactions, but not without end
    } else if (client->transaction.AddTail(TransactionLevel{step, 0}).IsError()) {
      client->transactionResult |= zorbel::kOutOfMemory;
    }
  }
  if (client->transaction.HasItems()) return zorbel::kOK;
  client->transaction.Clear(true);  // a deep one's room goes
  // Copied out before the reset, so the failures are reported once, by the call that closes the
  // last level.
  const status_t result = client->transactionResult;
  client->transactionResult = zorbel::kOK;
  return result;
}

status_t AutomationService::HandleOne(uint32 sessionID, const Message& command) {
  Client* client = FindClient(sessionID);
  if (client == nullptr) return zorbel::kBadObject;
  switch (command.What()) {
    case kSubscribeCode: return Subscribe(sessionID, *client, command);
    case kUnsubscribeCode: return Unsubscribe(*client, command);
    case kSetDataCode:
    case kCueSetDataCode: return SetData(sessionID, command);
    case kInsertOrderedCode:
    case kCueInsertOrderedCode: return InsertData(sessionID, command);
    case kMoveOrderedCode:
    case kCueMoveOrderedCode: return MoveData(sessionID, command);
    case kRemoveDataCode:
    case kRemoveEntriesCode:
    case kCueRemoveEntriesCode: return RemoveData(sessionID, command);
    case kRequestDataCode: return RequestData(sessionID, command);
    case kPingCode: mOutput.AnswerPing(sessionID, command); return zorbel::kOK;
    case kCuePingCode: return Echo(sessionID, command);
    // Accepted without effect, so the sender gets kOK and not the kUnimplemented of an unknown
    // code.
    case kCancelRequestCode:
    case kCueKeyMessageCode:
    case kCueProjectMessageCode:
    case kCueNamedFilterCode: return zorbel::kOK;
    case kTransactionCode: return zorbel::kBadData;  // served in steps (ContinueCommand), never here
    default: return zorbel::kUnimplemented;
  }
}

status_t AutomationService::Subscribe(uint32 sessionID, Client& client, const Message& command) {
  // Holds just the patterns of this command, so a client that subscribes again is not sent the
  // entries of its earlier subscriptions once more.
  zorbel::PathMatcher added;
  for (zorbel::MessageFieldIterator it = command.GetFieldIterator(); it.HasData(); it++) {
    const String& name = it.GetFieldName();
    if (!name.StartsWith(kSubscribePrefix)) continue;
    // The array size counts the terminating null, hence the minus one: "SUBSCRIBE:default/maps/1"
    // leaves "default/maps/1", stored with the project node in front.
    const String pattern = ToDatabasePath(name.Substring(sizeof(kSubscribePrefix) - 1));
    zorbel::ConstQueryFilterRef filter;
    // A field of another type, such as a plain true, subscribes without a filter.
    if (it.GetField().TypeCode() == zorbel::kMessageTypeCode) ZRETURN_ON_ERROR(FilterOf(command, name.GetChars(), 0, filter));
    ZRETURN_ON_ERROR(client.subscriptions.AddPathPattern(pattern, filter));
    ZRETURN_ON_ERROR(added.AddPathPattern(pattern, filter));
  }
  bool quietly = false;
  (void)command.FindBool(kQuietlyField, quietly);
  if (!quietly) SendCurrentEntries(sessionID, added);
  return zorbel::kOK;
}

status_t AutomationService::Unsubscribe(Client& client, const Message& command) {
  const String* pattern = nullptr;
  for (uint32 i = 0; command.FindString(kKeysField, i, pattern).IsOK(); i++) {
    if (!pattern->StartsWith(kSubscribePrefix)) continue;  // server parameters of other kinds
    // Brought into the same form as the stored patterns, since the comparison is between pattern
    // texts and not with entry paths. Dropping "/default/maps/1" thus finds a subscription made as
    // "default/maps/1".
    const String rest = ToDatabasePath(pattern->Substring(sizeof(kSubscribePrefix) - 1));
    zorbel::StringMatcher matcher;
    ZRETURN_ON_ERROR(matcher.SetPattern(String(kSubscribePrefix) + rest, true));
    // Names are collected first, so the subscription table is not changed while it is being
    // iterated.
    zorbel::Queue<String> doomed;
    for (auto e = client.subscriptions.GetEntries().GetIterator(); e.HasCurrentKey(); e.IterateToNextEntry())
      if (matcher.Match((String(kSubscribePrefix) + e.GetKey()).GetChars())) (void)doomed.AddTail(e.GetKey());
    for (uint32 d = 0; d < doomed.GetNumItems(); d++) (void)client.subscriptions.RemovePathPattern(doomed[d]);
  }
  return zorbel::kOK;
}

// Only Message fields are read as paths, which keeps flags such as the reply suppression out of
// the database. Several Messages under one name are stored in turn: the last one stays, and each
// is noted with its predecessor as the old data.
status_t AutomationService::SetData(uint32 sessionID, const Message& command) {
  DatabaseChanges changes;
  status_t result;
  for (zorbel::MessageFieldIterator it = command.GetFieldIterator(zorbel::kMessageTypeCode); it.HasData(); it++) {
    const String path = ToDatabasePath(it.GetFieldName());
    MessageRef data;
    for (uint32 i = 0; command.FindMessage(it.GetFieldName(), i, data).IsOK(); i++)
      result |= mDatabase.Put(path, data, changes);
  }
  // Runs even when some Put failed, so subscribers hear of those that worked. Session ID 0 stands
  // for leaving nobody out, so no real session may use it.
  Publish(changes, AsksToSuppressReply(command) ? sessionID : 0);
  return result;
}

// Messages under one field name keep their order, because each goes directly before the same key:
// X and Y inserted before b in [a, b] give [a, X, b], then [a, X, Y, b]. With "append" they follow
// one another at the end.
status_t AutomationService::InsertData(uint32 sessionID, const Message& command) {
  const String* indexPath = nullptr;
  if (command.FindString(kKeysField, 0, indexPath).IsError()) return zorbel::kBadData;
  const String path = ToDatabasePath(*indexPath);
  DatabaseChanges changes;
  status_t result;
  for (zorbel::MessageFieldIterator it = command.GetFieldIterator(zorbel::kMessageTypeCode); it.HasData(); it++) {
    MessageRef data;
    for (uint32 i = 0; command.FindMessage(it.GetFieldName(), i, data).IsOK(); i++)
      result |= mDatabase.InsertIndexed(path, KeyOrEnd(it.GetFieldName()), data, changes);
  }
  Publish(changes, AsksToSuppressReply(command) ? sessionID : 0);
  return result;
}

// Moves are carried out one by one, each on the index the previous one left. A failed move does
// not stop the others, and the successful ones are published together.
status_t AutomationService::MoveData(uint32 sessionID, const Message& command) {
  DatabaseChanges changes;
  status_t result;
  for (zorbel::MessageFieldIterator it = command.GetFieldIterator(zorbel::kStringTypeCode); it.HasData(); it++) {
    // This string field does not name an entry; without the skip it would be looked up as a path
    // to move.
    if (it.GetFieldName() == kCopyKeyField) continue;
    result |= mDatabase.MoveIndexed(ToDatabasePath(it.GetFieldName()),
                                    KeyOrEnd(command.GetString(it.GetFieldName())), changes);
  }
  Publish(changes, AsksToSuppressReply(command) ? sessionID : 0);
  return result;
}

// Patterns run in turn, and a later one sees just what the earlier ones left. A pattern that
// matches nothing is no failure, as the count from Remove is not looked at.
status_t AutomationService::RemoveData(uint32 sessionID, const Message& command) {
  DatabaseChanges changes;
  const String* pattern = nullptr;
  for (uint32 i = 0; command.FindString(kKeysField, i, pattern).IsOK(); i++) {
    zorbel::ConstQueryFilterRef filter;
    ZRETURN_ON_ERROR(FilterOf(command, kFiltersField, i, filter));
    (void)mDatabase.Remove(ToDatabasePath(*pattern), filter(), changes);
  }
  if (pattern == nullptr) return zorbel::kBadData;
  Publish(changes, AsksToSuppressReply(command) ? sessionID : 0);
  return zorbel::kOK;
}

status_t AutomationService::RequestData(uint32 sessionID, const Message& command) {
  const String* requestID = nullptr;
  if (command.FindString(kRequestIDField, 0, requestID).IsError()) return zorbel::kBadData;
  // One matcher takes in all the patterns, so an entry that fits several of them appears once in
  // the reply.
  zorbel::PathMatcher matcher;
  const String* pattern = nullptr;
  for (uint32 i = 0; command.FindString(kKeysField, i, pattern).IsOK(); i++) {
    zorbel::ConstQueryFilterRef filter;
    ZRETURN_ON_ERROR(FilterOf(command, kFiltersField, i, filter));
    ZRETURN_ON_ERROR(matcher.AddPathPattern(ToDatabasePath(*pattern), filter));
  }
  MessageRef reply = MakeResult(kRequestReplyCode);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(reply());
  ZRETURN_ON_ERROR(reply()->AddString(kRequestIDField, *requestID));
  const AutomationDatabase::EntryTable& entries = mDatabase.GetEntries();
  for (auto it = entries.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (matcher.MatchesPath(it.GetKey().GetChars(), it.GetValue()()->data()))
      ZRETURN_ON_ERROR(reply()->AddMessage(ToResultPath(it.GetKey()), it.GetValue()()->data));
  // Sent even when nothing matched. The reply then carries just the request ID, which tells the
  // client that its request is done.
  mOutput.SendToSession(sessionID, reply);
  return zorbel::kOK;
}

status_t AutomationService::Echo(uint32 sessionID, const Message& command) {
  MessageRef reply = zorbel::GetMessageFromPool(command);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(reply());
  // The what code is changed on the copy, so the command itself stays as it came.
  reply()->SetWhat(kPingReplyCode);
  mOutput.SendToSession(sessionID, reply);
  return zorbel::kOK;
}

// Changes made here come from no session, so no subscriber is left out.
status_t AutomationService::SetEntry(const String& path, const zorbel::MessageRef& data) {
  DatabaseChanges changes;
  ZRETURN_ON_ERROR(mDatabase.Put(ToDatabasePath(path), data, changes));
  Publish(changes, 0);
  return zorbel::kOK;
}

uint32 AutomationService::RemoveEntries(const String& pattern) {
  DatabaseChanges changes;
  const uint32 removed = mDatabase.Remove(ToDatabasePath(pattern), nullptr, changes);
  Publish(changes, 0);
  return removed;
}

// Sends a snapshot, not changes. An index [I1, I4] goes out as "c", "i0:I1", "i1:I4"; an indexed
// entry without children still sends "c", so the client learns that the index is there and empty.
void AutomationService::SendCurrentEntries(uint32 sessionID, const zorbel::PathMatcher& matcher) {
  MessageRef entries = MakeResult(kEntriesResultCode), indexes = MakeResult(kIndexesResultCode);
  if ((entries() == nullptr) || (indexes() == nullptr)) return;
  const AutomationDatabase::EntryTable& table = mDatabase.GetEntries();
  for (auto it = table.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const AutomationDatabase::Entry& entry = *it.GetValue()();
    if (!matcher.MatchesPath(it.GetKey().GetChars(), entry.data())) continue;
    const String resultPath = ToResultPath(it.GetKey());
    if (entries()->AddMessage(resultPath, entry.data).IsError()) ZWARN_OUT_OF_MEMORY;
    if (!entry.hasIndex) continue;
    // The client learns the index from the start: cleared, then every key in order.
    if (indexes()->AddString(resultPath, "c").IsError()) ZWARN_OUT_OF_MEMORY;
    for (uint32 i = 0; i < entry.index.GetNumItems(); i++)
      if (indexes()->AddString(resultPath, IndexItem('i', i, entry.index[i])).IsError()) ZWARN_OUT_OF_MEMORY;
  }
  SendResults(sessionID, entries, indexes);
}

// Builds separate results for each session, since patterns and filters differ between them. All
// matching changes of one call are gathered into at most two Messages, which is why the handlers
// publish once at their end and not after each change.
void AutomationService::Publish(const DatabaseChanges& changes, uint32 exceptSessionID) {
  if (changes.IsEmpty()) return;
  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry()) {
    if (c.GetKey() == exceptSessionID) continue;
    const zorbel::PathMatcher& subscriptions = c.GetValue()()->subscriptions;
    MessageRef entries = MakeResult(kEntriesResultCode), indexes = MakeResult(kIndexesResultCode);
    if ((entries() == nullptr) || (indexes() == nullptr)) return;
    // The order of the list must be kept: an index position refers to the index as the changes
    // before it left it. Moving a before c in [a, b, c] is sent as "r0:a", then "i1:a", and reads
    // wrongly the other way round.
    for (uint32 i = 0; i < changes.GetNumItems(); i++) {
      const DatabaseChange& ch = changes[i];
      const char* path = ch.path.GetChars();
      const String resultPath = ToResultPath(ch.path);
      // Stays at success when the change does not match, so the warning below is for failed
      // additions alone.
      status_t r;
      switch (ch.kind) {
        case DatabaseChange::kEntryChanged:
          // Also when only the old Message passed the filter: the client then sees it leave.
          if (subscriptions.MatchesPath(path, ch.data()) ||
              (ch.oldData() && subscriptions.MatchesPath(path, ch.oldData())))
            r = entries()->AddMessage(resultPath, ch.data);
          break;
        case DatabaseChange::kEntryRemoved:
          // Matched against the old Message, as a removal carries no new one. A session whose
          // filter did not pass that Message is not told.
          if (subscriptions.MatchesPath(path, ch.oldData())) r = entries()->AddString(kRemovedField, resultPath);
          break;
        case DatabaseChange::kIndexInserted:
        case DatabaseChange::kIndexRemoved:
          if (subscriptions.MatchesPath(path, ch.data()))
            r = indexes()->AddString(resultPath,
                                     IndexItem((ch.kind == DatabaseChange::kIndexInserted) ? 'i' : 'r', ch.position, ch.key));
          break;
      }
      if (r.IsError()) ZWARN_OUT_OF_MEMORY;
    }
    SendResults(c.GetKey(), entries, indexes);
  }
}

// Empty results are held back, so a session hears nothing when no change concerned it. Entries are
// handed over before indexes, so a new entry's Message goes out ahead of its keys.
void AutomationService::SendResults(uint32 sessionID, const MessageRef& entries, const MessageRef& indexes) {
  if (entries()->HasFields()) mOutput.SendToSession(sessionID, entries);
  if (indexes()->HasFields()) mOutput.SendToSession(sessionID, indexes);
}

}  // namespace zonegramsim
