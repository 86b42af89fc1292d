#include "zonegram/RecentOwnWrites.h"

namespace {

bool onItsWay(juce::int64 writtenMillis, juce::int64 nowMillis) {
  return nowMillis - writtenMillis <= RecentOwnWrites::kOnTheWayMillis;
}

}  // namespace

void RecentOwnWrites::noteWrite(const orvacommon::ControlPointAddress& address,
                                const orvacommon::ControlPointValue& value, juce::int64 nowMillis) {
  AddressWrites* writes = nullptr;
  for (AddressWrites& a : mAddresses)
    if (a.address == address) writes = &a;
  if (writes == nullptr) {
    mAddresses.emplace_back();
    writes = &mAddresses.back();
    writes->address = address;
  }
  // The oldest go first: those that arrived by now, then one for the new write when the ring is full.
  while ((writes->count > 0) && !onItsWay(writes->at(0).millis, nowMillis)) {
    writes->first = (writes->first + 1) % kWritesPerAddress;
    writes->count--;
  }
  if (writes->count == kWritesPerAddress) {
    writes->first = (writes->first + 1) % kWritesPerAddress;
    writes->count--;
  }
  Write& slot = writes->ring[size_t((writes->first + writes->count) % kWritesPerAddress)];
  slot.value = value;
  slot.millis = nowMillis;
  writes->count++;
}

bool RecentOwnWrites::isEarlierWrite(const orvacommon::ControlPointAddress& address,
                                     const orvacommon::ControlPointValue& value, juce::int64 nowMillis) {
  for (AddressWrites& a : mAddresses) {
    if (!(a.address == address)) continue;
    if (a.count == 0) return false;
    const Write& latest = a.at(a.count - 1);
    // Nothing is on its way once the latest write is not.
    if (!onItsWay(latest.millis, nowMillis)) return false;
    bool equalsEarlier = false;
    for (int i = a.count - 2; i >= 0; i--) {
      const Write& earlier = a.at(i);
      if (!onItsWay(earlier.millis, nowMillis)) break;
      if (earlier.value == value) {
        equalsEarlier = true;
        break;
      }
    }
    if (!(latest.value == value)) return equalsEarlier;
    // The latest itself is what the host holds. When no earlier write had its value, this is its
    // own report, and every earlier one has come back before it (or was never sent).
    if (!equalsEarlier) {
      a.first = (a.first + a.count - 1) % kWritesPerAddress;
      a.count = 1;
    }
    return false;
  }
  return false;
}

void RecentOwnWrites::clear() {
  for (AddressWrites& a : mAddresses) {
    a.first = 0;
    a.count = 0;
  }
}

juce::int64 RecentOwnWrites::now() { return juce::int64(juce::Time::getMillisecondCounterHiRes()); }
