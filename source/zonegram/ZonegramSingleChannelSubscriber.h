// ZonegramSingleChannelSubscriber: binds one console channel, one input channel (matrix row) of the
// connected Zonegram system, to the plug-in, both ways. It follows the channel's control points
// (position, maps A and B, crossfade, spread, rate, trajectory and its transport state, the touch
// flags) and three system-wide ones (the active cues of the three cue-list players, the system
// level), and the names of the system's maps and trajectories; it decodes every incoming value
// into one call of its own virtual interface, and its send operations write the channel's values
// back. It keeps no parameter values: the parameter set and the editor's control pane derive from
// it, override the notifications and call the sends.
//
//   class ControlPane : public ZonegramSingleChannelSubscriber {
//     void spreadChanged(float percent) override { spreadSlider.setValue(percent); }
//   };
//   ControlPane pane(client, "Control Pane");
//   pane.subscribeToChannel(2);              // the values of channel 2 arrive during the call
//   pane.sendSpread(slider.getValue() / 100);
//
// On each new connection module of the client it holds the module's two gateways and subscribes
// again; when the client deletes the module, the gateways let it go and it falls back to the null
// gateways (which refuse everything and report not connected) until the next module.
//
// Values as they travel: the crossfade -1 to 1, the spread 0 to 1 (spreadChanged gets 100 times
// it); the sends write their argument unscaled, so callers pass crossfade and spread already
// divided by 100. While the system reports a touch of a subject on this channel, that subject is
// not written back; a position or crossfade without the maps it refers to is never sent; nothing
// bound to a channel is sent while there is no channel (-1).
//
// What the system sends is not trusted to be in range: a position (per axis -1000 to 1000), a
// crossfade (-1 to 1), a spread (0 to 1), a rate (-10 to 10) or a level (-90 to 10 dB) outside its
// range is clamped into it before any notification, and one that is not a number is ignored; the
// first such value of a connection is logged at warning level with the system's address. The map
// and trajectory names are those of the entries the connected system has: an entry it removes
// goes, and all go when the connection goes or another module arrives, so a new system's
// assignment never shows the previous system's name.
//
// A touch the system holds ends when the channel changes (before it does) and when the link goes
// down: a system that still holds it says so again once the new channel's or connection's
// subscriptions are answered. A reported value that is only an earlier write of this instance
// coming back from a system that reports writes back (RecentOwnWrites) is not passed on; one that
// may be either that or the system's own change, on a connection whose system has not shown yet
// whether it reports writes back, is held back for at most RecentOwnWrites::kHoldMillis, until the
// next report of its address shows it stale or the time shows it the system's own (moot, and
// dropped, once the instance writes that address again). A write of another of the instance's
// subscribers, told as the gateway applies it to its values, is no report and always passes. A
// recall is an action, not a value: each one goes to the system on its own, after the writes made
// before it, never merged with another recall of the same player made while connected.
//
// The host writes the position one axis at a time (sendPositionAxis): the other axis is kept as
// the channel holds it. Right after a change of channel the new row has not answered yet, and the
// values at hand are the previous channel's: the axes written then wait for the row's answer (its
// position, maps and transport state) and go out over the row's own position, for at most
// kAnswerWaitMillis. A crossfade written then waits with them, since whether the row takes one
// (both maps assigned) is the new row's to say.
//
// A restore of the host's state holds the sends (holdSends) and lets them go to the system the
// state names once connected to it (releaseHeldSendsTo): each kind of value keeps its latest, and
// is written as it would have been then, on the channel and with the maps, touches and transport
// state known by then; meanwhile the reports of those kinds are not passed on, so that the
// restored values stay what the host shows. The hold ends without writing anything when no
// connection to that system is being made (an address that does not parse, another system chosen
// meanwhile), and when the system has not answered within kAnswerWaitMillis of being connected
// (a channel it has no row for): then the sends are the instance's own again, and the end is
// logged once at warning level with the system's name. A recall held while disconnected goes only
// to the system it was made for (or, made before any connection, to the first one).
//
// Lives on the message thread only, like every gateway delivery and client notice; takes no locks.
// The client must outlive it (its touch handles release into the client's counters).
#ifndef ZONEGRAM_ZONEGRAMSINGLECHANNELSUBSCRIBER_H
#define ZONEGRAM_ZONEGRAMSINGLECHANNELSUBSCRIBER_H

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "automation/IAutomationSubscriber.h"
#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreStub.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "message/Point.h"
#include "util/DeadlineTimer.h"
#include "util/TouchHandle.h"
#include "util/TouchSubject.h"
#include "zonegram/IZonegramClientSubscriber.h"
#include "zonegram/TrajectoryState.h"

class ZonegramClient;

class ZonegramSingleChannelSubscriber : public orvacommon::IControlPointValueSubscriber,
                                        public orvacommon::IAutomationSubscriber,
                                        public IZonegramClientSubscriber {
 public:
  using TouchHandle = ::TouchHandle;

  /** One snapshot recall held while the value gateway was not connected. */
  struct PendingWrite {
    juce::int64 timeStamp;  // wall-clock milliseconds since 1970 of the last write into the record
    orvacommon::ControlPointAddress address;
    orvacommon::ControlPointValue value;
    orvacommon::IControlPointValueSubscriber* writer;  // handed to the gateway: always this subscriber
    juce::String system;  // the connection key of the system it was made for; empty: made before any
  };

  /** The range of a value as it travels, both ends included. */
  struct ValueRange {
    float low;
    float high;
  };

  /** Wall-clock milliseconds since 1970 (juce::Time::currentTimeMillis unless set otherwise). */
  using Clock = std::function<juce::int64()>;

  /** Held pending writes older than this are dropped when the gateway connects. */
  static constexpr juce::int64 kPendingWriteMaxAgeMillis = 10000;
  /** The longest wait for a system's answer: for position axes written right after a change of
   *  channel (from the first one), and for a restore's held sends once their system is connected. */
  static constexpr int kAnswerWaitMillis = 3000;

  /** The axis of the position a write changes. */
  enum class PositionAxis { X, Y };

  /** Registers with the client, which replays its current module at once: the subscriber then
   *  takes its gateways and subscribes channel 0. name appears in log texts ("Plugin Parameters",
   *  "Control Pane"). */
  ZonegramSingleChannelSubscriber(ZonegramClient& client, const juce::String& name);
  /** Leaves the client, drops the pending writes, releases the held touches (MIXLEVEL first, XY
   *  last), drops the map and trajectory entries, then unregisters from the automation gateway and
   *  last from the value gateway (which removes all its subscriptions). */
  ~ZonegramSingleChannelSubscriber() override;

  /** Makes the channel (zero-based; negative: none) current and subscribes anew. An index of
   *  32768 or more is logged and gives no channel. A change to no channel resets the channel
   *  state; a change to another channel does not (its values are overwritten as they arrive). */
  void subscribeToChannel(int channelIndex);

  /** The zero-based channel, -1 when none. */
  int getChannel() const { return mChannel; }
  TrajectoryState getTrajectoryState() const { return mTrajectoryState; }
  bool isTrajectoryPlaying() const { return mTrajectoryState == TrajectoryState::Play; }
  /** which 0: map A, any other value: map B. */
  bool isMapAssigned(int which) const { return ((which == 0) ? mZonegramMapIdA : mZonegramMapIdB) >= 0; }

  // ======== Sends: one address, one value each, through the held value gateway

  /** When map A or map B is assigned and the system reports no touch of the position. */
  void sendPositionUpdate(float x, float y);
  /** One axis of the position (the host's X or Y), with otherAxis the caller's value of the other
   *  one: written over what the channel holds (otherAxis once the channel has answered), as
   *  sendPositionUpdate, unless the channel's trajectory plays (the system moves it then). Until
   *  the row subscribed last has answered its position, maps and transport state, the latest
   *  value of each axis written waits; once it has, they go out over the row's own position, which
   *  the notifications show with them; a row that has not answered within kAnswerWaitMillis of the
   *  first one gets them over the otherAxis values given (logged at warning level). A change of
   *  channel, or a restore holding the sends, drops what waits. */
  void sendPositionAxis(PositionAxis axis, float value, float otherAxis);
  /** -1 to 1; when both maps are assigned and the system reports no touch of the crossfade. */
  void sendCrossfade(float crossfade);
  /** 0 to 1; when the system reports no touch of the spread. */
  void sendSpread(float spread);
  /** When the system reports no touch of the rate. */
  void sendRate(float rate);
  /** Always stored; sent while there is a channel. */
  void sendTrajectoryState(const TrajectoryState& state);
  /** dB; always. */
  void sendMixLevel(float level);
  /** Recalls: sent at once while the value gateway is connected, else held until it connects
   *  (for at most kPendingWriteMaxAgeMillis). */
  void sendMixSnapshot(int snapshot);
  void sendChannelSnapshot(int snapshot);
  void sendSystemSnapshot(int snapshot);

  /** Replaces the wall clock of the pending writes' time stamps (tests). */
  void setClock(Clock clock) { mClock = std::move(clock); }

  /** Passes on the reports held back for RecentOwnWrites::kHoldMillis by now (of the client's
   *  RecentOwnWrites clock). Its timer calls it when the first is due; tests call it once they
   *  have moved that clock. */
  void releaseDueHeldReports();

  // ======== Holding what a restore sends

  /** From now on the sends are held, the latest value of each kind, instead of written. */
  void holdSends();
  /** The held sends go out once the value gateway of the system of that connection key (the
   *  client's getConnectionKey; empty: the connection now) is connected and has answered the
   *  channel's maps and transport state, with onNextModule only on a module made after this call
   *  (the client is about to replace the one it has); until then sends are held still. They are
   *  dropped, and the hold ends, when no module for that system is coming (none now, and
   *  onNextModule false), when a module for another system comes, and kAnswerWaitMillis after
   *  that system's gateway connected without the answers. */
  void releaseHeldSendsTo(const juce::String& connectionKey, bool onNextModule = false);
  bool isHoldingSends() const { return mHoldState != HoldState::None; }
  /** Holding, and the system the held sends go to is named. */
  bool isHoldingSendsForSystem() const { return mHoldState == HoldState::ForSystem; }

  // ======== orvacommon::IControlPointValueSubscriber
  void ControlPointValueUpdated(const orvacommon::ControlPointAddress& address,
                                const orvacommon::ControlPointValue& value) override;
  void MixerGatewayConnectionStateChanged() override;

  // ======== The notifications, for subclasses (empty here)
  virtual void positionChanged(const zorbel::Point& position) { juce::ignoreUnused(position); }
  virtual void zonegramMapNameChanged(bool isMapA, const juce::String& name) { juce::ignoreUnused(isMapA, name); }
  virtual void zonegramMapsChanged(int mapIdA, int mapIdB) { juce::ignoreUnused(mapIdA, mapIdB); }
  /** -1 to 1, as it travels. */
  virtual void crossfadeChanged(float crossfade) { juce::ignoreUnused(crossfade); }
  /** 0 to 100: 100 times the value as it travels. */
  virtual void spreadChanged(float spreadPercent) { juce::ignoreUnused(spreadPercent); }
  virtual void rateChanged(float rate) { juce::ignoreUnused(rate); }
  virtual void trajectoryNameChanged(const juce::String& name) { juce::ignoreUnused(name); }
  /** Negative: none. */
  virtual void trajectoryIdChanged(int trajectoryId) { juce::ignoreUnused(trajectoryId); }
  virtual void trajectoryStateChanged(const TrajectoryState& state) { juce::ignoreUnused(state); }
  /** The active cue of cue-list player 2. */
  virtual void mixSnapshotChanged(int cueId) { juce::ignoreUnused(cueId); }
  /** The active cue of cue-list player 3. */
  virtual void channelSnapshotChanged(int cueId) { juce::ignoreUnused(cueId); }
  /** The active cue of cue-list player 1. */
  virtual void systemSnapshotChanged(int cueId) { juce::ignoreUnused(cueId); }
  /** dB. */
  virtual void mixLevelChanged(float level) { juce::ignoreUnused(level); }

  // ======== orvacommon::IAutomationSubscriber
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
  void AutomationGatewayConnectionStateChanged() override;

  // ======== IZonegramClientSubscriber
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) override;

  /** The Scratch Enable index of a subject's touch on a channel: the subject's first index plus
   *  the channel; 0 for a negative channel. */
  static int scratchIndexForTouch(TouchSubject subject, int channel);
  /** The subject whose index range holds the index; INVALID for none. */
  static TouchSubject touchForScratchIndex(int index);

 protected:
  /** The number after the last "/" of a database path (digits, optionally signed, must start
   *  right after it); none when there is no such number. */
  static std::optional<int> parseIdFromPath(const zorbel::String& path);

 private:
  enum class HoldState { None, Open, ForSystem };
  /** The kinds of value a restore's sends are held by, in no particular order. */
  enum HeldKind {
    kHeldPosition,
    kHeldCrossfade,
    kHeldSpread,
    kHeldRate,
    kHeldTrajectoryState,
    kHeldMixLevel,
    kHeldSystemSnapshot,
    kHeldMixSnapshot,
    kHeldChannelSnapshot,
    kNumHeldKinds
  };
  /** The latest held value of one kind: x (and y for the position); numbers as floats, which
   *  hold every state and snapshot number exactly. */
  struct HeldSend {
    bool held = false;
    unsigned order = 0;  // when the kind was first held: the sends go out in that order
    float x = 0.0f;
    float y = 0.0f;
  };

  /** What was written since the last subscription of a channel, before its row answered, and
   *  depends on the row's own values: the position's axes (each goes over the other as the row
   *  holds it) and the crossfade (which goes only to a row with both maps). */
  struct PositionWait {
    bool open = false;                      // subscribed; the row has not answered all it needs yet
    std::optional<float> x;                 // the latest X written meanwhile
    std::optional<float> y;                 // the latest Y
    std::optional<float> crossfade;         // the latest crossfade, as sent (-1 .. 1)
    zorbel::Point given;                    // the caller's values of the axes not written
    std::optional<zorbel::Point> answered;  // the row's position, once answered
  };

  /** True (and the value kept) while sends are held. */
  bool holdSend(HeldKind kind, float x, float y = 0.0f);
  /** Writes the held sends once their system is connected and the channel's facts are known;
   *  otherwise, connected to it, bounds the wait. */
  void maybeReleaseHeldSends();
  void dropHeldSends();
  /** Why a hold ends with nothing written. */
  enum class HoldEnd { NoConnection, Unanswered };
  /** The hold ends with its sends dropped, logged with the system's name (once: the hold is gone
   *  then; not at all when it named no system). */
  void endHoldUndelivered(HoldEnd why);
  /** The held sends' system did not answer in time. */
  void holdDeadlinePassed();
  /** The written axes over the point: what the host is to see of a position while axes wait. */
  zorbel::Point withWaitingAxes(const zorbel::Point& position) const;
  /** Closes the wait; what waited, if anything, goes out over the row's answer (gaveUp without
   *  one: over the caller's values). */
  void endPositionWait(bool gaveUp);
  /** Whether a report of the address is of a kind whose restored value waits to be sent. */
  bool isHeldKindReport(const orvacommon::ControlPointAddress& address) const;
  /** Counts the channel's maps and transport state as answered by the gateway held now. */
  void noteChannelFact(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);
  /** Releases the touches the system holds on the channel, and with the mix level's. */
  void releaseSystemTouches(bool withMixLevel);
  /** Maps ids, the trajectory id and transport state cleared, each with its notification; spread
   *  and rate to 0; the channel's touches (not the mix level's) released. */
  void resetChannelState();
  /** Drops the value subscriptions and makes them anew for the current channel: the system-wide
   *  values, then, with a channel, the channel's own. Only on a connection's value stack. */
  void subscribeCurrentChannel();
  void subscribe(orvacommon::IControlPointValueUpdateGateway& gateway, const orvacommon::ControlPointAddress& address,
                 const char* expression);
  /** The decoding of one reported value into the notifications. */
  void dispatchValue(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);
  void touchChanged(int scratchIndex, bool touched);
  void mapAssignmentChanged(bool isMapA, const orvacommon::ControlPointValue& value);
  /** The name of the entry of the id; empty while the system has reported none. */
  static juce::String nameOf(const std::map<int, orvacommon::CoreStub>& entries, int id);
  /** Drops the map and trajectory entries (the connection went, or the system changed); the
   *  assigned ones' names are reported empty. */
  void forgetEntries();
  /** The value, clamped into the range; none when it is not a number. The first value out of
   *  range on a connection is logged at warning level with the system's address. */
  std::optional<float> valueWithin(const orvacommon::ControlPointAddress& address, float value,
                                   const ValueRange& range);
  /** The address of a channel-bound control point of this channel, or none without a channel. */
  std::optional<orvacommon::ControlPointAddress> channelAddress(zorbel::uint16 k0, zorbel::uint16 k1,
                                                                zorbel::uint16 k2 = 0) const;
  void holdReport(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);
  /** The held report of the address goes, if there is one (a newer report makes it moot). */
  void dropHeldReport(const orvacommon::ControlPointAddress& address);
  void send(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
            zorbel::uint32 flags = 0);
  void sendOrQueueValue(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);
  juce::int64 now() const;

  ZonegramClient* mClient;  // not owned
  juce::String mName;
  zorbel::int16 mChannel;                             // zero-based matrix row; -1: none
  // By id, from "default/maps/<id>" and "default/traj/<id>": the entries the connected system
  // has, as long as it has them.
  std::map<int, orvacommon::CoreStub> mZonegramMaps;
  std::map<int, orvacommon::CoreStub> mTrajectories;
  int mZonegramMapIdA;                                // negative: not assigned
  int mZonegramMapIdB;
  int mTrajectoryId;  // negative: none
  TouchHandle mXYTouch;
  TouchHandle mCrossfadeTouch;
  TouchHandle mSpreadTouch;
  TouchHandle mRateTouch;
  TouchHandle mMixLevelTouch;
  TrajectoryState mTrajectoryState;
  std::vector<PendingWrite> mPendingWrites;
  Clock mClock;
  bool mWarnedOfValueOutOfRange = false;  // on this connection
  juce::String mModuleKey;  // the client's connection key of the module whose gateways are held
  unsigned mChannelFacts = 0;  // the channel's facts the gateway answered since the last subscription
  HoldState mHoldState = HoldState::None;
  juce::String mHeldFor;  // HoldState::ForSystem: the connection key the held sends go to
  bool mHeldAwaitsModule = false;  // ... on a module made after the release was asked for
  std::array<HeldSend, kNumHeldKinds> mHeld;
  unsigned mHeldOrder = 0;
  /** A report held back by the own-write guard, with when it arrived (RecentOwnWrites clock). */
  struct HeldReport {
    orvacommon::ControlPointAddress address;
    orvacommon::ControlPointValue value;
    juce::int64 millis;
    juce::uint64 writes;  // the instance's writes of the address by then (RecentOwnWrites::writesOf)
  };
  /** Calls releaseDueHeldReports when the first held report is due. */
  struct HeldReportTimer : juce::Timer {
    explicit HeldReportTimer(ZonegramSingleChannelSubscriber& s) : owner(s) {}
    void timerCallback() override { owner.releaseDueHeldReports(); }
    ZonegramSingleChannelSubscriber& owner;
  };
  std::vector<HeldReport> mHeldReports;  // at most one per address: the channel's few
  bool mReleasingHeldReport = false;     // the report being delivered now was held: not asked again
  PositionWait mPositionWait;
  // Last: they call into the members above, and go first.
  HeldReportTimer mHeldReportTimer{*this};
  DeadlineTimer mPositionDeadline{[this] { endPositionWait(true); }};
  DeadlineTimer mHoldDeadline{[this] { holdDeadlinePassed(); }};
};

#endif
