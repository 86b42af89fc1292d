// Where a connection goes: the processor index of a target's port word and of a port a session
// reached, the session ports that follow from it, and targets read from text.
#include <gtest/gtest.h>

#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionTarget.h"

using namespace orvacommon;
using zorbel::uint16;
using zorbel::uint32;

namespace {

// The processor index is bits 16 to 23 of the word, but a word whose lowest byte is not 0 gives
// 255 whatever the other bits say. 38002 is 0x9472, so its low byte 0x72 makes it 255, while
// 0x12340100 ends in 00 and gives 0x34.
TEST(CoreConnectionTargetTest, PortWordsNameTheProcessorIndexAndSessionPorts) {
  struct Case {
    uint32 word;
    int index;
    // A session port is its base plus 100 for each index: 0x34 is 52, so the control point port is
    // 38002 + 5200 = 43202. The largest, 38002 + 25500 = 63502, still fits in 16 bits.
    uint16 controlPointPort;
    uint16 automationPort;
  } const cases[] = {
      {0, 0, 38002, 38001},                       // no port given
      {1u << 16, 1, 38102, 38101},
      {2u << 16, 2, 38202, 38201},
      {0xFF0000, 255, 38002 + 25500, 38001 + 25500},
      {38002, 255, 38002 + 25500, 38001 + 25500},  // an ordinary port number: lowest byte not 0
      {0x1000000, 0, 38002, 38001},                // bits above 23 are not the index
      {0x12340100, 0x34, uint16(38002 + 5200), uint16(38001 + 5200)},
  };
  for (const Case& c : cases) {
    const CoreConnectionTarget t(zorbel::kLocalhostIPv6Address, c.word);
    EXPECT_EQ(t.GetProcessorIndex(), c.index) << c.word;
    EXPECT_EQ(t.GetSessionPort(kControlPointSessionBasePort), c.controlPointPort) << c.word;
    EXPECT_EQ(t.GetSessionPort(kAutomationSessionBasePort), c.automationPort) << c.word;
  }
}

// The index is (port - 38000) / 100 in signed arithmetic, so 65535 gives 27535 / 100 = 275. The
// function returns that unreduced, and only the stored word drops it to 8 bits, 275 - 256 = 19.
TEST(CoreConnectionTargetTest, ConnectedPortsGiveTheIndexInBits16To23) {
  struct Case {
    uint16 port;
    int index;
    uint32 word;
  } const cases[] = {
      {38001, 0, 0},          {38002, 0, 0},
      {38102, 1, 1u << 16},   {38101, 1, 1u << 16},
      {37950, 0, 0},          // -50 / 100 truncates toward zero
      {37900, -1, 0xFFu << 16},  // -1 is stored as 255
      {38002 + 25500, 255, 0xFFu << 16},
      {65535, 275, 19u << 16},   // modulo 256
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoreConnectionTarget::ProcessorIndexOfConnectedPort(c.port), c.index) << c.port;
    const CoreConnectionTarget d = CoreConnectionTarget::FromConnectedPort(zorbel::kLocalhostIPv6Address, c.port);
    EXPECT_EQ(d.GetPortWord(), c.word) << c.port;
    EXPECT_EQ(d.GetAddress(), zorbel::kLocalhostIPv6Address);
  }
}

TEST(CoreConnectionTargetTest, TextKeepsAll32BitsOfTheNumber) {
  struct Case {
    const char* text;
    bool ok;
    uint32 word;
    const char* address;
  } const cases[] = {
      {"[::1]:131072", true, 131072, "::1"},
      {"[::1]", true, 0, "::1"},
      {"::1", true, 0, "::1"},
      {"192.168.1.20:38002", true, 38002, "192.168.1.20"},
      {"10.0.0.1:4294967295", true, 0xFFFFFFFFu, "10.0.0.1"},
      {"[fe80::1@3]:65536", true, 65536, "fe80::1@3"},
      {"10.0.0.1:4294967296", false, 0, nullptr},  // beyond 32 bits
      {"[::1]:12a", false, 0, nullptr},
      {"[::1", false, 0, nullptr},
      {"[::1]x", false, 0, nullptr},
      {"10.0.0.1:", false, 0, nullptr},
      {"", false, 0, nullptr},
      {"stage-left", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from a target with another address and port word 7, so a failed parse that
    // resets or half writes the target shows up below.
    CoreConnectionTarget t(zorbel::kLocalhostIPv4Address, 7);
    const zorbel::status_t r = t.SetFromString(c.text);
    EXPECT_EQ(r.IsOK(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t.GetPortWord(), c.word) << c.text;
      EXPECT_EQ(t.GetAddress(), zorbel::ParseIPAddress(c.address)) << c.text;
    } else {
      EXPECT_EQ(t, CoreConnectionTarget(zorbel::kLocalhostIPv4Address, 7)) << c.text;  // unchanged
    }
  }
  // 131072 is 2 << 16, and it is written as the plain decimal word, which the first case above
  // reads back.
  EXPECT_STREQ(CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 131072).ToString().GetChars(), "[::1]:131072");
}

// A target is reset only when both parts are unset, so a port word without an address is neither
// valid nor reset.
TEST(CoreConnectionTargetTest, ValidityLooksAtTheAddressOnly) {
  EXPECT_TRUE(CoreConnectionTarget().IsReset());
  EXPECT_FALSE(CoreConnectionTarget().IsValid());
  EXPECT_FALSE(CoreConnectionTarget(zorbel::IPAddress(), 1u << 16).IsValid());
  EXPECT_FALSE(CoreConnectionTarget(zorbel::IPAddress(), 1u << 16).IsReset());
  EXPECT_TRUE(CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0).IsValid());
}

}  // namespace
