// orvacommon::CueListEntryIDChordDisplayNormalizer: shows an int32 that packs a cue list number
// (high 16 bits) and an entry number (low 16 bits) as "3,7", and reads the first two numbers of a
// typed text back ("cue 3 entry 7"), -1 standing for no entry (type code 'norm' + 52).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_CUELISTENTRYIDCHORDDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_CUELISTENTRYIDCHORDDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class CueListEntryIDChordDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The value category of cue-list entry chords, the key of every instance. */
  static constexpr zorbel::int32 kChordKey = 75;

  /** Key 75. */
  CueListEntryIDChordDisplayNormalizer() { SetKey(kChordKey); }
  CueListEntryIDChordDisplayNormalizer(const CueListEntryIDChordDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_CUE_LIST_ENTRY_ID_CHORD_DISPLAY; }

  /** "list,entry" of an int32 from 0 up, "Unset" for a negative one, unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The first two numbers of the trimmed text (signs are not read) packed into an int32; -1 when
   *  there are fewer or either is beyond 16 bits. Unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  CueListEntryIDChordDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
