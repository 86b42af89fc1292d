// How the simulated system writes one control point value into a meter packet: the inverse of the
// way a receiver decodes the bytes of a meter data location by the value category of the block's
// first address (multi-byte values little-endian):
//
//   category 3       1 byte   bool: 1 or 0
//   category 12      1 byte   level in dB: value + 127 (0..255) when the address's second or third
//                             token is the keyword Dynamics, else value + 90 (0..127)
//   categories 40, 73 4 bytes int32
//   category 57      2 bytes  value × 1023 / 5 (0..65535)
//
// Values are rounded to the nearest step and clamped to the range of their bytes. Every other
// category, a value that is no number (bool, float, int32 or int64) and a location with fewer bytes
// per value than the category needs give all-zero bytes; bytes beyond those a category needs are 0.
// A plain function; any thread.
#ifndef ZONEGRAMSIM_METERVALUEENCODING_H
#define ZONEGRAMSIM_METERVALUEENCODING_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"

namespace zonegramsim {

/** The bytes a value of the category takes in a packet; 0 for a category meters do not carry. */
zorbel::uint32 GetMeterValueSize(zorbel::int32 category);

/** Writes numBytes bytes at out for the value of address, whose block's value category is given. */
void EncodeMeterValue(const orvacommon::ControlPointAddress& address, zorbel::int32 category,
                      const orvacommon::ControlPointValue& value, zorbel::uint8* out, zorbel::uint32 numBytes);

}  // namespace zonegramsim

#endif
