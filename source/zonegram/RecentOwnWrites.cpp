#include "zonegram/RecentOwnWrites.h"

#include <utility>

RecentOwnWrites::AddressWrites* RecentOwnWrites::find(const orvacommon::ControlPointAddress& address) {
  return const_cast<AddressWrites*>(std::as_const(*this).find(address));
}

const RecentOwnWrites::AddressWrites* RecentOwnWrites::find(const orvacommon::ControlPointAddress& address) const {
  for (const AddressWrites& a : mAddresses)
    if (a.address == address) return &a;
  return nullptr;
}

void RecentOwnWrites::forgetArrived(juce::int64 nowMillis) {
  for (AddressWrites& a : mAddresses) {
    int arrived = 0;
    while ((arrived < a.count) && (nowMillis - a.at(arrived).millis > kOnTheWayMillis)) arrived++;
    if (arrived == 0) continue;
    a.dropOldest(arrived);
    a.answered = false;
    // Its report would have come long ago from a system that reports writes.
    if (mWritesBack == WritesBack::kNotYetShown) mWritesBack = WritesBack::kDoesNot;
  }
}

void RecentOwnWrites::noteWrite(const orvacommon::ControlPointAddress& address,
                                const orvacommon::ControlPointValue& value, juce::int64 nowMillis) {
  forgetArrived(nowMillis);
  AddressWrites* writes = find(address);
  if (writes == nullptr) {
    mAddresses.emplace_back();
    writes = &mAddresses.back();
    writes->address = address;
  }
  // A full ring lets its oldest go: a burst of one address longer than the ring comes back with
  // its latest reports, and the oldest ones would only be taken for the system's own.
  if (writes->count == kWritesPerAddress) writes->dropOldest(1);
  Write& slot = writes->ring[size_t((writes->first + writes->count) % kWritesPerAddress)];
  slot.value = value;
  slot.millis = nowMillis;
  writes->count++;
  writes->made++;
  writes->answered = false;
}

RecentOwnWrites::Report RecentOwnWrites::classify(const orvacommon::ControlPointAddress& address,
                                                  const orvacommon::ControlPointValue& value, juce::int64 nowMillis) {
  forgetArrived(nowMillis);
  AddressWrites* a = find(address);
  if ((a == nullptr) || (a->count == 0)) return Report::kPass;
  if (a->answered && (a->answeredValue == value)) return a->answer;

  int written = -1;  // the oldest write on its way with this value: the one this may report
  for (int i = 0; i < a->count; i++) {
    if (a->at(i).value == value) {
      written = i;
      break;
    }
  }
  Report answer = Report::kPass;
  if (written >= 0) {
    const bool isLatestValue = (a->at(a->count - 1).value == value);
    if (isLatestValue) {
      // What the host holds: shown whatever it reports. Such a report comes only from a system
      // that tells the writer of its writes.
      mWritesBack = WritesBack::kReportsThem;
    } else if (mWritesBack == WritesBack::kReportsThem) {
      answer = Report::kDrop;
    } else if (mWritesBack == WritesBack::kNotYetShown) {
      answer = Report::kHold;
    }
    // The writes before it are no longer on their way, nor is it (the latest itself may still be,
    // when an earlier write had its value). A system that writes nothing back keeps them until
    // they age out, which is what shows it.
    if (mWritesBack != WritesBack::kDoesNot) a->dropOldest(written + 1);
  }
  a->answered = true;
  a->answeredValue = value;
  a->answer = answer;
  return answer;
}

juce::uint64 RecentOwnWrites::writesOf(const orvacommon::ControlPointAddress& address) const {
  const AddressWrites* a = find(address);
  return (a != nullptr) ? a->made : 0;
}

void RecentOwnWrites::heldReportTimedOut() {
  if (mWritesBack == WritesBack::kNotYetShown) mWritesBack = WritesBack::kDoesNot;
}

void RecentOwnWrites::clear() {
  for (AddressWrites& a : mAddresses) {
    a.first = 0;
    a.count = 0;
    a.answered = false;
  }
  mWritesBack = WritesBack::kNotYetShown;
}

juce::int64 RecentOwnWrites::now() const {
  return mClock ? mClock() : juce::int64(juce::Time::getMillisecondCounterHiRes());
}
