// orvacommon::NetworkAutomationUpdateGateway: the end of the automation stack that faces the
// connected system's automation database. Every operation becomes a command Message handed to the
// connection through INetworkTransmitter; every result Message the connection delivers through
// this gateway's INetworkReceiver side becomes callbacks on its one listener (the Reducer's
// subscriber part in the complete stack). Commands issued inside an undo group leave as one
// transaction; a titled one can be followed by a confirmation ping, so that the transmitter always
// knows the oldest title the server has not confirmed.
//
// Two command sets, chosen at construction: the server set ('!Pc' what codes, paths as they are)
// and the cue-project set ('Cue' what codes where the two differ; subscription, removal, request,
// move paths go out under "kqproj/", and only received paths that carry the project node after
// the database root are delivered, relative to it: "/a/b/kqproj/default/maps/3" reaches the
// listener as "default/maps/3").
//
// The transmitter and the listener are lent. Received Messages are only read: a reply handed on
// for its tags to be stripped is a copy. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_NETWORKAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_NETWORKAUTOMATIONUPDATEGATEWAY_H

#include "automation/IAutomationUpdateGateway.h"
#include "controlpoints/gateways/INetworkReceiver.h"
#include "util/Queue.h"

namespace orvacommon {

class INetworkTransmitter;

class NetworkAutomationUpdateGateway : public IAutomationUpdateGateway, public INetworkReceiver {
 public:
  /** serverCommandSet: true for the '!Pc' forms, false for the cue-project forms and paths.
   *  confirmationPing: send a "_natbt" ping after every titled transaction. transmitter (lent, may
   *  be null: every send then answers "Bad Object") gets transmitFlag with every Message. */
  NetworkAutomationUpdateGateway(bool serverCommandSet, bool confirmationPing, INetworkTransmitter* transmitter,
                                 zorbel::uint32 transmitFlag);
  /** Sends nothing; what an open undo group collected is dropped. */
  ~NetworkAutomationUpdateGateway() override;

  /** The cue-project set's path for the server: "kqproj/" and path; the server set's: path. */
  zorbel::String ToServerPath(const zorbel::String& path) const;
  /** The path a received path stands for; false when the listener is not to hear of it (the
   *  cue-project set needs four non-empty segments, the project node after the third "/" and a
   *  "/" after it; the path is what follows that "/"). */
  bool FromServerPath(const zorbel::String& receivedPath, zorbel::String& retPath) const;

  bool IsServerCommandSet() const { return mServerCommandSet; }
  IAutomationSubscriber* GetListener() const { return mListener; }
  /** Titles of transactions whose confirmation ping has not been answered, oldest first. */
  const zorbel::Queue<zorbel::String>& GetUnconfirmedTitles() const { return mUnconfirmedTitles; }

  // ======== IUpdateGateway
  void BeginUndoGroup(const char* title) override;
  void EndUndoGroup(const char* title) override;
  /** Into the open transaction, or to the transmitter; the subscriber is not used. */
  zorbel::status_t SendServerMessage(const zorbel::MessageRef& message, IUpdateGatewaySubscriber* subscriber) override;
  void Detach() override;
  bool IsConnected() const override { return mConnected; }

  // ======== IAutomationUpdateGateway
  zorbel::status_t AddAutomationSubscription(const zorbel::String& pathPattern,
                                             const zorbel::ConstQueryFilterRef& filter,
                                             IAutomationSubscriber* subscriber, bool quietly) override;
  zorbel::status_t RemoveAutomationSubscription(const zorbel::String& pathPattern,
                                                const zorbel::ConstQueryFilterRef& filter,
                                                IAutomationSubscriber* subscriber) override;
  zorbel::status_t RemoveAllAutomationSubscriptions(IAutomationSubscriber* subscriber) override;
  zorbel::status_t RemoveAutomationData(const zorbel::String& pathPattern,
                                        const zorbel::ConstQueryFilterRef& filter) override;
  zorbel::status_t RequestAutomationData(const zorbel::Queue<zorbel::String>& keyPatterns,
                                         const zorbel::Queue<zorbel::ConstQueryFilterRef>& filters,
                                         const zorbel::String& requestKey, zorbel::uint32 maxDepth,
                                         IAutomationSubscriber* subscriber) override;
  zorbel::status_t CancelAutomationDataRequest(const zorbel::String& requestKey,
                                               IAutomationSubscriber* subscriber) override;
  zorbel::status_t SendCueProjectMessage(const zorbel::String& fieldName, const zorbel::MessageRef& message) override;
  zorbel::status_t UploadAutomationEntry(const zorbel::String& path, const zorbel::MessageRef& entry,
                                         IAutomationSubscriber* uploader, zorbel::uint32 uploadFlags,
                                         const char* beforeKey, const char* copyKey) override;
  zorbel::status_t RemoveAutomationEntries(const zorbel::String& keyPattern,
                                           const zorbel::ConstQueryFilterRef& filter) override;
  zorbel::status_t SendCueProjectKeyMessage(const zorbel::MessageRef& message) override;
  zorbel::status_t MoveOrderedIndexEntry(const zorbel::String& entryPath, const char* beforeKey) override;
  zorbel::status_t PingAutomationServer(const zorbel::String& tag, bool flag,
                                        IAutomationSubscriber* subscriber) override;
  zorbel::status_t SetNamedMessageFilter(const zorbel::String& namePattern, IAutomationSubscriber* subscriber) override;
  zorbel::uint32 GetReceivedEntryCount() const override { return mReceivedEntryCount; }
  /** False: the listener is not a registered subscriber in the Basic gateway's sense. */
  bool IsAutomationSubscriberRegistered(IAutomationSubscriber* subscriber) const override;
  /** The subscriber becomes the listener, replacing any other. */
  void RegisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;
  void UnregisterAutomationSubscriber(IAutomationSubscriber* subscriber) override;

  // ======== INetworkReceiver
  void BeginMessageBatch() override;
  zorbel::status_t MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) override;
  void EndMessageBatch() override;
  void ServerConnected() override;
  void ServerDisconnected() override;

 private:
  /** A pooled command Message; null after the out-of-memory report. */
  static zorbel::MessageRef NewCommand(zorbel::uint32 what);
  /** Archives the filter into a pooled Message; null when that fails. */
  static zorbel::MessageRef ArchiveFilter(const zorbel::QueryFilter& filter);
  zorbel::status_t SendCommand(const zorbel::MessageRef& command);
  zorbel::status_t SendSubscriptionSource(const zorbel::String& source);
  /** A command of one key and, when given, the filter's archive ("!SnKy", "!SnFl"); unarchivable
   *  is the answer when the filter cannot be archived (then nothing is sent). */
  zorbel::status_t SendKeyAndFilter(zorbel::uint32 what, const zorbel::String& key,
                                    const zorbel::ConstQueryFilterRef& filter, zorbel::status_t unarchivable);
  /** A '!Pc3' of one subscription key. */
  zorbel::status_t SendUnsubscribe(const zorbel::String& serverPattern);
  /** The listener after opening the delivery's batch towards it when needed. */
  IAutomationSubscriber* BeginBatch();

  zorbel::status_t ReceiveEntries(const zorbel::Message& result);
  zorbel::status_t ReceiveIndexChanges(const zorbel::Message& result);
  zorbel::status_t ReceiveRequestReply(const zorbel::Message& result);
  zorbel::status_t ReceivePingReply(const zorbel::Message& result);
  zorbel::status_t ReceiveTagged(const zorbel::Message& result);
  /** A pooled copy of a received Message for a listener that may change it. */
  static zorbel::MessageRef CopyOf(const zorbel::Message& received);

  bool mConnected;
  bool mInBatch;  // a callback was made in the delivery in progress
  const bool mServerCommandSet;
  INetworkTransmitter* const mTransmitter;  // lent; null: nothing can leave
  const zorbel::uint32 mTransmitFlag;
  zorbel::uint32 mUndoNestCount;
  zorbel::MessageRef mTransaction;       // what the open undo group collected; null: nothing
  zorbel::String mUndoTitle;             // of the outermost open group
  IAutomationSubscriber* mListener;      // lent; null: results are refused
  zorbel::MessageRef mConfirmationPing;  // never changed once made; null: no confirmations
  zorbel::Queue<zorbel::String> mUnconfirmedTitles;
  zorbel::uint32 mReceivedEntryCount;
};

}  // namespace orvacommon

#endif
