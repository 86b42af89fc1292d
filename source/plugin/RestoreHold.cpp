/*
 * Holds sends from a restore's first chunk until its state arrives or the timer runs out, then
 * releases them towards one connection key.
 */
#include "plugin/RestoreHold.h"

#include "plugin/AutomatedPluginParameters.h"
#include "zonegram/ZonegramClient.h"

RestoreHold::RestoreHold(AutomatedPluginParameters& p, ZonegramClient& c) : parameters(p), client(c) {}

RestoreHold::~RestoreHold() { stopTimer(); }

void RestoreHold::restoreBegins() {
  parameters.setRestoreUnderWay(true);
  parameters.holdSends();
  // Starting a running timer begins its wait anew, so the time counts from the latest chunk.
  startTimer(kWaitForStateMillis);
}

void RestoreHold::stateRestored(const juce::ValueTree& state, bool reconnectionPending) {
  stopTimer();
  parameters.setRestoreUnderWay(false);
  parameters.releaseHeldSendsTo(ZonegramClient::connectionKeyOf(state),
                                reconnectionPending && client.wouldReconnectFor(state));
}

void RestoreHold::timerCallback() {
  // A framework timer repeats until stopped; one timeout is enough here.
  stopTimer();
  parameters.setRestoreUnderWay(false);
  // A state that named its system already keeps its aim: the host's values joined what goes there.
  if (!parameters.isHoldingSendsForSystem()) parameters.releaseHeldSendsTo(client.getConnectionKey());
}
