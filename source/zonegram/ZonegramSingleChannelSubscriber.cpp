#include "zonegram/ZonegramSingleChannelSubscriber.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "glue/CoreConnectionModule.h"
#include "util/ZorbelStringConversion.h"
#include "zonegram/RecentOwnWrites.h"
#include "zonegram/ZonegramClient.h"

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using namespace orvacommon;  // the keyword tokens CPK_...

namespace {

constexpr char kIndexOutOfBounds[] = "Index out-of-bounds ({})";
constexpr char kReturnedError[] = "{} returned error: {}";
constexpr char kRemoveAllExpression[] = "mixerGateway->RemoveAllMixerSubscriptions(this)";
constexpr char kAddExpression[] = "mixerGateway->AddMixerSubscription(orvacommon::SingleAddressSet(addr), this)";
constexpr char kAddScratchExpression[] =
    "mixerGateway->AddMixerSubscription(orvacommon::SingleAddressSet(addrBegin), this)";
constexpr char kAddMapsExpression[] =
    "GetAutomationGateway()->AddAutomationSubscription( CUEPROJECT_NODENAME_DEFAULT \"/\" "
    "CUEPROJECT_NODENAME_ZONEGRAMS \"/*\", {}, this, false)";
constexpr char kAddTrajectoriesExpression[] =
    "GetAutomationGateway()->AddAutomationSubscription( CUEPROJECT_NODENAME_DEFAULT \"/\" "
    "CUEPROJECT_NODENAME_TRAJECTORIES \"/*\", {}, this, false)";
constexpr char kInvalidTouchSubject[] = "Invalid touch subject: {}";
constexpr char kUnknownCueListPlayer[] = "Unknown cuelistplayer id ({})";
constexpr char kFailedToParseId[] = "Failed to parse zonegram ID from path";
constexpr char kInvalidId[] = "Invalid zonegram ID from path";
constexpr char kFailedToParseMap[] = "Failed to parse zonegram object";
constexpr char kFailedToParseTrajectory[] = "Failed to parse trajectory object";
constexpr char kMixerGatewayState[] = "MixerGateway for {} {}";
constexpr char kAutomationGatewayState[] = "AutomationGateway for {} {}";
constexpr char kConnected[] = "connected";
constexpr char kDisconnected[] = "disconnected";
constexpr char kValueOutOfRange[] =
    "Value out of range from {}: {} = {}, kept within {} to {} (not a number: ignored); further ones of this "
    "connection are not logged";

constexpr char kHeldSendsNoConnection[] = "Restored values for [{}] not sent: no connection to it is being made";
constexpr char kHeldSendsUnanswered[] =
    "Restored values for [{}] not sent: it has not answered channel {} within {} ms of connecting";
constexpr char kPositionUnanswered[] =
    "Channel {} of [{}] has not answered its position within {} ms: the axes written go over the host's values";

constexpr char kMapsPattern[] = "default/maps/*";
constexpr char kTrajectoriesPattern[] = "default/traj/*";
constexpr char kMapsPathStart[] = "default/maps";
constexpr char kTrajectoriesPathStart[] = "default/traj";

// The ranges of the values as they travel (those of the host parameters they reach): what the
// system sends outside them is clamped into them, and what is not a number is ignored.
constexpr ZonegramSingleChannelSubscriber::ValueRange kPositionRange{-1000.0f, 1000.0f};  // each axis
constexpr ZonegramSingleChannelSubscriber::ValueRange kCrossfadeRange{-1.0f, 1.0f};
constexpr ZonegramSingleChannelSubscriber::ValueRange kSpreadRange{0.0f, 1.0f};
constexpr ZonegramSingleChannelSubscriber::ValueRange kRateRange{-10.0f, 10.0f};
constexpr ZonegramSingleChannelSubscriber::ValueRange kLevelRange{-90.0f, 10.0f};  // dB

/** One past the largest channel index: the channel is kept in 16 bits. */
constexpr int kChannelLimit = 32768;

/** The values held sends wait for the system's answer of: the channel's maps and transport state,
 *  and each held kind's own value (so that one the system holds already need not be written). */
constexpr unsigned kFactMapA = 1;
constexpr unsigned kFactMapB = 2;
constexpr unsigned kFactStatus = 4;
constexpr unsigned kFactPosition = 8;
constexpr unsigned kFactCrossfade = 16;
constexpr unsigned kFactSpread = 32;
constexpr unsigned kFactRate = 64;
constexpr unsigned kFactLevel = 128;
constexpr unsigned kChannelFacts = kFactMapA | kFactMapB | kFactStatus;
/** What a position axis written right after a change of channel waits for. */
constexpr unsigned kPositionFacts = kChannelFacts | kFactPosition;

/** The cue-list players of the three snapshot families. */
constexpr zorbel::uint16 kSystemSnapshotPlayer = 1;
constexpr zorbel::uint16 kMixSnapshotPlayer = 2;
constexpr zorbel::uint16 kChannelSnapshotPlayer = 3;

/** The Scratch Enable index ranges of the touch subjects, by subject number: [first, end). */
struct ScratchRange {
  int first;
  int end;
};
constexpr ScratchRange kScratchRanges[] = {{0, 32}, {32, 64}, {64, 96}, {96, 128}, {128, 160}, {160, 161}};

// The categories an incoming address is recognised by (keywords only; the index tokens of these
// templates are left 0, which IsSameCategoryAs does not compare).
const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position);
const ControlPointAddress kMapIdA(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A);
const ControlPointAddress kMapIdB(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B);
const ControlPointAddress kCrossfade(CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade);
const ControlPointAddress kSpread(CPK_MatrixRow, CPK_Trajectory, CPK_Spread);
const ControlPointAddress kRate(CPK_MatrixRow, CPK_Trajectory, CPK_Rate);
const ControlPointAddress kTrajectoryId(CPK_MatrixRow, CPK_Trajectory, CPK_ID);
const ControlPointAddress kTrajectoryStatus(CPK_MatrixRow, CPK_Trajectory, CPK_Status);
const ControlPointAddress kScratchEnable(CPK_Scratch, CPK_Enable);
const ControlPointAddress kActiveCue(CPK_CueListPlayer, CPK_Active, CPK_Cue, CPK_ID);
const ControlPointAddress kSystemLevel(CPK_System, CPK_Level);

/** The category with its first index token set. */
ControlPointAddress WithIndex(const ControlPointAddress& category, zorbel::uint16 index) {
  ControlPointAddress a(category);
  a.SetToken(category.GetNumKeywords(), index);
  return a;
}

int Int32Or(const ControlPointValue& value, int otherwise) {
  return (value.GetType() == CPV_TYPE_INT32) ? value.GetInt32() : otherwise;
}

}  // namespace

ZonegramSingleChannelSubscriber::ZonegramSingleChannelSubscriber(ZonegramClient& client, const juce::String& name)
    : mClient(&client),
      mName(name),
      mChannel(0),
      mZonegramMapIdA(-1),
      mZonegramMapIdB(-1),
      mTrajectoryId(-1),
      mTrajectoryState(TrajectoryState::None) {
  mClient->addListener(this);
}

ZonegramSingleChannelSubscriber::~ZonegramSingleChannelSubscriber() {
  mClient->removeListener(this);
  // The members go in reverse order: the pending writes, the touch handles (MIXLEVEL first), the
  // entries and the name; then the bases unregister from the automation and the value gateway.
}

// ======== Connection modules and subscriptions

void ZonegramSingleChannelSubscriber::coreConnectionModuleCreated(CoreConnectionModule& module) {
  // Touches of the old system end with it; the new one reports its own with the subscriptions.
  releaseSystemTouches(true);
  mModuleKey = mClient->getConnectionKey();
  if (mHoldState == HoldState::ForSystem) {
    if (mModuleKey != mHeldFor)
      endHoldUndelivered(HoldEnd::NoConnection);
    else
      mHeldAwaitsModule = false;
  }
  ChangeAutomationGateway(module.GetAutomationGateway());
  ChangeGateway(module.GetMixerGateway(), false);
  // Another system, or the same one anew: its names come with its entries, its values are
  // checked (and reported) afresh.
  forgetEntries();
  mWarnedOfValueOutOfRange = false;
  // Also without a channel: the system-wide values (cues, level) are followed then too, as after
  // subscribeToChannel(-1); otherwise a new connection would leave such an instance deaf to them.
  subscribeCurrentChannel();

  IAutomationUpdateGateway* automation = GetAutomationGateway();
  const zorbel::status_t maps =
      automation->AddAutomationSubscription(kMapsPattern, zorbel::ConstQueryFilterRef(), this, false);
  if (maps.IsError()) SPDLOG_ERROR(kReturnedError, kAddMapsExpression, maps.GetText());
  const zorbel::status_t trajectories =
      automation->AddAutomationSubscription(kTrajectoriesPattern, zorbel::ConstQueryFilterRef(), this, false);
  if (trajectories.IsError()) SPDLOG_ERROR(kReturnedError, kAddTrajectoriesExpression, trajectories.GetText());
}

void ZonegramSingleChannelSubscriber::subscribeToChannel(int channelIndex) {
  if (channelIndex >= kChannelLimit) SPDLOG_ERROR(kIndexOutOfBounds, channelIndex);
  // Every negative index is "no channel": one below -32768 must not wrap into a real row.
  const zorbel::int16 next = zorbel::int16(((channelIndex < 0) || (channelIndex >= kChannelLimit)) ? -1 : channelIndex);
  // The touches the system holds on the old channel end while it is still the channel, so that
  // their ends are told for it; the new channel's flags come with its subscription.
  if (next != mChannel) releaseSystemTouches(false);
  mChannel = next;
  if (mChannel < 0) resetChannelState();
  subscribeCurrentChannel();
}

void ZonegramSingleChannelSubscriber::subscribeCurrentChannel() {
  // What waited for the row subscribed before is not for this one.
  mPositionWait = PositionWait();
  mPositionDeadline.clear();
  // A report held back belongs to the channel and the connection it came on; the new ones'
  // values come with the subscriptions.
  mHeldReports.clear();
  mHeldReportTimer.stopTimer();
  // Only the connection's own value stack is subscribed; the null gateway and others are not.
  auto* mixerGateway = dynamic_cast<CompleteControlPointValueUpdateGateway*>(GetRegisteredGateway());
  if (mixerGateway == nullptr) return;
  // Answered anew (at once for the values the gateway holds): before the first subscription.
  mChannelFacts = 0;
  mPositionWait.open = (mChannel >= 0);
  if (mixerGateway->HasMixerSubscriptions(this)) {
    const zorbel::status_t removed = mixerGateway->RemoveAllMixerSubscriptions(this);
    if (removed.IsError()) SPDLOG_ERROR(kReturnedError, kRemoveAllExpression, removed.GetText());
  }

  subscribe(*mixerGateway, WithIndex(kActiveCue, kMixSnapshotPlayer), kAddExpression);
  subscribe(*mixerGateway, WithIndex(kActiveCue, kChannelSnapshotPlayer), kAddExpression);
  subscribe(*mixerGateway, WithIndex(kActiveCue, kSystemSnapshotPlayer), kAddExpression);
  subscribe(*mixerGateway, kSystemLevel, kAddExpression);
  if (mChannel < 0) return;

  const zorbel::uint16 ch = zorbel::uint16(mChannel);
  for (const ControlPointAddress* category :
       {&kPosition, &kMapIdA, &kMapIdB, &kCrossfade, &kSpread, &kRate, &kTrajectoryId, &kTrajectoryStatus})
    subscribe(*mixerGateway, WithIndex(*category, ch), kAddExpression);
  for (TouchSubject subject : {TouchSubject::XY, TouchSubject::CROSSFADE, TouchSubject::SPREAD, TouchSubject::RATE}) {
    // A channel past a subject's range would name another subject's flag: such channels have none.
    const ScratchRange& range = kScratchRanges[int(subject)];
    if (mChannel < range.end - range.first)
      subscribe(*mixerGateway, WithIndex(kScratchEnable, zorbel::uint16(scratchIndexForTouch(subject, mChannel))),
                kAddScratchExpression);
  }
  subscribe(*mixerGateway, WithIndex(kScratchEnable, zorbel::uint16(scratchIndexForTouch(TouchSubject::MIXLEVEL, 0))),
            kAddScratchExpression);
}

void ZonegramSingleChannelSubscriber::subscribe(IControlPointValueUpdateGateway& gateway,
                                                const ControlPointAddress& address, const char* expression) {
  const zorbel::status_t added = gateway.AddMixerSubscription(SingleAddressSet(address), this);
  if (added.IsError()) SPDLOG_ERROR(kReturnedError, expression, added.GetText());
}

void ZonegramSingleChannelSubscriber::resetChannelState() {
  mZonegramMapIdA = -1;
  mZonegramMapIdB = -1;
  zonegramMapsChanged(-1, -1);
  zonegramMapNameChanged(true, {});
  zonegramMapNameChanged(false, {});
  mTrajectoryId = -1;
  trajectoryIdChanged(-1);
  trajectoryNameChanged({});
  mTrajectoryState = TrajectoryState::None;
  trajectoryStateChanged(mTrajectoryState);
  spreadChanged(0.0f);
  rateChanged(0.0f);
  releaseSystemTouches(false);
}

void ZonegramSingleChannelSubscriber::releaseSystemTouches(bool withMixLevel) {
  mXYTouch.release();
  mCrossfadeTouch.release();
  mSpreadTouch.release();
  mRateTouch.release();
  if (withMixLevel) mMixLevelTouch.release();
}

// ======== Values from the system

void ZonegramSingleChannelSubscriber::ControlPointValueUpdated(const ControlPointAddress& address,
                                                               const ControlPointValue& value) {
  // A system that tells every subscriber of every change reports this instance's writes back: an
  // earlier one arriving after a later one was made would set the host back for a moment. One held
  // back before is moot now: this report is the newer. A held one let go is the system's own. A
  // write of the instance's other subscriber, applied to the gateway's values as it goes out, is
  // no report of the system's: it passes, and asks nothing.
  if (!mReleasingHeldReport) {
    dropHeldReport(address);
    if (!GetGateway()->IsApplyingSubscriberWrite()) {
      RecentOwnWrites& writes = mClient->getRecentOwnWrites();
      switch (writes.classify(address, value, writes.now())) {
        case RecentOwnWrites::Report::kDrop:
          return;
        case RecentOwnWrites::Report::kHold:
          holdReport(address, value);
          return;
        case RecentOwnWrites::Report::kPass:
          break;
      }
    }
  }
  mReleasingHeldReport = false;
  if (isHoldingSends()) {
    noteChannelFact(address, value);
    const bool held = isHeldKindReport(address);
    // A fact that is held too (the transport state) still counts as answered; its value is not
    // shown, since the restored one will be written over it.
    if (!held) dispatchValue(address, value);
    maybeReleaseHeldSends();
    return;
  }
  dispatchValue(address, value);
  noteChannelFact(address, value);
}

void ZonegramSingleChannelSubscriber::holdReport(const ControlPointAddress& address, const ControlPointValue& value) {
  const RecentOwnWrites& writes = mClient->getRecentOwnWrites();
  mHeldReports.push_back({address, value, writes.now(), writes.writesOf(address)});
  if (!mHeldReportTimer.isTimerRunning()) mHeldReportTimer.startTimer(int(RecentOwnWrites::kHoldMillis));
}

void ZonegramSingleChannelSubscriber::dropHeldReport(const ControlPointAddress& address) {
  for (size_t i = 0; i < mHeldReports.size(); i++) {
    if (mHeldReports[i].address == address) {
      mHeldReports.erase(mHeldReports.begin() + std::ptrdiff_t(i));
      return;
    }
  }
}

void ZonegramSingleChannelSubscriber::releaseDueHeldReports() {
  RecentOwnWrites& writes = mClient->getRecentOwnWrites();
  // One at a time: what a report sets off (a change of channel) may drop the others.
  for (;;) {
    const juce::int64 t = writes.now();
    size_t due = mHeldReports.size();
    for (size_t i = 0; (i < mHeldReports.size()) && (due == mHeldReports.size()); i++)
      if (t - mHeldReports[i].millis >= RecentOwnWrites::kHoldMillis) due = i;
    if (due == mHeldReports.size()) break;
    const HeldReport report = mHeldReports[due];
    mHeldReports.erase(mHeldReports.begin() + std::ptrdiff_t(due));
    // The instance wrote the address again meanwhile: the host's value is newer.
    if (writes.writesOf(report.address) != report.writes) continue;
    // No report of the latest write followed: the system's own change.
    writes.heldReportTimedOut();
    mReleasingHeldReport = true;
    ControlPointValueUpdated(report.address, report.value);
  }
  mHeldReportTimer.stopTimer();
  if (mHeldReports.empty()) return;
  juce::int64 first = mHeldReports[0].millis;
  for (const HeldReport& r : mHeldReports) first = std::min(first, r.millis);
  const juce::int64 wait = first + RecentOwnWrites::kHoldMillis - writes.now();
  mHeldReportTimer.startTimer(int(juce::jlimit<juce::int64>(1, RecentOwnWrites::kHoldMillis, wait)));
}

void ZonegramSingleChannelSubscriber::dispatchValue(const ControlPointAddress& address,
                                                    const ControlPointValue& value) {
  const zorbel::uint32 type = value.GetType();
  if (address.IsSameCategoryAs(kPosition)) {
    if (type != CPV_TYPE_POINT) return;
    const zorbel::Point p = value.GetPoint();
    const std::optional<float> x = valueWithin(address, p.x, kPositionRange);
    const std::optional<float> y = valueWithin(address, p.y, kPositionRange);
    if (x && y) {
      // While axes wait for this answer, the host keeps them and takes the rest from the row.
      if (mPositionWait.open) mPositionWait.answered = zorbel::Point(*x, *y);
      positionChanged(withWaitingAxes(zorbel::Point(*x, *y)));
    }
  } else if (address.IsSameCategoryAs(kMapIdA)) {
    mapAssignmentChanged(true, value);
  } else if (address.IsSameCategoryAs(kMapIdB)) {
    mapAssignmentChanged(false, value);
  } else if (address.IsSameCategoryAs(kCrossfade)) {
    if (type != CPV_TYPE_FLOAT) return;
    if (const auto crossfade = valueWithin(address, value.GetFloat(), kCrossfadeRange)) crossfadeChanged(*crossfade);
  } else if (address.IsSameCategoryAs(kSpread)) {
    if (type != CPV_TYPE_FLOAT) return;
    if (const auto spread = valueWithin(address, value.GetFloat(), kSpreadRange)) spreadChanged(100.0f * *spread);
  } else if (address.IsSameCategoryAs(kRate)) {
    if (type != CPV_TYPE_FLOAT) return;
    if (const auto rate = valueWithin(address, value.GetFloat(), kRateRange)) rateChanged(*rate);
  } else if (address.IsSameCategoryAs(kTrajectoryId)) {
    mTrajectoryId = Int32Or(value, -1);
    trajectoryIdChanged(mTrajectoryId);
    trajectoryNameChanged(nameOf(mTrajectories, mTrajectoryId));
  } else if (address.IsSameCategoryAs(kTrajectoryStatus)) {
    if (type != CPV_TYPE_INT32) return;
    mTrajectoryState = TrajectoryState(value.GetInt32());
    trajectoryStateChanged(mTrajectoryState);
  } else if (address.IsSameCategoryAs(kScratchEnable)) {
    // Anything but true is no touch: the unset value a gateway reports as its link goes included.
    touchChanged(address.GetIndex(0), (type == CPV_TYPE_BOOL) && value.GetBool());
  } else if (address.IsSameCategoryAs(kActiveCue)) {
    if (type != CPV_TYPE_INT32) return;
    const zorbel::uint16 player = address.GetIndex(0);
    switch (player) {
      case kMixSnapshotPlayer: mixSnapshotChanged(value.GetInt32()); break;
      case kChannelSnapshotPlayer: channelSnapshotChanged(value.GetInt32()); break;
      case kSystemSnapshotPlayer: systemSnapshotChanged(value.GetInt32()); break;
      default: SPDLOG_WARN(kUnknownCueListPlayer, player); break;
    }
  } else if (address.IsSameCategoryAs(kSystemLevel)) {
    if (type != CPV_TYPE_FLOAT) return;
    if (const auto level = valueWithin(address, value.GetFloat(), kLevelRange)) mixLevelChanged(*level);
  }
}

std::optional<float> ZonegramSingleChannelSubscriber::valueWithin(const ControlPointAddress& address, float value,
                                                                  const ValueRange& range) {
  const bool isNumber = !std::isnan(value);
  if (isNumber && (value >= range.low) && (value <= range.high)) return value;
  if (!mWarnedOfValueOutOfRange) {
    mWarnedOfValueOutOfRange = true;
    SPDLOG_WARN(kValueOutOfRange, mClient->getConnectedAddressText().toStdString(), address.ToString().GetChars(),
                value, range.low, range.high);
  }
  if (!isNumber) return std::nullopt;
  return juce::jlimit(range.low, range.high, value);
}

void ZonegramSingleChannelSubscriber::mapAssignmentChanged(bool isMapA, const ControlPointValue& value) {
  (isMapA ? mZonegramMapIdA : mZonegramMapIdB) = Int32Or(value, -1);
  zonegramMapsChanged(mZonegramMapIdA, mZonegramMapIdB);
  zonegramMapNameChanged(isMapA, nameOf(mZonegramMaps, isMapA ? mZonegramMapIdA : mZonegramMapIdB));
}

void ZonegramSingleChannelSubscriber::touchChanged(int scratchIndex, bool touched) {
  const TouchSubject subject = touchForScratchIndex(scratchIndex);
  TouchHandle* handle = nullptr;
  switch (subject) {
    case TouchSubject::XY: handle = &mXYTouch; break;
    case TouchSubject::CROSSFADE: handle = &mCrossfadeTouch; break;
    case TouchSubject::SPREAD: handle = &mSpreadTouch; break;
    case TouchSubject::RATE: handle = &mRateTouch; break;
    case TouchSubject::MIXLEVEL: handle = &mMixLevelTouch; break;
    default: SPDLOG_WARN(kInvalidTouchSubject, getTouchSubjectName(subject)); return;
  }
  if (!touched) {
    handle->release();
    return;
  }
  // The channel part of the index is not used: touches count on this subscriber's own channel.
  const int ch = mChannel;
  switch (subject) {
    case TouchSubject::XY: *handle = mClient->touchXY(ch); break;
    case TouchSubject::CROSSFADE: *handle = mClient->touchCrossfade(ch); break;
    case TouchSubject::SPREAD: *handle = mClient->touchSpread(ch); break;
    case TouchSubject::RATE: *handle = mClient->touchRate(ch); break;
    default: *handle = mClient->touchMixLevel(); break;
  }
}

int ZonegramSingleChannelSubscriber::scratchIndexForTouch(TouchSubject subject, int channel) {
  if ((channel < 0) || (int(subject) < 0) || (int(subject) >= int(std::size(kScratchRanges)))) return 0;
  return kScratchRanges[int(subject)].first + channel;
}

TouchSubject ZonegramSingleChannelSubscriber::touchForScratchIndex(int index) {
  for (int s = 0; s < int(std::size(kScratchRanges)); s++)
    if ((index >= kScratchRanges[s].first) && (index < kScratchRanges[s].end)) return TouchSubject(s);
  return TouchSubject::INVALID;
}

// ======== Automation entries

std::optional<int> ZonegramSingleChannelSubscriber::parseIdFromPath(const zorbel::String& path) {
  const char* chars = path.GetChars();
  const char* slash = strrchr(chars, '/');
  if ((slash == nullptr) || (slash[1] == '\0')) return std::nullopt;
  const char* p = slash + 1;
  const bool negative = (*p == '-');
  if ((*p == '-') || (*p == '+')) p++;
  if ((*p < '0') || (*p > '9')) return std::nullopt;
  juce::int64 magnitude = 0;
  for (; (*p >= '0') && (*p <= '9'); p++) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > juce::int64(std::numeric_limits<int>::max()) + 1) return std::nullopt;  // no int holds it
  }
  const juce::int64 id = negative ? -magnitude : magnitude;
  if (id > std::numeric_limits<int>::max()) return std::nullopt;
  return int(id);
}

void ZonegramSingleChannelSubscriber::AutomationEntryUpdated(const zorbel::String& path,
                                                             const zorbel::MessageRef& entry) {
  const bool isMap = (strncmp(path.GetChars(), kMapsPathStart, sizeof(kMapsPathStart) - 1) == 0);
  const bool isTrajectory = (strncmp(path.GetChars(), kTrajectoriesPathStart, sizeof(kTrajectoriesPathStart) - 1) == 0);
  if (!isMap && !isTrajectory) return;

  const std::optional<int> id = parseIdFromPath(path);
  if (!id) {
    SPDLOG_ERROR(kFailedToParseId);
    return;
  }
  if (*id < 0) {
    SPDLOG_ERROR(kInvalidId);
    return;
  }
  std::map<int, CoreStub>& entries = isMap ? mZonegramMaps : mTrajectories;
  juce::String name;  // a removed entry names nothing any more
  if (entry() == nullptr) {
    if (entries.erase(*id) == 0) return;
  } else {
    CoreStub& object = entries[*id];
    if (object.SetFromArchive(*entry()).IsError()) {
      SPDLOG_ERROR(isMap ? kFailedToParseMap : kFailedToParseTrajectory);
      return;
    }
    name = toJuceString(object.GetName());
  }
  if (isMap) {
    if (*id == mZonegramMapIdA)
      zonegramMapNameChanged(true, name);
    else if (*id == mZonegramMapIdB)
      zonegramMapNameChanged(false, name);
  } else if (*id == mTrajectoryId) {
    trajectoryNameChanged(name);
  }
}

juce::String ZonegramSingleChannelSubscriber::nameOf(const std::map<int, CoreStub>& entries, int id) {
  const auto it = entries.find(id);
  return (it == entries.end()) ? juce::String() : toJuceString(it->second.GetName());
}

void ZonegramSingleChannelSubscriber::forgetEntries() {
  if (mZonegramMaps.empty() && mTrajectories.empty()) return;
  mZonegramMaps.clear();
  mTrajectories.clear();
  // The assignments stay until the system reports them again; the names they showed are gone.
  if (mZonegramMapIdA >= 0) zonegramMapNameChanged(true, {});
  if (mZonegramMapIdB >= 0) zonegramMapNameChanged(false, {});
  if (mTrajectoryId >= 0) trajectoryNameChanged({});
}

// ======== Connection state

void ZonegramSingleChannelSubscriber::MixerGatewayConnectionStateChanged() {
  const bool connected = GetGateway()->IsConnected();
  SPDLOG_INFO(kMixerGatewayState, mName.toStdString(), connected ? kConnected : kDisconnected);
  if (!connected) {
    // No system holds a touch over a link that is down, and a report held back is of the link
    // that went.
    releaseSystemTouches(true);
    // A restore's wait for its system's answers counts from its next connection.
    mHoldDeadline.clear();
    mHeldReports.clear();
    mHeldReportTimer.stopTimer();
    return;
  }
  mWarnedOfValueOutOfRange = false;  // a new connection: its first value out of range is reported
  const juce::int64 t = now();
  // Taken out first: a write may reach this subscriber again. Recalls made for another system
  // wait for it (while fresh); those made before any connection go to this one.
  std::vector<PendingWrite> pending;
  pending.swap(mPendingWrites);
  for (PendingWrite& w : pending) {
    if (t > w.timeStamp + kPendingWriteMaxAgeMillis) continue;
    if (w.system.isNotEmpty() && (w.system != mModuleKey)) {
      mPendingWrites.push_back(std::move(w));
      continue;
    }
    // Each recall on its own, in order: two of one player are two recalls.
    zorbel::uint32 flags = CPV_WRITE_FLAG_AFTER_PENDING_WRITES;
    RecentOwnWrites& writes = mClient->getRecentOwnWrites();
    writes.noteWrite(w.address, w.value, writes.now());
    (void)GetGateway()->SetControlPointValues(SingleAddressSet(w.address), SingleValueSet(w.value), w.writer, flags);
  }
  maybeReleaseHeldSends();
}

void ZonegramSingleChannelSubscriber::AutomationGatewayConnectionStateChanged() {
  const bool connected = GetAutomationGateway()->IsConnected();
  SPDLOG_INFO(kAutomationGatewayState, mName.toStdString(), connected ? kConnected : kDisconnected);
  // The entries went with the connection; a new one delivers them all again.
  if (!connected) forgetEntries();
}

// ======== Sends

std::optional<ControlPointAddress> ZonegramSingleChannelSubscriber::channelAddress(zorbel::uint16 k0, zorbel::uint16 k1,
                                                                                   zorbel::uint16 k2) const {
  // Without a channel the row token would be 0xFFFF, a row that does not exist: nothing is sent.
  if (mChannel < 0) return std::nullopt;
  return WithIndex(ControlPointAddress(k0, k1, k2), zorbel::uint16(mChannel));
}

void ZonegramSingleChannelSubscriber::send(const ControlPointAddress& address, const ControlPointValue& value,
                                           zorbel::uint32 flags) {
  // A write that goes nowhere (no link) has no report to come back.
  if (GetGateway()->IsConnected()) {
    RecentOwnWrites& writes = mClient->getRecentOwnWrites();
    writes.noteWrite(address, value, writes.now());
  }
  (void)GetGateway()->SetControlPointValues(SingleAddressSet(address), SingleValueSet(value), this, flags);
}

void ZonegramSingleChannelSubscriber::sendPositionUpdate(float x, float y) {
  if (holdSend(kHeldPosition, x, y)) return;
  if (!(isMapAssigned(0) || isMapAssigned(1)) || mXYTouch.isHeld()) return;
  if (const auto a = channelAddress(CPK_MatrixRow, CPK_Position)) send(*a, ControlPointValue(zorbel::Point(x, y)));
}

void ZonegramSingleChannelSubscriber::sendPositionAxis(PositionAxis axis, float value, float otherAxis) {
  const bool isX = (axis == PositionAxis::X);
  const zorbel::Point point = isX ? zorbel::Point(value, otherAxis) : zorbel::Point(otherAxis, value);
  if (!mPositionWait.open) {
    // While the trajectory plays the system moves the channel: a position written now would fight it.
    if (!isTrajectoryPlaying()) sendPositionUpdate(point.x, point.y);
    return;
  }
  // A restore's own values are held as the host restored them, for the system it names.
  if (holdSend(kHeldPosition, point.x, point.y)) return;
  // The other axis at hand is the previous channel's: the row's own is awaited.
  (isX ? mPositionWait.x : mPositionWait.y) = value;
  (isX ? mPositionWait.given.y : mPositionWait.given.x) = otherAxis;
  if (!mPositionDeadline.isSet()) mPositionDeadline.setIn(kAnswerWaitMillis);
}

zorbel::Point ZonegramSingleChannelSubscriber::withWaitingAxes(const zorbel::Point& position) const {
  return zorbel::Point(mPositionWait.x.value_or(position.x), mPositionWait.y.value_or(position.y));
}

void ZonegramSingleChannelSubscriber::endPositionWait(bool gaveUp) {
  mPositionDeadline.clear();
  const PositionWait wait = mPositionWait;
  mPositionWait = PositionWait();
  if (!wait.x && !wait.y && !wait.crossfade) return;
  if (gaveUp && (wait.x || wait.y))
    SPDLOG_WARN(kPositionUnanswered, mChannel + 1, mClient->getConnectedAddressText().toStdString(),
                kAnswerWaitMillis);
  const zorbel::Point base = wait.answered.value_or(wait.given);
  // Sent as the bindings would have sent them once the row was known: with its maps, touches and
  // state.
  if ((wait.x || wait.y) && !isTrajectoryPlaying())
    sendPositionUpdate(wait.x.value_or(base.x), wait.y.value_or(base.y));
  if (wait.crossfade) sendCrossfade(*wait.crossfade);
}

void ZonegramSingleChannelSubscriber::sendCrossfade(float crossfade) {
  if (holdSend(kHeldCrossfade, crossfade)) return;
  if (mPositionWait.open) {
    // The maps at hand are the previous channel's: whether this row takes a crossfade is awaited.
    mPositionWait.crossfade = crossfade;
    if (!mPositionDeadline.isSet()) mPositionDeadline.setIn(kAnswerWaitMillis);
    return;
  }
  if (!(isMapAssigned(0) && isMapAssigned(1)) || mCrossfadeTouch.isHeld()) return;
  if (const auto a = channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade))
    send(*a, ControlPointValue(crossfade));
}

void ZonegramSingleChannelSubscriber::sendSpread(float spread) {
  if (holdSend(kHeldSpread, spread)) return;
  if (mSpreadTouch.isHeld()) return;
  if (const auto a = channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Spread)) send(*a, ControlPointValue(spread));
}

void ZonegramSingleChannelSubscriber::sendRate(float rate) {
  if (holdSend(kHeldRate, rate)) return;
  if (mRateTouch.isHeld()) return;
  if (const auto a = channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Rate)) send(*a, ControlPointValue(rate));
}

void ZonegramSingleChannelSubscriber::sendTrajectoryState(const TrajectoryState& state) {
  if (holdSend(kHeldTrajectoryState, float(int(state)))) return;
  mTrajectoryState = state;
  if (const auto a = channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Status))
    send(*a, ControlPointValue(zorbel::int32(state)));
}

void ZonegramSingleChannelSubscriber::sendMixLevel(float level) {
  if (holdSend(kHeldMixLevel, level)) return;
  send(kSystemLevel, ControlPointValue(level));
}

void ZonegramSingleChannelSubscriber::sendMixSnapshot(int snapshot) {
  if (holdSend(kHeldMixSnapshot, float(snapshot))) return;
  sendOrQueueValue(WithIndex(kActiveCue, kMixSnapshotPlayer), ControlPointValue(zorbel::int32(snapshot)));
}

void ZonegramSingleChannelSubscriber::sendChannelSnapshot(int snapshot) {
  if (holdSend(kHeldChannelSnapshot, float(snapshot))) return;
  sendOrQueueValue(WithIndex(kActiveCue, kChannelSnapshotPlayer), ControlPointValue(zorbel::int32(snapshot)));
}

void ZonegramSingleChannelSubscriber::sendSystemSnapshot(int snapshot) {
  if (holdSend(kHeldSystemSnapshot, float(snapshot))) return;
  sendOrQueueValue(WithIndex(kActiveCue, kSystemSnapshotPlayer), ControlPointValue(zorbel::int32(snapshot)));
}

void ZonegramSingleChannelSubscriber::sendOrQueueValue(const ControlPointAddress& address,
                                                       const ControlPointValue& value) {
  if (GetGateway()->IsConnected()) {
    // A recall is an action: it goes out on its own after what was written before it, and the
    // gateway does not take a later recall of the player made before it sends for the newer value.
    send(address, value, CPV_WRITE_FLAG_AFTER_PENDING_WRITES);
    return;
  }
  IControlPointValueSubscriber* const writer = this;
  for (PendingWrite& w : mPendingWrites) {
    if ((w.address == address) && (w.writer == writer)) {
      w.value = value;
      w.timeStamp = now();
      w.system = mModuleKey;
      return;
    }
  }
  mPendingWrites.push_back({now(), address, value, writer, mModuleKey});
}

// ======== Holding what a restore sends

void ZonegramSingleChannelSubscriber::holdSends() {
  if (mHoldState == HoldState::None) mHoldState = HoldState::Open;
  // Axes that waited for the channel's answer give way to the restore's own values, which may be
  // for another system.
  mPositionWait.x.reset();
  mPositionWait.y.reset();
  mPositionWait.crossfade.reset();
  mPositionDeadline.clear();
}

void ZonegramSingleChannelSubscriber::releaseHeldSendsTo(const juce::String& connectionKey, bool onNextModule) {
  if (mHoldState == HoldState::None) return;
  mHoldState = HoldState::ForSystem;
  mHeldFor = connectionKey.isEmpty() ? mModuleKey : connectionKey;
  mHeldAwaitsModule = onNextModule;
  if (!mHeldAwaitsModule && (mHeldFor != mModuleKey)) {
    // No module for that system is coming (its address did not parse, say): nothing will take them.
    endHoldUndelivered(HoldEnd::NoConnection);
    return;
  }
  if (mHeldFor.isEmpty()) {
    // No system named and none ever connected: nowhere to send them.
    dropHeldSends();
    return;
  }
  maybeReleaseHeldSends();
}

void ZonegramSingleChannelSubscriber::endHoldUndelivered(HoldEnd why) {
  if (mHoldState == HoldState::None) return;
  if (mHeldFor.isNotEmpty()) {
    const std::string system = ZonegramClient::systemOfConnectionKey(mHeldFor).toStdString();
    if (why == HoldEnd::NoConnection)
      SPDLOG_WARN(kHeldSendsNoConnection, system);
    else
      SPDLOG_WARN(kHeldSendsUnanswered, system, mChannel + 1, kAnswerWaitMillis);
  }
  dropHeldSends();
}

void ZonegramSingleChannelSubscriber::holdDeadlinePassed() {
  if (mHoldState == HoldState::ForSystem) endHoldUndelivered(HoldEnd::Unanswered);
}

bool ZonegramSingleChannelSubscriber::holdSend(HeldKind kind, float x, float y) {
  if (mHoldState == HoldState::None) return false;
  HeldSend& h = mHeld[size_t(kind)];
  if (!h.held) h.order = mHeldOrder++;
  h.held = true;
  h.x = x;
  h.y = y;
  return true;
}

void ZonegramSingleChannelSubscriber::maybeReleaseHeldSends() {
  if ((mHoldState != HoldState::ForSystem) || mHeldAwaitsModule || (mModuleKey != mHeldFor) ||
      !GetGateway()->IsConnected())
    return;
  // Written as they would have been once the system's channel is known: on the channel of then,
  // with its maps, touches and transport state.
  unsigned needed = mHeld[kHeldMixLevel].held ? kFactLevel : 0u;
  if (mChannel >= 0) {
    needed |= kChannelFacts;
    if (mHeld[kHeldPosition].held) needed |= kFactPosition;
    if (mHeld[kHeldCrossfade].held) needed |= kFactCrossfade;
    if (mHeld[kHeldSpread].held) needed |= kFactSpread;
    if (mHeld[kHeldRate].held) needed |= kFactRate;
  }
  if ((mChannelFacts & needed) != needed) {
    // Connected to it: a system that never answers (a channel it has no row for) must not keep
    // the instance's sends held for good.
    if (!mHoldDeadline.isSet()) mHoldDeadline.setIn(kAnswerWaitMillis);
    return;
  }
  std::array<HeldSend, kNumHeldKinds> held = mHeld;
  dropHeldSends();
  for (;;) {
    int next = -1;
    for (int k = 0; k < kNumHeldKinds; k++)
      if (held[size_t(k)].held && ((next < 0) || (held[size_t(k)].order < held[size_t(next)].order))) next = k;
    if (next < 0) break;
    HeldSend& h = held[size_t(next)];
    h.held = false;
    // A value the system holds already is not written again (it would only come back as a change
    // of the system's own); a recall is, since recalling the active snapshot again is one.
    auto holds = [this](const std::optional<ControlPointAddress>& address, const ControlPointValue& value) {
      const ControlPointValue* current = address ? GetGateway()->GetCachedControlPointValue(*address) : nullptr;
      return (current != nullptr) && (*current == value);
    };
    switch (HeldKind(next)) {
      case kHeldPosition:
        if (!holds(channelAddress(CPK_MatrixRow, CPK_Position), ControlPointValue(zorbel::Point(h.x, h.y))))
          sendPositionUpdate(h.x, h.y);
        break;
      case kHeldCrossfade:
        if (!holds(channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Crossfade), ControlPointValue(h.x)))
          sendCrossfade(h.x);
        break;
      case kHeldSpread:
        if (!holds(channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Spread), ControlPointValue(h.x))) sendSpread(h.x);
        break;
      case kHeldRate:
        if (!holds(channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Rate), ControlPointValue(h.x))) sendRate(h.x);
        break;
      case kHeldTrajectoryState:
        if (holds(channelAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Status), ControlPointValue(zorbel::int32(h.x))))
          mTrajectoryState = TrajectoryState(int(h.x));  // its report was held back meanwhile
        else
          sendTrajectoryState(TrajectoryState(int(h.x)));
        break;
      case kHeldMixLevel:
        if (!holds(kSystemLevel, ControlPointValue(h.x))) sendMixLevel(h.x);
        break;
      case kHeldSystemSnapshot: sendSystemSnapshot(int(h.x)); break;
      case kHeldMixSnapshot: sendMixSnapshot(int(h.x)); break;
      case kHeldChannelSnapshot: sendChannelSnapshot(int(h.x)); break;
      case kNumHeldKinds: break;
    }
  }
}

void ZonegramSingleChannelSubscriber::dropHeldSends() {
  mHoldDeadline.clear();
  mHoldState = HoldState::None;
  mHeldFor = {};
  mHeldAwaitsModule = false;
  mHeld = {};
  mHeldOrder = 0;
}

bool ZonegramSingleChannelSubscriber::isHeldKindReport(const ControlPointAddress& address) const {
  auto held = [this](HeldKind kind) { return mHeld[size_t(kind)].held; };
  if (address.IsSameCategoryAs(kPosition)) return held(kHeldPosition);
  if (address.IsSameCategoryAs(kCrossfade)) return held(kHeldCrossfade);
  if (address.IsSameCategoryAs(kSpread)) return held(kHeldSpread);
  if (address.IsSameCategoryAs(kRate)) return held(kHeldRate);
  if (address.IsSameCategoryAs(kTrajectoryStatus)) return held(kHeldTrajectoryState);
  if (address.IsSameCategoryAs(kSystemLevel)) return held(kHeldMixLevel);
  if (address.IsSameCategoryAs(kActiveCue)) {
    switch (address.GetIndex(0)) {
      case kSystemSnapshotPlayer: return held(kHeldSystemSnapshot);
      case kMixSnapshotPlayer: return held(kHeldMixSnapshot);
      case kChannelSnapshotPlayer: return held(kHeldChannelSnapshot);
      default: return false;
    }
  }
  return false;
}

void ZonegramSingleChannelSubscriber::noteChannelFact(const ControlPointAddress& address,
                                                       const ControlPointValue& value) {
  // An unset value is what a record holds before the system answered: no answer yet.
  if (value.GetType() == CPV_TYPE_UNSET) return;
  const struct {
    const ControlPointAddress& category;
    unsigned fact;
  } facts[] = {{kMapIdA, kFactMapA},       {kMapIdB, kFactMapB},         {kTrajectoryStatus, kFactStatus},
               {kPosition, kFactPosition}, {kCrossfade, kFactCrossfade}, {kSpread, kFactSpread},
               {kRate, kFactRate},         {kSystemLevel, kFactLevel}};
  for (const auto& f : facts)
    if (address.IsSameCategoryAs(f.category)) mChannelFacts |= f.fact;
  if (mPositionWait.open && ((mChannelFacts & kPositionFacts) == kPositionFacts)) endPositionWait(false);
}

juce::int64 ZonegramSingleChannelSubscriber::now() const { return mClock ? mClock() : juce::Time::currentTimeMillis(); }
