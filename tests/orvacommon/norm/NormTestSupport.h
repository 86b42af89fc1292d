// Helpers of the normalizer tests: value shorthands, the archive trip through bytes, and tables of
// conversions (raw value to display value and back) checked in one loop:
//
//   ExpectConversions(pan, {N(F(0.25f), S("R25")), D("l50", F(-0.5f)), D("R150", F(1.5f), kRelative)});
#ifndef TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H
#define TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "norm/IControlPointValueNormalizer.h"
#include "support/MessageThroughBytes.h"
#include "util/Queue.h"

namespace normtest {

using orvacommon::ControlPointValue;
typedef ControlPointValue CPV;

inline CPV I32(zorbel::int32 v) { return CPV(v); }
inline CPV I64(zorbel::int64 v) { return CPV(v); }
inline CPV F(float v) { return CPV(v); }
inline CPV S(const char* v) { return CPV(v); }

constexpr zorbel::uint32 kAbsolute = 0;
constexpr zorbel::uint32 kRelative = orvacommon::IControlPointValueNormalizer::kRelativeValueFlag;

using testsupport::ThroughBytes;

inline std::string Text(const CPV& v) { return v.GetString().GetChars(); }

inline CPV B(bool v) { return CPV(v); }
/** The unset value: "nothing to show" from Normalize, "cannot read" from Denormalize. */
inline CPV Unset() { return CPV(); }

/** One conversion: Normalize (raw to display) or Denormalize (display text to raw), the flags
 *  word, and the expected result (same type and payload). */
struct ConversionCase {
  bool normalize;
  CPV input;
  zorbel::uint32 flags;
  CPV expected;
};

inline ConversionCase N(const CPV& raw, const CPV& expected, zorbel::uint32 flags = kAbsolute) {
  return {true, raw, flags, expected};
}
inline ConversionCase D(const char* text, const CPV& expected, zorbel::uint32 flags = kAbsolute) {
  return {false, S(text), flags, expected};
}
inline ConversionCase D(const CPV& value, const CPV& expected, zorbel::uint32 flags = kAbsolute) {
  return {false, value, flags, expected};
}

inline void ExpectConversions(const orvacommon::IControlPointValueNormalizer& n,
                              std::initializer_list<ConversionCase> cases) {
  for (const ConversionCase& c : cases) {
    const CPV got = c.normalize ? n.Normalize(c.input, c.flags) : n.Denormalize(c.input, c.flags);
    EXPECT_EQ(got.GetType(), c.expected.GetType())
        << (c.normalize ? "Normalize " : "Denormalize ") << c.input.ToString().GetChars() << " flags " << c.flags
        << " gave " << got.ToString().GetChars();
    EXPECT_EQ(got, c.expected) << (c.normalize ? "Normalize " : "Denormalize ") << c.input.ToString().GetChars()
                               << " flags " << c.flags << ": got " << got.ToString().GetChars() << ", want "
                               << c.expected.ToString().GetChars();
  }
}

/** One typed key: the edit text before, the key, the status and the edit text after. */
struct KeyPress {
  const char* before;
  const char* key;
  zorbel::status_t status;
  const char* after;
};

inline void ExpectKeyPresses(const orvacommon::IControlPointValueNormalizer& n, std::initializer_list<KeyPress> cases) {
  for (const KeyPress& k : cases) {
    zorbel::String text(k.before);
    EXPECT_EQ(n.HandleKeyPress(text, zorbel::String(k.key)), k.status)
        << "\"" << k.key << "\" on \"" << k.before << "\"";
    EXPECT_EQ(std::string(text.GetChars()), k.after) << "\"" << k.key << "\" on \"" << k.before << "\"";
  }
}

/** The preset values the normalizer appends to a list that already holds prefill values. */
inline std::vector<CPV> Presets(const orvacommon::IControlPointValueNormalizer& n, zorbel::uint32 maxCount,
                                zorbel::status_t expectedStatus = zorbel::kOK, zorbel::uint32 prefill = 0) {
  zorbel::Queue<CPV> values;
  for (zorbel::uint32 i = 0; i < prefill; i++) (void)values.AddTail(CPV());
  EXPECT_EQ(n.GetPresetValues(maxCount, values), expectedStatus);
  std::vector<CPV> out;
  for (zorbel::uint32 i = prefill; i < values.GetNumItems(); i++) out.push_back(values[i]);
  return out;
}

}  // namespace normtest

#endif
