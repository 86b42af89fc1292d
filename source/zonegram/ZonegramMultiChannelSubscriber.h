// ZonegramMultiChannelSubscriber: follows the names of the connected system's first 32 input
// channels (matrix rows 0 to 31), so that a channel selector can show each channel by its name.
// A base class: the editor's channel selector derives from it and overrides channelNameChanged.
//
// On each new connection module of the client it registers with the module's value gateway and
// subscribes (MatrixRow Name 0) to (MatrixRow Name 31) as one block; the gateway delivers the
// names it already holds at once. Names of channels 32 and above are never subscribed.
//
// Lives on the message thread only; takes no locks. The client must outlive it.
#ifndef ZONEGRAM_ZONEGRAMMULTICHANNELSUBSCRIBER_H
#define ZONEGRAM_ZONEGRAMMULTICHANNELSUBSCRIBER_H

#include <juce_core/juce_core.h>

#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "zonegram/IZonegramClientSubscriber.h"

class ZonegramClient;

class ZonegramMultiChannelSubscriber : public orvacommon::IControlPointValueSubscriber,
                                       public IZonegramClientSubscriber {
 public:
  /** Channels whose names are followed: 0 to kNumChannels - 1. */
  static constexpr int kNumChannels = 32;

  /** Registers with the client, which replays its current module at once. */
  explicit ZonegramMultiChannelSubscriber(ZonegramClient& client);
  /** Leaves the client, then unregisters from the value gateway (and so drops the subscription). */
  ~ZonegramMultiChannelSubscriber() override;

  // ======== orvacommon::IControlPointValueSubscriber
  void ControlPointValueUpdated(const orvacommon::ControlPointAddress& address,
                                const orvacommon::ControlPointValue& value) override;

  /** A channel's name arrived (empty for a value that is no text). For subclasses. */
  virtual void channelNameChanged(int channelIndex, const juce::String& name) {
    juce::ignoreUnused(channelIndex, name);
  }

  // ======== IZonegramClientSubscriber
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) override;

 private:
  ZonegramClient* mClient;  // not owned
};

#endif
