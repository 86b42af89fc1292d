// orvacommon::ChannelTestCategoryStringNormalizer: shows which kind of channel a channel test
// walks, an int32 keyword token of Input, Output, Aux, Bus or MatrixRow, as the keyword's name
// ("None" for any other token), and reads a typed keyword back (type code 'norm' + 41).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTCATEGORYSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_CHANNELTESTCATEGORYSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class ChannelTestCategoryStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  ChannelTestCategoryStringNormalizer() = default;
  ChannelTestCategoryStringNormalizer(const ChannelTestCategoryStringNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_CHANNEL_TEST_CATEGORY_STRING; }

  /** The keyword name of one of the five tokens, "None" for another int32, unset for another
   *  value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The first token of the text read as an address, when it is one of the five; else int32 0. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** MatrixRow, Input and Output, whatever maxCount; always success. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  ChannelTestCategoryStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
