/*
 * Cuts a text into items in one forward pass, with mPosition and mOweEmptyItem carrying the state
 * from one GetNextItem call to the next.
 */
#include "util/IndexTextTokenizer.h"

#include <cstring>

namespace orvacommon {

using zorbel::String;
using zorbel::uint32;

// Only the text is copied; the separator strings are kept as pointers and must outlive the
// tokenizer.
IndexTextTokenizer::IndexTextTokenizer(const String& text, const char* hardSeparators,
                                       const char* softSeparators)
    : mText(text),
      mHard(hardSeparators ? hardSeparators : ""),
      mSoft(softSeparators ? softSeparators : ""),
      mPosition(0),
      mOweEmptyItem(false) {}

// strchr would also match the terminating NUL, so the NUL is tested first.
bool IndexTextTokenizer::IsHard(char c) const { return (c != '\0') && (strchr(mHard, c) != nullptr); }
bool IndexTextTokenizer::IsSoft(char c) const { return (c != '\0') && (strchr(mSoft, c) != nullptr); }

bool IndexTextTokenizer::GetNextItem(String& item) {
  const char* chars = mText.GetChars();
  const uint32 length = mText.Length();

  while ((mPosition < length) && IsSoft(chars[mPosition])) mPosition++;
  if (mPosition >= length) {
    if (!mOweEmptyItem) return false;
    mOweEmptyItem = false;
    item.Clear();
    return true;
  }

  mOweEmptyItem = false;
  const uint32 start = mPosition;
  while ((mPosition < length) && !IsHard(chars[mPosition]) && !IsSoft(chars[mPosition])) mPosition++;
  item = mText.Substring(start, mPosition);
  if (mPosition < length) {
    const bool wasHard = IsHard(chars[mPosition]);
    mPosition++;
    // For "1," with a hard comma, the first call returns "1" and moves mPosition to 2, the length.
    // The flag makes the second call return an empty item, and the third answers false.
    if (wasHard && (mPosition == length)) mOweEmptyItem = true;
  }
  return true;
}

}  // namespace orvacommon
