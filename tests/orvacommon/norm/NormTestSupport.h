// Helpers of the normalizer tests: value shorthands and the archive trip through bytes.
#ifndef TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H
#define TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "norm/IControlPointValueNormalizer.h"
#include "util/ByteBuffer.h"

namespace normtest {

using orvacommon::ControlPointValue;
typedef ControlPointValue CPV;

inline CPV I32(zorbel::int32 v) { return CPV(v); }
inline CPV I64(zorbel::int64 v) { return CPV(v); }
inline CPV F(float v) { return CPV(v); }
inline CPV S(const char* v) { return CPV(v); }

constexpr zorbel::uint32 kAbsolute = 0;
constexpr zorbel::uint32 kRelative = orvacommon::IControlPointValueNormalizer::kRelativeValueFlag;

/** The archive as it comes back from the wire: flattened and read into a new Message. */
inline zorbel::Message ThroughBytes(const zorbel::Message& archive) {
  zorbel::Message out;
  const zorbel::ByteBufferRef bytes = zorbel::FlattenToByteBuffer(archive);
  EXPECT_TRUE(bytes());
  if (bytes()) {
    EXPECT_EQ(out.UnflattenFromByteBuffer(bytes), zorbel::kOK);
  }
  return out;
}

inline std::string Text(const CPV& v) { return v.GetString().GetChars(); }

}  // namespace normtest

#endif
