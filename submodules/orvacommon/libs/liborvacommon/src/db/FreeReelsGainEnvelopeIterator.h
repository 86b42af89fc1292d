// orvacommon::FreeReelsGainEnvelopeIterator: the level of one gain envelope at one play time of
// its entry, with the point it came from, the next point and the fader travel per second between
// them.
//
// The entry's loop gives the envelope's sections their place on the play time: section 0 until
// the loop start, section 1 once per loop pass, section 2 after the last pass. Between two points
// the level moves linearly in fader position (LevelToFaderPosition), not in dB, as a fader moved
// evenly from one level to the next would; a level stored at exactly the asked time is returned as
// stored. Before the first point the envelope starts at its initial level at time 0; after the last
// point it keeps that point's level.
//
//   FreeReelsGainEnvelopeIterator at(envelope, playTime, entry, fileLength);
//   float dB = at.GetLevel();
//
// A short-lived value built for one play time; it keeps no reference to the envelope or the entry.
// Message thread (the envelope and entry must not change while it is built).
#ifndef ORVACOMMON_DB_FREEREELSGAINENVELOPEITERATOR_H
#define ORVACOMMON_DB_FREEREELSGAINENVELOPEITERATOR_H

#include "db/FreeReelsDeckEntry.h"
#include "db/FreeReelsGainEnvelope.h"
#include "support/ZorbelSupport.h"

namespace orvacommon {

class FreeReelsGainEnvelopeIterator {
 public:
  /** Computes the level of envelope at playTime (ns). The loop length is the distance from the
   *  entry's loop start to its loop end, or, when that is negative, to its play length, to
   *  fileLength, or to its length hint, the first of them that is not negative. */
  FreeReelsGainEnvelopeIterator(const FreeReelsGainEnvelope& envelope, zorbel::int64 playTime,
                                const FreeReelsDeckEntry& entry, zorbel::int64 fileLength);

  /** The level at the play time, in dB. */
  float GetLevel() const { return mLevel; }
  /** The time of the point the level was taken or interpolated from (0 before the first point). */
  zorbel::int64 GetTime() const { return mTime; }
  /** Fader positions per second from that point to the next one; 0 without a next point. */
  float GetSlope() const { return mSlope; }
  zorbel::uint8 GetType() const { return mType; }
  float GetNextLevel() const { return mNextLevel; }
  /** INT64_MAX when no point follows. */
  zorbel::int64 GetNextTime() const { return mNextTime; }
  zorbel::int64 GetLoopStart() const { return mLoopStart; }
  zorbel::int64 GetLoopLength() const { return mLoopLength; }
  zorbel::int64 GetLoopCount() const { return mLoopCount; }
  zorbel::int64 GetSegmentLength(zorbel::uint32 section) const { return mSegmentLength[section]; }
  /** INT64_MAX for a section that is never reached. */
  zorbel::int64 GetSegmentStart(zorbel::uint32 section) const { return mSegmentStart[section]; }

 private:
  /** Where a time falls: a section, the key within it and, in section 1, the loop pass. */
  struct Place {
    zorbel::uint32 section;
    zorbel::int64 key;
    zorbel::int64 pass;
  };

  void InitSegmentLocations();
  void ComputeLevel(const FreeReelsGainEnvelope& envelope, zorbel::int64 playTime);
  zorbel::status_t FindPreviousPoint(const FreeReelsGainEnvelope& envelope, const Place& place);
  zorbel::status_t FindNextPoint(const FreeReelsGainEnvelope& envelope, bool afterCurrentPoint);
  void UpdateSlope(const FreeReelsGainEnvelope& envelope, bool afterCurrentPoint);

  Place PlaceOf(zorbel::int64 time) const;
  zorbel::int64 AbsoluteTime(zorbel::uint32 section, zorbel::int64 key, zorbel::int64 pass) const;
  bool Counts(zorbel::uint32 section, zorbel::int64 key) const { return key < mSegmentLength[section]; }
  bool HasCountingPoint(const FreeReelsGainEnvelope& envelope, zorbel::uint32 section) const;
  bool TakeNextPointFrom(const FreeReelsGainEnvelope& envelope, zorbel::uint32 section, zorbel::int64 pass);
  bool IsPassPlayed(zorbel::int64 pass) const { return (mLoopCount < 0) || (pass < mLoopCount); }

  float mLevel;
  zorbel::int64 mTime;
  float mSlope;
  zorbel::uint8 mType;
  float mNextLevel;
  zorbel::int64 mNextTime;
  zorbel::int64 mLoopStart;
  zorbel::int64 mLoopLength;
  zorbel::int64 mLoopCount;
  zorbel::int64 mSegmentLength[FreeReelsGainEnvelope::NUM_SECTIONS];
  zorbel::int64 mSegmentStart[FreeReelsGainEnvelope::NUM_SECTIONS];
};

}  // namespace orvacommon

#endif
