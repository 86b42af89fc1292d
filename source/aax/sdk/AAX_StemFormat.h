// Stem formats: the host's names of channel layouts. A stem format is a 32-bit code whose upper
// 16 bits (signed) are the format's index and whose lower 16 bits its channel count.
#ifndef AAX_SDK_AAX_STEMFORMAT_H
#define AAX_SDK_AAX_STEMFORMAT_H

#include <cstdint>

constexpr int32_t AAX_StemFormatCode(int32_t index, int32_t channels) {
  return static_cast<int32_t>((static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(channels) & 0xFFFFu));
}
constexpr int32_t AAX_StemFormatIndex(int32_t code) { return static_cast<int16_t>(static_cast<uint32_t>(code) >> 16); }
constexpr int32_t AAX_StemFormatChannelCount(int32_t code) { return static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFFFFu); }

enum AAX_EStemFormat : int32_t {
  AAX_eStemFormat_Mono = AAX_StemFormatCode(0, 1),
  AAX_eStemFormat_Stereo = AAX_StemFormatCode(1, 2),
  AAX_eStemFormat_LCR = AAX_StemFormatCode(2, 3),
  AAX_eStemFormat_LCRS = AAX_StemFormatCode(3, 4),
  AAX_eStemFormat_Quad = AAX_StemFormatCode(4, 4),
  AAX_eStemFormat_5_0 = AAX_StemFormatCode(5, 5),
  AAX_eStemFormat_5_1 = AAX_StemFormatCode(6, 6),
  AAX_eStemFormat_6_0 = AAX_StemFormatCode(7, 6),
  AAX_eStemFormat_6_1 = AAX_StemFormatCode(8, 7),
  AAX_eStemFormat_7_0_SDDS = AAX_StemFormatCode(9, 7),
  AAX_eStemFormat_7_1_SDDS = AAX_StemFormatCode(10, 8),
  AAX_eStemFormat_7_0_DTS = AAX_StemFormatCode(11, 7),
  AAX_eStemFormat_7_1_DTS = AAX_StemFormatCode(12, 8),
  AAX_eStemFormat_7_1_2 = AAX_StemFormatCode(13, 10),
  AAX_eStemFormat_Ambi_1_ACN = AAX_StemFormatCode(14, 4),
  AAX_eStemFormat_Ambi_2_ACN = AAX_StemFormatCode(18, 9),
  AAX_eStemFormat_Ambi_3_ACN = AAX_StemFormatCode(19, 16),
  AAX_eStemFormat_7_0_2 = AAX_StemFormatCode(20, 9),
  /** No channels: a side of the instance that has no bus. */
  AAX_eStemFormat_Empty = AAX_StemFormatCode(-100, 0),
  /** Not a format at all (no code names the layout). */
  AAX_eStemFormat_NoFormat = 2147483647,
};

static_assert(AAX_eStemFormat_Empty == -6553600, "the empty stem format is index -100 with no channels");
static_assert(AAX_StemFormatIndex(AAX_eStemFormat_Empty) == -100, "the index is signed");

#endif
