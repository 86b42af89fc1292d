// orvacommon::AddressInfoStringNormalizer: shows a Message value that holds an address facts
// archive as the facts' text form ("(WinType=... ValueCat=12 ...)"), for diagnostics; facts are
// never typed in (type code 'norm' + 33).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_ADDRESSINFOSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_ADDRESSINFOSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class AddressInfoStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  AddressInfoStringNormalizer() = default;
  AddressInfoStringNormalizer(const AddressInfoStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_ADDRESS_INFO_STRING; }

  /** The text of the facts restored from the Message; unset without a Message. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** Always unset: the facts' text form cannot be read back (the refusal is logged). */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  AddressInfoStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
