// The normalizer type codes: 'norm' (0x6E6F726D) plus a class number. A code names an archive
// format, which is also the what code of a normalizer's archive; classes that share a number
// (the map normalizers, and each value normalizer with the display normalizer of the same
// category) read each other's archives. The numbers not listed belong to no class and must not be
// reused, since archives stored with them may still exist.
#ifndef ORVACOMMON_NORM_NORMALIZERTYPECODES_H
#define ORVACOMMON_NORM_NORMALIZERTYPECODES_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

/** The code of class number 0. */
constexpr zorbel::uint32 kNormalizerTypeCodeBase = zorbel::FourCC("norm");

/** 'norm' + k. */
constexpr zorbel::uint32 NormalizerTypeCode(zorbel::uint32 k) { return kNormalizerTypeCodeBase + k; }

enum : zorbel::uint32 {
  NORMALIZER_TYPE_LINEAR_FLOAT = NormalizerTypeCode(0),
  NORMALIZER_TYPE_EXPONENTIAL_FLOAT = NormalizerTypeCode(1),
  NORMALIZER_TYPE_LOGARITHMIC_FLOAT = NormalizerTypeCode(2),
  NORMALIZER_TYPE_STRING = NormalizerTypeCode(3),
  /** The map normalizer and its high/low-pass filter-type subclass. */
  NORMALIZER_TYPE_MAP = NormalizerTypeCode(4),
  NORMALIZER_TYPE_QREVER_DELAY_DISPLAY = NormalizerTypeCode(10),
  /** The EQ gain display normalizer over the wide range; the narrow one has 54. */
  NORMALIZER_TYPE_EQ_GAIN_DISPLAY = NormalizerTypeCode(11),
  NORMALIZER_TYPE_WAIT_FADE_DISPLAY = NormalizerTypeCode(13),
  NORMALIZER_TYPE_PAN_DISPLAY = NormalizerTypeCode(14),
  NORMALIZER_TYPE_MTC_DISPLAY = NormalizerTypeCode(16),
  NORMALIZER_TYPE_NANOSECOND_SMPTE_DISPLAY = NormalizerTypeCode(17),
  NORMALIZER_TYPE_INDEX_DISPLAY = NormalizerTypeCode(18),
  NORMALIZER_TYPE_EQ_TYPE_DISPLAY = NormalizerTypeCode(21),
  NORMALIZER_TYPE_POINT_STRING = NormalizerTypeCode(22),
  NORMALIZER_TYPE_CATEGORY = NormalizerTypeCode(23),
  NORMALIZER_TYPE_FRLX_TRACK_STRING = NormalizerTypeCode(24),
  /** The preamp gain normalizer and its display normalizer. */
  NORMALIZER_TYPE_PREAMP_GAIN = NormalizerTypeCode(25),
  /** The analog scale normalizer and its display normalizer. */
  NORMALIZER_TYPE_ANALOG_SCALE = NormalizerTypeCode(26),
  NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY = NormalizerTypeCode(27),
  NORMALIZER_TYPE_DECIBEL_STRING = NormalizerTypeCode(28),
  NORMALIZER_TYPE_MAKEUP_GAIN_DECIBEL_STRING = NormalizerTypeCode(29),
  NORMALIZER_TYPE_REPETITIONS_DISPLAY = NormalizerTypeCode(30),
  NORMALIZER_TYPE_DELAY_DISPLAY = NormalizerTypeCode(31),
  NORMALIZER_TYPE_RGB_STRING = NormalizerTypeCode(32),
  NORMALIZER_TYPE_ADDRESS_INFO_STRING = NormalizerTypeCode(33),
  NORMALIZER_TYPE_TIME_CODE_HINT_STRING = NormalizerTypeCode(34),
  NORMALIZER_TYPE_SERIAL_SETTINGS_STRING = NormalizerTypeCode(38),
  NORMALIZER_TYPE_TAPER_TYPE_STRING = NormalizerTypeCode(40),
  NORMALIZER_TYPE_CHANNEL_TEST_CATEGORY_STRING = NormalizerTypeCode(41),
  NORMALIZER_TYPE_INDEX_SEQUENCE_STRING = NormalizerTypeCode(42),
  NORMALIZER_TYPE_CHANNEL_TEST_AUDIO_TYPE_STRING = NormalizerTypeCode(43),
  NORMALIZER_TYPE_CHANNEL_TEST_STATUS_STRING = NormalizerTypeCode(44),
  /** The UDP output rate normalizer and its display normalizer. */
  NORMALIZER_TYPE_UDP_OUTPUT_RATE = NormalizerTypeCode(47),
  NORMALIZER_TYPE_MTC_COUNT_DISPLAY = NormalizerTypeCode(48),
  NORMALIZER_TYPE_AVB_PATH_NAME_DISPLAY = NormalizerTypeCode(49),
  NORMALIZER_TYPE_SAMPLE_RATE_DISPLAY = NormalizerTypeCode(50),
  NORMALIZER_TYPE_AES_CLOCK_SOURCE_DISPLAY = NormalizerTypeCode(51),
  NORMALIZER_TYPE_CUE_LIST_ENTRY_ID_CHORD_DISPLAY = NormalizerTypeCode(52),
  NORMALIZER_TYPE_SPACE_POSITION_DETAIL = NormalizerTypeCode(53),
  /** The EQ gain display normalizer over the narrow range. */
  NORMALIZER_TYPE_EQ_GAIN_DISPLAY_NARROW = NormalizerTypeCode(54),
  NORMALIZER_TYPE_INPUT_MODE_DISPLAY = NormalizerTypeCode(55),
  NORMALIZER_TYPE_ANZ5_LOCATION_DISPLAY = NormalizerTypeCode(56),
  NORMALIZER_TYPE_METER_GEOMETRY_DISPLAY = NormalizerTypeCode(57),
  NORMALIZER_TYPE_NORM_FLOAT_STRING = NormalizerTypeCode(58),
};

}  // namespace orvacommon

#endif
