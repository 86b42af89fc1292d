// ZonegramClient: the plug-in instance's one handle on the network side. It finds the Zonegram
// systems on the local network (a discovery module), keeps at most one connection module to the
// system the operator chose or the saved state names, and delivers both modules' results on the
// message thread through its callback mechanism. Its listeners hear of systems found and lost, of
// each new connection module (whose gateways they then subscribe to) and of touches, which it
// counts per subject and channel. A small state tree remembers the system connected last.
//
//   ZonegramClient client;
//   client.addListener(&systemList);          // told of the module and the systems at once
//   client.startDiscovery();                   // the processor does this last in its constructor
//   client.connectWithSystemName("Stage");     // or connectWithIpAddress("10.0.0.5")
//
// One client per processor. Lives on the message thread: every operation runs there except the
// two state operations, which the host may call on any thread (see there). The worker threads
// never call it; their results arrive through the mechanism's asynchronous update.
#ifndef ZONEGRAM_ZONEGRAMCLIENT_H
#define ZONEGRAM_ZONEGRAMCLIENT_H

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>
#include <mutex>

#include "glue/CoreConnectionModule.h"
#include "glue/CoreDiscoveryModule.h"
#include "glue/IDiscoveryNotificationTarget.h"
#include "juce/JUCECallbackMechanism.h"
#include "util/TouchCounter.h"
#include "util/TouchSubject.h"
#include "zonegram/IZonegramClientSubscriber.h"
#include "zonegram/RecentOwnWrites.h"

class ZonegramClient : public orvacommon::IDiscoveryNotificationTarget {
 public:
  /** The saved state: a tree of this type holding at most one of the two properties. */
  static constexpr char kStateType[] = "ZonegramClient_ZonegramClient";
  /** The system name last passed to connectWithSystemName. */
  static constexpr char kConnectedSystemNameProperty[] = "ZonegramClient_ConnectedSystemName";
  /** The address text last accepted by connectWithIpAddress. */
  static constexpr char kConnectedSystemIpAddressProperty[] = "ZonegramClient_ConnectedSystemIpAddress";
  /** Beside the name, only for a name that is no well-formed UTF-8: its bytes as the system sent
   *  them (binary), which its text (with marks for the bad bytes) cannot give back. Read only
   *  while the name beside it is their text. */
  static constexpr char kConnectedSystemNameBytesProperty[] = "ZonegramClient_ConnectedSystemNameBytes";
  /** The discovery module's query interval. */
  static constexpr zorbel::uint64 kDiscoveryQueryIntervalMicros = 500000;

  /** Builds the members, binds the touch counters, makes the empty state tree; starts nothing. */
  ZonegramClient();
  /** Detaches from discovery, drops the systems, state, counters and listeners (not told), then
   *  deletes the connection module and the discovery module (joining their threads), and last
   *  the mechanism. A restore still waiting to run is made harmless. */
  ~ZonegramClient() override;

  ZonegramClient(const ZonegramClient&) = delete;
  ZonegramClient& operator=(const ZonegramClient&) = delete;

  /** Creates the discovery module on the first call, attaches to it and (re)starts it. */
  void startDiscovery();

  /** Connects by system name (the module finds the system's server by name). The name of a
   *  discovered system, or of the current module, is looked up by the bytes the system sent (which
   *  its text need not give back: see ZorbelStringConversion), any other name by its UTF-8 bytes.
   *  The name of the current module, byte for byte, changes nothing. */
  void connectWithSystemName(const juce::String& systemName);
  /** Connects to a numeric IPv4 or IPv6 address (with an optional "@" interface index) at
   *  processor index 0. false, and nothing changed, for any other text, such as one with a port.
   *  The module is always replaced, also for the current address. */
  bool connectWithIpAddress(const juce::String& ipAddress);

  /** Appends the listener unless it is there already; either way tells it at once of the current
   *  module (if any) and then of every known system in ascending name order. Null is ignored. */
  void addListener(IZonegramClientSubscriber* listener);
  /** Removes the listener (not told); an absent one is ignored. */
  void removeListener(IZonegramClientSubscriber* listener);
  /** The listeners registered now. */
  int getNumListeners() const { return mListeners.size(); }

  /** A module exists and both its gateways report connected. */
  bool isConnected() const;
  /** For log lines about what the connected system sends: the address its control point session
   *  is connected to; while it is not, the address or the name (control characters escaped) the
   *  module was made for; empty without a module. */
  juce::String getConnectedAddressText() const;

  /** Which system the instance is bound to: "name:" and the system name of the last connect by
   *  name, "address:" and the text of the last connect by address; empty before the first. The
   *  key is set before listeners hear of the module made for it. Message thread. */
  const juce::String& getConnectionKey() const { return mConnectionKey; }
  /** The key of the system a saved state (the parent of the client's child) would connect to:
   *  its name when it holds one, else its address, else empty. */
  static juce::String connectionKeyOf(const juce::ValueTree& parent);
  /** The system of a connection key for log lines: its name or address text, control characters
   *  escaped. */
  static juce::String systemOfConnectionKey(const juce::String& key);
  /** Whether restoring the saved state (the parent of the client's child) makes a new module: it
   *  names an address that parses (one that does not leaves the connection as it is), or a name
   *  other than the current module's. Message thread. */
  bool wouldReconnectFor(const juce::ValueTree& parent) const;

  /** The instance's writes to the system lately, which every channel subscriber of the instance
   *  notes and asks about; forgotten with each new module. Message thread. */
  RecentOwnWrites& getRecentOwnWrites() { return mRecentOwnWrites; }

  /** Writes the state tree into the parent's child of type kStateType (made when missing). Any
   *  thread: reads the tree under its own small lock, which the message thread holds only while
   *  it changes the two properties. */
  void getStateInformation(juce::ValueTree& parent) const;
  /** Reads the parent's child of type kStateType and posts the reconnection to the message
   *  thread, always, also when called there; it runs after this call has returned. Any thread. */
  void setStateInformation(const juce::ValueTree& parent);
  /** The same at once, the reconnection included: for a caller on the message thread that has
   *  deferred the restore itself (the processor, for a restore from a host thread). */
  void applyStateInformation(const juce::ValueTree& parent);

  /** Count one touch of the subject on the channel and return its release function. */
  TouchCounter::ReleaseFunction touchXY(int channel);
  TouchCounter::ReleaseFunction touchCrossfade(int channel);
  TouchCounter::ReleaseFunction touchSpread(int channel);
  TouchCounter::ReleaseFunction touchRate(int channel);
  /** The mix level is one per system: always counted on channel 0. */
  TouchCounter::ReleaseFunction touchMixLevel();

  /** The discovery module's result (info null: the system went away). Message thread. */
  void DiscoveryUpdate(const zorbel::String& systemName, const zorbel::ConstMessageRef& info) override;

 private:
  /** Cleared by the destructor; a posted restore runs only while it still names the client.
   *  Written and read on the message thread only. */
  using AliveToken = std::shared_ptr<ZonegramClient*>;

  void bindTouchCallbacks();
  void bindTouchCallbacks(TouchCounter& counter, TouchSubject subject);
  /** Stops and deletes the current module, if any. */
  void dropConnectionModule();
  /** Starts the new module (null: could not be made) and announces it. */
  void startNewConnectionModule(orvacommon::CoreConnectionModule* module);
  /** The client's child of a saved state, logged when missing. */
  static juce::ValueTree savedChildOf(const juce::ValueTree& parent);
  /** The bytes a lookup of the name sends (see connectWithSystemName). */
  zorbel::String bytesOfSystemName(const juce::String& systemName) const;
  /** Connects by name with the bytes the lookup sends. */
  void connectWithSystemName(const juce::String& systemName, const zorbel::String& bytes);
  /** Set the name (with its bytes when its text does not give them) or the address, removing the
   *  other, under the state lock. */
  void rememberSystemName(const juce::String& systemName, const zorbel::String& bytes);
  void rememberIpAddress(const juce::String& ipAddress);
  /** The bytes to look up the name of a saved state (the client's child) by. */
  static zorbel::String savedNameBytesOf(const juce::ValueTree& savedState);
  /** The posted part of setStateInformation, on the message thread. */
  void restoreState(const juce::ValueTree& savedState);

  /** First to the entry that was last when the walk began. */
  template <class Call>
  void forEachListenerForward(const Call& call);
  /** Last to first, continuing at the current last entry when a listener removed itself. */
  template <class Call>
  void forEachListenerBackward(const Call& call);

  zorbel::JUCECallbackMechanism mCallbackMechanism;
  std::unique_ptr<orvacommon::CoreDiscoveryModule> mCoreDiscoveryModule;    // null until discovery starts
  std::unique_ptr<orvacommon::CoreConnectionModule> mCoreConnectionModule;  // null until the first connect
  juce::Array<IZonegramClientSubscriber*> mListeners;  // not owned; in order of addition, no duplicates
  TouchCounter mXYTouchCounter;
  TouchCounter mCrossfadeTouchCounter;
  TouchCounter mSpreadTouchCounter;
  TouchCounter mRateTouchCounter;
  TouchCounter mMixLevelTouchCounter;
  juce::ValueTree mState;
  mutable std::mutex mStateLock;  // guards mState between the message thread and a host thread
  /** A system found: its model name, and its name's bytes as the system sent them. */
  struct DiscoveredSystem {
    juce::String modelName;
    zorbel::String nameBytes;
  };
  std::map<juce::String, DiscoveredSystem> mDiscoveredSystems;  // system name (text) -> system, ascending
  juce::String mConnectionKey;                              // see getConnectionKey
  RecentOwnWrites mRecentOwnWrites;
  AliveToken mAlive;
};

#endif
