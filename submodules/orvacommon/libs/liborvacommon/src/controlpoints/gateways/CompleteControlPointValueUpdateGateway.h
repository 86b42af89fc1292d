// orvacommon::CompleteControlPointValueUpdateGateway: the control point value stack of one
// connection, as one object: the hub (BasicControlPointValueUpdateGateway, the base) with a
// NetworkControlPointValueUpdateGateway member as its upstream. Subscribers register with it and
// see only the hub; the connection feeds it through its INetworkReceiver side and lets it send its
// held-back writes through its INetworkDataGenerator side, both passed on to the member.
//
//   subscriber -> hub -> network member -> transmitter        (requests)
//   connection -> network member -> hub -> subscribers         (values, replies, events)
//
// The hub's upstream reference and the member's downstream reference do not count: the two parts
// live and die together. Owned by the connection implementation, which lends plain pointers to
// the plug-in and calls Detach before it destroys the stack. Lives on the message thread only;
// takes no locks.
//
//   CompleteControlPointValueUpdateGateway values(nullptr, automation, this, 0, 200);
//   values.ServerConnected();         // the control point session reached its server
//   if (values.HasDataToSend()) values.GenerateData();
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_COMPLETECONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_COMPLETECONTROLPOINTVALUEUPDATEGATEWAY_H

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/INetworkDataGenerator.h"
#include "controlpoints/gateways/INetworkReceiver.h"
#include "controlpoints/gateways/NetworkControlPointValueUpdateGateway.h"

namespace orvacommon {

class IAutomationUpdateGateway;
class INetworkTransmitter;

class CompleteControlPointValueUpdateGateway : public BasicControlPointValueUpdateGateway,
                                               public INetworkReceiver,
                                               public INetworkDataGenerator {
 public:
  /** provider (may be null) answers the hub's access question; automationGateway (lent, may be
   *  null) is the one the hub's records watch the automation database through; transmitter (lent,
   *  may be null), transmitFlag and maxAddressesPerMessage go to the network member. Starts not
   *  connected. */
  CompleteControlPointValueUpdateGateway(IAccessPolicyProvider* provider, IAutomationUpdateGateway* automationGateway,
                                         INetworkTransmitter* transmitter, zorbel::uint32 transmitFlag,
                                         zorbel::uint32 maxAddressesPerMessage);
  /** The member goes first, then the hub; pending writes are not sent. */
  ~CompleteControlPointValueUpdateGateway() override;

  // ======== INetworkReceiver, passed to the member
  void BeginMessageBatch() override { mNetwork.BeginMessageBatch(); }
  zorbel::status_t MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) override {
    return mNetwork.MessageReceived(message);
  }
  void EndMessageBatch() override { mNetwork.EndMessageBatch(); }
  /** Kept by the hub, for the refusals it logs. */
  void SetServerDescription(const zorbel::String& description) override {
    BasicControlPointValueUpdateGateway::SetServerDescription(description);
  }
  void ServerConnected() override { mNetwork.ServerConnected(); }
  void ServerDisconnected() override { mNetwork.ServerDisconnected(); }

  // ======== INetworkDataGenerator, passed to the member
  bool HasDataToSend() const override { return mNetwork.HasDataToSend(); }
  void GenerateData() override { mNetwork.GenerateData(); }

  /** The network end of the stack. */
  NetworkControlPointValueUpdateGateway& GetNetworkGateway() { return mNetwork; }
  const NetworkControlPointValueUpdateGateway& GetNetworkGateway() const { return mNetwork; }

 private:
  NetworkControlPointValueUpdateGateway mNetwork;
};

}  // namespace orvacommon

#endif
