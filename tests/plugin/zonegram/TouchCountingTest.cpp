// Touch counting through the client: the five counters, their binding to the subject numbers and
// the listeners, release functions that count every call, and the handles that release each held
// touch exactly once.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ZonegramTestSupport.h"
#include "support/plugin/SpdlogCapture.h"
#include "util/TouchHandle.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;

namespace {

// Runs short scripts of touches and releases against a fresh client and compares what a listener
// heard after every single step, so a begin or an end has to come at the right call and not merely
// at some point. A script works on three slots for bare release functions and three for handles;
// both kinds of touch feed the same counters. A further test moves a handle around without a
// client and counts how often its function is called.
enum class Op {
  Touch,          // a release function kept in slot
  Release,        // the function of slot called
  Store,          // a touch assigned to handle slot
  ReleaseHandle,  // handle slot released
  DropHandle,     // handle slot destroyed
};

// subject and channel matter only for Touch and Store; the other operations act on what the slot
// already holds. slot runs from 0 to 2 and indexes the functions for Touch and Release, the
// handles for the rest.
struct Step {
  Op op;
  TouchSubject subject;
  int channel;
  int slot;
  const char* heard;  // what the listener heard during the step, ", " between words
};

struct TouchCase {
  const char* name;
  std::vector<Step> steps;
  const char* warning;  // the one over-release warning expected, or null for none
};

constexpr TouchSubject XY = TouchSubject::XY;
constexpr TouchSubject CROSSFADE = TouchSubject::CROSSFADE;
constexpr TouchSubject SPREAD = TouchSubject::SPREAD;
constexpr TouchSubject RATE = TouchSubject::RATE;
constexpr TouchSubject MIXLEVEL = TouchSubject::MIXLEVEL;

// The mix level takes no channel, so touches asked for with channels 7 and 3 meet in one counter
// and are heard on channel 0.
TouchCounter::ReleaseFunction Touch(ZonegramClient& client, TouchSubject subject, int channel) {
  switch (subject) {
    case TouchSubject::XY: return client.touchXY(channel);
    case TouchSubject::CROSSFADE: return client.touchCrossfade(channel);
    case TouchSubject::SPREAD: return client.touchSpread(channel);
    case TouchSubject::RATE: return client.touchRate(channel);
    case TouchSubject::MIXLEVEL: return client.touchMixLevel();
    default: return {};
  }
}

// A begin is heard when a count goes from 0 to 1, an end when it goes from 1 to 0. A re-assigned
// handle goes 1, 2, 1 and stays silent. The over-released row goes 1, 0, -1, then 0 with the next
// touch, which is why only the touch after that one is heard as a begin.
const TouchCase kTouchCases[] = {
    {"two touches of one subject and channel: one begin at the first, one end at the last release",
     {{Op::Touch, XY, 3, 0, "began 3/1"},
      {Op::Touch, XY, 3, 1, ""},
      {Op::Release, XY, 3, 0, ""},
      {Op::Release, XY, 3, 1, "ended 3/1"}},
     nullptr},
    {"channels are counted apart",
     {{Op::Touch, SPREAD, 1, 0, "began 1/3"},
      {Op::Touch, SPREAD, 2, 1, "began 2/3"},
      {Op::Release, SPREAD, 1, 0, "ended 1/3"},
      {Op::Release, SPREAD, 2, 1, "ended 2/3"}},
     nullptr},
    {"subjects are counted apart",
     {{Op::Touch, CROSSFADE, 0, 0, "began 0/2"},
      {Op::Touch, RATE, 0, 1, "began 0/4"},
      {Op::Release, RATE, 0, 1, "ended 0/4"},
      {Op::Release, CROSSFADE, 0, 0, "ended 0/2"}},
     nullptr},
    {"the mix level counts on channel 0",
     {{Op::Touch, MIXLEVEL, 7, 0, "began 0/5"},
      {Op::Touch, MIXLEVEL, 3, 1, ""},
      {Op::Release, MIXLEVEL, 7, 0, ""},
      {Op::Release, MIXLEVEL, 3, 1, "ended 0/5"}},
     nullptr},
    {"an editor drag and a system touch of one control make one gesture",
     {{Op::Touch, SPREAD, 3, 0, "began 3/3"},
      {Op::Store, SPREAD, 3, 0, ""},
      {Op::Release, SPREAD, 3, 0, ""},
      {Op::ReleaseHandle, SPREAD, 3, 0, "ended 3/3"}},
     nullptr},
    {"a handle re-assigned counts the new touch before it releases the old one",
     {{Op::Store, CROSSFADE, 2, 0, "began 2/2"},
      {Op::Store, CROSSFADE, 2, 0, ""},
      {Op::Store, CROSSFADE, 2, 0, ""},
      {Op::DropHandle, CROSSFADE, 2, 0, "ended 2/2"}},
     nullptr},
    {"a released handle releases nothing more",
     {{Op::Store, XY, 5, 0, "began 5/1"},
      {Op::ReleaseHandle, XY, 5, 0, "ended 5/1"},
      {Op::ReleaseHandle, XY, 5, 0, ""},
      {Op::DropHandle, XY, 5, 0, ""},
      {Op::Touch, XY, 5, 0, "began 5/1"}},
     nullptr},
    {"a release function called twice over-releases once, and the next touch only brings the count back to 0",
     {{Op::Touch, RATE, 4, 0, "began 4/4"},
      {Op::Release, RATE, 4, 0, "ended 4/4"},
      {Op::Release, RATE, 4, 0, ""},
      {Op::Touch, RATE, 4, 1, ""},
      {Op::Touch, RATE, 4, 2, "began 4/4"}},
     "Touch for channel 4 over released!"},
};

TEST(TouchCounting, CasesOfOneSubjectChannelAndHandle) {
  for (const TouchCase& c : kTouchCases) {
    SCOPED_TRACE(c.name);
    testsupport::SpdlogCapture captured;
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    client.addListener(&listener);
    {
      // The inner block ends before the listener is removed, so releases by the handles still
      // reach a living client and listener.
      std::array<TouchCounter::ReleaseFunction, 3> functions;
      std::array<std::unique_ptr<TouchHandle>, 3> handles;
      // Every slot gets an empty handle, as Store and ReleaseHandle dereference it.
      for (auto& h : handles) h = std::make_unique<TouchHandle>();
      for (size_t i = 0; i < c.steps.size(); i++) {
        const Step& s = c.steps[i];
        heard.clear();
        switch (s.op) {
          case Op::Touch: functions[s.slot] = Touch(client, s.subject, s.channel); break;
          // The function stays in its slot after the call, which lets a row call it twice.
          case Op::Release: functions[s.slot](); break;
          case Op::Store: *handles[s.slot] = Touch(client, s.subject, s.channel); break;
          case Op::ReleaseHandle: handles[s.slot]->release(); break;
          case Op::DropHandle: handles[s.slot].reset(); break;
        }
        EXPECT_EQ(Joined(heard), s.heard) << "step " << i;
        if (s.op == Op::DropHandle) handles[s.slot] = std::make_unique<TouchHandle>();  // the slot is usable again
      }
      heard.clear();
      for (auto& h : handles) h.reset();  // what the handles still hold is released here
    }
    const std::string overReleased = "Touch for channel ";
    size_t warnings = 0;
    // rfind with position 0 matches only at the start of the line. Over-releases of any channel
    // are counted, so a row without an expected warning fails on a stray one too.
    for (const auto& line : captured.Lines()) warnings += (line.text.rfind(overReleased, 0) == 0) ? 1 : 0;
    EXPECT_EQ(warnings, c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_TRUE(captured.Contains(c.warning, spdlog::level::warn));
    }
    // The listener is destroyed before the client, so it has to be taken out first.
    client.removeListener(&listener);
  }
}

// Two moves pass the function from first to third without calling it. At the end of the block
// three handles are destroyed, but only third still holds something, hence exactly one call.
TEST(TouchCounting, AMovedHandleReleasesOnceAndHoldsAnyRemover) {
  int calls = 0;
  {
    TouchHandle first([&calls] { calls++; });
    EXPECT_TRUE(first.isHeld());
    TouchHandle second(std::move(first));
    EXPECT_FALSE(first.isHeld());
    TouchHandle third;
    third = std::move(second);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(calls, 1);
}

}  // namespace
