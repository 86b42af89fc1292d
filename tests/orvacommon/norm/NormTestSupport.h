// Helpers of the normalizer tests: value shorthands and the archive trip through bytes.
#ifndef TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H
#define TESTS_ORVACOMMON_NORM_NORMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "norm/IControlPointValueNormalizer.h"
#include "support/MessageThroughBytes.h"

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

}  // namespace normtest

#endif
