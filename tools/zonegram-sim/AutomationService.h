// zonegramsim::AutomationService: the system's side of the automation database protocol on the
// port-38001 sessions, with the cue-project command set (and its server-command twins).
//
// Commands and what they do (paths the client names relative to the cue project, "default/...",
// are taken as they are when they already begin with the project node):
//   '!Pc1' "SUBSCRIBE:<pattern>" = filter archive or true, ["!SnQs"]  subscribe; unless quietly,
//                       one '!Pr2' with the matching entries and one '!Pr4' with their indexes
//   '!Pc3' "!SnKy"      drop the subscriptions whose "SUBSCRIBE:<pattern>" the patterns match
//   'CueB' / '!Pc4'     each Message field stores an entry at the path the field names
//   'CueC' / '!Pc8'     "!SnKy" index path; a field named by the key to insert before (or
//                       "append") holds the new child, named "I<n>"
//   'CueD' / '!Pc?'     a string field named by an entry path moves it before the key it holds
//   'CueH' / '!Pc6', '!Pc5'  "!SnKy" path patterns, ["!SnFl"] filter: remove entries and below
//   '!PcC' "!SnKy" ["!SnFl"] "!TRid"  one '!Pr7' with "!TRid" and the matching entries
//   '!Pc='  "!SnKy"     a transaction: each Message in turn, any command above or below, with
//                       its answers ("undotitle" names the undo group)
//   '!Pc9'              a ping (a "sub_src" bracket, a confirmation ping, a keep-alive): the
//                       output answers it with '!Pr5' carrying the same fields
//   'CueN'              answered with '!Pr5' carrying the same fields, as '!Pc9' is
//   '!PcD', 'CueI', 'CueE', 'Cue}'  taken, nothing to do
// Every change goes, as one '!Pr2' (entries; removed paths in "!SnRd") and one '!Pr4' (index
// changes "i<pos>:<key>", "r<pos>:<key>"), to each session with a matching subscription, except
// the sender when it asked for "suppressreply" ("!SnQ2", "!SnQ3"). Result paths are the database
// root, the project node and the path ("/zonegram/db/kqproj/default/maps/1").
//
// A transaction is served in steps (ContinueCommand), a bounded number of its Messages each, so
// that its owner can spread a transaction of many thousands of Messages over several turns of the
// loop.
//
// Lives on the simulator's loop thread; no locks.
#ifndef ZONEGRAMSIM_AUTOMATIONSERVICE_H
#define ZONEGRAMSIM_AUTOMATIONSERVICE_H

#include "AutomationDatabase.h"
#include "ISessionOutput.h"
#include "regex/PathMatcher.h"

namespace zonegramsim {

class AutomationService {
 public:
  /** root: the database root ("/zonegram/db"); projectNode: the cue project's node ("kqproj"). */
  AutomationService(ISessionOutput& output, const zorbel::String& root, const zorbel::String& projectNode);

  /** The database, for loading the scenario's entries (no one is told). */
  AutomationDatabase& GetDatabase() { return mDatabase; }

  void SessionOpened(zorbel::uint32 sessionID);
  void SessionClosed(zorbel::uint32 sessionID);

  /** One command of a session: kOK when taken, kUnimplemented for an unknown what code, kBadData
   *  (or another failure) for a command that cannot be carried out. A transaction is only begun:
   *  its Messages are served by ContinueCommand. The session's unfinished transaction, if any, is
   *  finished first. */
  zorbel::status_t HandleCommand(zorbel::uint32 sessionID, const zorbel::MessageRef& command);

  /** Whether the session's last transaction still has Messages to serve. */
  bool HasUnfinishedCommand(zorbel::uint32 sessionID) const;

  /** Serves up to maxSteps more Messages of the session's unfinished transaction. kOK while it goes
   *  on and when it ended well; the failures of its Messages together once it has ended. */
  zorbel::status_t ContinueCommand(zorbel::uint32 sessionID, zorbel::uint32 maxSteps);

  /** Changes on the system's side, published to every subscriber. */
  zorbel::status_t SetEntry(const zorbel::String& path, const zorbel::MessageRef& data);
  zorbel::uint32 RemoveEntries(const zorbel::String& pattern);

  /** The database path of a path as a client names it: the leading and trailing "/" dropped and the
   *  project node put in front unless it is there already. */
  zorbel::String ToDatabasePath(const zorbel::String& clientPath) const;
  /** The path a result names: root, "/", the database path. */
  zorbel::String ToResultPath(const zorbel::String& databasePath) const;

 private:
  // A transaction being served: each level of nesting with the index of its next Message.
  struct TransactionLevel {
    zorbel::MessageRef transaction;
    zorbel::uint32 next;
  };

  struct Client : public zorbel::RefCountable {
    zorbel::PathMatcher subscriptions;  // database path patterns with their filters
    zorbel::Queue<TransactionLevel> transaction;  // outermost first; empty when none is unfinished
    zorbel::status_t transactionResult;           // the failures of its Messages so far
  };
  typedef zorbel::Ref<Client> ClientRef;

  /** One command that is no transaction. */
  zorbel::status_t HandleOne(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t Subscribe(zorbel::uint32 sessionID, Client& client, const zorbel::Message& command);
  zorbel::status_t Unsubscribe(Client& client, const zorbel::Message& command);
  zorbel::status_t SetData(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t InsertData(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t MoveData(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t RemoveData(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t RequestData(zorbel::uint32 sessionID, const zorbel::Message& command);
  zorbel::status_t Echo(zorbel::uint32 sessionID, const zorbel::Message& command);

  /** Sends the subscriber of the patterns of matcher what matches now. */
  void SendCurrentEntries(zorbel::uint32 sessionID, const zorbel::PathMatcher& matcher);
  /** Sends each session but exceptSessionID (0: none) the changes its subscriptions match. */
  void Publish(const DatabaseChanges& changes, zorbel::uint32 exceptSessionID);
  void SendResults(zorbel::uint32 sessionID, const zorbel::MessageRef& entries, const zorbel::MessageRef& indexes);
  Client* FindClient(zorbel::uint32 sessionID) const;

  ISessionOutput& mOutput;
  const zorbel::String mRoot;
  const zorbel::String mProjectPrefix;  // project node and "/"
  AutomationDatabase mDatabase;
  zorbel::Hashtable<zorbel::uint32, ClientRef> mClients;  // by session ID, in opening order
};

}  // namespace zonegramsim

#endif
