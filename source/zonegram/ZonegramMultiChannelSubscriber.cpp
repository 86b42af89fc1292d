/*
 * Joins the client's module announcements to channelNameChanged: each new module moves the name
 * subscription to its gateway, whose updates come back here to be filtered by category and row.
 */
#include "zonegram/ZonegramMultiChannelSubscriber.h"

#include <spdlog/spdlog.h>

#include "controlpoints/sets/BlockAddressSet.h"
#include "glue/CoreConnectionModule.h"
#include "util/ZorbelStringConversion.h"
#include "zonegram/ZonegramClient.h"

using orvacommon::ControlPointAddress;

namespace {

constexpr char kInvalidChannelIndex[] = "Invalid channel index: {}";

const ControlPointAddress kFirstName(orvacommon::CPK_MatrixRow, orvacommon::CPK_Name, 0);
const ControlPointAddress kLastName(orvacommon::CPK_MatrixRow, orvacommon::CPK_Name,
                                    ZonegramMultiChannelSubscriber::kNumChannels - 1);

}  // namespace

ZonegramMultiChannelSubscriber::ZonegramMultiChannelSubscriber(ZonegramClient& client) : mClient(&client) {
  // An existing module is announced inside this call, so coreConnectionModuleCreated can run
  // before a derived class's constructor body.
  mClient->addListener(this);
}

ZonegramMultiChannelSubscriber::~ZonegramMultiChannelSubscriber() {
  mClient->removeListener(this);
  // The value subscriber base then unregisters from the held gateway.
}

void ZonegramMultiChannelSubscriber::coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) {
  // Must come before the subscription, which goes to whatever GetGateway() returns.
  ChangeGateway(module.GetMixerGateway(), false);
  orvacommon::BlockAddressSet names;
  names.SetCorners(kFirstName, kLastName);
  (void)GetGateway()->AddMixerSubscription(names, this);
}

void ZonegramMultiChannelSubscriber::ControlPointValueUpdated(const ControlPointAddress& address,
                                                              const orvacommon::ControlPointValue& value) {
  // Only the keywords are compared, so a name of any row passes, not just row 0.
  if (!address.IsSameCategoryAs(kFirstName)) return;
  // Indices from 32768 up turn negative here, 65535 becoming -1, and are rejected below.
  const int channel = zorbel::int16(address.GetIndex(0));
  if (channel < 0) {
    SPDLOG_ERROR(kInvalidChannelIndex, channel);
    return;
  }
  channelNameChanged(channel, toJuceString(value.GetString()));
}
