// Helpers of the deck model tests: times, envelope types and sections, envelopes built from point
// lists, and the bytes of an envelope's flattened form.
#ifndef TESTS_ORVACOMMON_DB_DECKTESTSUPPORT_H
#define TESTS_ORVACOMMON_DB_DECKTESTSUPPORT_H

#include <gtest/gtest.h>

#include <vector>

#include "db/FreeReelsGainEnvelope.h"
#include "db/FreeReelsGainEnvelopeList.h"

namespace decktest {

using orvacommon::FreeReelsGainEnvelope;
using zorbel::int64;

// Short names and builders that let the deck tests write envelopes as literal point lists and read
// them back as plain vectors, which the test framework can compare and print.
constexpr zorbel::uint8 kPlayTime = FreeReelsGainEnvelope::ENVELOPE_TYPE_PLAY_TIME;
constexpr zorbel::uint8 kLooped = FreeReelsGainEnvelope::ENVELOPE_TYPE_LOOPED;
constexpr zorbel::uint32 kS0 = FreeReelsGainEnvelope::SECTION_BEFORE_LOOP;
constexpr zorbel::uint32 kS1 = FreeReelsGainEnvelope::SECTION_LOOP;
constexpr zorbel::uint32 kS2 = FreeReelsGainEnvelope::SECTION_AFTER_LOOPS;

// Times are counted in nanoseconds, so a millisecond is a million of them.
constexpr int64 kMilli = 1000000;
constexpr int64 kSecond = 1000000000;

struct Point {
  zorbel::uint32 section;
  int64 time;
  float level;
};

// A refused point is recorded as a failure but building goes on, because ASSERT cannot be used in
// a function that returns a value.
inline orvacommon::FreeReelsGainEnvelopeRef Envelope(zorbel::uint8 type, const std::vector<Point>& points) {
  orvacommon::FreeReelsGainEnvelopeRef e(new FreeReelsGainEnvelope);
  e()->SetType(type);
  for (const Point& p : points) EXPECT_EQ(e()->PutPoint(p.section, p.time, p.level), zorbel::kOK);
  return e;
}

inline std::vector<zorbel::uint8> Flattened(const FreeReelsGainEnvelope& e) {
  // The buffer must have its full size before Flatten writes through the raw pointer.
  std::vector<zorbel::uint8> bytes(e.FlattenedSize());
  e.Flatten(bytes.data());
  return bytes;
}

/** The points of a section as (time, level) pairs, in the table's order. */
inline std::vector<std::pair<int64, float>> PointsOf(const FreeReelsGainEnvelope& e, zorbel::uint32 section) {
  std::vector<std::pair<int64, float>> out;
  for (zorbel::HashtableIterator<int64, float> it(e.GetSection(section)); it.HasCurrentKey(); it.IterateToNextEntry())
    out.emplace_back(it.GetKey(), it.GetValue());
  return out;
}

// An empty vector gives a list without envelopes, which is not the same as a null list reference.
inline orvacommon::FreeReelsGainEnvelopeListRef ListOf(
    const std::vector<orvacommon::FreeReelsGainEnvelopeRef>& envelopes) {
  orvacommon::FreeReelsGainEnvelopeListRef list(new orvacommon::FreeReelsGainEnvelopeList);
  for (const auto& e : envelopes) EXPECT_EQ(list()->GetEnvelopes().AddTail(e), zorbel::kOK);
  return list;
}

}  // namespace decktest

#endif
