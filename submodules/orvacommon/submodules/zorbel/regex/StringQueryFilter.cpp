/*
 * Tests one string item of a Message against a stored value, using an operator code to pick the
 * comparison. Matches fetches the item, or substitutes the assumed default when there is none, and
 * hands it to MatchesString, which works on plain bytes except for the two pattern codes. Those
 * compile a matcher from the value and operator on first use and keep it, so each change to either
 * field drops it first. The archive form holds the value and the default as items 0 and 1 of one
 * field.
 */
#include "regex/StringQueryFilter.h"

#include <cstring>
#include <new>

#include "regex/NumericQueryFilter.h"
#include "regex/QueryFilterFields.h"

namespace zorbel {

namespace {

// Folds ASCII letters only, whatever the locale: 'Q' becomes 'q', while digits, punctuation and
// bytes above 127 stay as they are.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

/** strcmp order, optionally folding A-Z; bytes compared as unsigned. */
int CompareText(const char* a, const char* b, bool ignoreCase) {
  while (true) {
    // The cast matters where char is signed: byte 0xE9 would otherwise be negative and sort before
    // 'a'.
    const uint8 ca = uint8(ignoreCase ? FoldCase(*a) : *a);
    const uint8 cb = uint8(ignoreCase ? FoldCase(*b) : *b);
    if (ca != cb) return (ca < cb) ? -1 : 1;
    // Both strings ended together. If only one had ended, its 0 byte would already have differed
    // above, which puts "ab" before "abc".
    if (ca == 0) return 0;
    a++;
    b++;
  }
}

// Both buffers must hold at least n bytes, so callers check lengths first. With n of 0 the result
// is true, which makes an empty prefix or suffix fit any string.
bool BytesEqual(const char* a, const char* b, uint32 n, bool ignoreCase) {
  if (!ignoreCase) return std::memcmp(a, b, n) == 0;
  for (uint32 i = 0; i < n; i++)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool StartsWith(const String& s, const String& prefix, bool ignoreCase) {
  return s.Length() >= prefix.Length() &&
         BytesEqual(s.GetChars(), prefix.GetChars(), prefix.Length(), ignoreCase);
}

bool EndsWith(const String& s, const String& suffix, bool ignoreCase) {
  // The length test has to come first: the lengths are unsigned, so subtracting a longer suffix
  // would wrap around.
  return s.Length() >= suffix.Length() &&
         BytesEqual(s.GetChars() + (s.Length() - suffix.Length()), suffix.GetChars(),
                    suffix.Length(), ignoreCase);
}

/** A plain forward search; the empty needle occurs at the start. */
bool Occurs(const String& haystack, const String& needle, bool ignoreCase) {
  const uint32 hl = haystack.Length(), nl = needle.Length();
  if (nl > hl) return false;
  // The last start tried is hl - nl: for "abcde" and "de" i runs from 0 to 3, and 3 matches.
  for (uint32 i = 0; i + nl <= hl; i++)
    if (BytesEqual(haystack.GetChars() + i, needle.GetChars(), nl, ignoreCase)) return true;
  return false;
}

}  // namespace

// The matcher is owned through a raw pointer, so copying the pointer would make two destructors
// delete the same object.
StringQueryFilter::StringQueryFilter(const StringQueryFilter& other)
    : ValueQueryFilter(other),
      mValue(other.mValue),
      mOperator(other.mOperator),
      mAssumeDefault(other.mAssumeDefault),
      mAssumedDefault(other.mAssumedDefault),
      mMatcher(nullptr) {}

StringQueryFilter& StringQueryFilter::operator=(const StringQueryFilter& other) {
  if (this != &other) {
    ValueQueryFilter::operator=(other);
    // The old matcher was built from the value and operator about to be replaced.
    DropMatcher();
    mValue = other.mValue;
    mOperator = other.mOperator;
    mAssumeDefault = other.mAssumeDefault;
    mAssumedDefault = other.mAssumedDefault;
  }
  return *this;
}

StringQueryFilter::~StringQueryFilter() { DropMatcher(); }

// Leaves the pointer null, which is the signal for MatchesString to compile again. Calling it with
// no matcher is harmless.
void StringQueryFilter::DropMatcher() {
  delete mMatcher;
  mMatcher = nullptr;
}

void StringQueryFilter::SetValue(const String& value) {
  DropMatcher();
  mValue = value;
}

// The matcher depends on the operator too: the same text compiles differently as a wildcard
// pattern and as a regular expression.
void StringQueryFilter::SetOperator(uint8 op) {
  DropMatcher();
  mOperator = op;
}

// The matcher stays, since the default is only ever tested as an item and is not part of the
// pattern.
void StringQueryFilter::SetAssumedDefault(const String& value) {
  mAssumedDefault = value;
  mAssumeDefault = true;
}

void StringQueryFilter::ClearAssumedDefault() {
  mAssumedDefault.Clear();
  mAssumeDefault = false;
}

status_t StringQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(ValueQueryFilter::SaveToArchive(archive));
  // Must be added before the default: position in the shared field is what tells the two apart on
  // loading.
  ZRETURN_ON_ERROR(archive.AddString(kQueryFilterValueField, mValue));
  if (mAssumeDefault) ZRETURN_ON_ERROR(archive.AddString(kQueryFilterValueField, mAssumedDefault));
  return archive.AddInt8(kQueryFilterOperatorField, int8(mOperator));
}

status_t StringQueryFilter::SetFromArchive(const Message& archive) {
  // The default is taken before the base steps, so that an archive of another class still
  // replaces it (and drops the compiled pattern).
  DropMatcher();
  mAssumedDefault.Clear();
  // The presence of a second item is itself the flag; no separate boolean is archived.
  mAssumeDefault = archive.FindString(kQueryFilterValueField, 1, mAssumedDefault).IsOK();
  if (!mAssumeDefault) mAssumedDefault.Clear();

  ZRETURN_ON_ERROR(ValueQueryFilter::SetFromArchive(archive));
  ZRETURN_ON_ERROR(archive.FindString(kQueryFilterValueField, 0, mValue));
  const void* data;
  uint32 numBytes;
  ZRETURN_ON_ERROR(archive.FindData(kQueryFilterOperatorField, kInt8TypeCode, 0,
                                    &data, &numBytes));
  if (data == nullptr || numBytes != sizeof(int8)) return kBadData;
  // Read back as unsigned, undoing the int8 cast made on saving. Unknown codes are accepted here
  // and match nothing later.
  mOperator = *static_cast<const uint8*>(data);
  return kOK;
}

// A null Message counts as a missing item, so it too can pass through the assumed default.
bool StringQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode*) const {
  const Message* m = msg();
  const String* item = nullptr;
  if (m == nullptr || m->FindString(GetFieldName(), GetIndex(), item).IsError() || item == nullptr) {
    if (!mAssumeDefault) return false;
    item = &mAssumedDefault;
  }
  return MatchesString(*item);
}

bool StringQueryFilter::MatchesString(const String& item) const {
  const String& value = mValue;
  switch (mOperator) {
    case kOpEqual: return item == value;
    case kOpLess: return CompareText(item.GetChars(), value.GetChars(), false) < 0;
    case kOpGreater: return CompareText(item.GetChars(), value.GetChars(), false) > 0;
    case kOpLessOrEqual: return CompareText(item.GetChars(), value.GetChars(), false) <= 0;
    case kOpGreaterOrEqual: return CompareText(item.GetChars(), value.GetChars(), false) >= 0;
    case kOpNotEqual: return !(item == value);
    case kOpStartsWith: return StartsWith(item, value, false);
    case kOpEndsWith: return EndsWith(item, value, false);
    // The emptiness check is needed because Occurs finds an empty needle even in an empty
    // haystack.
    case kOpContains: return item.HasChars() && Occurs(item, value, false);
    case kOpIsStartOf:
    // The arguments trade places here: item "ab" passes against value "abc".
    case kOpIsStartOfCaseSensitive: return StartsWith(value, item, false);
    case kOpIsEndOf:
    case kOpIsEndOfCaseSensitive: return EndsWith(value, item, false);
    case kOpIsPartOf:
    case kOpIsPartOfCaseSensitive: return value.HasChars() && Occurs(value, item, false);
    // CompareText stops at the first 0 byte, so the length check is what tells apart strings that
    // differ only after one.
    case kOpEqualIgnoreCase: return item.Length() == value.Length() && CompareText(item.GetChars(), value.GetChars(), true) == 0;
    case kOpLessIgnoreCase: return CompareText(item.GetChars(), value.GetChars(), true) < 0;
    case kOpGreaterIgnoreCase: return CompareText(item.GetChars(), value.GetChars(), true) > 0;
    case kOpLessOrEqualIgnoreCase: return CompareText(item.GetChars(), value.GetChars(), true) <= 0;
    case kOpGreaterOrEqualIgnoreCase: return CompareText(item.GetChars(), value.GetChars(), true) >= 0;
    case kOpNotEqualIgnoreCase:
      return !(item.Length() == value.Length() && CompareText(item.GetChars(), value.GetChars(), true) == 0);
    case kOpStartsWithIgnoreCase: return StartsWith(item, value, true);
    case kOpEndsWithIgnoreCase: return EndsWith(item, value, true);
    case kOpContainsIgnoreCase: return item.HasChars() && Occurs(item, value, true);
    case kOpSimpleWildcardMatch:
    case kOpRegexMatch:
      if (mMatcher == nullptr) {
        // The constructor drops the compile status, so a pattern that fails to compile is kept as
        // well and not compiled again on each test.
        mMatcher = new (std::nothrow) StringMatcher(value, mOperator == kOpSimpleWildcardMatch);
        if (mMatcher == nullptr) {
          ZWARN_OUT_OF_MEMORY;
          return false;  // the next test tries again
        }
      }
      return mMatcher->Match(item.GetChars());
    default:
      return false;
  }
}

}  // namespace zorbel
