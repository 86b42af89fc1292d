/*
 * Shows a float position from -1 to 1 as a side label and a number up to 100, with "C" for the
 * centre, and reads such text back. The labels are L and R or A and B, chosen by one archived
 * flag, and the formatting, parsing and key handling all use them. HandleKeyPress rewrites the
 * edit text so that a side key swaps the label but keeps the number.
 */
#include "norm/display/PanDisplayNormalizer.h"

#include <cctype>
#include <cmath>

#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kLeftRightField = "pd_p";
const char* const kCentreLabel = "C";
const char* const kPositiveSign = "+";
const char* const kNegativeSign = "-";
const char* const kDecimalPoint = ".";

const float kPresets[] = {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// On an empty string this looks at the terminator, which is not a digit.
bool StartsWithDigit(const zorbel::String& s) { return isdigit(static_cast<unsigned char>(s.GetChars()[0])) != 0; }

}  // namespace

PanDisplayNormalizer::PanDisplayNormalizer(bool leftRight) : mLeftRight(leftRight) { SetLabels(leftRight); }

// Sets the flag and the labels together. The constructor and SetFromArchive both go through here,
// so the labels stay in step with the flag.
void PanDisplayNormalizer::SetLabels(bool leftRight) {
  mLeftRight = leftRight;
  mLeftLabel = leftRight ? "L" : "A";
  mRightLabel = leftRight ? "R" : "B";
  mCentreLabel = kCentreLabel;
}

status_t PanDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  return mLeftRight ? archive.AddBool(kLeftRightField, true) : zorbel::kOK;
}

status_t PanDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  bool leftRight = false;
  if (archive.FindBool(kLeftRightField, leftRight).IsError()) leftRight = false;
  SetLabels(leftRight);
  return zorbel::kOK;
}

ControlPointValue PanDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_FLOAT) return ControlPointValue();
  const float scaled = raw.GetFloat() * 100.0f;  // in single precision, as the position is held
  // NaN has no integer to round to, so it is turned away before the conversion.
  if (std::isnan(scaled)) return ControlPointValue();
  const int64 n = RoundToInt64(static_cast<double>(scaled));
  // The test comes after rounding, so 0.004 is scaled to 0.4 and shown as the centre. A position
  // of -0.5 gives -50 and "L50".
  if (n == 0) return ControlPointValue(mCentreLabel);
  // The magnitude in unsigned arithmetic, so that the most negative number has one too.
  const unsigned long long magnitude = (n < 0) ? (0ull - static_cast<unsigned long long>(n)) : n;
  return FormattedText("%s%llu", ((n < 0) ? mLeftLabel : mRightLabel).GetChars(), magnitude);
}

ControlPointValue PanDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  // Left is the default side: "R25" and "+25" give 0.25, while "25", "-25" and "L25" give -0.25.
  const bool right = (text.IndexOfIgnoreCase(mRightLabel) >= 0) || (text.IndexOf(kPositiveSign) >= 0);
  const double m = ReadDecimalNumber(SkipToFirstDigit(text.GetChars()));
  // Zero is handled apart because negating it would give -0.0. Text without digits, such as "C",
  // should end up here as well.
  const double position = (m == 0.0) ? 0.0 : (right ? m / 100.0 : -m / 100.0);
  return ClampValueToRange(ControlPointValue(static_cast<float>(position)), ControlPointValue(-1.0f),
                           ControlPointValue(1.0f), flags);
}

status_t PanDisplayNormalizer::HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const {
  if (typedKey == kDecimalPoint) return zorbel::kOK;

  const zorbel::String* side = nullptr;
  if ((typedKey == kNegativeSign) || typedKey.EqualsIgnoreCase(mLeftLabel)) {
    side = &mLeftLabel;
  } else if ((typedKey == kPositiveSign) || typedKey.EqualsIgnoreCase(mRightLabel)) {
    side = &mRightLabel;
  }

  if (side != nullptr) {
    // The old label is skipped and the whole number kept: "R" typed on "L50" gives "R50". With no
    // number, or with 0, the label stands alone.
    const int64 number = ReadDecimalInteger(SkipToFirstDigit(editText.GetChars()));
    zorbel::String result(*side);
    if (number != 0) result += FormattedText("%lli", static_cast<long long>(number)).GetString();
    editText = result;
    return zorbel::kOK;
  }

  if (typedKey.EqualsIgnoreCase(mCentreLabel)) {
    editText = mCentreLabel;
    return zorbel::kOK;
  }
  // A leading centre label gives way to the key: "5" typed on "C" starts "L5".
  zorbel::String text(editText);
  while (text.HasChars() && text.Substring(0, mCentreLabel.Length()).EqualsIgnoreCase(mCentreLabel)) {
    // Removing one character per pass fits the one-character centre label; a longer label would
    // need its full length removed.
    text = text.Substring(1);
  }
  // Just the first digit needs help, to gain the left label that Denormalize would assume anyway.
  // On "L5" a further digit falls through to kError with the edit text unchanged.
  if (text.IsEmpty() && StartsWithDigit(typedKey)) {
    editText = mLeftLabel + typedKey;
    return zorbel::kOK;
  }
  return zorbel::kError;
}

uint32 PanDisplayNormalizer::CalculateChecksum() const {
  // The labels follow from the flag, so the flag alone covers this class's state.
  return IControlPointValueNormalizer::CalculateChecksum() + (mLeftRight ? 1 : 0);
}

status_t PanDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  (void)maxCount;
  return AppendPresetValues(values, kPresets, sizeof(kPresets) / sizeof(kPresets[0]));
}

}  // namespace orvacommon
