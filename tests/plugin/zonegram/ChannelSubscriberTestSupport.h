// Helpers of the channel subscriber tests: subscribers that write every notification as a short
// word, a gateway that keeps the writes it is handed (and says whether it is connected), a value
// stack that keeps the subscriptions one subscriber makes (and can refuse one), and the text of
// addresses and values.
#ifndef TESTS_PLUGIN_ZONEGRAM_CHANNELSUBSCRIBERTESTSUPPORT_H
#define TESTS_PLUGIN_ZONEGRAM_CHANNELSUBSCRIBERTESTSUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "zonegram/ZonegramMultiChannelSubscriber.h"
#include "zonegram/ZonegramSingleChannelSubscriber.h"

namespace zonegramtest {

// ======== Addresses and values of the tests

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;

inline ControlPointAddress Position(zorbel::uint16 ch) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, ch);
}
inline ControlPointAddress MapA(zorbel::uint16 ch) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_ZoneGram, orvacommon::CPK_ID, orvacommon::CPK_A,
                             ch);
}
inline ControlPointAddress MapB(zorbel::uint16 ch) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_ZoneGram, orvacommon::CPK_ID, orvacommon::CPK_B,
                             ch);
}
/** (MatrixRow Trajectory <keyword> ch). */
inline ControlPointAddress Trajectory(zorbel::uint16 keyword, zorbel::uint16 ch) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, keyword, ch);
}
inline ControlPointAddress Scratch(zorbel::uint16 index) {
  return ControlPointAddress(orvacommon::CPK_Scratch, orvacommon::CPK_Enable, index);
}
inline ControlPointAddress ActiveCue(zorbel::uint16 player) {
  return ControlPointAddress(orvacommon::CPK_CueListPlayer, orvacommon::CPK_Active, orvacommon::CPK_Cue,
                             orvacommon::CPK_ID, player);
}
inline const ControlPointAddress kSystemLevel(orvacommon::CPK_System, orvacommon::CPK_Level);

inline ControlPointValue Int(zorbel::int32 i) { return ControlPointValue(i); }
inline ControlPointValue Float(float f) { return ControlPointValue(f); }
inline ControlPointValue Bool(bool b) { return ControlPointValue(b); }
inline ControlPointValue At(float x, float y) { return ControlPointValue(zorbel::Point(x, y)); }

/** One value the system reports for one address. */
struct Delivery {
  ControlPointAddress address;
  ControlPointValue value;
};

// ======== Texts

inline std::string Num(float f) {
  std::ostringstream out;
  out << f;
  return out.str();
}

/** "(x, y)" for a point, the number for a float or int32, "true"/"false", "unset", else the
 *  library's text. */
inline std::string DescribeValue(const orvacommon::ControlPointValue& v) {
  switch (v.GetType()) {
    case orvacommon::CPV_TYPE_UNSET: return "unset";
    case orvacommon::CPV_TYPE_BOOL: return v.GetBool() ? "true" : "false";
    case orvacommon::CPV_TYPE_FLOAT: return Num(v.GetFloat());
    case orvacommon::CPV_TYPE_INT32: return std::to_string(v.GetInt32());
    case orvacommon::CPV_TYPE_POINT: return "(" + Num(v.GetPoint().x) + ", " + Num(v.GetPoint().y) + ")";
    default: return v.ToString().GetChars();
  }
}

inline std::string AddressText(const orvacommon::ControlPointAddress& a) { return a.ToString().GetChars(); }

/** The first address and value of two sets. */
inline std::pair<orvacommon::ControlPointAddress, orvacommon::ControlPointValue> FirstPair(
    const orvacommon::IControlPointAddressSet& addresses, const orvacommon::IControlPointValueSet& values) {
  orvacommon::ControlPointAddressSetIteratorRef ai;
  orvacommon::ControlPointValueSetIteratorRef vi;
  orvacommon::ControlPointAddress a;
  orvacommon::ControlPointValue v;
  if (addresses.GetIterator(ai).IsOK())
    if (const orvacommon::ControlPointAddress* p = ai()->GetNext()) a = *p;
  if (values.GetIterator(vi).IsOK())
    if (const orvacommon::ControlPointValue* p = vi()->GetNext()) v = *p;
  return {a, v};
}

/** Writes "position (x, y)", "maps A B", "mapName A|B <name>", "crossfade v", "spread v",
 *  "rate v", "trajName <name>", "trajId n", "state n", "mix n", "channel n", "system n",
 *  "level v", "began ch/subject", "ended ch/subject". */
class RecordingChannelSubscriber : public ZonegramSingleChannelSubscriber {
 public:
  RecordingChannelSubscriber(ZonegramClient& client, std::vector<std::string>& log, const char* name = "Test")
      : ZonegramSingleChannelSubscriber(client, name), mLog(log) {}

  void positionChanged(const zorbel::Point& p) override { Heard("position (" + Num(p.x) + ", " + Num(p.y) + ")"); }
  void zonegramMapNameChanged(bool isMapA, const juce::String& name) override {
    Heard(std::string("mapName ") + (isMapA ? "A " : "B ") + name.toStdString());
  }
  void zonegramMapsChanged(int a, int b) override { Heard("maps " + std::to_string(a) + " " + std::to_string(b)); }
  void crossfadeChanged(float v) override { Heard("crossfade " + Num(v)); }
  void spreadChanged(float v) override { Heard("spread " + Num(v)); }
  void rateChanged(float v) override { Heard("rate " + Num(v)); }
  void trajectoryNameChanged(const juce::String& name) override { Heard("trajName " + name.toStdString()); }
  void trajectoryIdChanged(int id) override { Heard("trajId " + std::to_string(id)); }
  void trajectoryStateChanged(const TrajectoryState& s) override { Heard("state " + std::to_string(int(s))); }
  void mixSnapshotChanged(int n) override { Heard("mix " + std::to_string(n)); }
  void channelSnapshotChanged(int n) override { Heard("channel " + std::to_string(n)); }
  void systemSnapshotChanged(int n) override { Heard("system " + std::to_string(n)); }
  void mixLevelChanged(float v) override { Heard("level " + Num(v)); }
  void touchBegan(int ch, int subject) override {
    Heard("began " + std::to_string(ch) + "/" + std::to_string(subject));
  }
  void touchEnded(int ch, int subject) override {
    Heard("ended " + std::to_string(ch) + "/" + std::to_string(subject));
  }

  using ZonegramSingleChannelSubscriber::parseIdFromPath;

 private:
  void Heard(const std::string& word) { mLog.push_back(word); }
  std::vector<std::string>& mLog;
};

/** Writes "name <channel> <name>". */
class RecordingNamesSubscriber : public ZonegramMultiChannelSubscriber {
 public:
  RecordingNamesSubscriber(ZonegramClient& client, std::vector<std::string>& log)
      : ZonegramMultiChannelSubscriber(client), mLog(log) {}
  void channelNameChanged(int channel, const juce::String& name) override {
    mLog.push_back("name " + std::to_string(channel) + " " + name.toStdString());
  }

 private:
  std::vector<std::string>& mLog;
};

/** A write as the recording gateways keep it: "<address> = <value>" of its first pair. */
inline std::string WriteText(const orvacommon::IControlPointAddressSet& addresses,
                             const orvacommon::IControlPointValueSet& values) {
  const auto pair = FirstPair(addresses, values);
  return AddressText(pair.first) + " = " + DescribeValue(pair.second);
}

/** A gateway with nothing behind it that keeps each write as "<address> = <value>" and answers
 *  connected as the test says. With localSubscriber set it tells that subscriber of each write by
 *  another as it goes out, the way a connection's value stack applies a write to its values. */
class WriteRecordingGateway : public orvacommon::ProxyControlPointValueUpdateGateway {
 public:
  WriteRecordingGateway()
      : ProxyControlPointValueUpdateGateway(orvacommon::ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}

  zorbel::status_t SetControlPointValues(const orvacommon::IControlPointAddressSet& addresses,
                                         const orvacommon::IControlPointValueSet& values,
                                         orvacommon::IControlPointValueSubscriber* writer,
                                         zorbel::uint32& flags) override {
    writes.push_back(WriteText(addresses, values));
    writers.push_back(writer);
    flagsSeen.push_back(flags);
    if ((localSubscriber != nullptr) && (writer != localSubscriber)) {
      const auto pair = FirstPair(addresses, values);
      applying = true;
      localSubscriber->ControlPointValueUpdated(pair.first, pair.second);
      applying = false;
    }
    return zorbel::kOK;
  }
  bool IsConnected() const override { return connected; }
  bool IsApplyingSubscriberWrite() const override { return applying; }
  zorbel::status_t AddMixerSubscription(const orvacommon::IControlPointAddressSet&,
                                        orvacommon::IControlPointValueSubscriber*) override {
    ++subscriptions;
    return zorbel::kOK;
  }

  bool connected = true;
  orvacommon::IControlPointValueSubscriber* localSubscriber = nullptr;
  bool applying = false;
  int subscriptions = 0;
  std::vector<std::string> writes;
  std::vector<orvacommon::IControlPointValueSubscriber*> writers;
  std::vector<zorbel::uint32> flagsSeen;
};

/** A connection's value stack (not connected, nothing behind it) that keeps the address of each
 *  subscription the watched subscriber makes (and "remove all"), and refuses its failAt-th
 *  subscription call (counted from 1 over the stack's life). */
class SubscriptionRecordingStack : public orvacommon::CompleteControlPointValueUpdateGateway {
 public:
  SubscriptionRecordingStack() : CompleteControlPointValueUpdateGateway(nullptr, nullptr, nullptr, 0, 200) {}

  zorbel::status_t AddMixerSubscription(const orvacommon::IControlPointAddressSet& addresses,
                                        orvacommon::IControlPointValueSubscriber* subscriber) override {
    if (subscriber == watched) {
      orvacommon::ControlPointAddressSetIteratorRef it;
      if (addresses.GetIterator(it).IsOK())
        while (const orvacommon::ControlPointAddress* a = it()->GetNext()) subscribed.push_back(AddressText(*a));
      if (++calls == failAt) return zorbel::kOutOfMemory;
    }
    return CompleteControlPointValueUpdateGateway::AddMixerSubscription(addresses, subscriber);
  }
  zorbel::status_t RemoveAllMixerSubscriptions(orvacommon::IControlPointValueSubscriber* subscriber) override {
    if (subscriber == watched) subscribed.push_back("remove all");
    return CompleteControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(subscriber);
  }

  orvacommon::IControlPointValueSubscriber* watched = nullptr;
  std::vector<std::string> subscribed;
  int calls = 0;
  int failAt = 0;
};

/** A connection's value stack that says it is connected (nothing behind it: what the system
 *  answers, the test reports to the subscriber) and keeps each write as "<address> = <value>"
 *  instead of sending it. Its subscriptions are made as on a real connection. */
class WriteRecordingStack : public orvacommon::CompleteControlPointValueUpdateGateway {
 public:
  WriteRecordingStack() : CompleteControlPointValueUpdateGateway(nullptr, nullptr, nullptr, 0, 200) {}

  zorbel::status_t SetControlPointValues(const orvacommon::IControlPointAddressSet& addresses,
                                         const orvacommon::IControlPointValueSet& values,
                                         orvacommon::IControlPointValueSubscriber*, zorbel::uint32&) override {
    writes.push_back(WriteText(addresses, values));
    return zorbel::kOK;
  }
  bool IsConnected() const override { return true; }

  std::vector<std::string> writes;
};

}  // namespace zonegramtest

#endif
