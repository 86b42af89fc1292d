#include "automation/CompleteAutomationUpdateGateway.h"

namespace orvacommon {

CompleteAutomationUpdateGateway::CompleteAutomationUpdateGateway(IAccessPolicyProvider* policy, bool serverCommandSet,
                                                                 bool confirmationPing,
                                                                 INetworkTransmitter* transmitter,
                                                                 zorbel::uint32 transmitFlag)
    : BasicAutomationUpdateGateway(policy, nullptr, serverCommandSet ? 1 : 0),
      mReducer(nullptr),
      mNetwork(serverCommandSet, confirmationPing, transmitter, transmitFlag) {
  SetUpstreamGateway(&mReducer);
  mReducer.SetUpstreamGateway(&mNetwork);
}

// The members go first, the network part before the Reducer; each lets go of the part below it
// without a word, so nothing is sent and no pointer outlives what it names.
CompleteAutomationUpdateGateway::~CompleteAutomationUpdateGateway() = default;

void CompleteAutomationUpdateGateway::Detach() {
  mNetwork.Detach();
  mReducer.Detach();
  BasicAutomationUpdateGateway::Detach();
}

void CompleteAutomationUpdateGateway::BeginMessageBatch() { mNetwork.BeginMessageBatch(); }

zorbel::status_t CompleteAutomationUpdateGateway::MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) {
  return mNetwork.MessageReceived(message);
}

void CompleteAutomationUpdateGateway::EndMessageBatch() { mNetwork.EndMessageBatch(); }

void CompleteAutomationUpdateGateway::ServerConnected() { mNetwork.ServerConnected(); }

void CompleteAutomationUpdateGateway::ServerDisconnected() { mNetwork.ServerDisconnected(); }

}  // namespace orvacommon
