// RestoreHold: keeps what a restore of the host's saved state sends to a system (positions, the
// transport state, the mix level, saved recalls) from reaching any system but the one the
// restored state names. A host hands its chunks back one after the other, its own chunk of
// parameter values and the processor's state in either order, and only the processor's state
// names the system: while a restore is under way the restored values set the host parameters,
// and what they would write is held by the channel subscriber; once the state is read, those
// writes go to the system it names, when connected to it (at once when that is the connection
// now), and nowhere else. Host values restored without a state following within
// kWaitForStateMillis (a host that restores its own chunk alone) go to the connection now. A hold
// never outlasts its chance: when no connection to the system it names is being made, or that
// system has not answered within a few seconds of being connected, the channel subscriber drops
// what it holds (logged once) and the instance's sends are its own again.
//
//   RestoreHold hold(parameters, client);
//   hold.restoreBegins();              // before each chunk
//   hold.stateRestored(state, true);   // once the state is read; its reconnection still to come
//
// Lives on the message thread, with the parameters and the client it is given; both outlive it.
#ifndef PLUGIN_RESTOREHOLD_H
#define PLUGIN_RESTOREHOLD_H

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

class AutomatedPluginParameters;
class ZonegramClient;

class RestoreHold : private juce::Timer {
 public:
  /** How long held host values wait for the state that names their system. */
  static constexpr int kWaitForStateMillis = 1000;

  RestoreHold(AutomatedPluginParameters& parameters, ZonegramClient& client);
  ~RestoreHold() override;
  RestoreHold(const RestoreHold&) = delete;
  RestoreHold& operator=(const RestoreHold&) = delete;

  /** A chunk of a saved state comes next: the parameters hold their sends, and know a restore is
   *  under way until the state is restored (or no state follows). */
  void restoreBegins();
  /** The state was restored: the held sends go to the system it names (none: the connection
   *  now); with reconnectionPending, the client's reconnection for it is still to come. */
  void stateRestored(const juce::ValueTree& state, bool reconnectionPending);

 private:
  void timerCallback() override;

  AutomatedPluginParameters& parameters;
  ZonegramClient& client;
};

#endif
