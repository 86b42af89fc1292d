// The multi-channel subscriber without a system: what a delivered value becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "ZonegramTestSupport.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"

using namespace zonegramtest;
using namespace orvacommon;

namespace {

// Feeds single values straight into a multi-channel subscriber and compares the notification and
// the log with a table row. An empty heard text means that no notification may come, and a null
// error means that nothing at all may be logged. No gateway is involved; the client is there only
// because the subscriber's constructor takes one.
struct NameCase {
  const char* name;
  ControlPointAddress address;
  ControlPointValue value;
  const char* heard;
  const char* error;
};

// Index 0xFFFF is -1 when read as a signed 16-bit number, hence the logged text and no
// notification. The text "{}%s" would come out altered if a name were ever used as a format
// string.
const NameCase kNameCases[] = {
    {"a row's name", ControlPointAddress(CPK_MatrixRow, CPK_Name, 3), ControlPointValue("Vocals"), "name 3 Vocals",
     nullptr},
    {"a name that is no text is empty", ControlPointAddress(CPK_MatrixRow, CPK_Name, 7), ControlPointValue(1.0f),
     "name 7 ", nullptr},
    {"names are passed as they are", ControlPointAddress(CPK_MatrixRow, CPK_Name, 0), ControlPointValue("{}%s"),
     "name 0 {}%s", nullptr},
    {"another category is ignored", ControlPointAddress(CPK_MatrixRow, CPK_Position, 3),
     ControlPointValue(zorbel::Point(0, 0)), "", nullptr},
    {"a negative index is logged", ControlPointAddress(CPK_MatrixRow, CPK_Name, 0xFFFF), ControlPointValue("X"), "",
     "Invalid channel index: -1"},
};

TEST(MultiChannelSubscriber, EachNameBecomesOneNotification) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    // Capture, client and subscriber are new for each row, so a logged line or a name cannot carry
    // over into the next one.
    testsupport::SpdlogCapture captured;
    ZonegramClient client;
    std::vector<std::string> heard;
    RecordingNamesSubscriber names(client, heard);
    names.ControlPointValueUpdated(c.address, c.value);
    EXPECT_EQ(Joined(heard), c.heard);
    if (c.error) {
      EXPECT_TRUE(captured.Contains(c.error, spdlog::level::err));
    } else {
      EXPECT_TRUE(captured.Lines().empty());
    }
  }
}

}  // namespace
