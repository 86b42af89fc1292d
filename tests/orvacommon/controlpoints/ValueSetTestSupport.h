// Helpers of the value-set tests: byte views of values and value lists, and walks over value sets.
#ifndef TESTS_ORVACOMMON_CONTROLPOINTS_VALUESETTESTSUPPORT_H
#define TESTS_ORVACOMMON_CONTROLPOINTS_VALUESETTESTSUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

#include "SetTestSupport.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "util/Queue.h"

namespace orvacommon {
inline void PrintTo(const ControlPointValue& v, std::ostream* os) { *os << v.ToString().GetChars(); }
}  // namespace orvacommon

namespace valuetest {

using settest::Bytes;
using CPV = orvacommon::ControlPointValue;

/** The flattened form of one value. */
inline Bytes Flat(const CPV& v) {
  Bytes b(v.FlattenedSize(), 0xEE);
  EXPECT_EQ(v.Flatten(b.data()), zorbel::kOK);
  return b;
}

/** Concatenation of byte runs; a bare number stands for one byte. */
struct Piece {
  Piece(const Bytes& b) : bytes(b) {}  // NOLINT: pieces are built implicitly
  Piece(int byte) : bytes{zorbel::uint8(byte)} {}  // NOLINT
  Bytes bytes;
};
inline Bytes Cat(std::initializer_list<Piece> pieces) {
  Bytes out;
  for (const Piece& p : pieces) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}
inline Bytes LE32(zorbel::uint32 v) {
  Bytes b;
  settest::PutLE32(b, v);
  return b;
}

/** The first n values a walk over set yields (fewer when it ends). */
inline std::vector<CPV> Take(const orvacommon::IControlPointValueSet& set, size_t n) {
  std::vector<CPV> out;
  orvacommon::ControlPointValueSetIteratorRef it;
  EXPECT_EQ(set.GetIterator(it), zorbel::kOK);
  while (it() && out.size() < n) {
    const CPV* v = it()->GetNext();
    if (v == nullptr) break;
    out.push_back(*v);
  }
  return out;
}

inline std::vector<CPV> ToVector(const zorbel::Queue<CPV>& q) {
  std::vector<CPV> out;
  for (zorbel::uint32 i = 0; i < q.GetNumItems(); i++) out.push_back(q[i]);
  return out;
}

inline CPV Timed(CPV v, zorbel::int64 ts, zorbel::int32 clp = -1, zorbel::int16 subcue = -1) {
  v.SetTimeStamp(ts);
  v.SetCueListPlayerIndex(clp);
  v.SetSubcueIndex(subcue);
  return v;
}

}  // namespace valuetest

#endif
