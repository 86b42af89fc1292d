// orvacommon::IndexSequenceStringNormalizer: keeps a string list of one-based channel numbers in
// its compact run form: both directions read the list ("3 4 5", "[1:4 7]") and write it back as
// runs ("3-5", "1-4,7") (type code 'norm' + 42).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_INDEXSEQUENCESTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_INDEXSEQUENCESTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class IndexSequenceStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  IndexSequenceStringNormalizer() = default;
  IndexSequenceStringNormalizer(const IndexSequenceStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_INDEX_SEQUENCE_STRING; }

  /** The compact form of the string's list (a value without a string: the empty text). */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The same as Normalize. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  IndexSequenceStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
