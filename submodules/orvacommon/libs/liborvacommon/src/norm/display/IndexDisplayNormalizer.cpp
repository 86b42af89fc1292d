/*
 * Shows a zero-based int32 index as a one-based number, with a prefix on request, and reads such
 * text back. With the relative flag the number is an offset and is not shifted by one.
 */
#include "norm/display/IndexDisplayNormalizer.h"

#include <strings.h>

#include <climits>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kPrefixField = "id_pf";

}  // namespace

status_t IndexDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  return mPrefix.HasChars() ? archive.AddString(kPrefixField, mPrefix) : zorbel::kOK;
}

status_t IndexDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  zorbel::String prefix;
  if (archive.FindString(kPrefixField, prefix).IsError()) prefix.Clear();
  mPrefix = prefix;
  return zorbel::kOK;
}

ControlPointValue IndexDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  const bool relative = (flags & kRelativeValueFlag) != 0;
  // A value of another type counts as 0 when relative and otherwise as -1, which ends in empty
  // text. The int64 leaves room for n + 1 when the index is INT32_MAX.
  const int64 n = (raw.GetType() == CPV_TYPE_INT32) ? raw.GetInt32() : (relative ? 0 : -1);
  if (n < 0) return ControlPointValue("");
  return FormattedText("%s%lli", (flags & kShowPrefixFlag) ? mPrefix.GetChars() : "",
                       static_cast<long long>(relative ? n : n + 1));
}

ControlPointValue IndexDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  const bool relative = (flags & kRelativeValueFlag) != 0;
  const zorbel::String& text = TextOf(value);
  const char* rest = text.GetChars();
  // The prefix is optional and its case is ignored; an empty prefix matches and skips nothing.
  if ((text.Length() >= mPrefix.Length()) && (strncasecmp(rest, mPrefix.GetChars(), mPrefix.Length()) == 0))
    rest += mPrefix.Length();
  // Starting at -1 undoes the one-based display: "5" gives 4, and empty text stays at -1.
  int64 v = relative ? 0 : -1;
  if (*rest) v += ReadDecimalInt32(rest);
  if (!relative && (v < 0)) v = -1;
  if (v > int64(mLargestIndex)) v = mLargestIndex;
  // This second cap matters when mLargestIndex is itself above INT32_MAX, so that the cast below
  // keeps the value.
  if (v > INT32_MAX) v = INT32_MAX;
  return ControlPointValue(static_cast<int32>(v));
}

}  // namespace orvacommon
