/*
 * Shows which channel category is selected for a test and reads one back from address text. Values
 * are keyword tokens sign-extended to int32, and only the tokens in kCategories count as
 * categories. Any other int32 shows as "None", and any other text reads as 0.
 */
#include "norm/valueparse/ChannelTestCategoryStringNormalizer.h"

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointKeywords.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;

namespace {

const char* const kNoCategoryText = "None";

const uint16 kCategories[] = {CPK_Input, CPK_Output, CPK_Aux, CPK_Bus, CPK_MatrixRow};
// The presets are a subset of kCategories, so Normalize has a category text for each of them.
const uint16 kPresetCategories[] = {CPK_MatrixRow, CPK_Input, CPK_Output};

// The int32 form of a keyword token: the 16 bits sign-extended.
int32 TokenValue(uint16 token) { return int32(static_cast<int16>(token)); }

// Compares in the sign-extended form because values are stored that way: a token of 0x8001 would
// be held as -32767 and never equal the plain 32769.
bool IsCategory(int32 value) {
  for (uint16 token : kCategories) {
    if (TokenValue(token) == value) return true;
  }
  return false;
}

}  // namespace

ControlPointValue ChannelTestCategoryStringNormalizer::Normalize(const ControlPointValue& raw,
                                                                 const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  if (!IsCategory(raw.GetInt32())) return ControlPointValue(kNoCategoryText);
  // The cast drops the sign extension and gives the address its 16-bit token back.
  return ControlPointValue(ControlPointAddress(static_cast<uint16>(raw.GetInt32())).ToString(true));
}

ControlPointValue ChannelTestCategoryStringNormalizer::Denormalize(const ControlPointValue& value,
                                                                   const uint32& flags) const {
  (void)flags;
  ControlPointAddress address;
  (void)address.SetFromString(TextOf(value), true);  // a text that is no address leaves token 0
  // Only the first token of the address counts; whatever follows the category in the text has no
  // effect on the result.
  const int32 first = TokenValue(address.GetToken(0));
  return ControlPointValue(IsCategory(first) ? first : int32(0));
}

status_t ChannelTestCategoryStringNormalizer::GetPresetValues(uint32 maxCount,
                                                              zorbel::Queue<ControlPointValue>& values) const {
  (void)maxCount;
  for (uint16 token : kPresetCategories) (void)values.AddTail(ControlPointValue(TokenValue(token)));
  return zorbel::kOK;
}

}  // namespace orvacommon
