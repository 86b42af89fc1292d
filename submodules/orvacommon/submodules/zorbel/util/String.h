// zorbel::String: the byte string of the whole system (field names, paths, log texts, settings
// values, everything that crosses the network).
//
// A value type: every copy owns its characters (no sharing, no copy-on-write), so a copy may be
// handed to another thread; one String belongs to one thread at a time. Up to 7 characters live in
// an inline buffer inside the object and never touch the heap; longer texts live in a heap block
// (from the store of small blocks up to 256 bytes, from malloc above) that grows by a fixed policy
// (see ReserveBuffer). The text is always NUL-terminated and
// never holds an embedded NUL: every setter stops at the first NUL of its source. Characters are
// bytes; no encoding is interpreted.
//
//   String s("Hello");
//   s += ", %1";
//   String t = s.SubstituteArg("world");   // "Hello, world"
//
// Allocation failures are reported (out-of-memory report) and answered with kOutOfMemory; the
// String then keeps its previous content. Builders that return a new String return the empty
// String when they cannot reserve their room.
#ifndef ZORBEL_UTIL_STRING_H
#define ZORBEL_UTIL_STRING_H

#include <cstring>

#include "support/ZorbelSupport.h"

namespace zorbel {

class String {
 public:
  /** "No limit" for every maximum count and length. */
  static constexpr uint32 kNoLimit = 0xFFFFFFFF;

  String() : mBufferSize(kInlineBytes), mLength(0) { mChars.heapChars = nullptr; }  // all eight inline bytes zero
  /** Copies up to the first NUL; null gives the empty String. */
  String(const char* chars);  // NOLINT: implicit on purpose, texts convert freely
  /** Copies up to the first NUL or maxLength characters. */
  String(const char* chars, uint32 maxLength);
  String(const String& other);
  /** Takes the other's buffer; the other is left empty and inline. */
  String(String&& other) noexcept;
  ~String() {
    if (!IsInline()) ReleaseHeapBlock();
  }

  String& operator=(const char* chars);
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;

  // ---- Setting, access and buffer --------------------------------------------------------------

  /** Takes characters up to the first NUL or maxLength, whichever comes first (null = empty).
   *  The source may lie inside this String. Emptying keeps a heap block. */
  status_t SetFromChars(const char* chars, uint32 maxLength = kNoLimit);

  /** Takes source's characters [first, min(afterLast, source length)); an empty or inverted range
   *  gives the empty String and releases a heap block. The source may be this String. */
  status_t SetFromSubstring(const String& source, uint32 first, uint32 afterLast = kNoLimit);

  /** Exchanges content with the other String without copying characters. */
  void SwapContents(String& other);

  /** Makes room for numBytes bytes including the terminator, keeping the content; never shrinks. */
  status_t ReserveBuffer(uint32 numBytes);

  /** SetFromChars for a new String (inline and empty), as the readers of byte forms fill one: the
   *  characters up to the first NUL in the maxLength bytes at chars, all of which may be read. */
  status_t SetNewFromChars(const char* chars, uint32 maxLength);

  /** Empties the String (a heap block is kept for reuse). */
  void Clear() { SetFromChars(nullptr); }
  /** For readers of byte forms: takes the first length characters of chars, which hold no NUL,
   *  where length is below 8 and 8 bytes may be read at chars. The String must be inline (a new,
   *  empty or reset one): the characters then go in as one copy, with no length scan. */
  void SetShortFromPaddedChars(const char* chars, uint32 length) {
    uint64 word;
    std::memcpy(&word, chars, 8);
    SetShortFromWord(word & ((uint64(1) << (8 * length)) - 1), length);  // the terminator and the rest zero
  }
  /** The same with the characters already in the low length bytes of word (in memory order),
   *  every other byte of it zero. */
  void SetShortFromWord(uint64 word, uint32 length) {
    std::memcpy(mChars.inlineChars, &word, 8);
    mLength = length;
  }
  /** Empties the String and frees a heap block: what assigning the empty String to it gives a
   *  container's vacated slot, at less cost. */
  void ResetToDefaultState() {
    if (!IsInline()) BecomeInlineEmpty();  // frees the block
    mChars.heapChars = nullptr;  // all eight inline bytes zero, as in a new String
    mLength = 0;
  }

  uint32 Length() const { return mLength; }
  bool IsEmpty() const { return mLength == 0; }
  /** Whether the characters live in the inline buffer (no heap block). */
  bool IsInline() const { return mBufferSize <= kInlineBytes; }
  bool HasChars() const { return mLength > 0; }
  /** Bytes available for characters including the terminator; 8 while inline. */
  uint32 GetBufferSize() const { return mBufferSize; }
  /** The NUL-terminated characters; valid until the String is next changed. */
  const char* GetChars() const { return IsInline() ? mChars.inlineChars : mChars.heapChars; }

  /** Asserts (and stops the process) when index is not below the length. */
  void VerifyIndex(uint32 index) const;
  /** Checked access: an index at or beyond the length is a failed assertion. */
  char operator[](uint32 index) const;

  // ---- Appending and building ------------------------------------------------------------------

  /** Append in place; on failure the String is unchanged. */
  String& operator+=(const String& other);
  String& operator+=(const char* chars);
  /** Appending NUL changes nothing (a String holds no embedded NUL). */
  String& operator+=(char c);

  /** A copy with the argument appended count times. */
  String WithAppended(const String& str, uint32 count = 1) const;
  String WithAppended(const char* str, uint32 count = 1) const;
  /** A copy with the argument placed count times in front. */
  String WithPrepended(const String& str, uint32 count = 1) const;
  String WithPrepended(const char* str, uint32 count = 1) const;
  /** A copy with the word appended, joined by the separator unless the word already starts with
   *  it or this String already ends with it (null separator = none). */
  String WithAppendedWord(const String& word, const char* separator = " ") const;
  String WithAppendedWord(const char* word, const char* separator = " ") const;
  /** A copy padded with padChar to at least minLength characters. */
  String Padded(uint32 minLength, bool padOnRight = false, char padChar = ' ') const;

  // ---- Removing --------------------------------------------------------------------------------

  /** Removes the last occurrence of the argument; an equal argument empties the String. */
  String& operator-=(const String& other);
  /** A copy without trailing copies of c, at most maxToRemove of them (0 = no limit). */
  String WithoutSuffix(char c, uint32 maxToRemove = 0) const;

  // ---- Comparing -------------------------------------------------------------------------------

  /** Same length and same bytes. */
  bool operator==(const String& other) const;
  bool operator!=(const String& other) const { return !(*this == other); }
  bool operator==(const char* chars) const;
  bool operator!=(const char* chars) const { return !(*this == chars); }
  /** Byte order (strcmp sense); for number-aware order use NaturalCompare. */
  bool operator<(const String& other) const { return CompareTo(other) < 0; }
  bool operator>(const String& other) const { return CompareTo(other) > 0; }
  bool operator<=(const String& other) const { return CompareTo(other) <= 0; }
  bool operator>=(const String& other) const { return CompareTo(other) >= 0; }
  /** strcmp of the two texts: negative, 0 or positive. */
  int CompareTo(const String& other) const;
  /** Same length and equal when folding ASCII case. */
  bool EqualsIgnoreCase(const String& other) const;
  /** False for the empty String, else whether the last character is c. */
  bool EndsWith(char c) const;
  bool EndsWith(const String& suffix) const;
  bool EndsWith(const char* suffix) const;
  bool StartsWith(char c) const;
  bool StartsWith(const String& prefix) const;
  bool StartsWith(const char* prefix) const;

  // ---- Searching and counting (indices: -1 = not found) ----------------------------------------

  /** First occurrence at or after fromIndex; -1 when absent or fromIndex is past the end. */
  int32 IndexOf(char c, uint32 fromIndex = 0) const;
  int32 IndexOf(const String& needle, uint32 fromIndex = 0) const;
  int32 IndexOf(const char* needle, uint32 fromIndex = 0) const;
  /** Last occurrence of c; -1 when absent. */
  int32 LastIndexOf(char c) const;
  /** Case-insensitive first occurrence at or after fromIndex; an empty needle matches at
   *  fromIndex; -1 when fromIndex is not below the length. */
  int32 IndexOfIgnoreCase(const String& needle, uint32 fromIndex = 0) const;
  int32 IndexOfIgnoreCase(const char* needle, uint32 fromIndex = 0) const;
  int32 IndexOfIgnoreCase(char c, uint32 fromIndex = 0) const;
  /** Non-overlapping occurrences from fromIndex; 0 for an empty needle. */
  uint32 CountOccurrences(const String& needle, uint32 fromIndex = 0) const;
  uint32 CountOccurrences(char c, uint32 fromIndex = 0) const;

  /** A copy of the characters [first, min(afterLast, length)). */
  String Substring(uint32 first, uint32 afterLast = kNoLimit) const;

  // ---- Replacing -------------------------------------------------------------------------------

  /** Replaces occurrences of replaceMe (from fromIndex, at most maxReplaceCount) in place.
   *  Returns the number of replacements, or -1 when the buffer could not grow (unchanged then). */
  int32 Replace(const String& replaceMe, const String& withMe, uint32 maxReplaceCount = kNoLimit,
                uint32 fromIndex = 0);
  /** Replaces characters in place; returns the count. A NUL withMe is refused (returns 0). */
  uint32 Replace(char replaceMe, char withMe, uint32 maxReplaceCount = kNoLimit,
                 uint32 fromIndex = 0);
  /** A copy on which the String form of Replace was run (the empty String when it failed). */
  String WithReplacements(const String& replaceMe, const String& withMe,
                          uint32 maxReplaceCount = kNoLimit, uint32 fromIndex = 0) const;

  // ---- Transforming ----------------------------------------------------------------------------

  /** A copy without leading and trailing space, tab, CR and LF. */
  String Trimmed() const;
  String ToLowerCase() const;
  String ToUpperCase() const;

  // ---- Placeholder substitution ----------------------------------------------------------------
  // Each returns a copy in which every occurrence of the lowest-numbered placeholder ("%1", "%2",
  // ...) is replaced by the value; a String without a placeholder comes back unchanged. Successive
  // calls fill the placeholders in ascending order of their numbers, wherever they stand.

  String SubstituteArg(const String& value) const;
  /** Null counts as empty. */
  String SubstituteArg(const char* value) const;
  /** "true"/"false" when the format contains "%s", otherwise the format applied to 0 or 1. */
  String SubstituteArg(bool value, const char* format) const;
  /** Integers: the printf format applied to the value ("%i", "%u", "%llu", "%02i", ...). */
  String SubstituteArg(uint8 value, const char* format) const;
  String SubstituteArg(int16 value, const char* format) const;
  String SubstituteArg(uint16 value, const char* format) const;
  String SubstituteArg(int32 value, const char* format) const;
  String SubstituteArg(uint32 value, const char* format) const;
  String SubstituteArg(int64 value, const char* format) const;
  String SubstituteArg(uint64 value, const char* format) const;
  /** The double printed with "%f" (maxDigits kNoLimit) or "%.Nf", trailing zeros dropped, then
   *  padded with zeros to at least minDigits after the point (with minDigits 0, no bare '.'). */
  String SubstituteArg(double value, uint32 minDigits = 0, uint32 maxDigits = kNoLimit) const;

  // ---- Distance and hashing --------------------------------------------------------------------

  /** Levenshtein distance (insert, delete, substitute: 1 each), capped at maxResult. On a failed
   *  allocation the out-of-memory report is made and maxResult returned. */
  uint32 EditDistanceTo(const String& other, uint32 maxResult = kNoLimit) const;

  /** MurmurHash2 of the characters (terminator excluded), seed 0: the key hash of every table. */
  uint32 HashCode() const;

 private:
  friend String operator+(const String& a, const String& b);
  friend String operator+(const String& a, const char* b);
  friend String operator+(const char* a, const String& b);

  static constexpr uint32 kInlineBytes = 8;  // 7 characters + terminator

  char* WritableChars() { return IsInline() ? mChars.inlineChars : mChars.heapChars; }
  /** Block size for a request of numBytes under the growth policy; 0 when it cannot be had. */
  uint32 GrownBufferSize(uint32 numBytes) const;
  /** Returns to the inline buffer (length 0), freeing a heap block. */
  void BecomeInlineEmpty();
  /** Gives the heap block back to where it came from (the String must not be inline). */
  void ReleaseHeapBlock();
  status_t AppendChars(const char* chars, uint32 numChars);
  /** a + b + c with the room for all of them reserved once; the empty String on failure. */
  static String Joined(const char* a, uint32 al, const char* b, uint32 bl, const char* c = "",
                       uint32 cl = 0);
  /** This String with count copies of arg after (or before) it, reserved once. */
  String Repeated(const char* arg, uint32 argLen, uint32 count, bool prepend) const;
  template <typename T>
  String SubstituteFormatted(const char* format, T value) const;

  union {
    char* heapChars;                 // owned heap block while mBufferSize > 8
    char inlineChars[kInlineBytes];  // while mBufferSize is 8
  } mChars;
  uint32 mBufferSize;  // bytes for characters including the terminator
  uint32 mLength;      // characters before the terminator
};

/** New String of the concatenation; the room for both is reserved once. */
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

/** Number-aware, case-sensitive order ("x9" before "x10"): negative, 0 or positive. Ties (texts
 *  that differ only in white space or leading zeros) are broken by byte order. Null = empty. */
int NaturalCompare(const char* a, const char* b);
/** The same, folding case with toupper when ignoreCase is set. */
int NaturalCompareChars(const char* a, const char* b, bool ignoreCase);

}  // namespace zorbel

#endif
