// orvacommon::CompleteAutomationUpdateGateway: the whole automation stack of one connection in one
// object. Its Basic part is what the subscribers see; above it a Reducer holds back and merges
// subscription changes during undo groups; above that the Network gateway is the only part that
// talks to the server. The connection delivers the automation session's Messages to this object's
// INetworkReceiver side, which hands them to the Network gateway unchanged; results then come down
// through the Reducer to the Basic part and its subscribers.
//
//   CompleteAutomationUpdateGateway automation(nullptr, false, true, &transmitter, 1);
//   subscriber.ChangeAutomationGateway(&automation);
//   automation.AddAutomationSubscription("default/maps/*", zorbel::ConstQueryFilterRef(), &subscriber, false);
//   automation.ServerConnected();  // the subscriptions go out now
//
// The three parts live and die together and are linked by plain pointers. Destroying the object
// sends nothing. Owned by the connection, which lends it to the subscribers and to the value
// gateway. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_COMPLETEAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_COMPLETEAUTOMATIONUPDATEGATEWAY_H

#include "automation/BasicAutomationUpdateGateway.h"
#include "automation/NetworkAutomationUpdateGateway.h"
#include "automation/ReducerAutomationUpdateGateway.h"
#include "controlpoints/gateways/INetworkReceiver.h"

namespace orvacommon {

class CompleteAutomationUpdateGateway : public BasicAutomationUpdateGateway, public INetworkReceiver {
 public:
  /** policy (may be null) for the Basic part; serverCommandSet and confirmationPing for the
   *  Network part (the connection passes false: the cue-project set, and true); the transmitter
   *  (lent) gets transmitFlag with every Message. */
  CompleteAutomationUpdateGateway(IAccessPolicyProvider* policy, bool serverCommandSet, bool confirmationPing,
                                  INetworkTransmitter* transmitter, zorbel::uint32 transmitFlag);
  ~CompleteAutomationUpdateGateway() override;

  /** The network part, then the Reducer, then the Basic part let go of everything. */
  void Detach() override;

  ReducerAutomationUpdateGateway& GetReducer() { return mReducer; }
  NetworkAutomationUpdateGateway& GetNetworkGateway() { return mNetwork; }

  // ======== INetworkReceiver: handed to the network part unchanged
  void BeginMessageBatch() override;
  zorbel::status_t MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) override;
  void EndMessageBatch() override;
  void ServerConnected() override;
  void ServerDisconnected() override;

 private:
  ReducerAutomationUpdateGateway mReducer;  // the Basic part's upstream
  NetworkAutomationUpdateGateway mNetwork;  // the Reducer's upstream
};

}  // namespace orvacommon

#endif
