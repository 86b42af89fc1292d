// SMPTE-style time codes: the nine time-code formats with their names and nominal rates, the
// conversion between a nanosecond time and hours, minutes, seconds, frames and hundredths of a
// frame in a format (drop-frame numbering included), and the packed 32-bit form in which control
// points carry a time code.
//
// Formats 5 and 6 count 30 frames per second over a clock slowed by 999/1000; formats 6 and 8
// number their frames drop-frame (frames 0 and 1 are skipped at the start of every minute that is
// not a multiple of ten). In format 1 the frame field holds the nanoseconds within the second and
// in format 2 the sample within the second (96 kHz); neither has hundredths.
//
// Packed form (uint32): hours in bits 25-31, minutes 19-24, seconds 13-18, frames 8-12, format 3-7
// (0: no time code), flags 0-2 (bit 1 drop frame, bit 2 ";" separators in displays, bit 0
// carried unchanged).
//
// Pure functions; the name and rate tables are constants. Any thread may call them.
#ifndef ORVACOMMON_UTIL_TIMECODEUTILITYFUNCTIONS_H
#define ORVACOMMON_UTIL_TIMECODEUTILITYFUNCTIONS_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

enum : zorbel::uint32 {
  TIME_CODE_FORMAT_INVALID = 0,
  TIME_CODE_FORMAT_NANOS,
  TIME_CODE_FORMAT_SAMPLES,
  TIME_CODE_FORMAT_24FPS,
  TIME_CODE_FORMAT_25FPS,
  TIME_CODE_FORMAT_2997,
  TIME_CODE_FORMAT_2997_DROP_FRAME,
  TIME_CODE_FORMAT_30FPS,
  TIME_CODE_FORMAT_30_DROP_FRAME,
  NUM_TIME_CODE_FORMATS
};

/** Flag bits of a packed time code. */
enum : zorbel::uint8 {
  TIME_CODE_FLAG_DROP_FRAME = 0x02,
  TIME_CODE_FLAG_SEMICOLON_SEPARATORS = 0x04,
};

/** Units per second of the format: 1, 1000000000, 96000, 24, 25, 30, 30, 30, 30. A format of 9
 *  or more is a caller's mistake: it logs the assertion line and answers 1 (the process goes on). */
zorbel::uint32 GetNominalFPS(zorbel::uint32 format);

/** "Invalid", "Nanos", "Samples", "24fps", "25fps", "29.97", "29.97 drop frame" (short
 *  "29.97DF"), "30fps", "30fps drop frame" (short "30DF"); "Unknown" for any other number. */
const char* GetTimeCodeFormatName(zorbel::uint32 format, bool shortName);

/** The format whose long or short name equals the text ignoring case (formats 8 down to 0), else
 *  the first, from 8 down, whose name begins with the text; 0 when none does. So "30" and the
 *  empty text give 8. */
zorbel::uint32 ParseTimeCodeFormatName(const zorbel::String& text);

/** The fields shifted into place and combined without masking: each must fit its width. */
zorbel::uint32 PackTimeCode(zorbel::uint8 format, zorbel::uint8 hours, zorbel::uint8 minutes, zorbel::uint8 seconds,
                            zorbel::uint8 frames, zorbel::uint8 flags);

void UnpackTimeCode(zorbel::uint32 packed, zorbel::uint8& format, zorbel::uint8& hours, zorbel::uint8& minutes,
                    zorbel::uint8& seconds, zorbel::uint8& frames, zorbel::uint8& flags);

/** ((hours * 60 + minutes) * 60 + seconds) * 30 + frames, at 30 frames per second whatever the
 *  format; optDropFrame (when given) receives flag bit 1. */
zorbel::int32 PackedTimeCodeToFrameCount(zorbel::uint32 packed, bool* optDropFrame = nullptr);

/** Splits a time into the fields of the format; format 0 gives all zeros. Exact for every 64-bit
 *  time. */
void NanosecondsToTimeCode(zorbel::uint64 nanos, zorbel::uint32 format, zorbel::uint32& hours, zorbel::uint32& minutes,
                           zorbel::uint32& seconds, zorbel::uint32& frames, zorbel::uint32& hundredths);

/** The time of the fields in the format; format 0 gives 0. A time beyond 64 bits saturates at
 *  the largest uint64. */
zorbel::uint64 TimeCodeToNanoseconds(zorbel::uint32 format, zorbel::uint32 hours, zorbel::uint32 minutes,
                                     zorbel::uint32 seconds, zorbel::uint32 frames, zorbel::uint32 hundredths);

}  // namespace orvacommon

#endif
