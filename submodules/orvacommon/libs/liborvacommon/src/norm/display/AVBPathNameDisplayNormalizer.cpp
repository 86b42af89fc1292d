/*
 * Shortens a comma-separated list of dotted names for display, keeping at most mMaxEntries entries
 * and at most mMaxParts parts of each. Normalize splits the text at commas and each entry at dots
 * with the same helper, trims the parts and joins what is left. Shortening loses text, so
 * Denormalize does not rebuild the full names and returns the typed text as it stands. Both limits
 * are archived and enter the checksum.
 */
#include "norm/display/AVBPathNameDisplayNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kMaxEntriesField = "ap_mc";
const char* const kMaxPartsField = "ap_ms";
const char* const kEntrySeparator = ", ";
const char* const kPartSeparator = ".";

// Calls take(piece) for the first maxPieces pieces of text between separators (empty pieces
// count; an empty text has none).
template <class Take>
void ForEachPiece(const zorbel::String& text, char separator, uint32 maxPieces, Take take) {
  if (text.IsEmpty()) return;
  uint32 start = 0;
  for (uint32 taken = 0; taken < maxPieces; taken++) {
    const int32 end = text.IndexOf(separator, start);
    // Without a further separator the piece runs to the end of the text. Splitting "a..b" at dots
    // yields "a", an empty piece and "b".
    take(text.Substring(start, (end < 0) ? zorbel::String::kNoLimit : uint32(end)));
    if (end < 0) return;
    start = uint32(end) + 1;
  }
}

}  // namespace

status_t AVBPathNameDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  // A limit of kNoLimit is not written; SetFromArchive reads the missing field as kNoLimit.
  if (mMaxEntries != kNoLimit) ZRETURN_ON_ERROR(archive.AddInt32(kMaxEntriesField, int32(mMaxEntries)));
  if (mMaxParts != kNoLimit) ZRETURN_ON_ERROR(archive.AddInt32(kMaxPartsField, int32(mMaxParts)));
  return zorbel::kOK;
}

status_t AVBPathNameDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  int32 maxEntries = int32(kNoLimit);
  int32 maxParts = int32(kNoLimit);
  if (archive.FindInt32(kMaxEntriesField, maxEntries).IsError()) maxEntries = int32(kNoLimit);
  if (archive.FindInt32(kMaxPartsField, maxParts).IsError()) maxParts = int32(kNoLimit);
  // The archive stores signed numbers; casting to int32 and back to uint32 keeps the bits, so
  // large limits survive the round trip.
  mMaxEntries = uint32(maxEntries);
  mMaxParts = uint32(maxParts);
  return zorbel::kOK;
}

ControlPointValue AVBPathNameDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_STRING) return ControlPointValue();
  zorbel::String result;
  // With both limits at 2, "a.b.c, d, e" becomes "a.b, d": the third entry and the third part are
  // dropped.
  ForEachPiece(raw.GetString(), ',', mMaxEntries, [&](const zorbel::String& entry) {
    zorbel::String name;
    ForEachPiece(entry, '.', mMaxParts, [&](const zorbel::String& part) {
      const zorbel::String trimmed = part.Trimmed();
      // Blank parts are skipped in the output but have already used up one of the mMaxParts
      // pieces; blank entries count toward mMaxEntries in the same way.
      if (trimmed.HasChars()) name = name.WithAppendedWord(trimmed, kPartSeparator);
    });
    if (name.HasChars()) result = result.WithAppendedWord(name, kEntrySeparator);
  });
  return ControlPointValue(result);
}

ControlPointValue AVBPathNameDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  return ControlPointValue(TextOf(value));
}

uint32 AVBPathNameDisplayNormalizer::CalculateChecksum() const {
  // The factor keeps swapped limits apart: 1 and 2 add 19, while 2 and 1 add 35.
  return IControlPointValueNormalizer::CalculateChecksum() + 17 * mMaxEntries + mMaxParts;
}

}  // namespace orvacommon
