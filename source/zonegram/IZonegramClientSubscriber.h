// IZonegramClientSubscriber: a listener of the ZonegramClient: systems found and lost on the
// network, each new connection module, and the begin and end of touches. Every notice does nothing
// by default, so a listener overrides only what it uses.
//
// A listener that is added late is told at once of the current connection module and of every
// known system (ZonegramClient::addListener). A listener removes itself from the client in its own
// destructor; the interface does nothing on destruction. Called on the message thread only.
#ifndef ZONEGRAM_IZONEGRAMCLIENTSUBSCRIBER_H
#define ZONEGRAM_IZONEGRAMCLIENTSUBSCRIBER_H

#include <juce_core/juce_core.h>

namespace orvacommon {
class CoreConnectionModule;
}

class IZonegramClientSubscriber {
 public:
  virtual ~IZonegramClientSubscriber() = default;

  /** A system name not seen before was reported online (and, on being added, every known one). */
  virtual void coreSystemDiscovered(const juce::String& systemName, const juce::String& modelName) {
    juce::ignoreUnused(systemName, modelName);
  }
  /** A system was reported offline. */
  virtual void coreSystemLost(const juce::String& systemName) { juce::ignoreUnused(systemName); }
  /** A connection module was created (and, on being added, the current one). It is lent: valid
   *  until the client's next connect or its destruction, and its gateways with it. */
  virtual void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) { juce::ignoreUnused(module); }
  /** The first touch of a subject (a TouchSubject number) on a channel began. */
  virtual void touchBegan(int channel, int touchSubject) { juce::ignoreUnused(channel, touchSubject); }
  /** The last touch of a subject on a channel was released. */
  virtual void touchEnded(int channel, int touchSubject) { juce::ignoreUnused(channel, touchSubject); }
};

#endif
