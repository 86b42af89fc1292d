// orvacommon::FreeReelsGainEnvelope: one gain curve of a deck entry, in dB over the entry's play
// time, with its byte form (type code 'FRge').
//
// A looped envelope (type 1) has three sections: before the loop (keyed by the time since the start
// of play), the loop (keyed by the time within one pass, repeated with every pass) and after the
// loops (keyed by the time since the last pass ended). A play-time envelope (type 0) uses section 0
// only, keyed by the play time. Each section maps int64 nanoseconds to float dB in ascending time
// order. An envelope without points is a constant 0 dB.
//
// Byte form (little-endian): type, form; form 0 (a constant: sections 1 and 2 empty and at most a
// point at time 0 in section 0) then the float level, 6 bytes in all; form 1 then, for sections 0 up
// to the last non-empty one, a uint32 point count and per point int64 time and float level.
//
// Made by the entry reader, then shared read-only by reference (the callback records read levels
// through GetConstantLevel or FreeReelsGainEnvelopeIterator). Message thread; no locks.
#ifndef ORVACOMMON_DB_FREEREELSGAINENVELOPE_H
#define ORVACOMMON_DB_FREEREELSGAINENVELOPE_H

#include "support/ZorbelSupport.h"
#include "util/FlatCountable.h"
#include "util/Hashtable.h"
#include "util/String.h"

namespace orvacommon {

class FreeReelsGainEnvelope : public zorbel::FlatCountable {
 public:
  /** Time (ns) to level (dB), ascending by time. */
  typedef zorbel::Hashtable<zorbel::int64, float> SectionTable;

  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("FRge");

  enum : zorbel::uint8 {
    ENVELOPE_TYPE_PLAY_TIME = 0,  // section 0 only, keyed by the play time
    ENVELOPE_TYPE_LOOPED = 1,     // before the loop, the loop, after the loops
    NUM_ENVELOPE_TYPES
  };
  enum : zorbel::uint32 { SECTION_BEFORE_LOOP = 0, SECTION_LOOP, SECTION_AFTER_LOOPS, NUM_SECTIONS };

  /** A looped envelope without points. */
  FreeReelsGainEnvelope();
  FreeReelsGainEnvelope(const FreeReelsGainEnvelope& other) = default;
  FreeReelsGainEnvelope& operator=(const FreeReelsGainEnvelope& other) = default;
  ~FreeReelsGainEnvelope() override;

  zorbel::uint8 GetType() const { return mType; }
  /** Code that builds envelopes may set any type; archives carry only 0 and 1, and the iterator
   *  reports any other. */
  void SetType(zorbel::uint8 type) { mType = type; }

  /** Section 0, 1 or 2 (below NUM_SECTIONS). */
  const SectionTable& GetSection(zorbel::uint32 section) const { return mSections[section]; }
  /** Puts a point at its place in time order; a point at the same time takes the new level.
   *  "Out of Memory" when the section cannot grow. */
  zorbel::status_t PutPoint(zorbel::uint32 section, zorbel::int64 time, float levelDB);
  /** Removes every point of every section. */
  void ClearPoints();

  /** The level of section 0's first point when that point lies at time 0, else 0 dB. */
  float GetInitialLevel() const;
  /** Whether the envelope is one level throughout: section 0 holds no point or one at time 0, and
   *  the other examined sections are empty. With skipUnusedSections, the later sections of an
   *  envelope that is not looped are not examined. When true, optLevel (if given) receives the
   *  level (GetInitialLevel). */
  bool GetConstantLevel(bool skipUnusedSections, float* optLevel = nullptr) const;

  /** The wrapping sum of the type and, per point, the MurmurHash2 of its time and level bytes. */
  zorbel::uint32 CalculateChecksum() const;
  /** A constant as its level ("-6.0dB"), in parentheses unless looped; otherwise every point as
   *  level, "@" / "@L+" / "@O+" by section, and time, joined by ", ", in brackets when looped and
   *  parentheses otherwise. Times in the given time-code format. */
  zorbel::String ToString(zorbel::uint32 timeCodeFormat) const;

  // ---- Flattenable ----------------------------------------------------------------------------
  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override;
  /** "Bad Data" for fewer than 2 bytes, a type above 1 or an unknown form; "Bad Argument" when a
   *  count or point runs past the bytes; "Out of Memory" when a section cannot grow. The points
   *  read before an error stay. Bytes after the third section are ignored. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;
  /** From another envelope: its type and points; from any other object: through its byte form. */
  zorbel::status_t CopyFrom(const zorbel::Flattenable& source) override;

 private:
  zorbel::uint32 GetNumWrittenSections() const;

  zorbel::uint8 mType;
  SectionTable mSections[NUM_SECTIONS];
};

typedef zorbel::Ref<FreeReelsGainEnvelope> FreeReelsGainEnvelopeRef;
typedef zorbel::ConstRef<FreeReelsGainEnvelope> ConstFreeReelsGainEnvelopeRef;

}  // namespace orvacommon

#endif
