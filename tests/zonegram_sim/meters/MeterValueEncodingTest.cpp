// How the simulated system writes values into meter packets: by category, rounded, clamped to the
// range of their bytes, and zeros where a receiver would read no value.
#include <gtest/gtest.h>

#include <vector>

#include "MeterValueEncoding.h"

using namespace orvacommon;
using zonegramsim::EncodeMeterValue;

// Each case encodes one value into a buffer exactly as long as its expected bytes and compares the
// whole buffer. The length is thus an input too: the same kind of rate fills four bytes, but
// becomes zeros when given two.
TEST(MeterValueEncodingTest, ValuesAreRoundedClampedAndZeroWhereNoneCanBeRead) {
  const ControlPointAddress level(CPK_Input, CPK_Meter, 0);
  // Has the same category as the level but another address, so the cases show that the address
  // also decides the scaling.
  const ControlPointAddress dynamics(CPK_Input, CPK_Dynamics, CPK_Meter, 0);
  struct Case {
    const char* what;
    ControlPointAddress address;
    zorbel::int32 category;
    ControlPointValue value;
    std::vector<zorbel::uint8> bytes;  // also says how many are written
  };
  // The level bytes fit value plus 90: -6.4 gives 83.6, rounded to 84, and 60 gives 150, clamped
  // to 127. The dynamics bytes fit value plus 127: 6 gives 133. Wider values are little-endian:
  // -48000 is 0xFFFF4480, written 80 44 FF FF.
  const Case cases[] = {
      {"level", level, 12, ControlPointValue(-6.4f), {84}},
      {"level above its range", level, 12, ControlPointValue(60.0f), {127}},
      {"level below its range", level, 12, ControlPointValue(-200.0f), {0}},
      {"dynamics level", dynamics, 12, ControlPointValue(6.0f), {133}},
      {"dynamics above its range", dynamics, 12, ControlPointValue(200.0f), {255}},
      {"an int32 level", level, 12, ControlPointValue(zorbel::int32(-10)), {80}},
      {"bool, with a spare byte", level, 3, ControlPointValue(true), {1, 0}},
      {"voltage", level, 57, ControlPointValue(5.0f), {0xFF, 0x03}},
      {"negative voltage", level, 57, ControlPointValue(-1.0f), {0, 0}},
      {"rate", level, 73, ControlPointValue(zorbel::int32(-48000)), {0x80, 0x44, 0xFF, 0xFF}},
      {"count from a huge int64", level, 40, ControlPointValue(zorbel::int64(1) << 40), {0xFF, 0xFF, 0xFF, 0x7F}},
      {"rate in too few bytes", level, 73, ControlPointValue(zorbel::int32(48000)), {0, 0}},
      {"a category meters do not carry", level, 93, ControlPointValue(1.0f), {0}},
      {"a value that is no number", level, 12, ControlPointValue("loud"), {0}},
      {"an unset value", level, 12, ControlPointValue(), {0}},
  };
  for (const Case& tc : cases) {
    // Filled with 0xAA because several cases expect zeros: a byte the encoder left alone would
    // otherwise pass as a written zero.
    std::vector<zorbel::uint8> out(tc.bytes.size(), 0xAA);
    EncodeMeterValue(tc.address, tc.category, tc.value, out.data(), zorbel::uint32(out.size()));
    EXPECT_EQ(out, tc.bytes) << tc.what;
  }
}
