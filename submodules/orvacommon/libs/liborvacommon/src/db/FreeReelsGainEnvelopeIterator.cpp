/*
 * Works out the level of a gain envelope at one play time, all within the constructor. It derives
 * the loop length from the entry, lays the envelope's sections out on the play time, then looks
 * for the points on either side of the asked time and interpolates between them. PlaceOf turns a
 * play time into a section, key and pass, and AbsoluteTime goes the other way; both read the
 * segment arrays, which must be filled first. The searches hand over their results in members: the
 * previous point in mTime and mLevel, the next in mNextTime and mNextLevel.
 */
#include "db/FreeReelsGainEnvelopeIterator.h"

#include <cstdint>

#include "db/FreeReelsUtilityFunctions.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kBadEnvelopeType = "InitSegmentLocations:  bad envelope type %u\n";

// Stands both for a time that is never reached and for a length without end.
constexpr int64 kForever = INT64_MAX;
constexpr double kNanosPerSecond = 1e9;

constexpr uint32 kBeforeLoop = FreeReelsGainEnvelope::SECTION_BEFORE_LOOP;
constexpr uint32 kLoop = FreeReelsGainEnvelope::SECTION_LOOP;
constexpr uint32 kAfterLoops = FreeReelsGainEnvelope::SECTION_AFTER_LOOPS;

typedef zorbel::HashtableIterator<int64, float> PointIterator;

// |a - b|, INT64_MAX when it does not fit.
int64 Distance(int64 a, int64 b) {
  const int64 difference = SaturatingSubtract(a, b);
  // -INT64_MIN does not fit in an int64, so this case must leave before the negation below.
  if (difference == INT64_MIN) return kForever;
  return (difference < 0) ? -difference : difference;
}

}  // namespace

FreeReelsGainEnvelopeIterator::FreeReelsGainEnvelopeIterator(const FreeReelsGainEnvelope& envelope, int64 playTime,
                                                             const FreeReelsDeckEntry& entry, int64 fileLength)
    : mLevel(0.0f),
      mTime(playTime),
      mSlope(0.0f),
      mType(envelope.GetType()),
      mNextLevel(0.0f),
      mNextTime(kForever),
      mLoopStart(entry.GetLoopStart()),
      mLoopLength(0),
      mLoopCount(entry.GetLoopCount()),
      mSegmentLength{},
      mSegmentStart{} {
  // The hint is the last resort and is taken whatever its sign. With a loop start of 2 s, a
  // negative loop end and a play length of 5 s, the loop length becomes 3 s.
  int64 loopEnd = entry.GetLengthHint();
  if (entry.GetLoopEnd() >= 0)
    loopEnd = entry.GetLoopEnd();
  else if (entry.GetPlayLength() >= 0)
    loopEnd = entry.GetPlayLength();
  else if (fileLength >= 0)
    loopEnd = fileLength;
  mLoopLength = Distance(loopEnd, mLoopStart);
  mLevel = mNextLevel = envelope.GetInitialLevel();
  // Must come before ComputeLevel, whose searches depend on the segment starts and lengths.
  InitSegmentLocations();
  ComputeLevel(envelope, playTime);
}

void FreeReelsGainEnvelopeIterator::InitSegmentLocations() {
  switch (mType) {
    case FreeReelsGainEnvelope::ENVELOPE_TYPE_PLAY_TIME:
      mSegmentLength[kBeforeLoop] = kForever;
      mSegmentStart[kBeforeLoop] = 0;
      mSegmentLength[kLoop] = mSegmentLength[kAfterLoops] = 0;
      mSegmentStart[kLoop] = mSegmentStart[kAfterLoops] = kForever;
      return;
    case FreeReelsGainEnvelope::ENVELOPE_TYPE_LOOPED:
      mSegmentLength[kBeforeLoop] = mLoopStart;
      mSegmentStart[kBeforeLoop] = 0;
      mSegmentLength[kLoop] = mLoopLength;
      mSegmentStart[kLoop] = mLoopStart;
      // With a loop start of 2 s, passes of 3 s and a count of 4, the last section starts at 2 + 3
      // * 4 = 14 s. A count of 0 puts it at the loop start, so the loop takes up no time.
      mSegmentLength[kAfterLoops] = kForever;
      if (mLoopLength == kForever)
        mSegmentStart[kAfterLoops] = kForever;
      else if (mLoopCount >= 0)
        mSegmentStart[kAfterLoops] = SaturatingAdd(mLoopStart, SaturatingMultiply(mLoopLength, mLoopCount));
      else  // endless passes of a loop that has a length never end
        mSegmentStart[kAfterLoops] = (mLoopLength > 0) ? kForever : mLoopStart;
      return;
    default:
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kBadEnvelopeType, unsigned(mType));
      // With zero lengths no point at time 0 or later counts, which leaves the envelope at its
      // initial level.
      for (uint32 s = 0; s < FreeReelsGainEnvelope::NUM_SECTIONS; s++) mSegmentLength[s] = mSegmentStart[s] = 0;
      return;
  }
}

// ---- Places on the play time --------------------------------------------------------------------

FreeReelsGainEnvelopeIterator::Place FreeReelsGainEnvelopeIterator::PlaceOf(int64 time) const {
  if (time < mSegmentLength[kBeforeLoop]) return Place{kBeforeLoop, time, 0};
  if (time < mSegmentStart[kAfterLoops]) {
    const int64 intoLoop = SaturatingSubtract(time, mSegmentStart[kLoop]);
    // A time can fall here only when passes have a length; the guard keeps a division by zero out.
    if (mLoopLength <= 0) return Place{kLoop, intoLoop, 0};
    // With a loop start of 2 s and four passes of 3 s, time 9 s is 7 s into the loop: key 1 s of
    // pass 2, counted from 0.
    return Place{kLoop, intoLoop % mLoopLength, intoLoop / mLoopLength};
  }
  return Place{kAfterLoops, SaturatingSubtract(time, mSegmentStart[kAfterLoops]), 0};
}

int64 FreeReelsGainEnvelopeIterator::AbsoluteTime(uint32 section, int64 key, int64 pass) const {
  if (mSegmentStart[section] == kForever) return kForever;
  int64 time = SaturatingAdd(mSegmentStart[section], key);
  if ((section == kLoop) && (pass > 0)) {
    // A loop without end never finishes its first pass, so a later one has no time.
    if (mLoopLength == kForever) return kForever;
    time = SaturatingAdd(time, SaturatingMultiply(mLoopLength, pass));
  }
  return time;
}

// A point counts when its key lies before its section's end. In a 3 s pass a point at 3 s does
// not, as that moment already belongs to the next pass or section.
bool FreeReelsGainEnvelopeIterator::HasCountingPoint(const FreeReelsGainEnvelope& envelope, uint32 section) const {
  // Points are in time order: when the first does not count, none does.
  const int64* first = envelope.GetSection(section).GetFirstKey();
  return (first != nullptr) && Counts(section, *first);
}

bool FreeReelsGainEnvelopeIterator::TakeNextPointFrom(const FreeReelsGainEnvelope& envelope, uint32 section,
                                                      int64 pass) {
  if (!HasCountingPoint(envelope, section)) return false;
  const FreeReelsGainEnvelope::SectionTable& points = envelope.GetSection(section);
  mNextTime = AbsoluteTime(section, *points.GetFirstKey(), pass);
  mNextLevel = *points.GetFirstValue();
  return true;
}

// ---- The level ----------------------------------------------------------------------------------

void FreeReelsGainEnvelopeIterator::ComputeLevel(const FreeReelsGainEnvelope& envelope, int64 playTime) {
  const Place place = PlaceOf(playTime);
  if (Counts(place.section, place.key)) {
    if (const float* exact = envelope.GetSection(place.section).FindValue(place.key)) {
      mLevel = *exact;  // as stored, even beyond the fader's range
      // Here mTime is still the play time and is itself a point's time, so the search for the next
      // point starts behind it.
      UpdateSlope(envelope, true);
      return;
    }
  }
  const bool foundPrevious = FindPreviousPoint(envelope, place).IsOK();
  if (!foundPrevious) {
    mTime = 0;
    mLevel = envelope.GetInitialLevel();
  }
  // Has to run before the interpolation: it sets mNextTime and mNextLevel, and it needs mLevel
  // still at the starting point's level. Without a previous point, the first counting point from
  // time 0 on is the next one.
  UpdateSlope(envelope, foundPrevious);

  float fraction = 0.0f;
  if ((mNextTime != kForever) && (playTime > mTime))
    fraction = float((double(playTime) - double(mTime)) / (double(mNextTime) - double(mTime)));
  // Halfway from 0 dB (position 760) to -40 dB (160) lies position 460, which is -15 dB and not
  // -20. After the last point the fraction is 0, yet the level still passes through the fader law:
  // a stored +12 dB reads +10 dB from then on.
  mLevel = FaderPositionToLevel(LevelToFaderPosition(mNextLevel) * fraction +
                                LevelToFaderPosition(mLevel) * (1.0f - fraction));
}

status_t FreeReelsGainEnvelopeIterator::FindPreviousPoint(const FreeReelsGainEnvelope& envelope, const Place& place) {
  // The latest counting point of one section (pass) before keyLimit; every pass of the loop holds
  // the same points, so a search never needs to go back more than one pass.
  auto latestBefore = [&](uint32 section, int64 keyLimit, int64 pass) -> bool {
    if (!HasCountingPoint(envelope, section)) return false;
    for (PointIterator it(envelope.GetSection(section),
                          zorbel::ITERATOR_FLAG_BACKWARDS | zorbel::ITERATOR_FLAG_UNREGISTERED);
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      const int64 key = it.GetKey();
      // The limit is exclusive because ComputeLevel has already dealt with a point at exactly the
      // asked time.
      if ((key >= keyLimit) || !Counts(section, key)) continue;
      mTime = AbsoluteTime(section, key, pass);
      mLevel = it.GetValue();
      return true;
    }
    return false;
  };

  bool found = latestBefore(place.section, place.key, place.pass);
  // With a count of 0 no pass was played, so the loop's points are left out and the search falls
  // back to section 0.
  if (!found && (place.section == kAfterLoops) && (mLoopCount != 0)) {
    const int64 lastPass = (mLoopCount < 0) ? kForever : (mLoopCount - 1);
    found = latestBefore(kLoop, kForever, lastPass);
  } else if (!found && (place.section == kLoop) && (place.pass > 0)) {
    found = latestBefore(kLoop, kForever, place.pass - 1);
  }
  if (!found && (place.section != kBeforeLoop)) found = latestBefore(kBeforeLoop, kForever, 0);
  return found ? zorbel::kOK : zorbel::kDataNotFound;
}

status_t FreeReelsGainEnvelopeIterator::FindNextPoint(const FreeReelsGainEnvelope& envelope, bool afterCurrentPoint) {
  const Place place = PlaceOf(mTime);
  uint32 section = place.section;
  int64 pass = place.pass;

  if (afterCurrentPoint) {
    const FreeReelsGainEnvelope::SectionTable& points = envelope.GetSection(section);
    // The walk below needs a stored key to start from; without one the result is no next point,
    // and the slope stays 0.
    if (!points.ContainsKey(place.key)) {
      mNextTime = kForever;
      return zorbel::kOK;
    }
    PointIterator it(points, zorbel::ITERATOR_FLAG_UNREGISTERED);
    while (it.HasCurrentKey() && (it.GetKey() != place.key)) it.IterateToNextEntry();
    it.IterateToNextEntry();
    // Keys ascend, so if this one does not count, the rest of the section does not either and the
    // search moves on.
    if (it.HasCurrentKey() && Counts(section, it.GetKey())) {
      mNextTime = AbsoluteTime(section, it.GetKey(), pass);
      mNextLevel = it.GetValue();
      return zorbel::kOK;
    }
  } else if (TakeNextPointFrom(envelope, section, pass)) {
    return zorbel::kOK;
  }

  // On through the later sections and passes, skipping those without a counting point.
  while (section != kAfterLoops) {
    if (section == kBeforeLoop) {
      section = kLoop;
      pass = 0;
    } else {
      pass = (pass == kForever) ? kForever : (pass + 1);
    }
    const bool passPlayed = (pass != kForever) && ((mLoopCount < 0) || (pass < mLoopCount));
    // A loop without counting points is left in one step, however many passes it has. Otherwise
    // the first point of the next pass is taken: with 3 s passes from 2 s and a single point at
    // key 1 s, the point at 9 s is followed by one at 12 s.
    if (!passPlayed || !HasCountingPoint(envelope, kLoop)) {
      if (mSegmentStart[kAfterLoops] == kForever) break;  // the loop never ends
      section = kAfterLoops;
      pass = 0;
    }
    if (TakeNextPointFrom(envelope, section, pass)) return zorbel::kOK;
  }
  mNextTime = kForever;
  return zorbel::kDataNotFound;
}

void FreeReelsGainEnvelopeIterator::UpdateSlope(const FreeReelsGainEnvelope& envelope, bool afterCurrentPoint) {
  // Cleared first so that the early returns leave a slope of 0.
  mSlope = 0.0f;
  if (FindNextPoint(envelope, afterCurrentPoint).IsError()) return;
  if ((mNextTime == kForever) || (mNextTime <= mTime)) return;  // no next point to travel to
  const double seconds = (double(mNextTime) - double(mTime)) / kNanosPerSecond;
  // From 0 dB to -40 dB in 2 s the slope is (160 - 760) / 2 = -300 positions per second.
  mSlope = float(double(LevelToFaderPosition(mNextLevel) - LevelToFaderPosition(mLevel)) / seconds);
}

}  // namespace orvacommon
