/*
 * Converts a meter data location to and from its fixed 8-byte little-endian record and prints it;
 * Flatten and Unflatten must keep the same field offsets, since each reads or writes what the
 * other expects.
 */
#include "controlpoints/MeterDataLocation.h"

#include "support/ByteOrder.h"

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint8;

namespace {
const char* const kTextForm = "MeterDataLocation:  group=%1 page=%2 byteOffset=%3 numValues=%4 bytesPerValue=%5";
const char* const kUnsignedFormat = "%u";
}  // namespace

void MeterDataLocation::Flatten(uint8* out) const {
  out[0] = group;
  out[1] = page;
  zorbel::WriteLittleEndian16(out + 2, byteOffset);
  zorbel::WriteLittleEndian16(out + 4, numValues);
  zorbel::WriteLittleEndian16(out + 6, bytesPerValue);
}

zorbel::status_t MeterDataLocation::Unflatten(const uint8* in, uint32 numBytes) {
  // Checked before the first field is set, so that a failed read cannot leave a half-changed
  // location.
  if ((in == nullptr) || (numBytes < kFlattenedSize)) return zorbel::kBadData;
  group = in[0];
  page = in[1];
  byteOffset = zorbel::ReadLittleEndian16(in + 2);
  numValues = zorbel::ReadLittleEndian16(in + 4);
  bytesPerValue = zorbel::ReadLittleEndian16(in + 6);
  return zorbel::kOK;
}

zorbel::String MeterDataLocation::ToString() const {
  // The calls follow the order of %1 to %5, and each field is widened to uint32 to match "%u".
  return zorbel::String(kTextForm)
      .SubstituteArg(uint32(group), kUnsignedFormat)
      .SubstituteArg(uint32(page), kUnsignedFormat)
      .SubstituteArg(uint32(byteOffset), kUnsignedFormat)
      .SubstituteArg(uint32(numValues), kUnsignedFormat)
      .SubstituteArg(uint32(bytesPerValue), kUnsignedFormat);
}

}  // namespace orvacommon
