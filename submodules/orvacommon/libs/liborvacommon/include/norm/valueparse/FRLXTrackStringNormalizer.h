// orvacommon::FRLXTrackStringNormalizer: shows the int32 track of a multitrack deck entry (a
// zero-based track in bits 0-7 and a sub-track above them) one-based as "4" or "4.2", "0" for no
// track, and reads such text back with the track limited to 1..64 and the sub-track to 0..63 (type
// code 'norm' + 24).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_FRLXTRACKSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_FRLXTRACKSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class FRLXTrackStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  FRLXTrackStringNormalizer() = default;
  FRLXTrackStringNormalizer(const FRLXTrackStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_FRLX_TRACK_STRING; }

  /** "track" or "track.sub" one-based; "0" for a negative track or a value that is not an int32. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The int32 of "track[.sub]": track - 1 limited to -1..63, plus the sub-track (0..63) times 256
   *  when the track is 1 or more. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  FRLXTrackStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
